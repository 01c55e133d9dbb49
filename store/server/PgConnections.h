#pragma once

#include "store/server/Pg.h"

#include <QString>

#include <memory>

namespace vigilo::store::pg {

class Pool;
struct PooledConnection;

// One connection of a session's pool, lent until this goes.
//
// Shared: for statements that each commit by themselves (reads, posts,
// checks); every shared user of a server gets the same connection, and its
// prepared statements and so on. Own: for a transaction of the holder's (a
// Transaction, an exclusive handle's lock); nobody else's statement goes on
// the connection until it is given back, so nobody outside the transaction
// sees its work or joins it. An own connection given back inside a
// transaction has it rolled back.
class Lease {
public:
    Lease() = default;
    ~Lease();
    Lease(Lease&& other) noexcept;
    Lease& operator=(Lease&& other) noexcept;
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;

    PGconn* get() const;
    explicit operator bool() const { return m_connection != nullptr; }
    void reset();

private:
    friend class Pool;
    Lease(std::shared_ptr<Pool> pool, PooledConnection* connection, bool own);

    std::shared_ptr<Pool> m_pool;
    PooledConnection* m_connection = nullptr;
    bool m_own = false;
};

// The connections of one session to its servers, kept for its whole run and
// closed with it: one per database shared by everything outside a
// transaction, and one more for each transaction or exclusive handle that
// would otherwise share it. Of those not lent, at most kKept per database
// stay open. A connection that was lost is lent to nobody again.
class Connections {
public:
    static constexpr int kKept = 2;

    Connections();
    // A copied session makes connections of its own.
    Connections(const Connections&);
    Connections& operator=(const Connections&) { return *this; }
    ~Connections();

    // The connection to the URI's server shared by the statements outside
    // any transaction; locks are waited for busyTimeoutMs.
    Lease shared(const QString& uri, int busyTimeoutMs) const;
    // A connection nobody else uses until the lease ends.
    Lease own(const QString& uri, int busyTimeoutMs) const;
    // Makes the connection to the URI's server on a thread of its own while
    // the caller goes on (a TLS handshake is most of a short start); the
    // first lease that would connect takes it, or its error, as if it had
    // connected then. Nothing when the server has a connection or one begun.
    void begin(const QString& uri, int busyTimeoutMs) const;
    // The connections open now, lent or not.
    int openCount() const;

private:
    std::shared_ptr<Pool> m_pool;
};

} // namespace vigilo::store::pg
