#pragma once

#include "store/Session.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>

namespace vigilo::store {

// Backups of an alias's tables, on whichever engine holds them, and the
// question whether another program has a table in use before it is replaced.

// The stamp that names a backup made now: "yyyyMMdd_HHmmss", then "_2",
// "_3" … after it while taken answers true (another backup of the same
// second). taken may claim the name as it answers (a directory it made).
// Throws EngineError when a thousand names of the second are taken.
QString backupStamp(const QDateTime& now, const std::function<bool(const QString& stamp)>& taken);

// "<ALIAS>_ZALOHA_<stamp>", the alias cut where the whole would be longer
// than the server keeps a name.
QString backupSchemaName(const QString& schema, const QString& stamp);

// Where a backup of an alias's tables is: a directory of table files beside
// the tables, or a schema on their server.
struct TableBackup {
    bool onServer = false;
    QString name;   // the directory's path, or the schema's name
    QString server; // of a schema: "//host:port/database"
};

// The backup backUpTables would make now, named as free at this moment.
TableBackup plannedBackup(const Session& session, const QString& alias, const QString& directoryPrefix,
                          const QDateTime& now);

// Copies those of the tables that exist into a new backup: on files, each
// table file byte for byte into the directory <alias's directory>
// <directoryPrefix><stamp>; on a server, every table with its rows, as
// stored (a protected one stays enciphered, bound to the alias), into the
// schema <ALIAS>_ZALOHA_<stamp>, all of them in one transaction that keeps
// other writers out meanwhile. Throws EngineError or UserError naming what
// failed; a server then keeps nothing of the backup.
TableBackup backUpTables(const Session& session, const QString& alias, const QStringList& tableNames,
                         const QString& directoryPrefix, const QDateTime& now);

// Puts the tables of a backup (a directory of table files, or a schema of
// the alias's server, as TableBackup names it) back in place of the alias's
// tables of their names; its other tables stay. Refused, changing nothing,
// when another program has one of them in use ("Table is busy."). Answers
// the tables put back.
QStringList restoreBackup(const Session& session, const QString& alias, const QString& backupName);

// The first of the tables that another program has in use, empty when none
// is. Files: it holds a lock that an exclusive open cannot pass at once.
// Server (one connection for all): another session holds a lock on the
// table, or a session of the records program is connected to its database.
// A missing table is in no one's use.
QString firstHeldByAnotherProgram(const Session& session, const QString& alias, const QStringList& tableNames);

} // namespace vigilo::store
