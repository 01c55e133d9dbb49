#include "store/server/PgConnections.h"

#include <algorithm>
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

class Pool : public std::enable_shared_from_this<Pool> {
public:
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
        if (!chosen) {
            auto made = std::make_unique<PooledConnection>();
            made->uri = uri;
            made->conn = connect(uri, busyTimeoutMs);
            made->lockTimeoutMs = busyTimeoutMs;
            chosen = m_connections.emplace_back(std::move(made)).get();
        } else if (chosen->lockTimeoutMs != busyTimeoutMs) {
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
    std::vector<std::unique_ptr<PooledConnection>> m_connections;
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

int Connections::openCount() const
{
    return m_pool->openCount();
}

} // namespace vigilo::store::pg
