#include "app/Startup.h"

#include "Import_Form/ImportTPC_Form.h"
#include "Import_Form/ImportWindows.h"
#include "PrevDoProstr_Form/PrevDoProstr_Form.h"
#include "Prevody_Form/Prevody_Form.h"
#include "Vigilo_Form/DiscountWatch.h"
#include "Vigilo_Form/ExpiryWatch.h"
#include "Vigilo_Form/Vigilo_Form.h"
#include "app/ErrorBoundary.h"
#include "app/LaunchTexts.h"
#include "environment/EngineMessages.h"
#include "environment/Rights.h"
#include "environment/TableProtection.h"
#include "orders/PendingFileWork.h"
#include "orders/exchange/XmlExportMode.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "platform/TextFile.h"
#include "store/TableNames.h"
#include "ui/QtDialogs.h"

#include <QApplication>
#include <QDir>
#include <QScopeGuard>

namespace vigilo::app {

namespace {

const QString kRouteFile = QStringLiteral("Route.ddd");

void runModeWindow(Mode mode, Context& context, store::TData& data)
{
    switch (mode) {
    case Mode::Xml:
        XmlExportMode(context).run();
        break;
    case Mode::ImportAutoVia:
        TForm_ImportAutoVia(context).exec();
        break;
    case Mode::ImportTipMoto:
    case Mode::ImportSauto:
        TForm_ImportTipMoto(context).exec();
        break;
    case Mode::ImportTip:
    case Mode::Import: {
        TForm_ImportTPC form(context, data);
        if (form.started())
            form.exec();
        break;
    }
    case Mode::Presun:
        TForm_PrevDoProstr(context, data).exec();
        break;
    default:
        // Every other word, also one the window does nothing for.
        TForm_Prevody(context, data).exec();
        break;
    }
}

bool isWatchMode(Mode mode)
{
    return mode == Mode::Hlidani || mode == Mode::HlidaniZprg || mode == Mode::HlidaniStk
        || mode == Mode::HlidaniRuceni;
}

// Settings only for the language of a message about a missing environment.
environment::StartupSettings settingsForMessages(const environment::DataEnvironment& environment)
{
    if (environment.dataDirectory().isEmpty())
        return {};
    try {
        return environment::StartupSettings::read(environment.dataDirectory());
    } catch (const UserError&) {
        return {};
    }
}

} // namespace

// What the program's own start holds; the window made by the dispatch goes before it.
struct Startup::Own {
    explicit Own(const QString& programDirectory) : context(session, dialogs, clock)
    {
        context.programDirectory = programDirectory;
    }

    ui::QtDialogs dialogs;
    platform::SystemClock clock;
    store::Session session;
    Context context;
    store::TData data{session, QString()};
};

Startup::Startup(const QString& programDirectory) : Startup(std::make_unique<Own>(programDirectory)) {}

Startup::Startup(std::unique_ptr<Own> own) : Startup(own->context, own->data)
{
    m_own = std::move(own);
}

Startup::Startup(Context& context, store::TData& data, ModeRunner runner)
    : m_context(context), m_data(data), m_runner(std::move(runner))
{
    if (!m_runner) {
        m_runner = [&context, &data](Mode mode) {
            ErrorBoundary::run(context, [&] { runModeWindow(mode, context, data); });
        };
    }
}

Startup::Startup(Context& context, store::TData& data, TForm_Vigilo& mainWindow, ModeRunner runner)
    : Startup(context, data, std::move(runner))
{
    m_main = &mainWindow;
}

Startup::~Startup() = default;

// One reading of Vigilo.ini serves the aliases and the identity, one of
// Route.ddd the aliases and the environment.
void Startup::readInstallation()
{
    const QString& directory = m_context.programDirectory;
    std::optional<platform::IniFile> vigiloIni;
    std::optional<QStringList> routeLines;
    try {
        vigiloIni.emplace(platform::Paths::resolve(directory, QStringLiteral("Vigilo.ini")));
        routeLines = platform::TextFile::readLines(platform::Paths::resolve(directory, kRouteFile));
        m_context.session.loadAliases(directory, *vigiloIni, routeLines);
    } catch (const UserError& error) {
        // A file that cannot be one of the installation's: nothing is prepared yet.
        m_installationError = error;
        return;
    }
    ui::Dialogs& dialogs = m_context.dialogs;
    m_context.session.setPasswordPrompt([&dialogs](const QString& table) { return dialogs.tablePassword(table); });
    m_context.identity = environment::InstallationIdentity::read(*vigiloIni);
    m_environmentRead = environment::DataEnvironment::fromLines(routeLines);
    // Every mode first reads the overview table of the environment's alias;
    // a start the preparation will refuse begins nothing.
    const QString& alias = m_environmentRead->alias();
    if (!alias.isEmpty() && aliasNamesDataDirectory(*m_environmentRead))
        m_context.session.beginConnecting(alias);
}

bool Startup::prepare(const QString& argument)
{
    const environment::LaunchRequest request = environment::LaunchRequest::parse(argument);
    try {
        if (!readEnvironment())
            return endWith(1);
        protectPersonalData();
        readOverview(request);
        if (m_main)
            m_main->FormCreate();
        finishEarlierWork();
    } catch (const UserError& error) {
        // The engine's own message; the rest of the preparation cannot run.
        reportEngineError(error);
        return endWith(1);
    }
    m_context.launch = request;
    if (m_context.launch.kind() == Mode::None)
        return endWith(0);
    return rightGranted();
}

// A watch's own query is its reading of the overview table: the table is
// opened once, and a held or damaged one ends the start at this point.
// Every other mode needs one order at most: its row alone is read, so the
// start costs the same on a lot of any size.
void Startup::readOverview(const environment::LaunchRequest& request)
{
    store::Query& overview = m_data.QueryPrehledy;
    switch (request.kind()) {
    case Mode::Hlidani:
    case Mode::HlidaniZprg:
        watch::DiscountWatch(m_data, m_context.settings, m_context.clock).runQuery();
        break;
    case Mode::HlidaniStk:
    case Mode::HlidaniRuceni:
        overview.close();
        overview.setAlias(m_data.alias());
        watch::ExpiryWatch::openOfferedVehicles(overview);
        break;
    default:
        overview.openFirst(QStringLiteral("CIS_ZAK"), request.orderNumber);
        break;
    }
}

// Route.ddd, then the settings: their language speaks every later message.
bool Startup::readEnvironment()
{
    m_context.environment = m_environmentRead ? *m_environmentRead
                                              : environment::DataEnvironment::read(m_context.programDirectory);
    if (m_context.environment.alias().isEmpty()) {
        reportMissingEnvironment();
        return false;
    }
    m_context.settings = environment::StartupSettings::read(m_context.environment.dataDirectory());
    requireOneDataDirectory();
    m_data.setAlias(m_context.environment.alias());
    return true;
}

// Without an alias the first table would fail with an empty name; say what
// is missing and where it was looked for instead.
void Startup::reportMissingEnvironment()
{
    const QString directory = QDir::toNativeSeparators(m_context.programDirectory);
    m_context.settings = settingsForMessages(m_context.environment);
    const bool routeExists = !platform::Paths::findExisting(m_context.programDirectory, kRouteFile).isEmpty();
    m_context.dialogs.warning(m_context.text(routeExists ? kRouteWithoutAlias : kNoRouteFile).arg(directory),
                              m_context.text(environment::kWarningCaption));
}

bool Startup::aliasNamesDataDirectory(const environment::DataEnvironment& environment) const
{
    return m_context.session.hasAlias(environment.alias())
        && environment.isAliasDirectory(m_context.session.directoryOf(environment.alias()));
}

// Tables from one directory and settings and photographs from another would
// mix two lots' data without anyone noticing.
void Startup::requireOneDataDirectory() const
{
    if (aliasNamesDataDirectory(m_context.environment))
        return;
    const QString& alias = m_context.environment.alias();
    const QString aliasDirectory = m_context.session.directoryOf(alias);
    throw UserError(
        m_context.text(kTwoDataDirectories).arg(m_context.environment.dataDirectory(), alias, aliasDirectory));
}

void Startup::protectPersonalData()
{
    environment::TableProtection protection(m_context.session, m_context.dialogs, m_context.programDirectory,
                                            m_context.identity.installationCode);
    if (!protection.isRequested())
        return;
    m_data.TablePrijeti.setTableName(store::tableNames::kPrijetiProtected);
    m_data.TablePokladna.setTableName(store::tableNames::kPokladnaProtected);
    protection.protect(m_data.TablePrijeti);
    protection.protect(m_data.TablePokladna);
}

// An operation killed after its commit owes file work that a repeated
// command cannot reach (its order is already gone or renumbered).
void Startup::finishEarlierWork()
{
    orders::PendingFileWork::finish(m_context.session, m_context.environment.alias());
    orders::PendingFileWork::sweepScratch(m_context.environment.dataDirectory());
}

bool Startup::rightGranted() const
{
    const Mode mode = m_context.launch.kind();
    if (mode != Mode::Smazat && mode != Mode::Storno)
        return true;
    const environment::Rights rights(m_context.environment.installationRoot(), platform::Paths::windowsDirectory(),
                                     m_context.language(), m_context.dialogs);
    return rights.check(mode == Mode::Smazat ? QStringLiteral("SMAZ_VOZ") : QStringLiteral("STORNO_PROD"));
}

bool Startup::dispatch()
{
    const Mode mode = m_context.launch.kind();
    if (mode == Mode::None)
        return false;
    if (!isWatchMode(mode)) {
        m_runner(mode);
        return false;
    }
    if (!m_main) {
        m_madeWindow = std::make_unique<TForm_Vigilo>(m_context, m_data);
        m_main = m_madeWindow.get();
        m_main->FormCreate();
    }
    return m_main->FormShow();
}

int Startup::run(const QString& argument)
{
    if (m_installationError) {
        environment::showUserError(m_context.dialogs, *m_installationError, m_context.language());
        return 1;
    }
    // Before the application object ends, which no window may outlive.
    const auto windowGoes = qScopeGuard([this] {
        if (m_madeWindow) {
            m_main = nullptr;
            m_madeWindow.reset();
        }
    });
    bool prepared = false;
    if (!ErrorBoundary::run(m_context, [&] { prepared = prepare(argument); }))
        return 1;
    if (!prepared)
        return m_exitCode;
    bool shown = false;
    if (!ErrorBoundary::run(m_context, [&] { shown = dispatch(); }))
        return 1;
    if (!shown)
        return m_exitCode;
    m_main->show();
    return QApplication::exec();
}

bool Startup::endWith(int exitCode)
{
    m_exitCode = exitCode;
    return false;
}

void Startup::reportEngineError(const UserError& error)
{
    environment::showUserError(m_context.dialogs, error, m_context.language());
}

} // namespace vigilo::app
