#include "store/server/PgConnections.h"

#include <algorithm>
#include <future>
#include <system_error>
#include <vector>

namespace vigilo::store::pg {

struct PooledConnection {
    QString uri;
    Connection conn;
    int lockTimeoutMs = 0;
    int sharedUsers = 0;
    bool owned = false;

    bool lost() const { return PQstatus(conn.get()) == CONNECTION_BAD; }
    bool idle() const { return sharedUsers == 0 && !owned; }
};

// A connection being made on a thread of its own (Connections::begin).
struct BegunConnection {
    QString uri;
    int lockTimeoutMs = 0;
    std::future<Connection> made;
};

class Pool : public std::enable_shared_from_this<Pool> {
public:
    void begin(const QString& uri, int busyTimeoutMs)
    {
        const bool connected = std::any_of(m_connections.begin(), m_connections.end(),
                                           [&](const auto& c) { return c->uri == uri && !c->lost(); });
        const bool begun =
            std::any_of(m_begun.begin(), m_begun.end(), [&](const BegunConnection& b) { return b.uri == uri; });
        if (connected || begun)
            return;
        try {
            m_begun.push_back({uri, busyTimeoutMs, std::async(std::launch::async, [uri, busyTimeoutMs] {
                                   return connect(uri, busyTimeoutMs);
                               })});
        } catch (const std::system_error&) {
            // No thread to be had: the first lease connects, as without begin.
        }
    }

    Lease lend(const QString& uri, int busyTimeoutMs, bool own)
    {
        PooledConnection* chosen = nullptr;
        for (const auto& c : m_connections) {
            if (c->uri != uri || c->owned || c->lost())
                continue;
            if (own ? c->sharedUsers == 0 && PQtransactionStatus(c->conn.get()) == PQTRANS_IDLE : c->sharedUsers > 0) {
                chosen = c.get();
                break;
            }
            if (!own && !chosen)
                chosen = c.get(); // unused: taken unless one already shared turns up
        }
        if (!chosen)
            chosen = m_connections.emplace_back(made(uri, busyTimeoutMs)).get();
        if (chosen->lockTimeoutMs != busyTimeoutMs) {
            // The session's wait changed since the connection was made.
            exec(chosen->conn.get(), "SET lock_timeout = " + std::to_string(std::max(busyTimeoutMs, 1)),
                 serverName(uri));
            chosen->lockTimeoutMs = busyTimeoutMs;
        }
        if (own)
            chosen->owned = true;
        else
            ++chosen->sharedUsers;
        return Lease(shared_from_this(), chosen, own);
    }

    void giveBack(PooledConnection* connection, bool own)
    {
        if (own) {
            connection->owned = false;
            // What the holder left open (an exclusive handle's lock) ends here, as it would with the connection.
            if (!connection->lost() && PQtransactionStatus(connection->conn.get()) != PQTRANS_IDLE)
                Result(PQexec(connection->conn.get(), "ROLLBACK"));
        } else {
            --connection->sharedUsers;
        }
        int kept = 0;
        std::erase_if(m_connections, [&](const std::unique_ptr<PooledConnection>& c) {
            if (!c->idle())
                return false;
            if (c->lost() || PQtransactionStatus(c->conn.get()) != PQTRANS_IDLE)
                return true;
            return c->uri == connection->uri && ++kept > Connections::kKept;
        });
    }

    int openCount() const { return static_cast<int>(m_connections.size()); }

private:
    // A new connection: the one begun for the URI (its error, when it
    // failed, is thrown now, where connecting would have thrown it), else
    // one made here.
    std::unique_ptr<PooledConnection> made(const QString& uri, int busyTimeoutMs)
    {
        auto connection = std::make_unique<PooledConnection>();
        connection->uri = uri;
        const auto begun =
            std::find_if(m_begun.begin(), m_begun.end(), [&](const BegunConnection& b) { return b.uri == uri; });
        if (begun != m_begun.end()) {
            std::future<Connection> taken = std::move(begun->made);
            connection->lockTimeoutMs = begun->lockTimeoutMs;
            m_begun.erase(begun);
            connection->conn = taken.get();
        } else {
            connection->conn = connect(uri, busyTimeoutMs);
            connection->lockTimeoutMs = busyTimeoutMs;
        }
        return connection;
    }

    std::vector<std::unique_ptr<PooledConnection>> m_connections;
    // Declared last, so gone first: a connection begun and never taken is
    // waited for (libpq's connect cannot be stopped) and closed before the others.
    std::vector<BegunConnection> m_begun;
};

Lease::Lease(std::shared_ptr<Pool> pool, PooledConnection* connection, bool own)
    : m_pool(std::move(pool)), m_connection(connection), m_own(own)
{
}

Lease::~Lease()
{
    reset();
}

Lease::Lease(Lease&& other) noexcept
    : m_pool(std::move(other.m_pool)), m_connection(std::exchange(other.m_connection, nullptr)), m_own(other.m_own)
{
}

Lease& Lease::operator=(Lease&& other) noexcept
{
    if (this != &other) {
        reset();
        m_pool = std::move(other.m_pool);
        m_connection = std::exchange(other.m_connection, nullptr);
        m_own = other.m_own;
    }
    return *this;
}

PGconn* Lease::get() const
{
    return m_connection ? m_connection->conn.get() : nullptr;
}

void Lease::reset()
{
    if (m_connection)
        m_pool->giveBack(std::exchange(m_connection, nullptr), m_own);
    m_pool.reset();
}

Connections::Connections() : m_pool(std::make_shared<Pool>()) {}

Connections::Connections(const Connections&) : Connections() {}

Connections::~Connections() = default;

Lease Connections::shared(const QString& uri, int busyTimeoutMs) const
{
    return m_pool->lend(uri, busyTimeoutMs, false);
}

Lease Connections::own(const QString& uri, int busyTimeoutMs) const
{
    return m_pool->lend(uri, busyTimeoutMs, true);
}

void Connections::begin(const QString& uri, int busyTimeoutMs) const
{
    m_pool->begin(uri, busyTimeoutMs);
}

int Connections::openCount() const
{
    return m_pool->openCount();
}

} // namespace vigilo::store::pg
