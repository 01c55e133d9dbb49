/*
 * Command-line administration tool for installations. main answers --help and --version from the
 * first argument alone, then starts an offscreen QGuiApplication and dispatches on the first
 * argument to one handler per command. Most handlers check their own arguments and return usage()
 * (status 2) on a malformed line; otherwise they call into the tools and store code and print a
 * short report to standard output. A UserError thrown inside any handler ends as one line on
 * standard error with passwords removed, and status 1. A CommandLineProblem ends as the usage
 * text. Commands taking an INSTALLATION accept the root or its program directory, resolved by
 * programDirectoryOf.
 */
#include "environment/ConnectionInfo.h"
#include "environment/DataEnvironment.h"
#include "platform/Dates.h"
#include "platform/Error.h"
#include "platform/ProgramOptions.h"
#include "platform/RuntimeDirectory.h"
#include "store/server/Pg.h"
#include "store/Session.h"
#include "store/Table.h"
#include "store/TableBackup.h"
#include "tools/DemoData.h"
#include "tools/Installation.h"
#include "tools/MailLists.h"
#include "tools/ParadoxCommands.h"
#include "tools/ServerTables.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTextStream>

#include <cstdio>
#include <optional>

using namespace vigilo;

namespace {

// Printed to standard output for --help with status 0, and to standard error by usage() for a
// wrong command line.
const char kUsage[] = "usage: vigilo-admin init DIR [--demo [--today D.M.YYYY]] [--server URI]\n"
                      "       vigilo-admin dump DATADIR TABLE [CIS_ZAK]\n"
                      "       vigilo-admin server-tables INSTALLATION ALIAS (URI [--replace] | --files)\n"
                      "       vigilo-admin server-grants ALIAS ROLE\n"
                      "       vigilo-admin restore-backup INSTALLATION ALIAS BACKUP\n"
                      "       vigilo-admin vymena-info PRGDIR SERVER USER PASSWORD [--tls] > FILE\n"
                      "       vigilo-admin import-paradox SOURCE_DIR (TARGET_DIR | --alias ALIAS INSTALLATION)\n"
                      "                    [--replace] [--dry-run]\n"
                      "       vigilo-admin export-paradox SOURCE_DIR TARGET_DIR [--replace]\n"
                      "       vigilo-admin mail-lists INSTALLATION [--alias ALIAS] [--always] [--force]\n"
                      "                    [--today D.M.YYYY] [--timeout SECONDS]\n"
                      "       vigilo-admin --help | --version\n"
                      "\n"
                      "init  creates an installation in DIR (PRG, DATA ... DATA_VYUKA, Data/DataMenu),\n"
                      "      with PRG/vigilo and PRG/Print/Print_Taliso.exe linked to the vigilo and\n"
                      "      vigilo-print beside this tool;\n"
                      "      --demo fills DATA with a demo lot around today (or the day given);\n"
                      "      --server puts every environment's tables on the PostgreSQL server of the URI.\n"
                      "server-tables  moves the tables of an alias to the server of the URI (its schema ALIAS),\n"
                      "      verifies every value, sets PRG/Vigilo.ini [Server] and moves the files into a\n"
                      "      dated ZALOHA_ directory; --replace replaces tables the schema holds already.\n"
                      "      --files moves them back into files and renames the schema ALIAS_ZALOHA_<date>.\n"
                      "      Cut off, the same command again finishes the move.\n"
                      "server-grants  prints the SQL that gives a workstation's ROLE the rights the program\n"
                      "      needs on the alias's schema, and no more.\n"
                      "restore-backup  puts the tables of a backup the external import made (the directory\n"
                      "      Zaloha_<date> of the alias, or the schema ALIAS_ZALOHA_<date> on its server) back in\n"
                      "      place of the alias's tables of their names; refused while another program uses one.\n"
                      "dump  prints the rows of a table of a data directory field by field,\n"
                      "      only the rows of one order when CIS_ZAK is given.\n"
                      "import-paradox  converts every Paradox table (*.DB) of SOURCE_DIR into a table of the\n"
                      "      same name in TARGET_DIR or in the alias of the installation, reads every value\n"
                      "      back and compares it before the table is moved in; a table that fails is named\n"
                      "      and left out (status 1). --replace replaces tables with rows after copying them\n"
                      "      into a dated ZALOHA_PARADOX_ directory; --dry-run lists the tables, their rows\n"
                      "      and code pages.\n"
                      "export-paradox  writes every table of the data directory SOURCE_DIR as a Paradox table\n"
                      "      (.DB, memos in .MB) into TARGET_DIR: an imported table with the field types, key\n"
                      "      and code page it came with, another in code page 1250; each is read back and\n"
                      "      compared before it is moved in; --replace replaces Paradox tables of the same name.\n"
                      "      A data directory of an installation's alias on a server stands for the alias's\n"
                      "      server tables, for both commands.\n"
                      "mail-lists  mails the morning lists (due price cuts, STK and insurance running out) of\n"
                      "      the lot's environments, or of ALIAS, as the watch windows show them, with their PDF,\n"
                      "      as PRG/Vigilo.ini [Posta] says (docs/mail.md); no names, birth numbers or addresses.\n"
                      "      Nothing due: no mail unless --always; the lists of a day go out once unless --force.\n"
                      "      --today takes the lists of another day; --timeout bounds the sending (300 s).\n"
                      "vymena-info  writes the exchange's connection-information file, scrambled\n"
                      "      with the keys of PRGDIR/Vigilo.ini [Vymena], to standard output.\n";

// A wrong command line: what was wrong, then how it goes.
int usage(const QString& problem = {})
{
    // With no problem, for example when no arguments were given at all, only the usage text is
    // printed.
    if (!problem.isEmpty())
        std::fprintf(stderr, "vigilo-admin: %s\n\n", qPrintable(problem));
    std::fputs(kUsage, stderr);
    // Status 2 keeps a malformed command line apart from a command that ran and failed, which main
    // reports with 1.
    return 2;
}

// A memo's further lines are indented under its field.
QString shownValue(QString value)
{
    // CRLF must become one LF before the indenting, otherwise a memo "a\r\nb" would keep its CR
    // and print as "a\r\n    b".
    value.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    value.replace(QLatin1Char('\n'), QStringLiteral("\n    "));
    return value;
}

// Opens one table of a directory through a fresh session, walks every row from first to eof, and
// prints each matching row as numbered "name = value" lines, then the count of rows printed.
int dump(const QString& dataDir, const QString& tableName, const QString& orderNumber)
{
    store::Session session;
    // The directory is made absolute against the current directory and registered under the fixed
    // alias DUMP, through which the table is opened.
    session.setAlias(QStringLiteral("DUMP"), QDir(dataDir).absolutePath());
    store::Table table(session, QStringLiteral("DUMP"), tableName);
    table.open();
    QTextStream out(stdout);
    int row = 0;
    for (table.first(); !table.eof(); table.next()) {
        // With no CIS_ZAK argument, main passes args.value(3), an empty string, so every row is
        // printed; otherwise only rows whose CIS_ZAK text is exactly equal.
        if (!orderNumber.isEmpty() && table.text(QStringLiteral("CIS_ZAK")) != orderNumber)
            continue;
        // The counter counts printed rows only, so filtering 3 matching rows out of 50 numbers
        // them 1 to 3 and ends with "3 row(s)".
        out << "-- row " << ++row << "\n";
        for (int i = 0; i < static_cast<int>(table.fields().size()); ++i) {
            const QString name = table.fields()[static_cast<size_t>(i)].name;
            // A null field is marked before the "=", as in "NAME (null) = ", and its text is still
            // printed after it.
            out << name << (table.isNull(name) ? QStringLiteral(" (null)") : QString()) << " = "
                << shownValue(table.text(i)) << "\n";
        }
    }
    out << row << " row(s)\n";
    return 0;
}

// The files were made a moment ago by the same command: they go, no backup is kept.
void tablesToServerAfterInit(const QString& programDirectory, const QString& uri, QTextStream& out)
{
    store::Session session;
    // The aliases are read from the program directory init has just written, so schemaOf can name
    // each alias's schema in the report.
    session.loadAliases(programDirectory);
    for (const auto& env : environment::kEnvironments) {
        const QString alias = QString::fromLatin1(env.alias);
        try {
            const tools::TablesMoved moved =
                tools::moveTablesToServer(programDirectory, alias, uri, false, tools::OldTables::Remove);
            out << alias << ": " << moved.tables << " tables, " << moved.rows << " rows on "
                << store::pg::serverName(uri) << ", schema " << session.schemaOf(alias) << "\n";
        } catch (const UserError& error) {
            // The first environment that fails stops the loop, so later environments keep their
            // tables as files; the added advice covers that half-done state.
            throw UserError(error.message()
                            + QStringLiteral("\nThe installation is incomplete; remove it and run init again."));
        }
    }
}

// INSTALLATION is the installation's root (with PRG/) or its program directory.
QString programDirectoryOf(const QString& installation)
{
    const QDir root(installation);
    // "/srv/lot" holding PRG gives "/srv/lot/PRG"; "/srv/lot/PRG", which holds no PRG of its own,
    // is taken as the program directory itself.
    return root.exists(QStringLiteral("PRG")) ? root.absoluteFilePath(QStringLiteral("PRG")) : root.absolutePath();
}

// Arguments after the command: installation, alias, then either a URI with an optional --replace,
// or --files.
int serverTables(const QStringList& args)
{
    // --files counts only as the third of exactly three arguments; with a fourth, back stays
    // false.
    const bool back = args.size() == 3 && args[2] == QLatin1String("--files");
    const bool replace = args.size() == 4 && args[3] == QLatin1String("--replace");
    // Accepted shapes: three arguments, or four whose fourth is --replace; anything else gets the
    // usage text.
    if (!back && args.size() != 3 && !replace)
        return usage(QStringLiteral("server-tables wants an installation, an alias and a URI (or --files)"));
    // An option where the URI belongs is refused, so "INST ALIAS --files --replace" ends as
    // "unknown option --files" rather than being taken as a URI.
    if (!back && args[2].startsWith(QLatin1Char('-')))
        return usage(QStringLiteral("unknown option %1").arg(args[2]));
    const QString programDirectory = programDirectoryOf(args[0]);
    // The alias is upper-cased, so "data" and "DATA" name the same alias here.
    const QString alias = args[1].toUpper();
    QTextStream out(stdout);
    using Done = tools::TablesMoved::Done;
    // Three outcomes: Already means nothing moved, FinishedEarlier completes a move that was cut
    // off, and any other value reports a full move with its counts.
    if (back) {
        const tools::TablesMoved moved = tools::moveTablesToFiles(programDirectory, alias);
        if (moved.done == Done::Already)
            out << alias << ": the tables are files already; nothing to do.\n";
        else if (moved.done == Done::FinishedEarlier)
            out << alias << ": the cut-off move is finished; the tables are files again, the schema on the server "
                << "is kept as " << moved.backup << ".\n";
        else
            out << alias << ": " << moved.tables << " tables, " << moved.rows << " rows are files again; the schema on "
                << "the server is kept as " << moved.backup << ".\n";
    } else {
        // Used only in the messages below; the full URI goes to moveTablesToServer.
        const QString server = store::pg::serverName(args[2]);
        const tools::TablesMoved moved = tools::moveTablesToServer(programDirectory, alias, args[2], replace);
        if (moved.done == Done::Already)
            out << alias << ": the tables are on " << server << " already; nothing to do.\n";
        else if (moved.done == Done::FinishedEarlier)
            out << alias << ": the cut-off move is finished; the tables are on " << server << ", " << moved.tables
                << " more files were put into " << moved.backup << ".\n";
        else
            out << alias << ": " << moved.tables << " tables, " << moved.rows << " rows are on " << server
                << "; the files are kept in " << moved.backup << ".\n";
    }
    // Status 0 also when nothing had to be done.
    return 0;
}

int serverGrants(const QStringList& args)
{
    // The alias is upper-cased below while the role is passed as given; an empty role is refused.
    if (args.size() != 2 || args[1].isEmpty())
        return usage(QStringLiteral("server-grants wants an alias and a role"));
    QTextStream out(stdout);
    // Only prints the statements, one per line, for the user to run.
    for (const QString& statement : tools::workstationGrants(args[0].toUpper(), args[1]))
        out << statement << "\n";
    return 0;
}

int restoreBackup(const QStringList& args)
{
    // The backup is the third argument: a directory path, a directory name beside the alias's
    // tables, or a schema name on the alias's server.
    if (args.size() != 3 || args[2].isEmpty())
        return usage(QStringLiteral("restore-backup wants an installation, an alias and a backup"));
    const QString programDirectory = programDirectoryOf(args[0]);
    const QString& alias = args[1];
    store::Session session;
    // The aliases of the installation decide whether the alias is on a server and where its files
    // are.
    session.loadAliases(programDirectory);
    tools::preparedForProtection(programDirectory, {&session});
    QString backup = args[2];
    // A directory's name alone is one beside the alias's tables.
    if (!session.isOnServer(alias) && !QFileInfo(backup).isDir())
        backup = session.directoryOf(alias) + backup;
    // Answers the names of the tables put back, joined with ", " in the report.
    const QStringList tables = store::restoreBackup(session, alias, backup);
    QTextStream(stdout) << alias << ": " << tables.join(QStringLiteral(", ")) << " put back from " << backup << ".\n";
    return 0;
}

// The tool's own directory with links resolved: /usr/bin/vigilo-admin of the
// package is a link into the programs' directory. Empty when there is none.
QString programBesideTool(const QString& name)
{
    // Missing or not executable gives an empty string, which init turns into a hint to link the
    // program by hand.
    const QString program = QDir(QCoreApplication::applicationDirPath()).filePath(name);
    return QFileInfo(program).isExecutable() ? program : QString();
}

// Options may come before or after the directory; exactly one positional argument is the
// installation root.
int init(const QStringList& args)
{
    QString root;
    bool demo = false;
    std::optional<QDate> today;
    QString server;
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--server")) {
            // --server must be followed by a non-empty argument; the value itself is checked only
            // when the tables are moved.
            if (i + 1 == args.size() || args[i + 1].isEmpty())
                return usage(QStringLiteral("--server wants a libpq URI"));
            server = args[++i];
        } else if (args[i] == QLatin1String("--demo")) {
            demo = true;
        } else if (args[i] == QLatin1String("--today")) {
            if (i + 1 == args.size())
                return usage(QStringLiteral("--today wants a date as D.M.YYYY"));
            // A date that does not parse is a UserError (status 1) rather than a usage error, and
            // the message quotes the value given.
            today = platform::Dates::parseDate(args[++i]);
            if (!today)
                throw UserError(QStringLiteral("--today wants a date as D.M.YYYY, not %1").arg(args[i]));
        } else if (args[i].startsWith(QLatin1Char('-'))) {
            return usage(QStringLiteral("unknown option %1").arg(args[i]));
        } else if (root.isEmpty()) {
            root = args[i];
        } else {
            return usage(QStringLiteral("one directory only, not also %1").arg(args[i]));
        }
    }
    if (root.isEmpty())
        return usage(QStringLiteral("init wants the directory of the new installation"));
    // Checked after the loop, so "--today D --demo" and "--demo --today D" are both accepted.
    if (today && !demo)
        return usage(QStringLiteral("--today goes with --demo"));

    // The programs built or installed beside this tool serve the installation.
    tools::InstallationOptions options;
    // Empty paths here still let the installation be created; the two messages below say what is
    // missing.
    options.mainProgram = programBesideTool(QStringLiteral("vigilo"));
    options.printProgram = programBesideTool(QStringLiteral("vigilo-print"));
    // Created first, so the demo fill and the server move below find the DATA and PRG directories
    // they work in.
    tools::createInstallation(root, options);
    QTextStream out(stdout);
    out << "Installation created in " << QDir(root).absolutePath() << "\n";
    if (options.mainProgram.isEmpty())
        out << "No vigilo beside vigilo-admin: link PRG/vigilo to the program yourself.\n";
    if (options.printProgram.isEmpty())
        out << "No vigilo-print beside vigilo-admin: PRG/Print/Print_Taliso.exe is not installed, printing will "
               "say so.\n";
    if (demo) {
        // Without --today the demo lot is built around the current date.
        const QDate day = today.value_or(QDate::currentDate());
        try {
            tools::fillDemoData(QDir(root).absoluteFilePath(QStringLiteral("DATA")), day);
        } catch (const UserError& error) {
            // A failed fill leaves a half-filled DATA, so the message asks for the installation to
            // be removed and init run again.
            throw UserError(error.message() + QStringLiteral("\nThe demo lot in %1 is incomplete; remove the "
                                                             "installation and run init again.")
                                                  .arg(QDir(root).absolutePath()));
        }
        const QString shared = tools::demoSharedNumber(day);
        out << "DATA holds a demo lot around " << platform::Dates::formatDate(day) << "; " << shared << " and V"
            << shared << " share one base number.\n";
    }
    // Runs last, after any demo fill, so the move takes the tables as init left them.
    if (!server.isEmpty())
        tablesToServerAfterInit(QDir(root).absoluteFilePath(QStringLiteral("PRG")), server, out);
    return 0;
}

int mailLists(const QStringList& args)
{
    // The installation must come first; a leading option gets the usage text.
    if (args.isEmpty() || args[0].startsWith(QLatin1Char('-')))
        return usage(QStringLiteral("mail-lists wants an installation"));
    // Every remaining argument, options included, goes to mailListsCommand, whose answer is the
    // exit status.
    return tools::mailListsCommand(programDirectoryOf(args[0]), args.mid(1));
}

// main has checked the shape already: args holds PRGDIR, SERVER, USER, PASSWORD and perhaps --tls.
int vymenaInfo(const QStringList& args)
{
    transfer::ConnectionInfo info;
    info.server = args[1];
    info.user = args[2];
    info.password = args[3];
    // value(4) gives an empty string when --tls is absent, so tls is false.
    info.tls = args.value(4) == QLatin1String("--tls");
    // The keys come from the Vigilo.ini read out of PRGDIR.
    const QByteArray file = transfer::makeInformationFile(info, transfer::ExchangeConfig::read(args[0]));
    // The bytes are written unchanged with fwrite; a QTextStream would handle them as text.
    std::fwrite(file.constData(), 1, static_cast<size_t>(file.size()), stdout);
    return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    // Only argv[1] is looked at, before any Qt setup, so --help and --version work without the
    // runtime directory or a platform plugin.
    switch (platform::ownOption(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString())) {
    case platform::OwnOption::Help:
        std::fputs(kUsage, stdout);
        return 0;
    case platform::OwnOption::Version:
        std::fputs(platform::versionText(QStringLiteral("vigilo-admin")).toLocal8Bit().constData(), stdout);
        return 0;
    case platform::OwnOption::None:
        break;
    }
    // The demo's photographs are drawn offscreen; the tool never shows a window.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    platform::provideRuntimeDirectory();
    QGuiApplication application(argc, argv);
    // The program name is dropped; args[0] is the command.
    const QStringList args = application.arguments().mid(1);
    try {
        // With no arguments, value(0) is empty, no command matches, and the line falls through to
        // the bare usage text.
        if (args.value(0) == QLatin1String("init"))
            return init(args.mid(1));
        if (args.value(0) == QLatin1String("server-tables"))
            return serverTables(args.mid(1));
        if (args.value(0) == QLatin1String("server-grants"))
            return serverGrants(args.mid(1));
        if (args.value(0) == QLatin1String("restore-backup"))
            return restoreBackup(args.mid(1));
        if (args.value(0) == QLatin1String("import-paradox"))
            return tools::importParadoxCommand(args.mid(1));
        if (args.value(0) == QLatin1String("export-paradox"))
            return tools::exportParadoxCommand(args.mid(1));
        if (args.value(0) == QLatin1String("mail-lists"))
            return mailLists(args.mid(1));
        if (args.value(0) == QLatin1String("dump")) {
            // The count includes "dump" itself: "dump DATADIR TABLE" is 3, with CIS_ZAK it is 4.
            if (args.size() != 3 && args.size() != 4)
                return usage(QStringLiteral("dump wants a data directory, a table and perhaps an order number"));
            return dump(args[1], args[2], args.value(3));
        }
        // A vymena-info line of any other shape is not matched here and ends at the
        // unknown-command usage below.
        if (args.value(0) == QLatin1String("vymena-info") && (args.size() == 5 || (args.size() == 6 && args[5] == QLatin1String("--tls"))))
            return vymenaInfo(args.mid(1));
    } catch (const UserError& error) {
        // Messages can carry a connection URI, so passwords are removed before printing.
        std::fprintf(stderr, "vigilo-admin: %s\n", qPrintable(store::pg::withoutPasswords(error.message())));
        return 1;
    } catch (const tools::CommandLineProblem& problem) {
        // Problems found inside the delegated commands end in the same usage text and status 2.
        return usage(problem.text);
    }
    if (args.isEmpty())
        return usage();
    return usage(QStringLiteral("unknown command %1").arg(args[0]));
}
