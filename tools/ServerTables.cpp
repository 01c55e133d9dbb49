#include "tools/ServerTables.h"

#include "environment/DataEnvironment.h"
#include "environment/Settings.h"
#include "environment/TableProtection.h"
#include "orders/PendingFileWork.h"
#include "platform/Error.h"
#include "platform/IniFile.h"
#include "platform/SafeFiles.h"
#include "print/PrintJob.h"
#include "store/server/Pg.h"
#include "store/server/PgBackup.h"
#include "store/server/PgTable.h"
#include "store/Session.h"
#include "store/Table.h"
#include "store/TableBackup.h"
#include "store/TableLayoutOf.h"
#include "store/TableMove.h"
#include "store/Transaction.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <vector>

namespace vigilo::tools {
namespace {

using Handles = std::vector<std::unique_ptr<store::Table>>;
using store::TableMove;

const QString kUnchanged = QStringLiteral("Nothing was changed.");
const QString kBackupPrefix = QStringLiteral("ZALOHA_");

// libpq's first line stays for the administrator; the sentence before it says what happened and what to do.
QString connectionProblem(const QString& message)
{
    if (message.startsWith(QLatin1String("The address of the database server is not valid")))
        return QStringLiteral("The server address is not valid: check its form "
                              "(postgresql://user@host:port/database?option=value) and that each % starts a "
                              "two-digit escape.");
    if (message.startsWith(QLatin1String("The TLS certificate check")))
        return QStringLiteral("The server's certificate could not be checked: see sslmode, sslrootcert and the "
                              "certificate files in ~/.postgresql/.");
    if (message.contains(QLatin1String("SSL"), Qt::CaseInsensitive)
        && message.contains(QLatin1String("not support"), Qt::CaseInsensitive))
        return QStringLiteral("The server offers no encrypted connection (TLS), which the address requires "
                              "(sslmode).");
    if (message.contains(QLatin1String("database \"")) && message.contains(QLatin1String("does not exist")))
        return QStringLiteral("The server has no database of the name in the address.");
    if (message.contains(QLatin1String("authentication failed")) || message.contains(QLatin1String("role \""))
        || message.contains(QLatin1String("no pg_hba.conf entry")) || message.contains(QLatin1String("password")))
        return QStringLiteral("The server did not accept the user or the password.");
    return QStringLiteral("The server does not answer: check its address and that it runs.");
}

store::pg::Connection connectTo(const QString& uri)
{
    try {
        return store::pg::connect(uri, 5000);
    } catch (const store::EngineError& error) {
        throw UserError(QStringLiteral("%1\n%2\n%3").arg(connectionProblem(error.message()), error.message(), kUnchanged));
    }
}

QString stemOf(const QString& fileName)
{
    return fileName.endsWith(QLatin1String(".db"), Qt::CaseInsensitive) ? fileName.chopped(3) : fileName;
}

// Refused before anything changes, in either direction alike.
void requireMovableNames(const QStringList& fileNames)
{
    for (const QString& name : fileNames) {
        const QString stem = stemOf(name);
        if (!movableTableName(stem))
            throw UserError(QStringLiteral("The table \"%1\" has a name that cannot move between files and a database "
                                           "server: letters A-Z, digits and _ only, at most 63 of them. %2")
                                .arg(stem, kUnchanged));
    }
}

// The schema's name of the alias; a refusal when the server could not hold it.
QString schemaName(const store::Session& session, const QString& alias)
{
    try {
        return session.schemaOf(alias);
    } catch (const store::EngineError& error) {
        throw UserError(QStringLiteral("%1 A schema's name holds at most %2 bytes. %3")
                            .arg(error.message())
                            .arg(store::kServerNameLimit)
                            .arg(kUnchanged));
    }
}

// A stamp of now that names no backup yet.
QString freeStamp(const std::function<bool(const QString& stamp)>& taken)
{
    return store::backupStamp(QDateTime::currentDateTime(), taken);
}

// Vigilo.ini's lines of one alias that a move writes: [Server] and the note
// of the move. Every save replaces the file whole, readable by no more than
// the umask allows (the server's address may hold a password).
class MoveRecord {
public:
    MoveRecord(const QString& programDirectory, QString alias)
        : m_ini(QDir(programDirectory).filePath(QStringLiteral("Vigilo.ini"))), m_alias(std::move(alias))
    {
    }

    std::optional<TableMove> pending() const
    {
        return TableMove::parse(m_ini.text(QLatin1String(store::kTableMoveSection), m_alias));
    }
    QString server() const { return m_ini.text(QStringLiteral("Server"), m_alias).trimmed(); }

    void begin(const TableMove& move)
    {
        m_ini.setText(QLatin1String(store::kTableMoveSection), m_alias, move.text());
        save();
    }
    // To the server: from this write on the server serves; the note stays until the files are aside.
    void switchToServer(const QString& uri)
    {
        m_ini.setText(QStringLiteral("Server"), m_alias, uri);
        save();
    }
    void switchToFiles()
    {
        m_ini.removeKey(QStringLiteral("Server"), m_alias);
        end();
    }
    void end()
    {
        m_ini.removeKey(QLatin1String(store::kTableMoveSection), m_alias);
        save();
    }

private:
    void save() { m_ini.save(platform::IniFile::Access::WithinUmask); }

    platform::IniFile m_ini;
    QString m_alias;
};

struct SchemaRights {
    QString role;
    bool createInDatabase = false;
    bool schemaExists = false;
    bool useSchema = false;
    bool createInSchema = false;
    bool ownSchema = false;
};

SchemaRights schemaRights(PGconn* conn, const QString& schema, const QString& uri)
{
    const store::pg::Result result = store::pg::exec(
        conn,
        "SELECT current_user, has_database_privilege(current_database(), 'CREATE'), n.oid IS NOT NULL, "
        "COALESCE(has_schema_privilege(n.oid, 'USAGE'), false), COALESCE(has_schema_privilege(n.oid, 'CREATE'), false), "
        "COALESCE(pg_has_role(n.nspowner, 'MEMBER'), false) "
        "FROM (SELECT 1) AS one LEFT JOIN pg_namespace n ON n.nspname = $1",
        {schema.toStdString()}, store::pg::serverName(uri));
    const auto flag = [&](int column) { return QByteArray(PQgetvalue(result.get(), 0, column)) == "t"; };
    return {QString::fromUtf8(PQgetvalue(result.get(), 0, 0)), flag(1), flag(2), flag(3), flag(4), flag(5)};
}

struct ServerTable {
    QString name;
    bool owned = false;
    bool readable = false;
    bool holdable = false; // the exclusive hold takes a lock that needs a right to change
};

std::vector<ServerTable> serverTables(PGconn* conn, const QString& schema, const QString& uri)
{
    const store::pg::Result result = store::pg::exec(
        conn,
        "SELECT c.relname, pg_has_role(c.relowner, 'MEMBER'), has_table_privilege(c.oid, 'SELECT'), "
        "has_table_privilege(c.oid, 'UPDATE') OR has_table_privilege(c.oid, 'DELETE') "
        "OR has_table_privilege(c.oid, 'TRUNCATE') "
        "FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
        "WHERE n.nspname = $1 AND c.relkind = 'r' ORDER BY c.relname",
        {schema.toStdString()}, store::pg::serverName(uri));
    std::vector<ServerTable> tables;
    for (int r = 0; r < PQntuples(result.get()); ++r) {
        const auto flag = [&](int column) { return QByteArray(PQgetvalue(result.get(), r, column)) == "t"; };
        tables.push_back({QString::fromUtf8(PQgetvalue(result.get(), r, 0)), flag(1), flag(2), flag(3)});
    }
    return tables;
}

bool schemaExists(PGconn* conn, const QString& schema, const QString& uri)
{
    return store::pg::schemaExists(conn, schema, store::pg::serverName(uri));
}

[[noreturn]] void refuseRight(const QString& role, const QString& what)
{
    throw UserError(QStringLiteral("The database role %1 may not %2. %3").arg(role, what, kUnchanged));
}

// Every right the move to the server needs, asked before anything changes.
void requireRightsToServer(PGconn* conn, const QString& schema, const QString& uri, const QStringList& names,
                           bool replacing)
{
    const SchemaRights rights = schemaRights(conn, schema, uri);
    if (!rights.schemaExists) {
        if (!rights.createInDatabase)
            refuseRight(rights.role, QStringLiteral("create the schema %1 in the database (CREATE on the database)").arg(schema));
        return;
    }
    if (!rights.useSchema || !rights.createInSchema)
        refuseRight(rights.role, QStringLiteral("create tables in the schema %1 (USAGE and CREATE on it)").arg(schema));
    if (!replacing)
        return;
    QSet<QString> moving;
    for (const QString& name : names)
        moving.insert(stemOf(name).toLower());
    for (const ServerTable& table : serverTables(conn, schema, uri)) {
        if (moving.contains(table.name.toLower()) && !table.owned)
            refuseRight(rights.role, QStringLiteral("replace the table %1 of the schema %2 (only its owner may)")
                                         .arg(table.name, schema));
    }
}

// Every right the way back needs, the rename that retires the schema included.
void requireRightsToFiles(PGconn* conn, const QString& schema, const QString& uri, const std::vector<ServerTable>& tables)
{
    const SchemaRights rights = schemaRights(conn, schema, uri);
    if (!rights.useSchema)
        refuseRight(rights.role, QStringLiteral("use the schema %1 (USAGE on it)").arg(schema));
    for (const ServerTable& table : tables) {
        if (!table.readable || !table.holdable)
            refuseRight(rights.role, QStringLiteral("read and hold the table %1 of the schema %2 (SELECT and UPDATE on it)")
                                         .arg(table.name, schema));
    }
    if (!rights.ownSchema || !rights.createInDatabase)
        refuseRight(rights.role, QStringLiteral("rename the schema %1, which takes it out of use once the tables are "
                                                "files (its owner with CREATE on the database may)")
                                     .arg(schema));
}

Handles openExclusively(store::Session& session, const QString& alias, const QStringList& tableNames)
{
    Handles handles;
    for (const QString& name : tableNames) {
        handles.push_back(std::make_unique<store::Table>(session, alias, name));
        handles.back()->openExclusive();
    }
    return handles;
}

// A table that cannot be held (another program's, a password not the installation's) stops the move before it began.
Handles openUnchanged(store::Session& session, const QString& alias, const QStringList& tableNames)
{
    try {
        return openExclusively(session, alias, tableNames);
    } catch (const UserError& error) {
        throw UserError(QStringLiteral("%1\n%2").arg(error.message(), kUnchanged));
    }
}

bool sameValue(const store::Value& a, const store::Value& b)
{
    // Read buffers are reused: a value's other member may hold an earlier row's.
    if (a.kind != b.kind)
        return false;
    if (a.kind == store::Value::Kind::Integer)
        return a.number == b.number;
    return a.kind == store::Value::Kind::Null || a.text == b.text;
}

bool sameFields(const std::vector<store::FieldDef>& a, const std::vector<store::FieldDef>& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i].name != b[i].name || a[i].type != b[i].type || a[i].width != b[i].width || a[i].origin != b[i].origin)
            return false;
    }
    return true;
}

QStringList indexedFields(const store::TableLayout& layout)
{
    QStringList fields;
    for (const store::IndexDef& index : layout.indexes)
        fields << index.field.toUpper() + (index.primary ? QStringLiteral("*") : QString());
    fields.sort();
    return fields;
}

// Creates the target table with the source's layout and copies its rows; answers how many.
// A protected table's copy is protected while still empty, so no value of it is ever plain there.
qint64 copyTable(store::Table& source, store::Session& targetSession, const QString& alias, const QString& password)
{
    {
        store::Table target(targetSession, alias, source.tableName());
        target.create(store::layoutOf(source));
        if (source.isProtected()) {
            target.openExclusive();
            target.restructure(password);
        }
    }
    // The rows in one transaction: written once, not row by row.
    store::Transaction transaction(targetSession, {{alias, source.tableName()}});
    qint64 rows = 0;
    {
        store::Table target(transaction, alias, source.tableName());
        target.open();
        const int fieldCount = static_cast<int>(source.fields().size());
        for (source.first(); !source.eof(); source.next()) {
            target.append();
            for (int i = 0; i < fieldCount; ++i)
                target.setValue(i, source.value(i));
            target.post();
            ++rows;
        }
    }
    transaction.commit();
    return rows;
}

// Reads the copy back through a handle of its own and compares layout and every value.
void verifyCopy(store::Table& source, store::Session& targetSession, const QString& alias)
{
    store::Table copy(targetSession, alias, source.tableName());
    copy.open();
    const store::TableLayout expected = store::layoutOf(source);
    const store::TableLayout found = store::layoutOf(copy);
    const auto differs = [&](const QString& what) {
        return UserError(QStringLiteral("The copy of %1 differs from it: %2.").arg(source.path(), what));
    };
    if (!sameFields(expected.fields, found.fields))
        throw differs(QStringLiteral("its fields"));
    if (indexedFields(expected) != indexedFields(found))
        throw differs(QStringLiteral("its indexes"));
    if (copy.recordCount() != source.recordCount())
        throw differs(QStringLiteral("its number of rows"));
    const int fieldCount = static_cast<int>(expected.fields.size());
    qint64 row = 0;
    for (source.first(), copy.first(); !source.eof(); source.next(), copy.next(), ++row) {
        for (int i = 0; i < fieldCount; ++i) {
            if (copy.eof() || !sameValue(source.value(i), copy.value(i)))
                throw differs(QStringLiteral("row %1, field %2").arg(row + 1).arg(expected.fields[static_cast<size_t>(i)].name));
        }
    }
}

TablesMoved copyAll(Handles& sources, store::Session& targetSession, const QString& alias, const QString& password)
{
    TablesMoved moved;
    for (auto& source : sources) {
        moved.rows += copyTable(*source, targetSession, alias, password);
        verifyCopy(*source, targetSession, alias);
        ++moved.tables;
    }
    return moved;
}

QStringList tableFiles(const QString& directory)
{
    return QDir(directory).entryList({QStringLiteral("*.db")}, QDir::Files | QDir::NoSymLinks, QDir::Name);
}

// Tables are found without regard to case, in a directory and on the server
// alike: two whose names differ in case alone would be taken for one, and
// the copy of one would replace the other's.
void refuseCaseTwins(const QStringList& names, const QString& where)
{
    for (qsizetype i = 0; i < names.size(); ++i) {
        for (qsizetype j = i + 1; j < names.size(); ++j) {
            if (names[i].compare(names[j], Qt::CaseInsensitive) == 0)
                throw UserError(QStringLiteral("The tables %1 and %2 of %3 differ only in case, and the program would "
                                               "take them for one. %4")
                                    .arg(names[i], names[j], where, kUnchanged));
        }
    }
}

void refuseOccupiedSchema(PGconn* conn, const QString& schema, const QString& uri)
{
    if (!serverTables(conn, schema, uri).empty())
        throw UserError(QStringLiteral("The schema %1 on %2 holds tables already; --replace replaces them. %3")
                            .arg(schema, store::pg::serverName(uri), kUnchanged));
}

// After the switch: the files the server took over go into the backup
// directory, never onto a file there; those init has just made are removed.
// Cut off, the next run moves the rest.
int putAside(const QString& directory, const QString& backup, const QStringList& files, OldTables old)
{
    if (old == OldTables::MoveAside && !QFileInfo(backup).isDir() && !QDir().mkdir(backup))
        throw UserError(QStringLiteral("The backup directory %1 cannot be made.").arg(backup));
    int moved = 0;
    for (const QString& file : files) {
        const QString from = directory + file;
        const bool done = old == OldTables::Remove
            ? platform::SafeFiles::removePlainFile(from)
            : platform::SafeFiles::renameNoReplace(from, backup + QLatin1Char('/') + file) == platform::SafeFiles::Outcome::Done;
        if (!done)
            throw UserError(QStringLiteral("%1 cannot be moved into %2.").arg(from, backup));
        ++moved;
    }
    return moved;
}

QString serverTableFile(const QString& serverTable)
{
    return serverTable + QStringLiteral(".DB");
}

} // namespace

QString preparedForProtection(const QString& programDirectory, std::initializer_list<store::Session*> sessions)
{
    const QString code = environment::InstallationIdentity::read(programDirectory).installationCode;
    const QString password = environment::tablePassword(code);
    for (store::Session* session : sessions) {
        session->harden(environment::masterPassword(code)); // a library without a cipher protects nothing anyway
        session->addPassword(password);
    }
    return password;
}

void createProgramTables(store::Session& server, const QString& alias)
{
    store::Table(server, alias, orders::PendingFileWork::kTableName).createIfMissing(orders::PendingFileWork::layout());
    // Emptied for each printout by the program, never made there.
    if (alias.compare(environment::kPrintAlias, Qt::CaseInsensitive) == 0)
        store::Table(server, alias, print::kScratchTableName).create(print::scratchTableLayout());
}

bool movableTableName(const QString& stem)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_]{1,%1}$").arg(store::kServerNameLimit));
    return plain.match(stem).hasMatch();
}

QStringList workstationGrants(const QString& schema, const QString& role)
{
    const QString s = QString::fromStdString(store::pg::quote(schema));
    const QString r = QString::fromStdString(store::pg::quote(role));
    // The sequences are the identity keys: an insert draws from one, a key given by hand moves it on.
    return {QStringLiteral("GRANT USAGE ON SCHEMA %1 TO %2;").arg(s, r),
            QStringLiteral("GRANT SELECT, INSERT, UPDATE, DELETE ON ALL TABLES IN SCHEMA %1 TO %2;").arg(s, r),
            QStringLiteral("GRANT USAGE, UPDATE ON ALL SEQUENCES IN SCHEMA %1 TO %2;").arg(s, r),
            // Tables the granting role makes there later (a table replaced by an import) get the same.
            QStringLiteral("ALTER DEFAULT PRIVILEGES IN SCHEMA %1 GRANT SELECT, INSERT, UPDATE, DELETE ON TABLES TO %2;")
                .arg(s, r),
            QStringLiteral("ALTER DEFAULT PRIVILEGES IN SCHEMA %1 GRANT USAGE, UPDATE ON SEQUENCES TO %2;").arg(s, r)};
}

TablesMoved moveTablesToServer(const QString& programDirectory, const QString& alias, const QString& uri, bool replace,
                               OldTables old)
{
    MoveRecord record(programDirectory, alias);
    const std::optional<TableMove> pending = record.pending();
    store::Session files;
    files.loadAliases(programDirectory);
    const QString directory = files.directoryOf(alias);
    // The URI becomes a line of Vigilo.ini.
    if (uri.trimmed().isEmpty() || std::any_of(uri.cbegin(), uri.cend(), [](QChar c) { return c.unicode() < 0x20; }))
        throw UserError(QStringLiteral("The server address is empty or holds control characters. %1").arg(kUnchanged));

    // Cut off after the switch: the server serves, the files are still to go aside.
    if (pending && pending->direction == TableMove::Direction::ToServer && !record.server().isEmpty()
        && record.server() == pending->uri) {
        if (pending->uri != uri)
            throw UserError(QStringLiteral("An earlier move of the tables of %1 to another server was cut off after "
                                           "that server took them over; run it again with its address. %2")
                                .arg(alias, kUnchanged));
        TablesMoved finished;
        finished.backup = directory + kBackupPrefix + pending->stamp;
        finished.tables = putAside(directory, finished.backup, tableFiles(directory), OldTables::MoveAside);
        finished.done = TablesMoved::Done::FinishedEarlier;
        record.end();
        return finished;
    }
    if (pending && pending->direction == TableMove::Direction::ToFiles)
        throw UserError(QStringLiteral("An earlier move of the tables of %1 back into files was cut off; run "
                                       "server-tables with --files again to finish it. %2")
                            .arg(alias, kUnchanged));
    if (files.isOnServer(alias)) {
        // The same command after the move ended (a kill after its last write) has nothing to do.
        if (!pending && record.server() == uri.trimmed())
            return {0, 0, QString(), TablesMoved::Done::Already};
        throw UserError(QStringLiteral("The tables of %1 are on a database server already. %2").arg(alias, kUnchanged));
    }
    const QStringList names = tableFiles(directory);
    if (names.isEmpty())
        throw UserError(QStringLiteral("%1 holds no table files. %2").arg(directory, kUnchanged));
    refuseCaseTwins(names, directory);
    requireMovableNames(names);
    store::Session server;
    server.setAlias(alias, directory);
    server.setServer(alias, uri);
    const QString schema = schemaName(server, alias);
    const QString password = preparedForProtection(programDirectory, {&files, &server});
    // Nobody writes into the files from the first copied row until they are put aside.
    Handles sources = openUnchanged(files, alias, names);
    // The tables a cut-off run of this move made on this server are its own.
    const bool resumed = pending && pending->uri == uri;
    {
        const store::pg::Connection conn = connectTo(uri);
        requireRightsToServer(conn.get(), schema, uri, names, replace || resumed);
        if (!replace && !resumed)
            refuseOccupiedSchema(conn.get(), schema, uri);
    }

    const QString stamp =
        resumed ? pending->stamp : freeStamp([&](const QString& s) { return QFileInfo::exists(directory + kBackupPrefix + s); });
    record.begin({TableMove::Direction::ToServer, stamp, uri});
    TablesMoved moved;
    try {
        moved = copyAll(sources, server, alias, password);
        createProgramTables(server, alias);
        record.switchToServer(uri);
    } catch (const UserError& error) {
        throw UserError(error.message()
                        + QStringLiteral("\nThe tables are still the files and in use; the tables made on the server are "
                                         "not used (the same command again replaces them)."));
    }
    // Put aside while still held, so no other program writes into a file the server has no copy of.
    moved.backup = old == OldTables::MoveAside ? directory + kBackupPrefix + stamp : QString();
    try {
        putAside(directory, directory + kBackupPrefix + stamp, names, old);
    } catch (const UserError& error) {
        throw UserError(error.message()
                        + QStringLiteral("\nThe tables are on the server and in use; the same command again puts the "
                                         "rest of the files aside."));
    }
    sources.clear();
    record.end();
    return moved;
}

TablesMoved moveTablesToFiles(const QString& programDirectory, const QString& alias)
{
    MoveRecord record(programDirectory, alias);
    std::optional<TableMove> pending = record.pending();
    store::Session server;
    server.loadAliases(programDirectory);
    const QString directory = server.directoryOf(alias);
    // A move to the server cut off after its switch is finished first.
    if (pending && pending->direction == TableMove::Direction::ToServer && !record.server().isEmpty()
        && record.server() == pending->uri) {
        putAside(directory, directory + kBackupPrefix + pending->stamp, tableFiles(directory), OldTables::MoveAside);
        record.end();
        pending.reset();
    }
    const QString uri = record.server();
    if (uri.isEmpty())
        return {0, 0, QString(), TablesMoved::Done::Already};
    server.setServer(alias, uri);
    const QString schema = schemaName(server, alias);
    const bool resumed = pending && pending->direction == TableMove::Direction::ToFiles;
    const store::pg::Connection conn = connectTo(uri);
    const QString stamp = resumed ? pending->stamp : freeStamp([&](const QString& s) {
        return schemaExists(conn.get(), store::backupSchemaName(schema, s), uri);
    });
    TablesMoved moved;
    moved.backup = store::backupSchemaName(schema, stamp);
    // Cut off after the switch: the files serve already.
    if (resumed && !schemaExists(conn.get(), schema, uri)) {
        if (!schemaExists(conn.get(), moved.backup, uri))
            throw UserError(QStringLiteral("The schema %1 is neither on %2 nor under its backup name %3; the move of "
                                           "%4 back into files cannot be finished. %5")
                                .arg(schema, store::pg::serverName(uri), moved.backup, alias, kUnchanged));
        record.switchToFiles();
        moved.done = TablesMoved::Done::FinishedEarlier;
        return moved;
    }
    const std::vector<ServerTable> tables = serverTables(conn.get(), schema, uri);
    QStringList names;
    for (const ServerTable& table : tables)
        names << serverTableFile(table.name);
    if (names.isEmpty())
        throw UserError(QStringLiteral("The schema %1 on %2 holds no tables. %3")
                            .arg(schema, store::pg::serverName(uri), kUnchanged));
    refuseCaseTwins(names, QStringLiteral("the schema %1 on %2").arg(schema, store::pg::serverName(uri)));
    requireMovableNames(names);
    requireRightsToFiles(conn.get(), schema, uri, tables);
    store::Session files;
    files.setAlias(alias, directory);
    const QString password = preparedForProtection(programDirectory, {&server, &files});
    // Files of these names a cut-off run of this move made are its own to replace.
    if (!resumed) {
        for (const QString& name : names) {
            if (store::Table(files, alias, name).exists())
                throw UserError(
                    QStringLiteral("%1 exists already and is not replaced. %2").arg(files.tablePath(alias, name), kUnchanged));
        }
    }

    Handles sources = openUnchanged(server, alias, names);
    record.begin({TableMove::Direction::ToFiles, stamp, QString()});
    // Every file of these names was made by this move: none existed before it.
    const auto withdraw = [&](const UserError& error) {
        for (const QString& name : names)
            QFile::remove(files.tablePath(alias, name));
        record.end();
        return UserError(QStringLiteral("%1\nThe tables stay on the server and in use; the files made were removed.")
                             .arg(error.message()));
    };
    try {
        const TablesMoved copied = copyAll(sources, files, alias, password);
        moved.tables = copied.tables;
        moved.rows = copied.rows;
    } catch (const UserError& error) {
        throw withdraw(error);
    }
    // The switch: every workstation still set to the server finds the schema gone; the files serve.
    try {
        store::pg::exec(conn.get(), "ALTER SCHEMA " + store::pg::quote(schema) + " RENAME TO " + store::pg::quote(moved.backup),
                        store::pg::serverName(uri));
    } catch (const UserError& error) {
        // A connection lost on the way may have left the rename done or not: the server tells.
        std::optional<bool> renamed;
        try {
            const store::pg::Connection again = store::pg::connect(uri, 5000);
            renamed = !schemaExists(again.get(), schema, uri) && schemaExists(again.get(), moved.backup, uri);
        } catch (const UserError&) {
        }
        if (!renamed)
            throw UserError(QStringLiteral("%1\nWhether the schema %2 was renamed is not known; run the same command "
                                           "again to finish the move.")
                                .arg(error.message(), schema));
        if (!*renamed)
            throw withdraw(error);
    }
    sources.clear();
    record.switchToFiles();
    return moved;
}

} // namespace vigilo::tools
