#pragma once

#include "store/EngineError.h"

#include <libpq-fe.h>

#include <QString>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vigilo::store::pg {

// Thin RAII wrappers of libpq, the client library of the PostgreSQL server
// that may hold an alias's tables instead of its directory.

struct ConnectionCloser {
    void operator()(PGconn* conn) const { PQfinish(conn); }
};
using Connection = std::unique_ptr<PGconn, ConnectionCloser>;

struct ResultClearer {
    void operator()(PGresult* result) const { PQclear(result); }
};
using Result = std::unique_ptr<PGresult, ResultClearer>;

// A parameter in text form; nullopt is NULL. The server infers its type
// from where it stands, as a bound SQLite value takes the column's affinity.
using Parameter = std::optional<std::string>;
using Parameters = std::vector<Parameter>;

// Statements sent to a server (each one round trip) and connections made,
// by this process so far: what a start costs the server, counted rather than timed.
unsigned long roundTrips();
unsigned long connectionsMade();

// The server as messages name it: "//host:port/database", never a user or a password.
QString serverName(const QString& uri);

// A text of libpq or of the server with the passwords taken out, before it
// is passed on anywhere: the URI's password (as written and %-decoded) and
// the one the connection used (~/.pgpass too), where the text quotes it or a
// piece of it, and the password of any URI the text holds.
QString withoutPasswords(const QString& text, const QString& uri = QString(), const PGconn* conn = nullptr);

// Connects to the server of the URI (credentials and TLS as libpq finds
// them: the URI, ~/.pgpass, a service file). A lock of another user is
// waited for busyTimeoutMs, then "Table is busy.". Throws EngineError
// naming the server, or saying the address is not valid.
Connection connect(const QString& uri, int busyTimeoutMs);

// The connection to the server was lost: the server rolls back whatever
// transaction was open on it. The message says whether anything was changed.
class ConnectionLost : public EngineError {
public:
    using EngineError::EngineError;
};

// Where the connection was lost, which tells what the server kept: a
// statement outside a transaction may or may not have been carried out; an
// open transaction the server rolls back; a COMMIT may have been carried out.
enum class LostAt { Statement, Transaction, Commit };
ConnectionLost connectionLost(const QString& server, LostAt where, const QString& table);

// What became of a transaction whose COMMIT got no answer.
enum class Outcome { Committed, RolledBack, Unknown };
// Asks the server, over a connection of its own, what became of the
// transaction of that id (txid_current()); Unknown when it cannot be asked
// within about waitMs.
Outcome outcomeOf(const QString& uri, const std::string& transactionId, int waitMs);

// The type a parameter is sent as; 0 lets the server infer it.
inline constexpr Oid kInferredType = 0;
inline constexpr Oid kDoubleType = 701; // float8

// Runs one statement with its parameters and answers its result; an error
// is an EngineError in the engine's words, naming the table given.
Result exec(PGconn* conn, const std::string& sql, const Parameters& parameters, const QString& table,
            const std::vector<Oid>& types = {});
inline Result exec(PGconn* conn, const std::string& sql, const QString& table)
{
    return exec(conn, sql, {}, table);
}

// As exec, for one statement run again and again: it is prepared on the
// connection the first time and only executed after, so the server plans it
// once. The prepared statements belong to the connection (a connection made
// by connect), not to whoever runs them; past kPreparedLimit of them a
// statement goes as text.
Result execPrepared(PGconn* conn, const std::string& sql, const Parameters& parameters, const QString& table,
                    const std::vector<Oid>& types = {});
inline constexpr int kPreparedLimit = 128;
// Two statements, each prepared as by execPrepared, in one round trip,
// outside a transaction. The first's result is checked; the second's comes
// as the server gave it, to be judged after the first: finishSecond makes it
// what execPrepared would have answered, dropSecond lets it go. It is null
// when it was not sent (then finishSecond runs it).
std::pair<Result, Result> execPreparedBoth(PGconn* conn, const std::string& firstSql, const Parameters& firstParameters,
                                           const std::string& secondSql, const Parameters& secondParameters,
                                           const QString& table);
Result finishSecond(PGconn* conn, Result second, const std::string& sql, const Parameters& parameters,
                    const QString& table);
void dropSecond(PGconn* conn, const Result& second);

// A result the connection keeps for whoever asks by the key (a table's
// layout as last read); a connection made again keeps none, and none kept
// before a call of forgetPrepared on any connection is given.
void keepResult(PGconn* conn, const std::string& key, std::shared_ptr<const PGresult> result);
std::shared_ptr<const PGresult> keptResult(PGconn* conn, const std::string& key);

// The connection's prepared statements go: after its tables changed their
// columns' types, the statements would no longer fit them. Runs on a
// transaction that failed too.
void forgetPrepared(PGconn* conn);

// A quoted identifier: "ZURUV1", "Prijeti".
std::string quote(const QString& name);

// Our engine's SQL in the server's: the "?" marks become $1, $2 …, and the
// table's field names, written in any case, its quoted names (the server
// would fold them to lower case). Quoted text is left as it is.
std::string translate(const QString& sql, const std::vector<QString>& fieldNames);

// The value of a result cell as text, or nullopt when it is NULL.
inline std::optional<std::string_view> cell(const PGresult* result, int row, int column)
{
    // Only an empty value can be NULL: rows of wide tables are read a field at a time.
    const int length = PQgetlength(result, row, column);
    if (length == 0 && PQgetisnull(result, row, column))
        return std::nullopt;
    return std::string_view(PQgetvalue(result, row, column), static_cast<size_t>(length));
}

} // namespace vigilo::store::pg
