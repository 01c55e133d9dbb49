/*
 * Keeps the session's map of aliases to directories and PostgreSQL servers, and its table
 * passwords, and opens table files. loadAliases fills m_aliases and m_servers from Vigilo.ini and
 * the Route files. directoryOf, serverOf, schemaOf and tablePath then turn an alias into a place.
 * A file whose header differs from plain SQLite's counts as protected; it is opened by trying
 * keyFor of each stored password, then each answer from the prompt. harden replaces the
 * substitution that keyFor mixes in, so tables keyed before it use other keys. NamedLock pairs a
 * flock on a file with, for server aliases, a PostgreSQL advisory lock.
 */
#include "store/Session.h"

#include "store/server/PgTable.h"
#include "store/TableMove.h"
#include "store/TableNames.h"

#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "platform/TextFile.h"

#include <QFile>
#include <QFileInfo>
#include <QMessageAuthenticationCode>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace vigilo::store {

using platform::Paths::resolve;
using platform::Paths::withTrailingSeparator;

namespace {

// The 16 bytes, terminator included, that every plain SQLite database file begins with;
// hasProtectedHeader takes any other start as a SQLCipher table.
const char kPlainHeader[16] = {'S', 'Q', 'L', 'i', 't', 'e', ' ', 'f', 'o', 'r', 'm', 'a', 't', ' ', '3', '\0'};

} // namespace

namespace {

// Every "key=value" line of one section, in file order. SimpleIni does not
// list keys through our wrapper, so the section is read by lines.
std::vector<std::pair<QString, QString>> sectionEntries(const QStringList& lines, QLatin1String section)
{
    std::vector<std::pair<QString, QString>> entries;
    // Header lines switch this state, so entries are taken only between the named header and the
    // next header; a section that appears twice is read both times.
    bool inSection = false;
    for (const QString& raw : lines) {
        const QString line = raw.trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            inSection = line.compare(QStringLiteral("[%1]").arg(section), Qt::CaseInsensitive) == 0;
            continue;
        }
        if (line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#')))
            continue; // a comment, even one that holds "="
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // eq > 0 drops lines without '=' and lines that start with it, which would give an empty
        // key; a value may be empty, and a key appears in the result as often as in the file.
        if (inSection && eq > 0)
            entries.emplace_back(line.left(eq).trimmed(), line.mid(eq + 1).trimmed());
    }
    return entries;
}

} // namespace

// The shorter overloads read whichever input is missing from the program directory and call the
// next overload.
void Session::loadAliases(const QString& programDirectory)
{
    loadAliases(programDirectory, platform::IniFile(resolve(programDirectory, QStringLiteral("Vigilo.ini"))));
}

void Session::loadAliases(const QString& programDirectory, const platform::IniFile& vigiloIni)
{
    loadAliases(programDirectory, vigiloIni,
                platform::TextFile::readLines(resolve(programDirectory, QStringLiteral("Route.ddd"))));
}

void Session::loadAliases(const QString& programDirectory, const platform::IniFile& vigiloIni,
                          const std::optional<QStringList>& routeLines)
{
    // Without Vigilo.ini only the Route files supply aliases, and no alias is on a server.
    if (vigiloIni.exists()) {
        const QStringList lines = vigiloIni.lines();
        for (const auto& [alias, directory] : sectionEntries(lines, QLatin1String("Aliasy")))
            setAlias(alias, directory);
        // [Server] is read before the move section because the check below asks isOnServer.
        for (const auto& [alias, uri] : sectionEntries(lines, QLatin1String("Server")))
            setServer(alias, uri);
        // An alias with a move back to files still recorded keeps its server only while its schema
        // exists; an empty URI removes it from m_servers. A server that cannot answer counts as
        // still serving.
        for (const auto& [alias, value] : sectionEntries(lines, QLatin1String(kTableMoveSection))) {
            const auto move = TableMove::parse(value);
            if (move && move->direction == TableMove::Direction::ToFiles && isOnServer(alias) && !schemaServes(alias))
                setServer(alias, QString());
        }
    }
    // Lines of directory, alias and display name, three by three.
    auto addTriples = [this](const std::optional<QStringList>& lines) {
        if (!lines)
            return;
        for (qsizetype i = 0; i + 1 < lines->size(); i += 3) {
            const QString dir = (*lines)[i].left(150).trimmed();
            // An alias line of three spaces and 18 letters keeps 17 letters after the first cut
            // and trim, and 15 after the second cut.
            const QString alias = (*lines)[i + 1].left(20).trimmed().left(15);
            // The first definition wins: Vigilo.ini over both Route files, and Route_Seznam.ddd
            // over Route.ddd, since it is added first.
            if (!dir.isEmpty() && !alias.isEmpty() && !hasAlias(alias))
                setAlias(alias, dir);
        }
    };
    addTriples(platform::TextFile::readLines(resolve(programDirectory, QStringLiteral("Route_Seznam.ddd"))));
    addTriples(routeLines);
}

void Session::setAlias(const QString& alias, const QString& directory)
{
    // Keys are trimmed and upper-cased so every lookup matches regardless of case or surrounding
    // spaces; a repeated alias replaces the directory.
    m_aliases.insert(alias.trimmed().toUpper(), withTrailingSeparator(directory));
}

bool Session::hasAlias(const QString& alias) const
{
    return m_aliases.contains(alias.trimmed().toUpper());
}

QString Session::directoryOf(const QString& alias) const
{
    const auto it = m_aliases.constFind(alias.trimmed().toUpper());
    // A blank alias is refused even if setAlias stored a directory under the empty key.
    if (alias.trimmed().isEmpty() || it == m_aliases.constEnd())
        throw EngineError(QStringLiteral("Unknown database alias: %1").arg(alias));
    return it.value();
}

void Session::setServer(const QString& alias, const QString& uri)
{
    // A blank URI removes the alias, which is how isOnServer turns false again; a stored URI is
    // trimmed.
    if (uri.trimmed().isEmpty())
        m_servers.remove(alias.trimmed().toUpper());
    else
        m_servers.insert(alias.trimmed().toUpper(), uri.trimmed());
}

QString Session::serverOf(const QString& alias) const
{
    // An empty string for an alias not on a server, which isOnServer relies on.
    return m_servers.value(alias.trimmed().toUpper());
}

QString Session::schemaOf(const QString& alias) const
{
    const QString schema = alias.trimmed().toUpper();
    // The server would cut a longer name, and two aliases could share a schema.
    if (schema.toUtf8().size() > kServerNameLimit)
        throw EngineError(QStringLiteral("The alias %1 is too long to name a schema on a database server.").arg(schema));
    return schema;
}

bool Session::schemaServes(const QString& alias) const
{
    try {
        // Any EngineError raised while connecting or querying, including one for an alias with no
        // server, ends in the catch below.
        const pg::Lease conn = sharedServer(alias);
        const pg::Result found = pg::exec(conn.get(), "SELECT 1 FROM pg_namespace WHERE nspname = $1",
                                          {schemaOf(alias).toStdString()}, pg::serverName(serverOf(alias)));
        return PQntuples(found.get()) > 0;
    } catch (const EngineError&) {
        return true; // not known: the first table opened there tells the user why
    }
}

namespace {

QString requireServer(const QString& uri, const QString& alias)
{
    // Shared by sharedServer and ownServer, so both refuse an alias on files with the same
    // message.
    if (uri.isEmpty())
        throw EngineError(QStringLiteral("Alias %1 has no database server.").arg(alias));
    return uri;
}

} // namespace

pg::Lease Session::sharedServer(const QString& alias) const
{
    return m_connections.shared(requireServer(serverOf(alias), alias), m_busyTimeoutMs);
}

pg::Lease Session::ownServer(const QString& alias) const
{
    return m_connections.own(requireServer(serverOf(alias), alias), m_busyTimeoutMs);
}

void Session::beginConnecting(const QString& alias) const
{
    // Does nothing for an alias on files, so callers may call it for any alias.
    if (isOnServer(alias))
        m_connections.begin(serverOf(alias), m_busyTimeoutMs);
}

NamedLock Session::lockFile(const QString& lockFilePath)
{
    NamedLock lock;
    const QByteArray name = QFile::encodeName(lockFilePath);
    // errno is read when the lambda runs, right after the failing call, so the message gives that
    // call's error.
    const auto refused = [&] { return NamedLock::Refused(lockFilePath, QString::fromLocal8Bit(std::strerror(errno))); };
    // The descriptor goes into the lock at once: when flock fails below, the exception destroys
    // lock and its destructor closes the descriptor. O_CLOEXEC keeps child processes from
    // inheriting the descriptor and its lock.
    lock.m_fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (lock.m_fd < 0)
        throw refused();
    // flock blocks until the lock is free; a signal interrupting the wait gives EINTR and the wait
    // restarts, while any other error is refused.
    while (::flock(lock.m_fd, LOCK_EX) != 0) {
        if (errno != EINTR)
            throw refused();
    }
    return lock;
}

NamedLock Session::lockNamed(const QString& alias, const QString& name, const QString& lockFilePath) const
{
    // The file lock is held while the server lock is awaited; when the server fails, the Refused
    // thrown below unwinds lock, and its destructor drops the file lock.
    NamedLock lock = lockFile(lockFilePath);
    if (!isOnServer(alias))
        return lock;
    // Keyed by the name and the schema, in the two-key space of advisory
    // locks, apart from any single-key lock; held by the connection, not by
    // a transaction, so it outlasts the transactions made meanwhile.
    const QString where = serverTableLocator(alias, name);
    try {
        lock.m_server = sharedServer(alias);
        lock.m_name = name.toStdString();
        lock.m_schema = schemaOf(alias).toStdString();
        // pg_advisory_lock waits until the lock is free; the two hashtext values are its two keys.
        pg::exec(lock.m_server.get(), "SELECT pg_advisory_lock(hashtext($1), hashtext($2))", {lock.m_name, lock.m_schema},
                 where);
    } catch (const EngineError& error) {
        // Reset before throwing, so release, which runs as lock unwinds, does not call
        // pg_advisory_unlock for a lock never taken.
        lock.m_server.reset();
        throw NamedLock::Refused(where, error.message());
    }
    return lock;
}

NamedLock::~NamedLock()
{
    release();
}

// The source keeps descriptor -1 and an empty lease, so its destructor releases nothing the new
// object now holds.
NamedLock::NamedLock(NamedLock&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)), m_server(std::move(other.m_server)), m_schema(std::move(other.m_schema)),
      m_name(std::move(other.m_name))
{
}

NamedLock& NamedLock::operator=(NamedLock&& other) noexcept
{
    if (this != &other) {
        // Whatever this object held is released first, so assigning over a held lock frees that
        // lock.
        release();
        m_fd = std::exchange(other.m_fd, -1);
        m_server = std::move(other.m_server);
        m_schema = std::move(other.m_schema);
        m_name = std::move(other.m_name);
    }
    return *this;
}

void NamedLock::release()
{
    // The server lock goes first, the reverse of the order lockNamed takes them; the unlock's
    // result is destroyed at once and its failure is not reported.
    if (m_server) {
        // A lost connection has lost the lock with it.
        const char* values[] = {m_name.c_str(), m_schema.c_str()};
        pg::Result(PQexecParams(m_server.get(), "SELECT pg_advisory_unlock(hashtext($1), hashtext($2))", 2, nullptr,
                                values, nullptr, nullptr, 0));
        m_server.reset();
    }
    if (m_fd >= 0) {
        ::flock(m_fd, LOCK_UN);
        ::close(m_fd);
        // After release the object holds nothing, so a later call, as from the destructor, does
        // nothing.
        m_fd = -1;
    }
}

QString Session::serverTableLocator(const QString& alias, const QString& tableName) const
{
    return PgTable::locatorOf(pg::serverName(serverOf(alias)), schemaOf(alias), tableName);
}

QString Session::tablePath(const QString& alias, const QString& tableName) const
{
    return resolve(directoryOf(alias), tableName);
}

void Session::addPassword(const QString& password)
{
    // Empty passwords and duplicates are skipped; the order is kept, so openFile and keyThatFits
    // try passwords in the order they were added.
    if (!password.isEmpty() && !m_passwords.contains(password))
        m_passwords << password;
}

namespace {

// True when the table library is SQLCipher. A plain SQLite loaded in its
// place would write every "protected" table in clear.
bool hasCipher()
{
    sqlite3* raw = nullptr;
    // An in-memory database is enough to ask the library; the handle is closed even when the open
    // fails.
    if (sqlite3_open_v2(":memory:", &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
        sqlite3_close_v2(raw);
        return false;
    }
    const Connection db(raw);
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db.get(), "PRAGMA cipher_version", -1, &statement, nullptr) != SQLITE_OK)
        return false;
    const bool answered = sqlite3_step(statement) == SQLITE_ROW && sqlite3_column_bytes(statement, 0) > 0;
    sqlite3_finalize(statement);
    return answered;
}

} // namespace

int Session::harden(const QString& masterPassword)
{
    // Code 1 leaves the substitution unchanged, so keys stay those of an engine that is not
    // hardened.
    if (!hasCipher())
        return 1;
    // Every key keyFor makes from here on changes, including keys for passwords added earlier.
    m_substitution = substitutionFor(masterPassword.toUtf8());
    return 0;
}

QByteArray Session::keyFor(const QString& password) const
{
    // A keyed hash rather than the password itself: the key needs the
    // substitution as much as the password, and a raw key spares SQLCipher's
    // slow passphrase derivation on every open.
    const QByteArray substitution(reinterpret_cast<const char*>(m_substitution.data()),
                                  static_cast<qsizetype>(m_substitution.size()));
    // HMAC-SHA256 of the password, with the substitution bytes as the HMAC key: 32 bytes, or 64
    // hex digits, so the result is always 67 bytes. An empty password still gives a key.
    const QByteArray digest =
        QMessageAuthenticationCode::hash(password.toUtf8(), substitution, QCryptographicHash::Sha256);
    return QByteArrayLiteral("x'") + digest.toHex().toUpper() + QByteArrayLiteral("'");
}

QByteArray Session::keyThatFits(const QString& tableName, const QString& locator,
                                const std::function<bool(const QByteArray& key)>& fits) const
{
    // fits is called once per candidate; stored passwords are tried in insertion order before the
    // user is asked.
    for (const QString& password : m_passwords) {
        if (const QByteArray key = keyFor(password); fits(key))
            return key;
    }
    // The prompt is asked again after each wrong answer until it returns nullopt; an answer that
    // fits is not stored in m_passwords.
    while (m_prompt) {
        const auto answer = m_prompt(tableName);
        if (!answer)
            break;
        if (const QByteArray key = keyFor(*answer); fits(key))
            return key;
    }
    throw EngineError(namingTable(QStringLiteral("Invalid password or damaged table."), locator));
}

namespace {

sqlite3_file* fileOf(sqlite3* db)
{
    sqlite3_file* file = nullptr;
    // A file that SQLite has not opened has no pMethods; the null return makes callers treat its
    // size and header as unknown.
    if (sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file || !file->pMethods)
        return nullptr;
    return file;
}

// -1 when unknown.
sqlite3_int64 fileSize(sqlite3* db)
{
    sqlite3_file* file = fileOf(db);
    sqlite3_int64 size = 0;
    return file && file->pMethods->xFileSize(file, &size) == SQLITE_OK ? size : -1;
}

// Reads the header through the connection's own descriptor. Opening the file
// a second time and closing it would drop every lock this process holds on
// it (POSIX locks belong to the process), so an exclusive handle would no
// longer keep other programs out.
bool hasProtectedHeader(sqlite3* db)
{
    sqlite3_file* file = fileOf(db);
    const sqlite3_int64 size = fileSize(db);
    // A file that cannot be reached is taken as protected, so openFile tries keys rather than
    // reading it as plain.
    if (!file || size < 0)
        return true;
    if (size == 0)
        return false; // a new, empty file is a plain table to be
    char head[16] = {};
    if (file->pMethods->xRead(file, head, sizeof head, 0) != SQLITE_OK)
        return true; // shorter than a header: not a plain table
    return std::memcmp(head, kPlainHeader, sizeof head) != 0;
}

} // namespace

bool Session::isProtectedFile(const QString& path)
{
    // Through SQLite, which keeps its descriptors open while its locks stand.
    sqlite3* raw = nullptr;
    // Read-only, so no file is created; a failed open counts as protected, and Connection still
    // closes any handle that sqlite3_open_v2 returned.
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &raw, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    const Connection db(raw);
    return rc != SQLITE_OK || hasProtectedHeader(db.get());
}

bool Session::tryKey(sqlite3* db, const QString& password, const QString& path) const
{
    const QByteArray key = keyFor(password);
    // sqlite3_key only sets the key; the query below reads the first page and so tests it.
    if (sqlite3_key(db, key.constData(), static_cast<int>(key.size())) != SQLITE_OK)
        return false;
    const int rc = sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK)
        return true;
    // A wrong key shows as SQLITE_NOTADB: the decrypted page does not look like a database.
    if (rc == SQLITE_NOTADB)
        return false;
    // Another user's lock is not a wrong password: nobody is to be asked for another.
    if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED)
        throw EngineError(namingTable(QStringLiteral("Table is busy."), path));
    throw EngineError(namingTable(QString::fromUtf8(sqlite3_errmsg(db)), path));
}

Connection Session::open(const QString& path, bool create) const
{
    return openFile(path, create, nullptr);
}

Connection Session::open(const QString& path, QByteArray& keyUsed) const
{
    keyUsed.clear();
    return openFile(path, false, &keyUsed);
}

Connection Session::openFile(const QString& path, bool create, QByteArray* keyUsed) const
{
    // A missing file is reported with the table's name, rather than with SQLite's own open error.
    if (!create && !QFileInfo::exists(path))
        throw EngineError(namingTable(QStringLiteral("Table does not exist."), path));
    sqlite3* raw = nullptr;
    const int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0) | SQLITE_OPEN_NOMUTEX;
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &raw, flags, nullptr);
    Connection db(raw);
    if (rc != SQLITE_OK)
        throw EngineError(namingTable(QString::fromUtf8(raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc)), path));
    sqlite3_busy_timeout(db.get(), m_busyTimeoutMs);

    // A table being created skips the key check; rekey can key its still-empty file later.
    if (!create && hasProtectedHeader(db.get())) {
        bool opened = false;
        QString opening;
        for (const QString& password : m_passwords) {
            if ((opened = tryKey(db.get(), password, path))) {
                opening = password;
                break;
            }
            // After a wrong key the handle is closed and the file opened afresh, so each try
            // starts on a connection with no key set.
            db.reset();
            sqlite3_open_v2(path.toUtf8().constData(), &raw, flags, nullptr);
            db.reset(raw);
            sqlite3_busy_timeout(db.get(), m_busyTimeoutMs);
        }
        // Answers typed here are not added to m_passwords, so another protected file asks again
        // unless a stored password fits it.
        while (!opened && m_prompt) {
            const auto answer = m_prompt(QFileInfo(path).fileName());
            if (!answer)
                break;
            if ((opened = tryKey(db.get(), *answer, path))) {
                opening = *answer;
                break;
            }
            db.reset();
            sqlite3_open_v2(path.toUtf8().constData(), &raw, flags, nullptr);
            db.reset(raw);
            sqlite3_busy_timeout(db.get(), m_busyTimeoutMs);
        }
        if (!opened)
            throw EngineError(namingTable(QStringLiteral("Invalid password or damaged table."), path));
        // keyUsed stays empty for a plain table; the public overload cleared it beforehand.
        if (keyUsed)
            *keyUsed = keyFor(opening);
    }
    try {
        exec(db.get(), QStringLiteral("PRAGMA journal_mode=DELETE"));
        exec(db.get(), QStringLiteral("PRAGMA synchronous=FULL"));
    } catch (const EngineError& e) {
        throw EngineError(namingTable(e.message(), path)); // e.g. busy: say which table
    }
    return db;
}

void Session::rekey(sqlite3* db, const QString& password) const
{
    // SQLCipher changes the key of a protected table in place, and keys a
    // plain one only before its first page is written; for anything else its
    // rekey reports success and does nothing.
    const QString path = QString::fromUtf8(sqlite3_db_filename(db, "main"));
    const bool isProtected = hasProtectedHeader(db);
    // Four cases follow: plain with no password does nothing; plain with pages and a password is
    // refused; protected with no password is refused; otherwise an empty plain file gets
    // sqlite3_key and a protected one sqlite3_rekey.
    if (!isProtected && password.isEmpty())
        return;
    if (!isProtected && fileSize(db) != 0)
        throw EngineError(namingTable(QStringLiteral("A table with records cannot take a password in place."), path));
    if (isProtected && password.isEmpty())
        throw EngineError(namingTable(QStringLiteral("A protected table cannot lose its password in place."), path));
    const QByteArray key = keyFor(password);
    const int rc = isProtected ? sqlite3_rekey(db, key.constData(), static_cast<int>(key.size()))
                               : sqlite3_key(db, key.constData(), static_cast<int>(key.size()));
    if (rc != SQLITE_OK)
        throw EngineError(namingTable(QString::fromUtf8(sqlite3_errmsg(db)), path));
}

void Session::countRowsRead(const QString& tableName, qint64 rows) const
{
    // Zero and negative counts are ignored, so no empty entry is made; the hash is mutable so that
    // const callers can add to it.
    if (rows > 0)
        m_rowsRead[tableNames::key(tableName)] += rows;
}

qint64 Session::rowsRead(const QString& tableName) const
{
    // 0 for a table never counted.
    return m_rowsRead.value(tableNames::key(tableName));
}

void Session::countRowsScanned(const QString& tableName, qint64 rows) const
{
    // As countRowsRead: only positive counts are added, keyed the same way.
    if (rows > 0)
        m_rowsScanned[tableNames::key(tableName)] += rows;
}

qint64 Session::rowsScanned(const QString& tableName) const
{
    return m_rowsScanned.value(tableNames::key(tableName));
}

} // namespace vigilo::store
