#pragma once

#include "store/server/Pg.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace vigilo::store::pg {

// Sessions whose application_name begins with this (in any case) are the
// records program's; ours connect as "vigilo".
inline constexpr char kRecordsProgramApplication[] = "Dorvane";

bool schemaExists(PGconn* conn, const QString& schema, const QString& server);

// Whether another session than this connection's holds a lock on the table
// (a reader in a transaction, a writer, an exclusive open), or the records
// program is connected to the database. False for a missing table.
bool heldByAnotherSession(PGconn* conn, const QString& schema, const QString& tableName, const QString& locator);

// Copies those of the tables that exist in the schema, rows as stored, into
// a new schema <SCHEMA>_ZALOHA_<stamp> of their own (with their own
// domains, so dropping the alias's schema leaves the backup whole), in one
// transaction that holds other writers off. Answers the new schema's name,
// empty when none of the tables exists. Nothing stays of a backup that failed.
QString backUpIntoSchema(PGconn* conn, const QString& schema, const QStringList& tableNames, const QDateTime& now,
                         const QString& server);

// Puts every table of the backup schema back in place of the schema's table
// of its name (the others stay), rows as stored, in one transaction: all of
// them or none. Answers the tables, as the server spells them.
QStringList restoreFromSchema(PGconn* conn, const QString& schema, const QString& backup, const QString& server);

} // namespace vigilo::store::pg
