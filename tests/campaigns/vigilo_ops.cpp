// The campaigns' driver: runs one operation of the program on an installation
// without a screen, as the program's start and its window would run it,
// every question answered as told; or prints the state of an installation
// (every table file's integrity check and rows, every file's digest) for the
// campaign scripts to compare.
//
//   vigilo_ops run [options] PRGDIR ARGUMENT
//       ARGUMENT is the program's own ("SMAZAT*5/26", "PRESUN*5/26", ...).
//       --today D.M.YYYY      a fixed day (9:00) instead of the system clock
//       --answer yes|no       every question's answer (yes)
//       --copy, --return      ZPR-VYK: Vytvor_kopii, Prevest_vracena
//       --new-number N        PREC-ZAK: nove_cis_zak; PRESUN: the own number
//       --target ALIAS        PRESUN: the target environment
//       --numbering series|same|own   PRESUN: the numbering choice (series)
//       --delete-source       PRESUN: "SMAZAT vozidlo po převodu"
//       --no-photos           PRESUN: photographs not carried
//       --busy-timeout MS     how long a locked table is waited for (default: the engine's)
//   vigilo_ops state ROOT
//   vigilo_ops served PRGDIR ALIAS
//       which engine serves the alias as the program's start finds it (a
//       move between files and a server cut off included) and every row of
//       each of its tables, opened with the installation's passwords
//   vigilo_ops fetch PRGDIR PORT BRANCH
//       the branch's download from a plain FTP server on 127.0.0.1:PORT
//       (tests/exchange/hostile_ftp.py), with the program's limits
//   vigilo_ops select FILE
//       what the Import tab reads of a received order file
//
// Every dialog shown is printed at once as one line, "shown <kind>: <text>",
// so a killed run still tells what it showed. The crash shim (crash_shim.c),
// when preloaded, is armed just before the start's preparation.

#include "Vigilo_Form/Vigilo_Form.h"
#include "app/ErrorBoundary.h"
#include "app/Startup.h"
#include "environment/Context.h"
#include "environment/Settings.h"
#include "environment/TableProtection.h"
#include "orders/Numbering.h"
#include "orders/exchange/BranchExchange.h"
#include "orders/exchange/BranchImport.h"
#include "orders/exchange/EnvironmentTransfer.h"
#include "orders/exchange/TransferTargets.h"
#include "orders/maintenance/MaintenanceMode.h"
#include "orders/maintenance/MaintenanceOperation.h"
#include "orders/maintenance/OrderLookup.h"
#include "platform/Dates.h"
#include "platform/Error.h"
#include "platform/Paths.h"
#include "store/Session.h"
#include "store/TData.h"
#include "store/Table.h"
#include "store/server/Pg.h"
#include "store/server/PgTable.h"
#include "store/sqlite/Sqlite.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <dlfcn.h>

using namespace vigilo;

namespace {

// Prints the synopsis and ends the process with status 2. Because it never returns, the callers
// that use it to reject bad input need no value afterwards.
[[noreturn]] void usage()
{
    std::fprintf(stderr, "usage: vigilo_ops run [options] PRGDIR ARGUMENT | vigilo_ops state ROOT\n"
                         "       vigilo_ops served PRGDIR ALIAS\n"
                         "       vigilo_ops fetch PRGDIR PORT BRANCH | vigilo_ops select FILE\n");
    std::exit(2);
}

void say(const QString& line)
{
    // A carriage return is dropped and a line feed becomes " | ". For example, "A\r\nB" prints as
    // "A | B", so each dialog stays on one line.
    QString text = line;
    text.replace(QLatin1Char('\r'), QString()).replace(QLatin1Char('\n'), QStringLiteral(" | "));
    std::fprintf(stdout, "%s\n", text.toUtf8().constData());
    // When stdout is a pipe it is fully buffered. Flushing after every line lets each line reach
    // the reader before any later kill of the process.
    std::fflush(stdout);
}

// Answers every question alike and prints whatever is shown.
class PrintingDialogs : public ui::Dialogs {
public:
    // The answer is fixed for the whole run: every question gets the same yes or no.
    explicit PrintingDialogs(bool yes) : m_yes(yes) {}

    void warning(const QString& text, const QString& caption) override
    {
        say(QStringLiteral("shown warning: %1 [%2]").arg(text, caption));
    }
    void message(const QString& text) override { say(QStringLiteral("shown message: %1").arg(text)); }
    bool question(const QString& text, const QString& caption) override
    {
        // The printed line carries the answer given, so a campaign log shows both the question and
        // the branch the program took.
        say(QStringLiteral("shown question: %1 [%2] -> %3").arg(text, caption, m_yes ? "yes" : "no"));
        return m_yes;
    }
    QString manualOrderNumber(const QString& heading) override
    {
        // An empty number is returned every time, as if the user entered nothing.
        say(QStringLiteral("shown manual number: %1 -> (empty)").arg(heading));
        return {};
    }
    int chooseVehicle(const ui::VehicleChoice& mediation, const ui::VehicleChoice&) override
    {
        // The choice is always 1; the second vehicle is not even looked at.
        say(QStringLiteral("shown choice: %1 -> 1").arg(mediation.makeAndModel));
        return 1;
    }
    std::optional<QString> tablePassword(const QString& tableName) override
    {
        // No password is ever supplied, so a table that needs one is opened only with the
        // passwords the session already holds.
        say(QStringLiteral("shown password: %1 -> (none)").arg(tableName));
        return std::nullopt;
    }

private:
    bool m_yes;
};

// Defaults match a plain run: questions answered yes, series numbering, photographs carried, no
// copy and no deletion of the source.
struct RunOptions {
    std::optional<QDate> today;
    bool yes = true;
    bool copy = false;
    bool returnSource = false;
    QString newNumber;
    QString target;
    QString numbering = QStringLiteral("series");
    bool deleteSource = false;
    bool photos = true;
    int busyTimeoutMs = -1; // the engine's own wait unless given
};

void armCrashShim()
{
    using Arm = void (*)();
    // The symbol exists only when crash_shim is preloaded, which exports it with default
    // visibility. Otherwise dlsym returns null and nothing is armed.
    if (auto arm = reinterpret_cast<Arm>(dlsym(RTLD_DEFAULT, "vigilo_crash_arm")))
        arm();
}

// What the maintenance window does when its execute button is pressed.
void runMaintenance(environment::Context& context, store::TData& data, const RunOptions& options)
{
    // The lookup gets the order number taken from the argument by the start's preparation, and may
    // itself show dialogs through the printing dialogs.
    maintenance::OrderLookup lookup(data, context.dialogs, context.language(), context.settings.menaAktualni);
    const auto chosen = lookup.find(context.launch.orderNumber);
    if (!chosen) {
        // When no order is found in a Smazat run, the deletion operation is asked to finish what
        // an interrupted deletion of that number left. Only if it reports something done does the
        // run say so; otherwise "no order" is printed.
        if (context.launch.kind() == environment::Mode::Smazat
            && maintenance::DeletionOperation(context, data).finishInterrupted(context.launch.orderNumber)) {
            say(QStringLiteral("result: rest of a deletion done"));
            return;
        }
        say(QStringLiteral("result: no order"));
        return;
    }
    // operationFor may yield nothing for a mode, which is printed rather than run.
    auto operation = maintenance::operationFor(context.launch.kind(), context, data);
    if (!operation) {
        say(QStringLiteral("result: no operation"));
        return;
    }
    maintenance::MaintenanceRequest request;
    request.mode = context.launch.mode;
    request.order = *chosen;
    request.createCopy = options.copy;
    // --return has effect only together with --copy; given alone it is ignored.
    request.returnSource = options.copy && options.returnSource;
    // Spaces are removed from the new number, so "5 /26" is passed on as "5/26".
    request.newNumber = QString(options.newNumber).remove(QLatin1Char(' '));
    try {
        operation->run(request);
    } catch (const UserError& error) {
        context.dialogs.message(error.message());
        say(QStringLiteral("result: stays open"));
        return;
    }
    say(QStringLiteral("result: done"));
}

// What the transfer window does when "Provést Export" is pressed.
void runTransfer(environment::Context& context, const RunOptions& options)
{
    const auto targets = transfer::readTransferTargets(context.programDirectory, context.dialogs, context.language());
    // The transfer settings are always read from the first target's data directory, whichever
    // target is chosen.
    const transfer::TransferSettings settings = transfer::TransferSettings::read(targets[0].dataDirectory);
    transfer::ExportRequest request;
    for (const transfer::TransferTarget& target : targets) {
        // The alias is matched without regard to case, and only against targets offered from the
        // current environment. If several match, the last one wins.
        if (target.chosenAlias().compare(options.target, Qt::CaseInsensitive) == 0
            && target.offeredFrom(context.environment.alias()))
            request.target = target;
    }
    // An empty alias means no target matched the --target value.
    if (request.target.alias.isEmpty()) {
        say(QStringLiteral("result: no such target %1").arg(options.target));
        return;
    }
    // The source number is cut to 15 characters, and a leading capital V marks a buyout. For
    // example, "V5/26" gives buyout true and a base of "5/26"; "5/26" stays a mediation with the
    // same base.
    request.sourceNumber = context.launch.orderNumber.left(15);
    request.buyout = request.sourceNumber.startsWith(QLatin1Char('V'));
    const QString base = (request.buyout ? request.sourceNumber.mid(1) : request.sourceNumber).toUpper();
    if (options.numbering == QLatin1String("series")) {
        request.byNumbering = true;
        try {
            // A preview of the target series' next number of the matching kind. If it fails, a
            // warning is printed and the new number stays empty.
            request.newNumber = orders::NumberingSeries(context.session, request.target.alias, context.clock,
                                                        context.language())
                                    .preview(request.buyout ? orders::OrderKind::Buyout : orders::OrderKind::Mediation)
                                    .number;
        } catch (const UserError& error) {
            context.dialogs.warning(error.message(), context.text(environment::kWarningCaption));
        }
    } else if (options.numbering == QLatin1String("same")) {
        // "same" reuses the base: the source number without its V, in capitals.
        request.newNumber = base;
    } else {
        request.newNumber = options.newNumber;
    }
    // Applied to every numbering choice: spaces removed, then cut to 15 characters.
    request.newNumber = request.newNumber.remove(QLatin1Char(' ')).left(15);
    request.deleteSource = options.deleteSource;
    request.photos = options.photos;
    // The printed number is the one receivingNumber builds from the buyout flag and the new
    // number, not the raw new number.
    say(QStringLiteral("transfer: %1 -> %2 as %3").arg(request.sourceNumber, request.target.alias,
                                                       transfer::EnvironmentTransfer::receivingNumber(
                                                           request.buyout, request.newNumber)));
    transfer::EnvironmentTransfer transfer(context.session, context.dialogs, context.clock, context.programDirectory,
                                           {context.environment.alias(), context.environment.dataDirectory()},
                                           settings, context.language());
    const auto outcome = transfer.carryOutLocal(request);
    // Any outcome other than Done is reported as the window staying open.
    say(outcome == transfer::ExportOutcome::Done ? QStringLiteral("result: done") : QStringLiteral("result: stays open"));
}

// argv[1] is "run", so options and positional arguments are read from argv[2] on. Options and
// positional arguments may come in any order.
int run(int argc, char** argv)
{
    RunOptions options;
    QStringList positional;
    for (int i = 2; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        // value() consumes the next argument by advancing i, so the loop skips it. If the option
        // is the last argument, the run ends through usage.
        const auto value = [&]() -> QString {
            if (i + 1 >= argc)
                usage();
            return QString::fromLocal8Bit(argv[++i]);
        };
        if (arg == QLatin1String("--today")) {
            options.today = platform::Dates::parseDate(value());
            if (!options.today)
                usage();
        } else if (arg == QLatin1String("--answer")) {
            // Any answer other than exactly "yes" means no.
            options.yes = value() == QLatin1String("yes");
        } else if (arg == QLatin1String("--copy")) {
            options.copy = true;
        } else if (arg == QLatin1String("--return")) {
            options.returnSource = true;
        } else if (arg == QLatin1String("--new-number")) {
            options.newNumber = value();
        } else if (arg == QLatin1String("--target")) {
            options.target = value();
        } else if (arg == QLatin1String("--numbering")) {
            options.numbering = value();
        } else if (arg == QLatin1String("--delete-source")) {
            options.deleteSource = true;
        } else if (arg == QLatin1String("--no-photos")) {
            options.photos = false;
        } else if (arg == QLatin1String("--busy-timeout")) {
            bool ok = false;
            options.busyTimeoutMs = value().toInt(&ok);
            // A value that is not a number, or is negative, is rejected. The default of -1
            // therefore can only come from not giving the option.
            if (!ok || options.busyTimeoutMs < 0)
                usage();
        } else if (arg.startsWith(QLatin1String("--"))) {
            usage();
        } else {
            positional << arg;
        }
    }
    // Exactly two are needed: the program directory and the program's argument.
    if (positional.size() != 2)
        usage();

    // An offscreen platform is set unless one is already given, so the program's widgets can be
    // created without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    app::Application application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vigilo"));
    // Made absolute and given a trailing slash, the form the program directory takes in both Paths
    // and the context.
    const QString programDirectory = QDir(positional[0]).absolutePath() + QLatin1Char('/');
    platform::Paths::setProgramDirectory(programDirectory);

    PrintingDialogs dialogs(options.yes);
    std::unique_ptr<platform::Clock> clock;
    // The clock is declared before the context that refers to it. Locals are destroyed in reverse
    // order, so the clock outlives the context.
    if (options.today)
        clock = std::make_unique<platform::FixedClock>(*options.today);
    else
        clock = std::make_unique<platform::SystemClock>();
    store::Session session;
    if (options.busyTimeoutMs >= 0)
        session.setBusyTimeout(options.busyTimeoutMs);
    environment::Context context(session, dialogs, *clock);
    application.setContext(&context);
    context.programDirectory = programDirectory;
    session.loadAliases(programDirectory);
    // Every table password request goes to the printing dialogs, so it is printed and answered
    // with none.
    session.setPasswordPrompt([&dialogs](const QString& table) { return dialogs.tablePassword(table); });
    context.identity = environment::InstallationIdentity::read(programDirectory);

    store::TData data(session, QString());
    TForm_Vigilo form(context, data);
    // The callback gets the mode the start settles on, and runs its work inside ErrorBoundary.
    // Maintenance modes and Other go to runMaintenance, Presun to runTransfer, and every other
    // mode only prints that it is not a campaign mode.
    app::Startup startup(context, data, form, [&](environment::Mode mode) {
        app::ErrorBoundary::run(context, [&] {
            if (environment::isMaintenanceMode(mode) || mode == environment::Mode::Other)
                runMaintenance(context, data, options);
            else if (mode == environment::Mode::Presun)
                runTransfer(context, options);
            else
                say(QStringLiteral("result: not a campaign mode"));
        });
    });

    // Armed only after the whole setup, just before the preparation, so the shim's counting covers
    // preparation and dispatch but not the session and context setup above.
    armCrashShim();
    bool created = false;
    // A false result from ErrorBoundary::run ends the driver with status 1. Otherwise created
    // holds whether prepare led on to a window.
    if (!app::ErrorBoundary::run(context, [&] { created = startup.prepare(positional[1]); }))
        return 1;
    if (!created) {
        // The start ended on its own, for example with nothing to do; the driver exits with the
        // start's own exit code.
        say(QStringLiteral("result: ended at start (%1)").arg(startup.exitCode()));
        return startup.exitCode();
    }
    if (!app::ErrorBoundary::run(context, [&] { startup.dispatch(); }))
        return 1;
    return 0;
}

// --- state -------------------------------------------------------------------

QString digest(const QString& path)
{
    // A file that cannot be opened is recorded as "unreadable" instead of a digest, so the state
    // listing still completes.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("unreadable");
    QCryptographicHash hash(QCryptographicHash::Sha1);
    hash.addData(&file);
    // The SHA-1 of the whole content, as lowercase hex text.
    return QString::fromLatin1(hash.result().toHex());
}

bool isTableFile(const QString& name)
{
    // Case does not matter, so "Prehledy.DB" and "x.db" both count as table files.
    return name.endsWith(QLatin1String(".db"), Qt::CaseInsensitive);
}

QJsonObject tableState(const store::Session& session, const QString& path)
{
    QJsonObject table;
    try {
        store::Connection db = session.open(path);
        QStringList problems;
        {
            store::Statement check(db.get(), QStringLiteral("PRAGMA integrity_check"));
            // SQLite's integrity check returns one row per problem, or a single "ok"; the rows are
            // joined with "; ".
            while (check.step())
                problems << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(check.get(), 0)));
        }
        table[QStringLiteral("integrity")] = problems.join(QStringLiteral("; "));
        QString sqlName;
        {
            // Only the first user table name returned is read; SQLite's own internal tables are
            // left out.
            store::Statement names(db.get(), QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' "
                                                            "AND name NOT LIKE 'sqlite_%'"));
            if (names.step())
                sqlName = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(names.get(), 0)));
        }
        QJsonArray rows;
        if (!sqlName.isEmpty()) {
            // Rows come in rowid order, so two runs over the same file list them alike.
            store::Statement select(db.get(), QStringLiteral("SELECT * FROM %1 ORDER BY rowid")
                                                  .arg(store::quoteIdentifier(sqlName)));
            // The column count is taken from the prepared statement, before any row is stepped.
            const int columns = sqlite3_column_count(select.get());
            while (select.step()) {
                QJsonObject row;
                for (int c = 0; c < columns; ++c) {
                    const QString name = QString::fromUtf8(sqlite3_column_name(select.get(), c));
                    // A NULL field becomes JSON null, and every other field its text form, so an
                    // empty string and a NULL stay apart.
                    if (sqlite3_column_type(select.get(), c) == SQLITE_NULL)
                        row[name] = QJsonValue::Null;
                    else
                        row[name] = QString::fromUtf8(
                            reinterpret_cast<const char*>(sqlite3_column_text(select.get(), c)));
                }
                rows.append(row);
            }
        }
        table[QStringLiteral("rows")] = rows;
    } catch (const UserError& error) {
        // A file that cannot be opened yields an empty row list and "cannot open:" with the
        // reason.
        table[QStringLiteral("integrity")] = QStringLiteral("cannot open: ") + error.message();
        table[QStringLiteral("rows")] = QJsonArray();
    }
    return table;
}

// A table of a server alias: its rows in key order, every field as text,
// and the server's own check of its indexes (amcheck, when the database has it).
QJsonObject serverTableState(store::Session& session, const QString& alias, const QString& tableName)
{
    QJsonObject table;
    try {
        // The lease is held for the whole function, so every statement here goes over the same
        // server connection.
        const store::pg::Lease conn = session.sharedServer(alias);
        const QString locator = session.serverTableLocator(alias, tableName);
        const store::PgTable pgTable(conn.get(), locator, session.schemaOf(alias), tableName);
        const store::pg::Result hasCheck = store::pg::exec(
            conn.get(), "SELECT 1 FROM pg_extension WHERE extname = 'amcheck'", locator);
        QString integrity = QStringLiteral("ok");
        // The amcheck checks run only where the extension is installed. Without it the integrity
        // stays "ok" without any check made.
        if (PQntuples(hasCheck.get()) > 0) {
            // The qualified name is quoted and cast to regclass, so the queries refer to the table
            // by its object id.
            const std::string relation = "'" + pgTable.qualifiedName() + "'::regclass";
            // bt_index_check runs on every index of the table, with its second argument true. Its
            // result is not read.
            store::pg::exec(conn.get(), "SELECT bt_index_check(indexrelid, true) FROM pg_index WHERE indrelid = " + relation,
                            locator);
            const store::pg::Result heap =
                store::pg::exec(conn.get(), "SELECT count(*) FROM verify_heapam(" + relation + ")", locator);
            const QString problems = QString::fromUtf8(PQgetvalue(heap.get(), 0, 0));
            // verify_heapam returns one row per problem, so any count other than "0" is reported.
            // For example, "3" gives "3 damaged rows".
            if (problems != QLatin1String("0"))
                integrity = problems + QStringLiteral(" damaged rows");
        }
        table[QStringLiteral("integrity")] = integrity;
        store::Table rowsOf(session, alias, tableName);
        rowsOf.open();
        QJsonArray rows;
        for (rowsOf.first(); !rowsOf.eof(); rowsOf.next()) {
            QJsonObject row;
            for (size_t i = 0; i < rowsOf.fields().size(); ++i) {
                const QString& name = rowsOf.fields()[i].name;
                // Fields are read by position for their text and by name for their null test; a
                // null field becomes JSON null.
                row[name] = rowsOf.isNull(name) ? QJsonValue() : QJsonValue(rowsOf.text(static_cast<int>(i)));
            }
            rows.append(row);
        }
        table[QStringLiteral("rows")] = rows;
    } catch (const UserError& error) {
        // A failing step yields "cannot check:" with the reason, and an empty row list.
        table[QStringLiteral("integrity")] = QStringLiteral("cannot check: ") + error.message();
        table[QStringLiteral("rows")] = QJsonArray();
    }
    return table;
}

// A protected table of the installation opens with the installation's own
// passwords, as at its start; without them it reads as "cannot open".
void unlockProtectedTables(store::Session& session, const QDir& root)
{
    const QString programDirectory = root.absoluteFilePath(QStringLiteral("PRG"));
    // Without a PRG directory under the root nothing is unlocked, and protected tables then read
    // as "cannot open".
    if (!QFileInfo(programDirectory).isDir())
        return;
    const QString code = environment::InstallationIdentity::read(programDirectory).installationCode;
    // Both passwords come from the installation code read from PRG, as the program does at its
    // start.
    session.harden(environment::masterPassword(code));
    session.addPassword(environment::tablePassword(code));
}

// The tables of the installation's server aliases (PRG/Vigilo.ini [Server]),
// each under its environment's directory name and named as its file would be.
void addServerTables(const QDir& root, QJsonObject& environments)
{
    // A session of its own, loaded with the aliases of ROOT/PRG and unlocked with the same
    // passwords.
    store::Session session;
    session.loadAliases(root.absoluteFilePath(QStringLiteral("PRG")));
    unlockProtectedTables(session, root);
    for (const QString& alias : session.aliasesOnServer()) {
        // The first path part of the alias directory, taken relative to the root, names the
        // environment. For example, a root of /x and a directory of /x/ENV1/DATA give "ENV1".
        const QString environment = root.relativeFilePath(session.directoryOf(alias)).section(QLatin1Char('/'), 0, 0);
        const store::pg::Lease conn = session.sharedServer(alias);
        const store::pg::Result names = store::pg::exec(
            conn.get(), "SELECT tablename FROM pg_tables WHERE schemaname = $1 ORDER BY tablename",
            {session.schemaOf(alias).toStdString()}, alias);
        // Merged into whatever the environment already has from its files. The ".DB" suffix gives
        // each server table the key its file would have had.
        QJsonObject tables = environments[environment].toObject();
        for (int i = 0; i < PQntuples(names.get()); ++i) {
            const QString tableName = QString::fromUtf8(PQgetvalue(names.get(), i, 0));
            tables[tableName + QStringLiteral(".DB")] = serverTableState(session, alias, tableName);
        }
        environments[environment] = tables;
    }
}

// Every directory under the root that holds table files is an environment;
// the program directory's files are listed too (staging left behind). The
// tables of aliases on a server are read from there.
int state(const QString& rootArgument)
{
    const QDir root(rootArgument);
    store::Session session;
    unlockProtectedTables(session, root);
    QJsonObject environments;
    QJsonObject files;
    std::vector<std::pair<QString, QString>> tablePaths; // environment, file
    // Only directories directly under the root are walked, each recursively and with hidden and
    // system files included. Files lying in the root itself are left out.
    for (const QFileInfo& directory : root.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        QDirIterator it(directory.absoluteFilePath(), QDir::Files | QDir::Hidden | QDir::System,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QFileInfo file(it.next());
            const QString relative = root.relativeFilePath(file.absoluteFilePath());
            // A link is recorded by its target and not followed, so its content is never hashed.
            if (file.isSymLink()) {
                files[relative] = QStringLiteral("link to ") + file.symLinkTarget();
                continue;
            }
            files[relative] = digest(file.absoluteFilePath());
            // Every file gets a digest, but only a table file lying directly in the environment
            // directory is opened. For example, ENV/Prehledy.DB is opened, while ENV/sub/x.db is
            // only hashed.
            if (isTableFile(file.fileName()) && file.absolutePath() == directory.absoluteFilePath())
                tablePaths.emplace_back(directory.fileName(), file.absoluteFilePath());
        }
    }
    // The tables are opened once the files are listed: a journal that the
    // opening rolls back still shows in the list, as the crash left it.
    for (const auto& [environment, path] : tablePaths) {
        QJsonObject tables = environments[environment].toObject();
        tables[QFileInfo(path).fileName()] = tableState(session, path);
        environments[environment] = tables;
    }
    // Server tables are added last, into the same environment objects.
    addServerTables(root, environments);
    QJsonObject out;
    out[QStringLiteral("environments")] = environments;
    out[QStringLiteral("files")] = files;
    // Written as one compact JSON line, followed by a line feed.
    std::fputs(QJsonDocument(out).toJson(QJsonDocument::Compact).constData(), stdout);
    std::fputs("\n", stdout);
    return 0;
}

// --- served ------------------------------------------------------------------

int served(const QString& programDirectory, const QString& alias)
{
    store::Session session;
    session.loadAliases(programDirectory);
    // The same unlocking as unlockProtectedTables, but from the program directory given.
    const QString code = environment::InstallationIdentity::read(programDirectory).installationCode;
    session.harden(environment::masterPassword(code));
    session.addPassword(environment::tablePassword(code));
    QStringList names;
    // A server alias lists its tables from its schema, and a file alias its .db files in name
    // order.
    if (session.isOnServer(alias)) {
        const store::pg::Lease conn = session.sharedServer(alias);
        names = store::PgTable::tableNames(conn.get(), session.schemaOf(alias));
    } else {
        names = QDir(session.directoryOf(alias)).entryList({QStringLiteral("*.db")}, QDir::Files, QDir::Name);
    }
    QJsonObject tables;
    for (const QString& name : names) {
        QJsonObject table;
        // An error on one table is recorded under "error", and the loop goes on with the next
        // table.
        try {
            store::Table rowsOf(session, alias, name);
            rowsOf.open();
            // Records whether the opened table is protected, next to its rows.
            table[QStringLiteral("protected")] = rowsOf.isProtected();
            QJsonArray rows;
            for (rowsOf.first(); !rowsOf.eof(); rowsOf.next()) {
                QJsonObject row;
                for (size_t i = 0; i < rowsOf.fields().size(); ++i) {
                    const QString& field = rowsOf.fields()[i].name;
                    row[field] = rowsOf.isNull(field) ? QJsonValue() : QJsonValue(rowsOf.text(static_cast<int>(i)));
                }
                rows.append(row);
            }
            table[QStringLiteral("rows")] = rows;
        } catch (const UserError& error) {
            table[QStringLiteral("error")] = error.message();
        }
        tables[name] = table;
    }
    QJsonObject out;
    // The engine is asked again after the tables are read, so it reports how the alias stands at
    // that point.
    out[QStringLiteral("engine")] = session.isOnServer(alias) ? QStringLiteral("server") : QStringLiteral("files");
    out[QStringLiteral("tables")] = tables;
    std::fputs(QJsonDocument(out).toJson(QJsonDocument::Compact).constData(), stdout);
    std::fputs("\n", stdout);
    return 0;
}

} // namespace

// The download of the Import tab, its window left out.
int fetch(const QString& programDirectory, int port, const QString& branch)
{
    // Ignores every progress report, and answers true to each moving call.
    struct Quiet : transfer::ExchangeProgress {
        void setBusy(bool) override {}
        void start(int) override {}
        void setMaximum(int) override {}
        void setValue(int) override {}
        bool moving(qint64, qint64) override { return true; }
    } progress;
    transfer::ExchangeConfig config;
    config.port = port;
    transfer::ConnectionInfoSource info(config);
    info.apply(transfer::makeInformationFile({QStringLiteral("127.0.0.1"), QStringLiteral("pobocka"),
                                              QStringLiteral("heslo"), false},
                                             config));
    // Every question in the download is answered no.
    PrintingDialogs dialogs(false);
    transfer::BranchExchange exchange(programDirectory, info, dialogs, environment::Language::Czech);
    const auto received = exchange.download(branch, progress);
    // The download result is printed as its integer value.
    say(QStringLiteral("result: %1").arg(static_cast<int>(received)));
    return 0;
}

int selectReceived(const QString& file)
{
    const auto summary = transfer::ReceivedSummary::read(file, environment::Language::Czech);
    // Prints whether the file was opened, then the sender's number read from it.
    say(QStringLiteral("result: %1 %2").arg(summary.opened ? "opened" : "not opened", summary.senderNumber));
    return 0;
}

int main(int argc, char** argv)
{
    // With no command at all, usage ends the run.
    if (argc < 2)
        usage();
    const QString command = QString::fromLocal8Bit(argv[1]);
    try {
        // run reads its own arguments, whatever their number; every other command needs an exact
        // argument count, and a wrong count falls through to usage.
        if (command == QLatin1String("run"))
            return run(argc, argv);
        if (command == QLatin1String("state") && argc == 3)
            return state(QString::fromLocal8Bit(argv[2]));
        if (command == QLatin1String("served") && argc == 4)
            return served(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
        if (command == QLatin1String("fetch") && argc == 5)
            return fetch(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]).toInt(),
                         QString::fromLocal8Bit(argv[4]));
        if (command == QLatin1String("select") && argc == 3)
            return selectReceived(QString::fromLocal8Bit(argv[2]));
    } catch (const UserError& error) {
        say(QStringLiteral("error: ") + error.message());
        return 1;
    }
    usage();
}
