/*
 * Runs the import-paradox and export-paradox commands. Each parses its arguments, opens a
 * store::Session and picks the alias of the directory to work on. It hands that alias to
 * ParadoxImport or ParadoxExport and prints their progress and one report line per table to
 * standard output. A directory that an installation keeps on a server is reached through that
 * installation's alias; any other directory is bound to the alias PARADOX_TARGET. Both commands
 * answer 0 only when every table succeeded.
 */
#include "tools/ParadoxCommands.h"

#include "environment/Settings.h"
#include "environment/TableProtection.h"
#include "platform/Paths.h"
#include "store/Session.h"
#include "tools/ParadoxExport.h"
#include "tools/ParadoxImport.h"

#include <QDir>
#include <QFileInfo>
#include <QTextStream>

namespace vigilo::tools {
namespace {

const QString kTargetAlias = QStringLiteral("PARADOX_TARGET");

// INSTALLATION is the installation's root (with PRG/) or its program directory.
QString programDirectoryOf(const QString& installation)
{
    const QDir root(installation);
    // An installation root "/inst" holding PRG gives "/inst/PRG"; otherwise the directory itself
    // is taken as the program directory.
    return root.exists(QStringLiteral("PRG")) ? root.absoluteFilePath(QStringLiteral("PRG")) : root.absolutePath();
}

// A data directory of an installation (IR/DATA...) has its program directory beside it.
QString programDirectoryBeside(const QString& dataDirectory)
{
    // Looks for PRG in the parent of the data directory, which is /inst for /inst/DATA1; a PRG
    // that is a file does not count.
    const QString found = platform::Paths::findExisting(QFileInfo(dataDirectory).absolutePath(), QStringLiteral("PRG"));
    return !found.isEmpty() && QFileInfo(found).isDir() ? found : QString();
}

// The alias of the installation beside a directory whose tables the
// directory stands for while they are on a server: its data directory holds
// no table files then, and its tables are the server's.
QString serverAliasOf(store::Session& session, const QString& directory, const QString& programDirectory)
{
    if (programDirectory.isEmpty())
        return {};
    session.loadAliases(programDirectory);
    // canonicalFilePath is empty for a directory that does not exist, so such a directory never
    // matches an alias.
    const QString wanted = QFileInfo(directory).canonicalFilePath();
    for (const QString& alias : session.aliasesOnServer()) {
        if (!wanted.isEmpty() && QFileInfo(session.directoryOf(alias)).canonicalFilePath() == wanted)
            return alias;
    }
    return {};
}

// The lot asked for its personal data protected: the table password, the session hardened for it.
QString protectionPassword(store::Session& session, const QString& programDirectory)
{
    // There is no protection without a program directory, without GDPR_activ.ddd, or when
    // Kontrola_STK.ddd is present.
    if (programDirectory.isEmpty()
        || !QFileInfo::exists(platform::Paths::resolve(programDirectory, QStringLiteral("GDPR_activ.ddd")))
        || QFileInfo::exists(platform::Paths::resolve(programDirectory, QStringLiteral("Kontrola_STK.ddd"))))
        return {};
    const QString code = environment::InstallationIdentity::read(programDirectory).installationCode;
    // The session is hardened with the master password from the installation code before the table
    // password is handed back. A non-zero result becomes a UserError with its text.
    const int failure = session.harden(environment::masterPassword(code));
    if (failure != 0)
        throw UserError(environment::hardeningFailureText(failure));
    return environment::tablePassword(code);
}

struct ImportLine {
    QString source;
    QString targetDirectory;
    QString alias;
    QString installation;
    ParadoxImportOptions options;
};

ImportLine parse(const QStringList& args)
{
    ImportLine line;
    QStringList places;
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--replace")) {
            line.options.replace = true;
        } else if (args[i] == QLatin1String("--dry-run")) {
            line.options.dryRun = true;
        } else if (args[i] == QLatin1String("--alias")) {
            // --alias takes the next two words, the alias and the installation, so both must
            // follow it. The alias is upper-cased: "--alias data1 /inst" gives DATA1.
            if (i + 2 >= args.size())
                throw CommandLineProblem{QStringLiteral("--alias wants an alias and an installation")};
            line.alias = args[++i].toUpper();
            line.installation = args[++i];
        } else if (args[i].startsWith(QLatin1Char('-'))) {
            throw CommandLineProblem{QStringLiteral("unknown option %1").arg(args[i])};
        } else {
            places << args[i];
        }
    }
    // Without --alias the places are the source and the target; with it there is only the source,
    // and the target is the alias's directory. Example: "--dry-run /src /out" sets dryRun, source
    // /src and target /out.
    const qsizetype wanted = line.alias.isEmpty() ? 2 : 1;
    if (places.size() != wanted)
        throw CommandLineProblem{line.alias.isEmpty()
                                     ? QStringLiteral("import-paradox wants a source and a target directory")
                                     : QStringLiteral("import-paradox --alias wants the source directory alone")};
    line.source = places[0];
    if (line.alias.isEmpty())
        line.targetDirectory = places[1];
    return line;
}

QString reportLine(const ParadoxTableReport& r)
{
    if (!r.converted())
        return QStringLiteral("%1: FAILED: %2").arg(r.tableName, r.failure);
    QString line = QStringLiteral("%1: %2 rows, %3 fields, code page %4, %5 differences, %6 ms")
                       .arg(r.tableName)
                       .arg(r.rows)
                       .arg(r.fields)
                       .arg(r.codePage)
                       .arg(r.differences)
                       .arg(r.milliseconds);
    // The source's protection and the target's protection each add their own note.
    if (r.sourceProtected)
        line += QStringLiteral(", protected source");
    if (r.protectedInTarget)
        line += QStringLiteral(", protected");
    if (!r.backup.isEmpty())
        line += QStringLiteral(", the old table is kept as %1").arg(r.backup);
    return line;
}

QString dryRunLine(const ParadoxTableReport& r)
{
    if (!r.converted())
        return QStringLiteral("%1: FAILED: %2").arg(r.tableName, r.failure);
    // In a dry run, "protected" refers to the source table.
    return QStringLiteral("%1: %2 rows, %3 fields, code page %4%5")
        .arg(r.tableName)
        .arg(r.rows)
        .arg(r.fields)
        .arg(r.codePage)
        .arg(r.sourceProtected ? QStringLiteral(", protected") : QString());
}

} // namespace

int importParadoxCommand(const QStringList& args)
{
    ImportLine line = parse(args);
    store::Session session;
    QString alias = line.alias;
    QString programDirectory;
    if (alias.isEmpty()) {
        // A dry run creates no target directory.
        if (!line.options.dryRun && !QDir().mkpath(line.targetDirectory))
            throw UserError(QStringLiteral("The directory %1 cannot be made.").arg(line.targetDirectory));
        const QString target = QDir(line.targetDirectory).absolutePath();
        programDirectory = programDirectoryBeside(target);
        // A data directory that an installation keeps on a server keeps its server alias; only
        // otherwise is the directory bound to PARADOX_TARGET.
        alias = serverAliasOf(session, target, programDirectory);
        if (alias.isEmpty()) {
            alias = kTargetAlias;
            session.setAlias(alias, target);
        }
    } else {
        programDirectory = programDirectoryOf(line.installation);
        session.loadAliases(programDirectory);
        if (!session.hasAlias(alias))
            throw UserError(QStringLiteral("The installation %1 has no alias %2.").arg(line.installation, alias));
    }
    // A dry run writes nothing, so it neither hardens the session nor gets a password.
    if (!line.options.dryRun)
        line.options.protectionPassword = protectionPassword(session, programDirectory);

    QTextStream out(stdout);
    // Each progress message is flushed at once, so it shows while the import runs.
    ParadoxImport import(session, alias, line.options, [&out](const QString& progress) {
        out << progress << "\n";
        out.flush();
    });
    const std::vector<ParadoxTableReport> reports = import.run(line.source);
    int failed = 0;
    for (const ParadoxTableReport& r : reports) {
        out << (line.options.dryRun ? dryRunLine(r) : reportLine(r)) << "\n";
        failed += r.converted() ? 0 : 1;
    }
    // With 5 reports and 1 failure this prints "4 of 5 tables converted.".
    out << reports.size() - static_cast<size_t>(failed) << " of " << reports.size() << " tables "
        << (line.options.dryRun ? "can be converted" : "converted") << ".\n";
    return failed == 0 ? 0 : 1;
}

int exportParadoxCommand(const QStringList& args)
{
    QStringList places;
    bool replace = false;
    for (const QString& arg : args) {
        if (arg == QLatin1String("--replace"))
            replace = true;
        else if (arg.startsWith(QLatin1Char('-')))
            throw CommandLineProblem{QStringLiteral("unknown option %1").arg(arg)};
        else
            places << arg;
    }
    if (places.size() != 2)
        throw CommandLineProblem{QStringLiteral("export-paradox wants a source and a target directory")};
    if (!QFileInfo(places[0]).isDir())
        throw UserError(QStringLiteral("The directory %1 does not exist.").arg(places[0]));
    const QString source = QDir(places[0]).absolutePath();
    store::Session session;
    // The source is resolved the same way as the import's target.
    QString alias = serverAliasOf(session, source, programDirectoryBeside(source));
    if (alias.isEmpty()) {
        alias = kTargetAlias;
        session.setAlias(alias, source);
    }
    QTextStream out(stdout);
    ParadoxExport exporter(session, alias, [&out](const QString& progress) {
        out << progress << "\n";
        out.flush();
    });
    const std::vector<ParadoxExportReport> reports = exporter.run(places[1], replace);
    // Finding no tables is an error, not an empty success.
    if (reports.empty())
        throw UserError(QStringLiteral("%1 holds no tables; nothing was written.").arg(places[0]));
    int failed = 0;
    for (const ParadoxExportReport& r : reports) {
        if (r.written())
            out << r.tableName << ": " << r.rows << " rows, " << r.fields << " fields, code page "
                << r.codePage << ", " << r.differences << " differences, " << r.milliseconds << " ms\n";
        else
            out << r.tableName << ": FAILED: " << r.failure << "\n";
        failed += r.written() ? 0 : 1;
    }
    out << reports.size() - static_cast<size_t>(failed) << " of " << reports.size() << " tables written.\n";
    // Returns 1 when any table failed, even if others were written.
    return failed == 0 ? 0 : 1;
}

} // namespace vigilo::tools
