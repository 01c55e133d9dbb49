#include "store/server/ServerEngine.h"

#include "store/Session.h"
#include "store/server/PgTable.h"

#include <memory>
#include <type_traits>

namespace vigilo::store {
namespace {

PgTable::Read pgRead(EngineTable::Read which)
{
    switch (which) {
    case EngineTable::Read::After:
        return PgTable::Read::After;
    case EngineTable::Read::From:
        return PgTable::Read::From;
    case EngineTable::Read::ByKey:
        return PgTable::Read::ByKey;
    case EngineTable::Read::Last:
        return PgTable::Read::Last;
    case EngineTable::Read::First:
        break;
    }
    return PgTable::Read::First;
}

// A server table open for a handle: on a connection of its own, or on the
// connection of the transaction it is a member of. An exclusive handle
// holds its lock in a transaction of its own, committed after every write.
class ServerTable final : public EngineTable {
public:
    // In a transaction: the layout the transaction read, and a flag the handle
    // clears when it changes a layout (else both are null).
    ServerTable(Session& session, pg::Lease own, PGconn* conn, const QString& locator, const QString& alias,
                const QString& tableName, bool exclusive, bool inTransaction, const PgTable::Layout* layout = nullptr,
                std::shared_ptr<bool> layoutsCurrent = nullptr)
        : m_session(session), m_own(std::move(own)), m_conn(conn), m_schema(session.schemaOf(alias)),
          m_tableName(tableName),
          m_table(layout                          ? PgTable(conn, locator, m_schema, tableName, *layout)
                      : exclusive || inTransaction ? PgTable(conn, locator, m_schema, tableName)
                                                   : PgTable(conn, locator, m_schema, tableName, PgTable::Kept{})),
          m_exclusive(exclusive && !inTransaction), m_inTransaction(inTransaction),
          m_layoutsCurrent(std::move(layoutsCurrent))
    {
        unlock();
        // Inside a transaction its locks keep others out already.
        if (m_exclusive)
            m_table.lockExclusive();
    }

    const std::vector<FieldDef>& fields() const override { return m_table.fields(); }
    int keyField() const override { return m_table.keyField(); }
    unsigned layoutChanges() const override { return m_layoutChanges; }
    size_t read(Read which, qint64 key, size_t limit, RowBatch& into) override
    {
        return current([&] { return m_table.read(pgRead(which), key, limit, into); });
    }
    size_t locate(const FieldDef& def, const Value& value, bool blank, RowBatch& into) override
    {
        return current([&] { return m_table.locate(def, value, blank, into); });
    }
    qint64 count() override
    {
        return current([&] { return m_table.count(); });
    }
    Update update(qint64 key, const std::vector<size_t>& changed, const Row& values, RowBatch& stored) override
    {
        requireCurrentLayout();
        return m_table.update(key, changed, values, stored);
    }
    qint64 insert(const std::vector<size_t>& changed, const Row& values, RowBatch& stored) override
    {
        requireCurrentLayout();
        return m_table.insert(changed, values, stored);
    }
    void remove(qint64 key) override
    {
        requireCurrentLayout();
        m_table.remove(key);
    }
    qint64 updateWhere(const FieldDef& def, const Value& value, bool blank, const std::vector<size_t>& changed,
                       const Row& values) override
    {
        requireCurrentLayout();
        return m_table.updateWhere(def, value, blank, changed, values);
    }
    qint64 removeWhere(const FieldDef& def, const Value& value, bool blank) override
    {
        requireCurrentLayout();
        return m_table.removeWhere(def, value, blank);
    }
    void written() override
    {
        if (m_exclusive)
            m_table.commitExclusive();
    }
    // A failed statement ends the transaction that holds the lock; it is taken again.
    bool recover() override
    {
        if (m_writeRefused)
            return false;
        if (!m_exclusive)
            return true;
        try {
            m_table.restartExclusive();
            return true;
        } catch (const EngineError&) {
            return false;
        }
    }
    // Rewritten in place inside the exclusive handle's own transaction: a
    // failure rolls back to the table as it was, and the lock with it.
    void restructure(const QString& password) override
    {
        layoutChanges();
        m_table.restructure(password.isEmpty() ? QByteArray() : m_session.keyFor(password));
    }
    bool heldAfterFailedRestructure() const override { return false; }
    // Made by the transaction before its rows go in: the protection commits or rolls back with it.
    bool protectInTransaction(const QString& password) override
    {
        if (!m_inTransaction)
            return false;
        layoutChanges();
        m_table.restructure(m_session.keyFor(password), PgTable::Within::CallersTransaction);
        return true;
    }
    TableProtection protection() const override
    {
        return !m_table.isProtected() ? TableProtection::None
            : m_table.isBound()       ? TableProtection::Protected
                                      : TableProtection::Unbound;
    }
    void bindProtectedValues() override
    {
        layoutChanges();
        m_table.bindToRows();
    }
    void select(const QString& where, const QVariantList& parameters, const QString& orderBy, std::vector<Row>& rows,
                std::vector<qint64>& keys) override
    {
        current([&] {
            m_table.select(where, parameters, orderBy, rows, keys);
            return 0;
        });
    }
    // The key, and the further indexes from the catalogue.
    std::vector<IndexDef> indexes() override
    {
        requireCurrentLayout();
        std::vector<IndexDef> found;
        if (m_table.keyField() >= 0)
            found.push_back({QStringLiteral("Index"), m_table.fields()[static_cast<size_t>(m_table.keyField())].name,
                             true, false});
        const pg::Result result = pg::exec(
            m_conn,
            "SELECT a.attname FROM pg_index i JOIN pg_attribute a ON a.attrelid = i.indrelid AND a.attnum = i.indkey[0] "
            "WHERE i.indrelid = $1::regclass AND NOT i.indisprimary AND i.indnatts = 1 ORDER BY i.indexrelid",
            {m_table.qualifiedName()}, m_table.locator());
        for (int r = 0; r < PQntuples(result.get()); ++r) {
            const QString field = QString::fromUtf8(PQgetvalue(result.get(), r, 0));
            found.push_back({QStringLiteral("Index_") + field, field, false, false});
        }
        return found;
    }

private:
    void unlock()
    {
        if (m_table.isProtected())
            m_session.keyThatFits(m_tableName, m_table.locator(),
                                  [this](const QByteArray& key) { return m_table.unlock(key); });
    }

    // A read over a layout the connection kept from before: when another user
    // changed the table since, it is read again over the layout it has now,
    // and the handle takes the new fields.
    template <typename Read>
    std::invoke_result_t<Read> current(Read read)
    {
        try {
            return read();
        } catch (const PgTable::LayoutMoved& moved) {
            adoptMoved(moved);
            return read();
        }
    }

    void adoptMoved(const PgTable::LayoutMoved& moved)
    {
        m_table = PgTable(m_conn, m_table.locator(), m_schema, m_tableName,
                          PgTable::Layout{moved.layout.get(), 0, PQntuples(moved.layout.get())});
        ++m_layoutChanges;
        unlock();
    }

    // A write is never made over a layout not checked: when the table changed
    // since, the write is refused as if the table were busy, and the handle,
    // whose row has the old fields, closes.
    void requireCurrentLayout()
    {
        try {
            m_table.requireCurrentLayout();
        } catch (const PgTable::LayoutMoved& moved) {
            m_writeRefused = true;
            adoptMoved(moved);
            throw EngineError(namingTable(QStringLiteral("Table is busy."), m_table.locator()));
        }
    }

    // The transaction's other handles read this table's layout anew.
    void layoutChanges()
    {
        if (m_layoutsCurrent)
            *m_layoutsCurrent = false;
    }

    Session& m_session;
    pg::Lease m_own; // outlives the table; giving it back ends an exclusive handle's transaction
    PGconn* m_conn;
    QString m_schema;
    QString m_tableName;
    PgTable m_table;
    unsigned m_layoutChanges = 0;
    bool m_writeRefused = false;
    bool m_exclusive;
    bool m_inTransaction;
    std::shared_ptr<bool> m_layoutsCurrent;
};

// The member tables are one server transaction over one connection, locked
// against other writers at the start as BEGIN IMMEDIATE locks files.
class ServerTransaction final : public EngineTransaction {
public:
    ServerTransaction(Session& session, const std::vector<Engine::Member>& members);

    bool begin() override;
    void commit() override;
    void rollback() noexcept override;
    QString locatorOf(const QString& alias, const QString& tableName) const override;
    bool exists(const QString& alias, const QString& tableName) const override
    {
        return find(alias, tableName) != nullptr;
    }
    std::unique_ptr<EngineTable> open(const QString& alias, const QString& tableName, const QString& locator) override;
    bool createsTables() const override { return true; }
    void createTable(const QString& alias, const TableLayout& layout) override;

private:
    struct Member {
        QString alias;
        QString tableName;
        QString locator;
        QString schema;
    };
    const Member* find(const QString& alias, const QString& tableName) const;
    QString pathsText() const;

    Session& m_session;
    pg::Lease m_server;
    std::string m_transactionId; // asked at the begin, for a commit that gets no answer
    std::string m_serverTables; // the members as LOCK TABLE names them
    std::string m_lockedNames; // the same as the layouts query's parameter
    size_t m_layoutsFor = 0;      // the first members, those LOCK TABLE names
    // The members' layouts as read under the lock, by member, while none changed.
    bool m_layoutsRead = false;
    pg::Result m_layoutRows;
    std::vector<PgTable::Layout> m_layouts;
    std::shared_ptr<bool> m_layoutsCurrent = std::make_shared<bool>(false);
    QString m_serverUri;
    std::vector<Member> m_members;
};

ServerTransaction::ServerTransaction(Session& session, const std::vector<Engine::Member>& members)
    : m_session(session)
{
    m_serverUri = m_session.serverOf(members.front().alias);
    m_server = m_session.ownServer(members.front().alias);
    // Which members are there, and their names as the server spells them,
    // in one round trip: a run of small transactions would read the catalog
    // again at every begin.
    std::vector<std::pair<QString, QString>> asked;
    for (const Engine::Member& member : members)
        asked.emplace_back(m_session.schemaOf(member.alias), member.tableName);
    const std::vector<std::optional<std::string>> names =
        PgTable::qualifiedNames(m_server.get(), asked, m_session.serverOf(members.front().alias));
    std::vector<std::string> qualified;
    for (size_t i = 0; i < members.size(); ++i) {
        const Engine::Member& member = members[i];
        if (find(member.alias, member.tableName) || !names[i])
            continue;
        m_members.push_back({member.alias, member.tableName,
                             m_session.serverTableLocator(member.alias, member.tableName), asked[i].first});
        m_serverTables += (m_serverTables.empty() ? "" : ", ") + *names[i];
        qualified.push_back(*names[i]);
    }
    m_layoutsFor = qualified.size();
    m_lockedNames = PgTable::textArray(qualified);
}

// Other writers are kept out from the start, as BEGIN IMMEDIATE does with
// files; readers go on. Not granted within the busy timeout: "Table is busy.".
bool ServerTransaction::begin()
{
    // One round trip: a lock not granted stops the statements there. The
    // transaction's id is drawn now rather than asked before the commit,
    // which would cost a round trip of its own.
    const std::string lock
        = m_serverTables.empty() ? std::string() : "; LOCK TABLE " + m_serverTables + " IN SHARE ROW EXCLUSIVE MODE";
    m_layoutsRead = false;
    *m_layoutsCurrent = false;
    try {
        const pg::Result id = pg::exec(m_server.get(), "BEGIN" + lock + "; SELECT txid_current()", pathsText());
        m_transactionId = std::string(pg::cell(id.get(), 0, 0).value_or(""));
    } catch (...) {
        pg::Result(PQexec(m_server.get(), "ROLLBACK"));
        throw;
    }
    return true;
}

// A COMMIT that got no answer may have been carried out: the server is
// asked what became of the transaction, so the user is never told nothing
// changed when it did, nor the other way round.
void ServerTransaction::commit()
{
    try {
        pg::exec(m_server.get(), "COMMIT", pathsText());
    } catch (const pg::ConnectionLost&) {
        const pg::Outcome outcome = !m_transactionId.empty()
            ? pg::outcomeOf(m_serverUri, m_transactionId, m_session.busyTimeout())
            : pg::Outcome::Unknown;
        if (outcome == pg::Outcome::Committed)
            return;
        if (outcome == pg::Outcome::Unknown)
            throw;
        throw pg::connectionLost(pg::serverName(m_serverUri), pg::LostAt::Transaction, pathsText());
    }
}

void ServerTransaction::rollback() noexcept
{
    pg::Result(PQexec(m_server.get(), "ROLLBACK"));
}

void ServerTransaction::createTable(const QString& alias, const TableLayout& layout)
{
    const QString locator = m_session.serverTableLocator(alias, layout.tableName);
    *m_layoutsCurrent = false;
    PgTable::create(m_server.get(), locator, m_session.schemaOf(alias), layout, true,
                    PgTable::Within::CallersTransaction);
    if (!find(alias, layout.tableName))
        m_members.push_back({alias, layout.tableName, locator, m_session.schemaOf(alias)});
}

std::unique_ptr<EngineTable> ServerTransaction::open(const QString& alias, const QString& tableName,
                                                     const QString& locator)
{
    const Member* member = find(alias, tableName);
    if (!member)
        return nullptr;
    const auto index = static_cast<size_t>(member - m_members.data());
    // At the first open, all the members' layouts at once. The locks keep
    // others' changes to them out until the transaction ends (a transaction
    // begun again over handles kept open reads none).
    if (!m_layoutsRead && index < m_layoutsFor) {
        m_layoutsRead = true;
        m_layoutRows = pg::execPrepared(m_server.get(), PgTable::layoutsQuery(), {m_lockedNames}, pathsText());
        m_layouts = PgTable::layoutsOf(m_layoutRows.get(), m_layoutsFor);
        *m_layoutsCurrent = true;
    }
    const PgTable::Layout* layout = *m_layoutsCurrent && index < m_layouts.size() ? &m_layouts[index] : nullptr;
    return std::make_unique<ServerTable>(m_session, pg::Lease(), m_server.get(), locator, alias, tableName,
                                         false, true, layout, m_layoutsCurrent);
}

const ServerTransaction::Member* ServerTransaction::find(const QString& alias, const QString& tableName) const
{
    for (const Member& member : m_members) {
        if (member.alias.compare(alias, Qt::CaseInsensitive) == 0
            && member.tableName.compare(tableName, Qt::CaseInsensitive) == 0)
            return &member;
    }
    return nullptr;
}

QString ServerTransaction::locatorOf(const QString& alias, const QString& tableName) const
{
    const Member* member = find(alias, tableName);
    return member ? member->locator : QString();
}

QString ServerTransaction::pathsText() const
{
    QStringList paths;
    for (const Member& member : m_members)
        paths << member.locator;
    return paths.join(QStringLiteral(", "));
}

TableLayout named(const TableLayout& layout, const QString& tableName)
{
    TableLayout copy = layout;
    copy.tableName = tableName;
    return copy;
}

} // namespace

QString ServerEngine::locator(const Session& session, const QString& alias, const QString& tableName) const
{
    return session.serverTableLocator(alias, tableName);
}

bool ServerEngine::exists(const Session& session, const QString& alias, const QString& tableName) const
{
    const pg::Lease conn = session.sharedServer(alias);
    return PgTable::exists(conn.get(), session.schemaOf(alias), tableName);
}

std::unique_ptr<EngineTable> ServerEngine::open(Session& session, const QString& alias, const QString& tableName,
                                                const QString& locator, bool exclusive) const
{
    // An exclusive hold is a transaction of the handle's own.
    pg::Lease conn = exclusive ? session.ownServer(alias) : session.sharedServer(alias);
    PGconn* raw = conn.get();
    return std::make_unique<ServerTable>(session, std::move(conn), raw, locator, alias, tableName, exclusive, false);
}

void ServerEngine::create(Session& session, const QString& alias, const QString& tableName,
                          const TableLayout& layout) const
{
    const pg::Lease conn = session.sharedServer(alias);
    PgTable::create(conn.get(), locator(session, alias, tableName), session.schemaOf(alias), named(layout, tableName),
                    true);
}

// A workstation's role may read and write tables without the right to make
// them: a table that is there asks for none.
bool ServerEngine::createIfMissing(Session& session, const QString& alias, const QString& tableName,
                                   const TableLayout& layout) const
{
    const pg::Lease conn = session.sharedServer(alias);
    return PgTable::create(conn.get(), locator(session, alias, tableName), session.schemaOf(alias),
                           named(layout, tableName), false);
}

TableProtection ServerEngine::protection(const Session& session, const QString& alias, const QString& tableName) const
{
    const pg::Lease conn = session.sharedServer(alias);
    switch (PgTable::protectionOf(conn.get(), session.schemaOf(alias), tableName).value_or(PgTable::Protection::Bound)) {
    case PgTable::Protection::Plain:
        return TableProtection::None;
    case PgTable::Protection::Unbound:
        return TableProtection::Unbound;
    case PgTable::Protection::Bound:
        break;
    }
    return TableProtection::Protected;
}

std::unique_ptr<EngineTransaction> ServerEngine::transaction(Session& session, const std::vector<Member>& members) const
{
    return std::make_unique<ServerTransaction>(session, members);
}

} // namespace vigilo::store
