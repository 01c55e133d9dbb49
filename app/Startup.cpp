#include "app/Startup.h"

#include "Import_Form/ImportTPC_Form.h"
#include "Import_Form/ImportWindows.h"
#include "PrevDoProstr_Form/PrevDoProstr_Form.h"
#include "Prevody_Form/Prevody_Form.h"
#include "Vigilo_Form/Vigilo_Form.h"
#include "app/ErrorBoundary.h"
#include "app/LaunchTexts.h"
#include "environment/EngineMessages.h"
#include "environment/Rights.h"
#include "environment/TableProtection.h"
#include "orders/PendingFileWork.h"
#include "orders/exchange/XmlExportMode.h"
#include "platform/Paths.h"
#include "store/TableNames.h"

#include <QApplication>
#include <QDir>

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

Startup::Startup(Context& context, store::TData& data, TForm_Vigilo& mainWindow, ModeRunner runner)
    : m_context(context), m_data(data), m_main(mainWindow), m_runner(std::move(runner))
{
    if (!m_runner) {
        m_runner = [&context, &data](Mode mode) {
            ErrorBoundary::run(context, [&] { runModeWindow(mode, context, data); });
        };
    }
}

bool Startup::prepare(const QString& argument)
{
    try {
        if (!readEnvironment())
            return endWith(1);
        protectPersonalData();
        readOverview(environment::LaunchRequest::parse(argument));
        m_main.FormCreate();
        finishEarlierWork();
    } catch (const UserError& error) {
        // The engine's own message; the rest of the preparation cannot run.
        reportEngineError(error);
        return endWith(1);
    }
    m_context.launch = environment::LaunchRequest::parse(argument);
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
    if (isWatchMode(request.kind()))
        m_main.prepareWatch(request.kind());
    else
        m_data.QueryPrehledy.openFirst(QStringLiteral("CIS_ZAK"), request.orderNumber);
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

// Tables from one directory and settings and photographs from another would
// mix two lots' data without anyone noticing.
void Startup::requireOneDataDirectory() const
{
    const QString& alias = m_context.environment.alias();
    const QString aliasDirectory = m_context.session.directoryOf(alias);
    if (!m_context.environment.isAliasDirectory(aliasDirectory))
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
    if (isWatchMode(mode))
        return m_main.FormShow();
    m_runner(mode);
    return false;
}

int Startup::run(const QString& argument)
{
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
    m_main.show();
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
