#include "store/Transaction.h"

#include "store/OrderLayouts.h"
#include "store/server/PgTable.h"

#include <QFileInfo>

namespace vigilo::store {

Transaction::Transaction(Session& session, const std::vector<Member>& members) : m_session(session)
{
    QStringList servers;
    bool files = false;
    for (const Member& member : members) {
        const QString server = session.serverOf(member.alias);
        if (server.isEmpty())
            files = true;
        else if (!servers.contains(server))
            servers << server;
    }
    if (servers.size() > 1 || (files && !servers.isEmpty())) {
        QStringList names;
        for (const Member& member : members)
            names << member.alias + QLatin1Char('/') + member.tableName;
        throw EngineError(namingTable(QStringLiteral("Tables of one operation must be in one database."),
                                      names.join(QStringLiteral(", "))));
    }
    if (!servers.isEmpty()) {
        joinServer(members);
        return;
    }
    for (const Member& member : members) {
        const QString path = session.tablePath(member.alias, member.tableName);
        if (!QFileInfo(path).isFile() || find(member.alias, member.tableName))
            continue;
        m_files.push_back({member.alias, member.tableName, path, QString()});
    }
    if (m_files.empty())
        return;
    // The connection's own file and SQLite's ten attached ones at most; ten in all here.
    if (m_files.size() > 10)
        throw EngineError(namingTable(QStringLiteral("Too many tables in one transaction."), pathsText()));

    // The first file is the connection's own; the others are attached with
    // the key that opens them, found (and asked for) as a plain open would.
    try {
        m_db = session.open(m_files.front().path);
    } catch (const EngineError& error) {
        throw EngineError(namingTable(error.message(), m_files.front().path));
    }
    m_files.front().schema = QStringLiteral("main");
    for (size_t i = 1; i < m_files.size(); ++i) {
        Attached& file = m_files[i];
        QByteArray key;
        try {
            session.open(file.path, key); // closed at once: only the key is wanted
        } catch (const EngineError& error) {
            throw EngineError(namingTable(error.message(), file.path));
        }
        file.schema = QStringLiteral("t%1").arg(i);
        Statement attach(m_db.get(), QStringLiteral("ATTACH DATABASE ?1 AS %1 KEY ?2").arg(quoteIdentifier(file.schema)));
        attach.bindText(1, file.path);
        attach.bindText(2, std::string_view(key.constData(), static_cast<size_t>(key.size())));
        try {
            attach.step();
        } catch (const EngineError& error) {
            throw EngineError(namingTable(error.message(), file.path));
        }
        exec(m_db.get(), QStringLiteral("PRAGMA %1.journal_mode=DELETE").arg(quoteIdentifier(file.schema)));
        exec(m_db.get(), QStringLiteral("PRAGMA %1.synchronous=FULL").arg(quoteIdentifier(file.schema)));
    }
    begin();
}

void Transaction::joinServer(const std::vector<Member>& members)
{
    m_serverUri = m_session.serverOf(members.front().alias);
    m_server = m_session.ownServer(members.front().alias);
    for (const Member& member : members) {
        if (find(member.alias, member.tableName)
            || !PgTable::exists(m_server.get(), m_session.schemaOf(member.alias), member.tableName))
            continue;
        m_files.push_back({member.alias, member.tableName,
                           m_session.serverTableLocator(member.alias, member.tableName),
                           m_session.schemaOf(member.alias)});
    }
    // The members' names as the server spells them, read once: a run of
    // small transactions would read the catalog again at every begin.
    for (const Attached& member : m_files) {
        const PgTable table(m_server.get(), member.path, member.schema, member.tableName);
        m_serverTables += (m_serverTables.empty() ? "" : ", ") + table.qualifiedName();
    }
    begin();
}

// Other writers are kept out from the start, as BEGIN IMMEDIATE does with
// files; readers go on. Not granted within the busy timeout: "Table is busy.".
void Transaction::beginOnServer()
{
    // One round trip: a lock not granted stops the statements there.
    const std::string lock
        = m_serverTables.empty() ? std::string() : "; LOCK TABLE " + m_serverTables + " IN SHARE ROW EXCLUSIVE MODE";
    try {
        pg::exec(m_server.get(), "BEGIN" + lock, pathsText());
    } catch (...) {
        pg::Result(PQexec(m_server.get(), "ROLLBACK"));
        throw;
    }
}

// A COMMIT that got no answer may have been carried out: the server is
// asked what became of the transaction, so the user is never told nothing
// changed when it did, nor the other way round.
void Transaction::commitOnServer()
{
    const pg::Result id = pg::exec(m_server.get(), "SELECT txid_current_if_assigned()", pathsText());
    const auto transactionId = pg::cell(id.get(), 0, 0);
    try {
        pg::exec(m_server.get(), "COMMIT", pathsText());
    } catch (const pg::ConnectionLost&) {
        // No id: the transaction wrote nothing.
        const pg::Outcome outcome = transactionId
            ? pg::outcomeOf(m_serverUri, std::string(*transactionId), m_session.busyTimeout())
            : pg::Outcome::RolledBack;
        if (outcome == pg::Outcome::Committed)
            return;
        if (outcome == pg::Outcome::Unknown)
            throw;
        throw pg::connectionLost(pg::serverName(m_serverUri), pg::LostAt::Transaction, pathsText());
    }
}

void Transaction::createTable(const QString& alias, const TableLayout& layout)
{
    if (!m_server || m_session.serverOf(alias) != m_serverUri)
        throw EngineError(namingTable(QStringLiteral("A table is created in a transaction only on its server."),
                                      m_session.tablePath(alias, layout.tableName)));
    begin();
    const QString locator = m_session.serverTableLocator(alias, layout.tableName);
    PgTable::create(m_server.get(), locator, m_session.schemaOf(alias), layout, true,
                    PgTable::Within::CallersTransaction);
    if (!find(alias, layout.tableName))
        m_files.push_back({alias, layout.tableName, locator, m_session.schemaOf(alias)});
}

PGconn* Transaction::serverConnection(const QString& alias, const QString& tableName) const
{
    return m_server && find(alias, tableName) ? m_server.get() : nullptr;
}

void Transaction::begin()
{
    if (m_active)
        return;
    if (m_server) {
        beginOnServer();
        m_active = true;
        return;
    }
    try {
        exec(m_db.get(), QStringLiteral("BEGIN IMMEDIATE"));
    } catch (const EngineError& error) {
        throw EngineError(namingTable(error.message(), pathsText()));
    }
    m_active = true;
}

Transaction::~Transaction()
{
    if (m_active && m_server)
        pg::Result(PQexec(m_server.get(), "ROLLBACK"));
    else if (m_active)
        sqlite3_exec(m_db.get(), "ROLLBACK", nullptr, nullptr, nullptr);
}

std::vector<Transaction::Member> Transaction::orderTables(const QString& alias)
{
    std::vector<Member> members;
    for (const TableLayout* layout : {&layouts::prijeti(), &layouts::prehledy(), &layouts::tsVyb(), &layouts::tsCheck()})
        members.push_back({alias, layout->tableName});
    return members;
}

void Transaction::commit()
{
    if (!m_active)
        return;
    if (m_server) {
        m_active = false;
        commitOnServer();
        return;
    }
    try {
        exec(m_db.get(), QStringLiteral("COMMIT"));
    } catch (const EngineError& error) {
        // A failed commit may leave the transaction open; nothing of it is kept.
        rollback();
        throw EngineError(namingTable(error.message(), pathsText()));
    }
    m_active = false;
}

void Transaction::rollback()
{
    if (!m_active)
        return;
    m_active = false;
    if (m_server) {
        pg::Result(PQexec(m_server.get(), "ROLLBACK"));
        return;
    }
    if (sqlite3_get_autocommit(m_db.get()) == 0)
        sqlite3_exec(m_db.get(), "ROLLBACK", nullptr, nullptr, nullptr);
}

const Transaction::Attached* Transaction::find(const QString& alias, const QString& tableName) const
{
    for (const Attached& file : m_files) {
        if (file.alias.compare(alias, Qt::CaseInsensitive) == 0
            && file.tableName.compare(tableName, Qt::CaseInsensitive) == 0)
            return &file;
    }
    return nullptr;
}

QString Transaction::schemaOf(const QString& alias, const QString& tableName) const
{
    const Attached* file = find(alias, tableName);
    return file ? file->schema : QString();
}

QString Transaction::pathOf(const QString& alias, const QString& tableName) const
{
    const Attached* file = find(alias, tableName);
    return file ? file->path : QString();
}

QString Transaction::pathsText() const
{
    QStringList paths;
    for (const Attached& file : m_files)
        paths << file.path;
    return paths.join(QStringLiteral(", "));
}

} // namespace vigilo::store
