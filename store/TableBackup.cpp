/*
 * Plans, makes and restores backups of an alias's tables, and finds tables another program holds.
 * File aliases go to TableFiles; server aliases use a schema named from the alias's schema,
 * _ZALOHA_ and a stamp of the second. backUpTables and restoreBackup run on a connection of their
 * own, the other questions on the session's shared one. A restore accepts only names this naming
 * rebuilds exactly for the alias's schema.
 */
#include "store/TableBackup.h"

#include "store/EngineError.h"
#include "store/server/PgBackup.h"
#include "store/server/PgTable.h"
#include "store/TableFiles.h"

#include <QRegularExpression>

namespace vigilo::store {

namespace {

// Repeats of one second at most; beyond that something else takes the names.
constexpr int kBackupsOfASecond = 1000;

// Every server connection of this file's work.
// A backup and its restore are transactions of their own; the other questions share the session's connection.
pg::Lease serverConnection(const Session& session, const QString& alias, bool forTransaction = false)
{
    return forTransaction ? session.ownServer(alias) : session.sharedServer(alias);
}

} // namespace

QString backupStamp(const QDateTime& now, const std::function<bool(const QString& stamp)>& taken)
{
    const QString second = now.toString(QStringLiteral("yyyyMMdd_HHmmss"));
    QString stamp = second;
    // The stamp is now as yyyyMMdd_HHmmss; while taken, _2, _3 and so on are appended, up to
    // _1000, after which it throws.
    for (int n = 2; taken(stamp); ++n) {
        if (n > kBackupsOfASecond)
            throw EngineError(QStringLiteral("No backup name of %1 is free.").arg(second));
        stamp = second + QLatin1Char('_') + QString::number(n);
    }
    return stamp;
}

QString backupSchemaName(const QString& schema, const QString& stamp)
{
    const QString suffix = QStringLiteral("_ZALOHA_") + stamp;
    QString head = schema;
    // The schema name is cut one character at a time until the whole name fits kServerNameLimit in
    // UTF-8 bytes. The suffix is never cut; if it alone is too long, the result is the suffix.
    while (!head.isEmpty() && (head + suffix).toUtf8().size() > kServerNameLimit)
        head.chop(1);
    return head + suffix;
}

TableBackup plannedBackup(const Session& session, const QString& alias, const QString& directoryPrefix,
                          const QDateTime& now)
{
    if (!session.isOnServer(alias))
        return {false, TableFiles::freeBackupDirectory(session, alias, directoryPrefix, now), QString()};
    const QString schema = session.schemaOf(alias);
    const QString server = pg::serverName(session.serverOf(alias));
    const pg::Lease conn = serverConnection(session, alias);
    // Each candidate stamp is checked against the schemas already on the server.
    const QString stamp = backupStamp(now, [&](const QString& s) {
        return pg::schemaExists(conn.get(), backupSchemaName(schema, s), server);
    });
    return {true, backupSchemaName(schema, stamp), server};
}

TableBackup backUpTables(const Session& session, const QString& alias, const QStringList& tableNames,
                         const QString& directoryPrefix, const QDateTime& now)
{
    if (!session.isOnServer(alias))
        return {false, TableFiles::backUp(session, alias, tableNames, directoryPrefix, now), QString()};
    const QString server = pg::serverName(session.serverOf(alias));
    const pg::Lease conn = serverConnection(session, alias, true);
    return {true, pg::backUpIntoSchema(conn.get(), session.schemaOf(alias), tableNames, now, server), server};
}

// A typed schema name replaces tables only when it is one of this alias's backups.
bool isBackupSchemaOf(const QString& schema, const QString& name)
{
    static const QRegularExpression shape(QStringLiteral("^.*_ZALOHA_(\\d{8}_\\d{6}(?:_\\d+)?)$"));
    const QRegularExpressionMatch match = shape.match(name);
    // The captured stamp is rebuilt into a name for this schema and compared. A name of the right
    // shape with another head, or cut differently, is refused.
    return match.hasMatch() && backupSchemaName(schema, match.captured(1)) == name;
}

QStringList restoreBackup(const Session& session, const QString& alias, const QString& backupName)
{
    if (!session.isOnServer(alias))
        return TableFiles::restore(session, alias, backupName);
    if (!isBackupSchemaOf(session.schemaOf(alias), backupName))
        throw EngineError(QStringLiteral("The schema %1 is no backup of %2.").arg(backupName, alias.toUpper()));
    const pg::Lease conn = serverConnection(session, alias, true);
    return pg::restoreFromSchema(conn.get(), session.schemaOf(alias), backupName,
                                 pg::serverName(session.serverOf(alias)));
}

QString firstHeldByAnotherProgram(const Session& session, const QString& alias, const QStringList& tableNames)
{
    // The shared connection is leased only when the first server table is checked.
    pg::Lease conn;
    for (const QString& name : tableNames) {
        if (!session.isOnServer(alias)) {
            if (TableFiles::heldByAnotherProgram(session, alias, name))
                return name;
            continue;
        }
        if (!conn)
            conn = serverConnection(session, alias);
        const QString locator = session.serverTableLocator(alias, name);
        if (pg::heldByAnotherSession(conn.get(), session.schemaOf(alias), name, locator))
            return name;
    }
    return {};
}

} // namespace vigilo::store
