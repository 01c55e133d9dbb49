#include "tools/ServerTables.h"

#include "environment/Settings.h"
#include "environment/TableProtection.h"
#include "platform/Error.h"
#include "platform/IniFile.h"
#include "store/Pg.h"
#include "store/Session.h"
#include "store/Table.h"
#include "store/TableLayoutOf.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <algorithm>
#include <initializer_list>
#include <memory>
#include <vector>

namespace vigilo::tools {
namespace {

using Handles = std::vector<std::unique_ptr<store::Table>>;

const QString kUnchanged = QStringLiteral("Nothing was changed.");

QString vigiloIni(const QString& programDirectory)
{
    return QDir(programDirectory).filePath(QStringLiteral("Vigilo.ini"));
}

QString stamp()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_HHmmss"));
}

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

QStringList schemaTables(PGconn* conn, const QString& schema, const QString& uri)
{
    const store::pg::Result result = store::pg::exec(
        conn, "SELECT c.relname FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
              "WHERE n.nspname = $1 AND c.relkind = 'r' ORDER BY c.relname",
        {schema.toStdString()}, store::pg::serverName(uri));
    QStringList names;
    for (int r = 0; r < PQntuples(result.get()); ++r)
        names << QString::fromUtf8(PQgetvalue(result.get(), r, 0));
    return names;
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

// The installation's protection, as a start with "GDPR_activ.ddd" sets it up:
// a protected table opens with its password, and its copy takes the same.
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

// Creates the target table with the source's layout and copies its rows; answers how many.
// A protected table's copy is protected while still empty, so no value of it is ever plain there.
qint64 copyTable(store::Table& source, store::Table& target, const QString& password)
{
    target.create(store::layoutOf(source));
    if (source.isProtected()) {
        target.openExclusive();
        target.restructure(password);
    }
    target.open();
    qint64 rows = 0;
    const int fieldCount = static_cast<int>(source.fields().size());
    for (source.first(); !source.eof(); source.next()) {
        target.append();
        for (int i = 0; i < fieldCount; ++i)
            target.setValue(i, source.value(i));
        target.post();
        ++rows;
    }
    target.close();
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
        store::Table target(targetSession, alias, source->tableName());
        moved.rows += copyTable(*source, target, password);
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
    if (!schemaTables(conn, schema, uri).isEmpty())
        throw UserError(QStringLiteral("The schema %1 on %2 holds tables already; --replace replaces them. %3")
                            .arg(schema, store::pg::serverName(uri), kUnchanged));
}

void moveBack(const QString& directory, const QString& backup, const QStringList& files)
{
    QDir dir(directory);
    for (const QString& file : files)
        dir.rename(backup + QLatin1Char('/') + file, file);
    dir.rmdir(backup);
}

// Moves the files into a new dated directory beside them, all or none.
QString moveAside(const QString& directory, const QStringList& files)
{
    QDir dir(directory);
    const QString backup = directory + QStringLiteral("ZALOHA_") + stamp();
    if (!dir.mkdir(backup))
        throw UserError(QStringLiteral("The backup directory %1 cannot be made.").arg(backup));
    QStringList moved;
    for (const QString& file : files) {
        if (!dir.rename(file, backup + QLatin1Char('/') + file)) {
            moveBack(directory, backup, moved);
            throw UserError(QStringLiteral("%1 cannot be moved into %2.").arg(directory + file, backup));
        }
        moved << file;
    }
    return backup;
}

QString tableFileName(const QString& serverTable)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_]{1,60}$"));
    if (!plain.match(serverTable).hasMatch())
        throw UserError(QStringLiteral("The server table \"%1\" has a name no table file can have. %2")
                            .arg(serverTable, kUnchanged));
    return serverTable + QStringLiteral(".DB");
}

} // namespace

TablesMoved moveTablesToServer(const QString& programDirectory, const QString& alias, const QString& uri, bool replace,
                               OldTables old)
{
    store::Session files;
    files.loadAliases(programDirectory);
    const QString directory = files.directoryOf(alias);
    if (files.isOnServer(alias))
        throw UserError(QStringLiteral("The tables of %1 are on a database server already. %2").arg(alias, kUnchanged));
    // The URI becomes a line of Vigilo.ini.
    if (uri.trimmed().isEmpty() || std::any_of(uri.cbegin(), uri.cend(), [](QChar c) { return c.unicode() < 0x20; }))
        throw UserError(QStringLiteral("The server address is empty or holds control characters. %1").arg(kUnchanged));
    const QStringList names = tableFiles(directory);
    if (names.isEmpty())
        throw UserError(QStringLiteral("%1 holds no table files. %2").arg(directory, kUnchanged));
    refuseCaseTwins(names, directory);
    store::Session server;
    server.setAlias(alias, directory);
    server.setServer(alias, uri);
    const QString password = preparedForProtection(programDirectory, {&files, &server});
    // Nobody writes into the files from the first copied row until they are put aside.
    Handles sources = openUnchanged(files, alias, names);
    {
        const store::pg::Connection conn = connectTo(uri);
        if (!replace)
            refuseOccupiedSchema(conn.get(), server.schemaOf(alias), uri);
    }
    const QString unused = QStringLiteral("\nThe tables are still the files, Vigilo.ini is unchanged; the tables made on "
                                          "the server are not used (run again with --replace).");
    TablesMoved moved;
    try {
        moved = copyAll(sources, server, alias, password);
    } catch (const UserError& error) {
        throw UserError(error.message() + unused);
    }
    // Moved while still held, so no other program writes into a file the server has no copy of.
    try {
        if (old == OldTables::MoveAside)
            moved.backup = moveAside(directory, names);
        platform::IniFile ini(vigiloIni(programDirectory));
        ini.setText(QStringLiteral("Server"), alias, uri);
        ini.save();
    } catch (const UserError& error) {
        if (!moved.backup.isEmpty())
            moveBack(directory, moved.backup, names);
        throw UserError(error.message() + unused);
    }
    sources.clear();
    // Files init has just made: the server holds them now.
    if (old == OldTables::Remove) {
        for (const QString& name : names)
            QFile::remove(directory + name);
    }
    return moved;
}

TablesMoved moveTablesToFiles(const QString& programDirectory, const QString& alias)
{
    store::Session server;
    server.loadAliases(programDirectory);
    const QString directory = server.directoryOf(alias);
    const QString uri = server.serverOf(alias);
    if (uri.isEmpty())
        throw UserError(QStringLiteral("The tables of %1 are files already. %2").arg(alias, kUnchanged));
    const QString schema = server.schemaOf(alias);
    QStringList names;
    {
        const store::pg::Connection conn = connectTo(uri);
        for (const QString& table : schemaTables(conn.get(), schema, uri))
            names << tableFileName(table);
    }
    if (names.isEmpty())
        throw UserError(QStringLiteral("The schema %1 on %2 holds no tables. %3")
                            .arg(schema, store::pg::serverName(uri), kUnchanged));
    refuseCaseTwins(names, QStringLiteral("the schema %1 on %2").arg(schema, store::pg::serverName(uri)));
    store::Session files;
    files.setAlias(alias, directory);
    const QString password = preparedForProtection(programDirectory, {&server, &files});
    for (const QString& name : names) {
        if (store::Table(files, alias, name).exists())
            throw UserError(QStringLiteral("%1 exists already and is not replaced. %2").arg(files.tablePath(alias, name), kUnchanged));
    }

    Handles sources = openUnchanged(server, alias, names);
    TablesMoved moved;
    try {
        moved = copyAll(sources, files, alias, password);
    } catch (const UserError& error) {
        // Every file of these names was made here a moment ago: none existed.
        for (const QString& name : names)
            QFile::remove(directory + name);
        throw UserError(QStringLiteral("%1\nThe tables stay on the server and in use; the files made were removed.")
                            .arg(error.message()));
    }
    platform::IniFile ini(vigiloIni(programDirectory));
    ini.removeKey(QStringLiteral("Server"), alias);
    ini.save();
    sources.clear();

    // Renamed, so a later move to the server finds the schema free; never dropped.
    moved.backup = schema + QStringLiteral("_ZALOHA_") + stamp();
    try {
        const store::pg::Connection conn = store::pg::connect(uri, 5000);
        store::pg::exec(conn.get(), "ALTER SCHEMA " + store::pg::quote(schema) + " RENAME TO " + store::pg::quote(moved.backup),
                        store::pg::serverName(uri));
    } catch (const store::EngineError& error) {
        throw UserError(QStringLiteral("The tables are files again and in use; the schema %1 keeps its name: %2")
                            .arg(schema, error.message()));
    }
    return moved;
}

} // namespace vigilo::tools
