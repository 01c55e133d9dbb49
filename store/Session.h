#pragma once

#include "store/Hardening.h"
#include "store/server/Pg.h"
#include "store/server/PgConnections.h"
#include "store/sqlite/Sqlite.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace vigilo::platform {
class IniFile;
}

namespace vigilo::store {

// A lock the lot's programs take turns with, held until it goes
// (Session::lockNamed).
class NamedLock {
public:
    NamedLock() = default;
    ~NamedLock();
    NamedLock(NamedLock&& other) noexcept;
    NamedLock& operator=(NamedLock&& other) noexcept;
    NamedLock(const NamedLock&) = delete;
    NamedLock& operator=(const NamedLock&) = delete;

    // Not had: where (the lock file, or the name on its server) and why.
    class Refused : public EngineError {
    public:
        Refused(QString where, QString reason)
            : EngineError(where + QStringLiteral(": ") + reason), where(std::move(where)), reason(std::move(reason))
        {
        }
        QString where;
        QString reason;
    };

private:
    friend class Session;
    void release();
    int m_fd = -1;
    pg::Lease m_server;
    std::string m_schema; // of the server's lock
    std::string m_name;
};

// The engine's session: which directory each alias stands for, the table
// passwords given to it, and how a table file is opened.
class Session {
public:
    // Asked for a password when a protected table opens with none that fits;
    // nullopt means the user gave up.
    using PasswordPrompt = std::function<std::optional<QString>(const QString& tableName)>;

    Session() = default;

    // Reads the aliases of an installation: "Vigilo.ini" [Aliasy] of the
    // program directory, then the environments of Route_Seznam.ddd and
    // Route.ddd for any alias not named there; [Server] names the aliases
    // whose tables live on a PostgreSQL server (ALIAS=<libpq URI>). An alias
    // whose move back to its files was cut off (TableMove) is on the server
    // only while its schema is still there: the server is asked.
    void loadAliases(const QString& programDirectory);
    // The same with "Vigilo.ini" already read.
    void loadAliases(const QString& programDirectory, const platform::IniFile& vigiloIni);
    // The same with "Route.ddd" read too (nullopt when there is none).
    void loadAliases(const QString& programDirectory, const platform::IniFile& vigiloIni,
                     const std::optional<QStringList>& routeLines);
    void setAlias(const QString& alias, const QString& directory);
    // The directory of an alias, ending with "/". Throws EngineError when unknown.
    QString directoryOf(const QString& alias) const;
    bool hasAlias(const QString& alias) const;

    // An alias's tables on a server: one schema of its database, named
    // after the alias. Its other files stay in its directory. An empty URI
    // puts the tables back into the directory.
    void setServer(const QString& alias, const QString& uri);
    // The libpq URI, empty when the alias's tables are files.
    QString serverOf(const QString& alias) const;
    bool isOnServer(const QString& alias) const { return !serverOf(alias).isEmpty(); }
    // Whether the tables of both aliases can be changed in one Transaction:
    // both are files, or both are on the same server.
    bool sameDatabase(const QString& aliasA, const QString& aliasB) const
    {
        return serverOf(aliasA) == serverOf(aliasB);
    }
    // The aliases whose tables are on a server, in upper case.
    QStringList aliasesOnServer() const { return m_servers.keys(); }
    // The alias in upper case; EngineError when it is longer than a server's name may be.
    QString schemaOf(const QString& alias) const;
    // The session's connection to the alias's server for statements that
    // commit by themselves, shared with its other users (pg::Connections).
    pg::Lease sharedServer(const QString& alias) const;
    // A connection to the alias's server for a transaction of the caller's own.
    pg::Lease ownServer(const QString& alias) const;
    // Begins the connection to the alias's server on a thread of its own,
    // for the first table there to take (pg::Connections::begin); nothing
    // for an alias on files.
    void beginConnecting(const QString& alias) const;
    // The connections to servers the session has open now.
    int serverConnectionsOpen() const { return m_connections.openCount(); }
    // Waits for the exclusive lock of the file (made when missing, and left:
    // removing it would let another program lock a new file while one still
    // holds the old) and, when the alias's tables are on a server, for the
    // server's lock of the name in the alias's schema too, on the session's
    // connection: workstations whose file locks over a network share fail
    // still take turns. NamedLock::Refused when either is not had within the
    // busy timeout or cannot be taken.
    NamedLock lockNamed(const QString& alias, const QString& name, const QString& lockFilePath) const;
    // The file's lock alone.
    static NamedLock lockFile(const QString& lockFilePath);
    // How messages name a server table: "//host:port/database/ALIAS/Table".
    QString serverTableLocator(const QString& alias, const QString& tableName) const;

    void addPassword(const QString& password);
    const QStringList& passwords() const { return m_passwords; }
    void setPasswordPrompt(PasswordPrompt prompt) { m_prompt = std::move(prompt); }
    // Hardens the engine with the master password: from now on the key of a
    // protected table depends on the permutation derived from it, so tables
    // protected here open only in an engine hardened the same way. 0, or the
    // hardening's error code (1: the table library has no cipher).
    int harden(const QString& masterPassword);

    // The SQLCipher key of a table password under the engine's substitution:
    // the raw key "x'<64 hex digits>'". The one form both sqlite3_key and
    // "ATTACH ... KEY" take, so every way into a protected table agrees.
    QByteArray keyFor(const QString& password) const;

    // The key of a protected table on a server: of the session's passwords,
    // then of those the user gives, the first whose key fits; "Invalid
    // password or damaged table." naming the table when none does.
    QByteArray keyThatFits(const QString& tableName, const QString& locator,
                           const std::function<bool(const QByteArray& key)>& fits) const;

    // The path of a table file in an alias's directory, found without regard to case.
    QString tablePath(const QString& alias, const QString& tableName) const;
    // Opens a table file for use; throws EngineError when it is missing,
    // damaged or protected by an unknown password.
    Connection open(const QString& path, bool create = false) const;
    // As open; also gives the key that opened the file (empty for a plain
    // table), so the file can be attached to another connection.
    Connection open(const QString& path, QByteArray& keyUsed) const;
    // Sets the table password of a new, still empty table, or changes the
    // password of a protected one. Protecting a plain table with records, or
    // taking the protection off, needs the table rebuilt (Table::restructure):
    // EngineError.
    void rekey(sqlite3* db, const QString& password) const;

    static bool isProtectedFile(const QString& path);

    // How long an open or a post waits for another user's lock before the
    // engine gives up with "Table is busy."
    void setBusyTimeout(int milliseconds) { m_busyTimeoutMs = milliseconds; }
    int busyTimeout() const { return m_busyTimeoutMs; }

    // Rows the session's tables and queries have handed to their callers, by
    // table (without regard to case): what a start reads, whichever engine
    // holds the table.
    void countRowsRead(const QString& tableName, qint64 rows) const;
    qint64 rowsRead(const QString& tableName) const;
    // Rows an engine stepped through in a table, without an index leading
    // it, to find those a query or a locate asked for. The file engine counts
    // its own; a server's reads happen on the server and are not seen here.
    void countRowsScanned(const QString& tableName, qint64 rows) const;
    qint64 rowsScanned(const QString& tableName) const;

private:
    // Whether the alias's schema is there on its server; true when the server cannot tell.
    bool schemaServes(const QString& alias) const;
    Connection openFile(const QString& path, bool create, QByteArray* keyUsed) const;
    // True when the password opens the table, false when it does not fit;
    // a lock of another user is an EngineError.
    bool tryKey(sqlite3* db, const QString& password, const QString& path) const;

    QHash<QString, QString> m_aliases; // upper-case alias -> directory
    QHash<QString, QString> m_servers; // upper-case alias -> libpq URI
    QStringList m_passwords;
    PasswordPrompt m_prompt;
    Substitution m_substitution = standardSubstitution();
    int m_busyTimeoutMs = 5000;
    mutable QHash<QString, qint64> m_rowsRead; // by tableNames::key
    mutable QHash<QString, qint64> m_rowsScanned; // by tableNames::key
    pg::Connections m_connections;
};

} // namespace vigilo::store
