/*
 * Backs up an alias's tables on a PostgreSQL server into a new schema and restores them from such
 * a schema, each within one transaction that is rolled back and rethrown on any error. A backup
 * serialises on an advisory lock per schema, resolves each requested name to the server's
 * spelling, locks the found tables in SHARE mode, picks an unused schema name and copies each
 * table into it. A restore drops each same-named table in the target schema and copies the
 * backup's table in its place. The copy rebuilds columns, domains, comment, storage options, rows
 * and identity sequences.
 */
#include "store/server/PgBackup.h"

#include "store/TableBackup.h"

#include <QSet>

namespace vigilo::store::pg {

namespace {

// The name without its last extension: "Prijeti.dat" gives "Prijeti"; a name with no dot, or whose
// only dot is its first character, is kept whole.
QString stemOf(const QString& tableName)
{
    const qsizetype dot = tableName.lastIndexOf(QLatin1Char('.'));
    return dot > 0 ? tableName.left(dot) : tableName;
}

// The table as the server spells it, the same name first where two differ in case alone; empty when missing.
QString serverSpelling(PGconn* conn, const QString& schema, const QString& tableName, const QString& where)
{
    // Only ordinary tables (relkind 'r') count; "relname <> $2" sorts false first, so for "ZURUV1"
    // the table "ZURUV1" wins over "Zuruv1", and otherwise the alphabetically first match is
    // taken.
    const Result found = exec(conn,
                              "SELECT c.relname FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
                              "WHERE n.nspname = $1 AND lower(c.relname) = lower($2) AND c.relkind = 'r' "
                              "ORDER BY c.relname <> $2, c.relname LIMIT 1",
                              {schema.toStdString(), stemOf(tableName).toStdString()}, where);
    return PQntuples(found.get()) ? QString::fromUtf8(PQgetvalue(found.get(), 0, 0)) : QString();
}

// The copy's columns of the source schema's domains take the target schema's of the same names, made where missing.
void ownDomains(PGconn* conn, const QString& from, const QString& to, const std::string& copy, const QString& where)
{
    // Lists the copy's columns whose type is a domain of the source schema, with its base type and
    // typmod, and whether the target schema already has a type of that name.
    const Result columns = exec(conn,
                                "SELECT a.attname, t.typname, format_type(t.typbasetype, t.typtypmod), "
                                "  EXISTS (SELECT 1 FROM pg_type o JOIN pg_namespace m ON m.oid = o.typnamespace "
                                "          WHERE m.nspname = $3 AND o.typname = t.typname) "
                                "FROM pg_attribute a JOIN pg_type t ON t.oid = a.atttypid "
                                "JOIN pg_namespace n ON n.oid = t.typnamespace "
                                "WHERE a.attrelid = $1::regclass AND a.attnum > 0 AND NOT a.attisdropped "
                                "AND t.typtype = 'd' AND n.nspname = $2 ORDER BY a.attnum",
                                {copy, from.toStdString(), to.toStdString()}, where);
    QSet<QString> made;
    for (int r = 0; r < PQntuples(columns.get()); ++r) {
        const QString domain = QString::fromUtf8(PQgetvalue(columns.get(), r, 1));
        const std::string ours = quote(to) + "." + quote(domain);
        // Column 3 is a boolean in text form ('t'/'f'); "made" keeps two columns of one domain
        // from creating it twice.
        if (*PQgetvalue(columns.get(), r, 3) != 't' && !made.contains(domain)) {
            exec(conn, "CREATE DOMAIN " + ours + " AS " + PQgetvalue(columns.get(), r, 2), where);
            made.insert(domain);
        }
        // Every such column is retyped, also when the target's type already existed and nothing
        // was created.
        exec(conn, "ALTER TABLE " + copy + " ALTER COLUMN " + quote(QString::fromUtf8(PQgetvalue(columns.get(), r, 0)))
                 + " TYPE " + ours, where);
    }
}

// One table into another schema: columns, indexes, comments (a protected
// table's verifier and sealed fields), storage and rows as stored.
void copyTable(PGconn* conn, const QString& fromSchema, const QString& table, const QString& toSchema,
               const QString& where)
{
    const std::string from = quote(fromSchema) + "." + quote(table);
    const std::string copy = quote(toSchema) + "." + quote(table);
    // LIKE leaves domain columns on the source schema's domains and copies neither the table
    // comment nor its storage options, hence the steps that follow.
    exec(conn, "CREATE TABLE " + copy + " (LIKE " + from + " INCLUDING ALL)", where);
    ownDomains(conn, fromSchema, toSchema, copy, where);
    // The server quotes the comment (a protected table's verifier) itself.
    const Result about = exec(conn,
                              "SELECT format('COMMENT ON TABLE %s IS %L', $2::text, "
                              "              obj_description($1::regclass, 'pg_class')), "
                              "array_to_string((SELECT reloptions FROM pg_class WHERE oid = $1::regclass), ', ')",
                              {from, copy}, where);
    exec(conn, PQgetvalue(about.get(), 0, 0), where);
    // The options come joined, e.g. "fillfactor=70, autovacuum_enabled=false".
    if (const auto options = cell(about.get(), 0, 1); options && !options->empty())
        exec(conn, "ALTER TABLE " + copy + " SET (" + std::string(*options) + ")", where);
    // OVERRIDING SYSTEM VALUE lets GENERATED ALWAYS identity columns take the stored values;
    // SELECT * relies on LIKE keeping the column order.
    exec(conn, "INSERT INTO " + copy + " OVERRIDING SYSTEM VALUE SELECT * FROM " + from, where);
    // The copy's own identity goes on after its highest key, as the table's did.
    const Result identities = exec(conn,
                                   "SELECT attname FROM pg_attribute "
                                   "WHERE attrelid = $1::regclass AND attidentity <> '' AND NOT attisdropped",
                                   {copy}, where);
    // With a highest key of 42, setval(…, 42, true) makes the next value 43; on an empty table
    // setval(…, 1, false) makes it 1.
    for (int r = 0; r < PQntuples(identities.get()); ++r) {
        const std::string column = PQgetvalue(identities.get(), r, 0);
        const std::string highest = "(SELECT max(" + quote(QString::fromStdString(column)) + ") FROM " + copy + ")";
        exec(conn,
             "SELECT setval(pg_get_serial_sequence($1, $2), COALESCE(" + highest + ", 1), " + highest + " IS NOT NULL)",
             {copy, column}, where);
    }
}

} // namespace

// True when a schema of exactly that name exists.
bool schemaExists(PGconn* conn, const QString& schema, const QString& server)
{
    const Result result = exec(conn, "SELECT 1 FROM pg_namespace WHERE nspname = $1", {schema.toStdString()}, server);
    return PQntuples(result.get()) > 0;
}

// True when another session holds a lock on a table of that stem (any case) or, while such a table
// exists, another session on this database has an application name starting with the records
// program's, in any case; with no such table there are no rows and the answer is false.
bool heldByAnotherSession(PGconn* conn, const QString& schema, const QString& tableName, const QString& locator)
{
    // Autovacuum takes SHARE UPDATE EXCLUSIVE and yields to anyone; it is
    // nobody's program (and a role may not see other roles' backend types).
    const Result result = exec(
        conn,
        "SELECT EXISTS (SELECT 1 FROM pg_locks l JOIN pg_stat_activity a ON a.pid = l.pid AND a.datid = l.database "
        "               WHERE l.locktype = 'relation' AND l.relation = c.oid AND l.pid <> pg_backend_pid() "
        "               AND l.mode <> 'ShareUpdateExclusiveLock') "
        "    OR EXISTS (SELECT 1 FROM pg_stat_activity a WHERE a.datname = current_database() "
        "               AND a.pid <> pg_backend_pid() AND lower(a.application_name) LIKE lower($3) || '%') "
        "FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
        "WHERE n.nspname = $1 AND lower(c.relname) = lower($2) AND c.relkind = 'r'",
        {schema.toStdString(), stemOf(tableName).toStdString(), std::string(kRecordsProgramApplication)}, locator);
    // Several tables may differ in case alone, one row each.
    for (int r = 0; r < PQntuples(result.get()); ++r) {
        if (*PQgetvalue(result.get(), r, 0) == 't')
            return true;
    }
    return false;
}

QString backUpIntoSchema(PGconn* conn, const QString& schema, const QStringList& tableNames, const QDateTime& now,
                         const QString& server)
{
    exec(conn, "BEGIN", server);
    try {
        // Backups of one alias take turns, so two of one second never choose one name.
        exec(conn, "SELECT pg_advisory_xact_lock(hashtext('vigilo backup'), hashtext($1))", {schema.toStdString()},
             server);
        QStringList tables;
        std::string locked;
        // Missing names are skipped, and names resolving to one table ("a.dat", "A.DAT") count
        // once.
        for (const QString& name : tableNames) {
            const QString table = serverSpelling(conn, schema, name, server);
            if (table.isEmpty() || tables.contains(table))
                continue;
            tables << table;
            locked += (locked.empty() ? "" : ", ") + quote(schema) + "." + quote(table);
        }
        // Nothing found: nothing is created and the empty string is answered.
        if (tables.isEmpty()) {
            exec(conn, "ROLLBACK", server);
            return {};
        }
        // Every table as at one moment: writers wait until the copy is committed, readers go on.
        exec(conn, "LOCK TABLE " + locked + " IN SHARE MODE", server);
        // The stamp is chosen with a test of whether a schema of the candidate name exists; the
        // advisory lock keeps other backups of this schema from creating one meanwhile.
        const QString backup = backupSchemaName(
            schema, backupStamp(now, [&](const QString& stamp) {
                return schemaExists(conn, backupSchemaName(schema, stamp), server);
            }));
        exec(conn, "CREATE SCHEMA " + quote(backup), server);
        for (const QString& table : tables)
            copyTable(conn, schema, table, backup, server + QLatin1Char('/') + backup + QLatin1Char('/') + table);
        exec(conn, "COMMIT", server);
        return backup;
    } catch (...) {
        // PQexec rather than exec, so a failing ROLLBACK raises nothing in place of the original
        // error, which is rethrown.
        Result(PQexec(conn, "ROLLBACK"));
        throw;
    }
}

// Answers the names of all ordinary tables of the backup, sorted, after replacing them in the
// schema.
QStringList restoreFromSchema(PGconn* conn, const QString& schema, const QString& backup, const QString& server)
{
    exec(conn, "BEGIN", server);
    try {
        const Result found = exec(conn,
                                  "SELECT c.relname FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
                                  "WHERE n.nspname = $1 AND c.relkind = 'r' ORDER BY c.relname",
                                  {backup.toStdString()}, server);
        QStringList tables;
        for (int r = 0; r < PQntuples(found.get()); ++r)
            tables << QString::fromUtf8(PQgetvalue(found.get(), r, 0));
        // An empty or missing backup schema is an error, and the transaction is rolled back.
        if (tables.isEmpty())
            throw EngineError(QStringLiteral("The schema %1 on %2 holds no tables.").arg(backup, server));
        for (const QString& table : tables) {
            const QString where = server + QLatin1Char('/') + schema + QLatin1Char('/') + table;
            // Waits for whoever has it in use, then "Table is busy.".
            if (const QString existing = serverSpelling(conn, schema, table, where); !existing.isEmpty())
                exec(conn, "DROP TABLE " + quote(schema) + "." + quote(existing), where);
            // The restored table keeps the backup's spelling, whatever the dropped one's was.
            copyTable(conn, backup, table, schema, where);
        }
        // All tables are replaced together or, on any error, none.
        exec(conn, "COMMIT", server);
        return tables;
    } catch (...) {
        // As in backUpIntoSchema: the drops and copies so far are undone.
        Result(PQexec(conn, "ROLLBACK"));
        throw;
    }
}

} // namespace vigilo::store::pg
