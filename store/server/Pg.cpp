#include "store/server/Pg.h"

#include <libpq-events.h>

#include <QElapsedTimer>
#include <QHash>
#include <QRegularExpression>
#include <QThread>
#include <QUrl>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <unordered_map>

namespace vigilo::store::pg {

namespace {

const QString kBusy = QStringLiteral("Table is busy.");

void ignoreNotice(void*, const char*) {}

QString firstLine(const char* text)
{
    return QString::fromUtf8(text ? text : "").trimmed().section(QLatin1Char('\n'), 0, 0);
}

// Another user's lock not granted within lock_timeout, or a deadlock the
// server broke by failing us: the same as a busy file.
bool isBusy(const char* state)
{
    const std::string_view code(state ? state : "");
    return code == "55P03" || code == "40P01" || code == "40001";
}

// What the server's role may not do, said of the statement it refused
// (insufficient_privilege), never as the failed statement itself.
std::optional<QString> missingRight(PGconn* conn, const char* state, const std::string& sql)
{
    if (std::string_view(state ? state : "") != "42501")
        return std::nullopt;
    const QString role = QString::fromUtf8(PQuser(conn));
    const bool structure = sql.find("CREATE ") != std::string::npos || sql.find("ALTER ") != std::string::npos
        || sql.find("DROP ") != std::string::npos || sql.find("COMMENT ON") != std::string::npos;
    if (structure)
        return QStringLiteral("The database role %1 may not create or change tables here.").arg(role);
    if (sql.starts_with("SELECT") && sql.find("setval") == std::string::npos)
        return QStringLiteral("The database role %1 may not read this table.").arg(role);
    return QStringLiteral("The database role %1 may not write into this table.").arg(role);
}

// "//host:port/database", as messages name a server.
QString serverText(const QString& host, const QString& port, const QString& database)
{
    return QStringLiteral("//%1%2/%3")
        .arg(host.isEmpty() ? QStringLiteral("localhost") : host, port.isEmpty() ? QString() : QLatin1Char(':') + port,
             database);
}

// The server of a connection as serverName names it.
QString serverNameOf(PGconn* conn)
{
    return serverText(QString::fromUtf8(PQhost(conn)), QString::fromUtf8(PQport(conn)), QString::fromUtf8(PQdb(conn)));
}

// libpq lost the connection, or the server said it is ending it (an
// administrator, a shutdown, a crash of another backend).
bool isLost(PGconn* conn, const char* state)
{
    const std::string_view code(state ? state : "");
    return PQstatus(conn) == CONNECTION_BAD || code.starts_with("08") || code.starts_with("57P0");
}

LostAt lostAt(PGTransactionStatusType before, const std::string& sql)
{
    // An exclusive handle's commit goes with its next BEGIN in one statement.
    if (sql.starts_with("COMMIT"))
        return LostAt::Commit;
    if (before == PQTRANS_INTRANS || before == PQTRANS_INERROR)
        return LostAt::Transaction;
    return LostAt::Statement;
}

// The statements prepared on one connection, kept with it by libpq.
struct Prepared {
    std::unordered_map<std::string, std::string> names; // SQL (typedKey when typed) -> statement name
    unsigned long made = 0;                               // names are never used twice
    bool leftOnServer = false;                            // forgotten inside a failed transaction
    std::string settings; // the session's settings of a new connection, not yet sent (connect)
    // keepResult's, with the count of forgetPrepared's calls when it was kept.
    std::unordered_map<std::string, std::pair<unsigned long, std::shared_ptr<const PGresult>>> kept;
};

// Grows whenever this process changed a table's columns or found them
// changed (forgetPrepared): what any connection kept before may no longer be so.
std::atomic<unsigned long> g_columnsChanged{0};

int keepPrepared(PGEventId event, void* info, void*)
{
    if (event == PGEVT_CONNRESET) {
        // A connection made again has none of its old statements.
        auto* prepared = static_cast<Prepared*>(PQinstanceData(static_cast<PGEventConnReset*>(info)->conn, keepPrepared));
        if (prepared) {
            prepared->names.clear();
            prepared->kept.clear();
        }
    } else if (event == PGEVT_CONNDESTROY) {
        delete static_cast<Prepared*>(PQinstanceData(static_cast<PGEventConnDestroy*>(info)->conn, keepPrepared));
    }
    return 1;
}

Prepared* preparedOf(PGconn* conn)
{
    return static_cast<Prepared*>(PQinstanceData(conn, keepPrepared));
}

// Without its store a connection runs every statement as text, which works as well.
void keepPreparedWith(PGconn* conn)
{
    if (!PQregisterEventProc(conn, keepPrepared, "vigilo prepared statements", nullptr))
        return;
    auto prepared = std::make_unique<Prepared>();
    if (PQsetInstanceData(conn, keepPrepared, prepared.get()))
        prepared.release();
}

bool succeeded(const PGresult* result)
{
    const ExecStatusType status = result ? PQresultStatus(result) : PGRES_FATAL_ERROR;
    return status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
}

const char* stateOf(const PGresult* result)
{
    return result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
}

[[noreturn]] void fail(PGconn* conn, const PGresult* result, const QString& table, PGTransactionStatusType before,
                       const std::string& sql)
{
    if (isLost(conn, stateOf(result)))
        throw connectionLost(serverNameOf(conn), lostAt(before, sql), table);
    if (isBusy(stateOf(result)))
        throw EngineError(namingTable(kBusy, table));
    if (const auto refused = missingRight(conn, stateOf(result), sql))
        throw EngineError(namingTable(*refused, table));
    const char* primary = result ? PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
    const QString reason = firstLine(primary ? primary : PQerrorMessage(conn));
    throw EngineError(namingTable(withoutPasswords(reason, {}, conn), table));
}

Result checked(PGconn* conn, Result result, const QString& table, PGTransactionStatusType before,
               const std::string& sql)
{
    if (!succeeded(result.get()))
        fail(conn, result.get(), table, before, sql);
    return result;
}

std::vector<const char*> valuesOf(const Parameters& parameters)
{
    std::vector<const char*> values;
    values.reserve(parameters.size());
    for (const Parameter& p : parameters)
        values.push_back(p ? p->c_str() : nullptr);
    return values;
}

// A prepared statement whose table changed its columns' types since
// ("cached plan must not change result type"); any other failure of this
// kind would have failed the preparing already.
bool isStale(const PGresult* result)
{
    return std::string_view(stateOf(result) ? stateOf(result) : "") == "0A000";
}

// The session's settings of a connection go before any statement of its
// own; sent here when no pipeline carries them.
void settle(PGconn* conn)
{
    Prepared* prepared = preparedOf(conn);
    if (!prepared || prepared->settings.empty())
        return;
    std::string settings = std::exchange(prepared->settings, {});
    const PGTransactionStatusType before = PQtransactionStatus(conn);
    Result result(PQexec(conn, settings.c_str()));
    if (!succeeded(result.get()))
        prepared->settings = settings;
    checked(conn, std::move(result), serverNameOf(conn), before, settings);
}

// A statement prepared and run in one round trip: both go in one pipeline,
// after the connection's settings when they are still to be sent. Without
// the pipeline (a connection that cannot enter it), in two, after the
// settings in a round trip of their own.
std::pair<Result, Result> prepareAndRun(PGconn* conn, const std::string& name, const std::string& sql,
                                        const std::vector<const char*>& values, const Oid* types)
{
    const int count = static_cast<int>(values.size());
    Prepared* prepared = preparedOf(conn);
    // Outside a transaction only: the pipeline is one transaction of its own, whose end the settings share.
    const bool carried = prepared && !prepared->settings.empty() && PQtransactionStatus(conn) == PQTRANS_IDLE
        && PQenterPipelineMode(conn);
    if (!carried) {
        settle(conn);
        if (!PQenterPipelineMode(conn)) {
            Result made(PQprepare(conn, name.c_str(), sql.c_str(), count, types));
            if (!succeeded(made.get()))
                return {std::move(made), nullptr};
            return {std::move(made),
                    Result(PQexecPrepared(conn, name.c_str(), count, values.data(), nullptr, nullptr, 0))};
        }
    }
    const std::string settings = carried ? std::exchange(prepared->settings, {}) : std::string();
    Result set, made, result;
    if ((!carried || PQsendQueryParams(conn, settings.c_str(), 0, nullptr, nullptr, nullptr, nullptr, 0))
        && PQsendPrepare(conn, name.c_str(), sql.c_str(), count, types)
        && PQsendQueryPrepared(conn, name.c_str(), count, values.data(), nullptr, nullptr, 0) && PQpipelineSync(conn)) {
        // Each statement's result ends with a null; the sync's result ends the pipeline.
        if (carried) {
            set.reset(PQgetResult(conn));
            Result(PQgetResult(conn));
        }
        made.reset(PQgetResult(conn));
        Result(PQgetResult(conn));
        result.reset(PQgetResult(conn));
        Result(PQgetResult(conn));
        Result(PQgetResult(conn));
    }
    PQexitPipelineMode(conn);
    // A failure anywhere in the pipeline rolled its transaction back, the settings with it.
    if (carried && !(succeeded(set.get()) && succeeded(made.get()) && succeeded(result.get())))
        prepared->settings = settings;
    if (carried && !succeeded(set.get()))
        return {std::move(set), nullptr};
    if (succeeded(made.get()))
        return {std::move(made), std::move(result)};
    return {std::move(made), nullptr};
}

// The connection's statements forgotten inside a failed transaction go at its next statement.
void dropLeftOnServer(PGconn* conn, Prepared* prepared)
{
    if (prepared->leftOnServer && PQtransactionStatus(conn) != PQTRANS_INERROR) {
        prepared->leftOnServer = false;
        Result(PQexec(conn, "DEALLOCATE ALL"));
    }
}

// A statement with its parameters' types given: the types before it. A
// statement's text, which the other key is, never starts with a digit.
std::string typedKey(const std::string& sql, const std::vector<Oid>& types)
{
    std::string key;
    for (const Oid type : types)
        key += std::to_string(type) + ',';
    return key + ';' + sql;
}

Result execPrepared(PGconn* conn, const std::string& sql, const Parameters& parameters, const QString& table,
                    const std::vector<Oid>& types, bool again)
{
    Prepared* prepared = preparedOf(conn);
    const bool typed = !types.empty() && types.size() == parameters.size();
    if (!prepared)
        return exec(conn, sql, parameters, table, types);
    dropLeftOnServer(conn, prepared);
    const PGTransactionStatusType before = PQtransactionStatus(conn);
    const std::string withTypes = typed ? typedKey(sql, types) : std::string();
    const std::string& key = typed ? withTypes : sql;
    auto found = prepared->names.find(key);
    if (found == prepared->names.end()) {
        if (prepared->names.size() >= static_cast<size_t>(kPreparedLimit))
            return exec(conn, sql, parameters, table, types);
        const std::string name = "vigilo" + std::to_string(++prepared->made);
        const std::vector<const char*> values = valuesOf(parameters);
        auto [made, result] = prepareAndRun(conn, name, sql, values, typed ? types.data() : nullptr);
        checked(conn, std::move(made), table, before, sql);
        prepared->names.emplace(key, name);
        return checked(conn, std::move(result), table, before, sql);
    }
    settle(conn);
    const bool outsideTransaction = before == PQTRANS_IDLE;
    const std::vector<const char*> values = valuesOf(parameters);
    Result result(PQexecPrepared(conn, found->second.c_str(), static_cast<int>(values.size()), values.data(), nullptr,
                                 nullptr, 0));
    if (succeeded(result.get()) || !isStale(result.get()))
        return checked(conn, std::move(result), table, before, sql);
    // The others over that table are as stale.
    forgetPrepared(conn);
    // Inside a transaction the failure has spoilt it: another user's change
    // came between, as with a lock not granted. Outside, nothing was done yet.
    if (!outsideTransaction || again)
        throw EngineError(namingTable(kBusy, table));
    return execPrepared(conn, sql, parameters, table, types, true);
}

} // namespace

ConnectionLost connectionLost(const QString& server, LostAt where, const QString& table)
{
    QString text;
    switch (where) {
    case LostAt::Statement:
        text = QStringLiteral("The connection to the database server %1 was lost.");
        break;
    case LostAt::Transaction:
        text = QStringLiteral("The connection to the database server %1 was lost. Nothing was changed.");
        break;
    case LostAt::Commit:
        text = QStringLiteral("The connection to the database server %1 was lost while the changes were being saved. "
                              "Whether they were saved is not known.");
        break;
    }
    return ConnectionLost(namingTable(text.arg(server), table));
}

namespace {

const QString kHidden = QStringLiteral("***");

// The passwords a text about the connection might quote.
QStringList passwordsOf(const QString& uri, const PGconn* conn)
{
    QStringList found;
    const auto add = [&](const QString& password) {
        for (const QString& form : {password, QUrl::fromPercentEncoding(password.toUtf8())}) {
            if (!form.isEmpty() && !found.contains(form))
                found << form;
        }
    };
    // As written, even where libpq cannot take the URI apart: "user:password@",
    // the user info ending at the first "@" or "/" as libpq reads it, or at
    // the last "@" as a person may have meant it.
    static const QRegularExpression scheme(QStringLiteral("^\\s*postgres(?:ql)?://"));
    if (const auto start = scheme.match(uri); start.hasMatch()) {
        const QString rest = uri.mid(start.capturedEnd());
        static const QRegularExpression userInfoEnd(QStringLiteral("[@/]"));
        const qsizetype end = rest.indexOf(userInfoEnd);
        const qsizetype first = end >= 0 && rest[end] == QLatin1Char('@') ? end : -1;
        for (const qsizetype at : {first, rest.lastIndexOf(QLatin1Char('@'))}) {
            const qsizetype colon = rest.indexOf(QLatin1Char(':'));
            if (at > 0 && colon >= 0 && colon < at)
                add(rest.mid(colon + 1, at - colon - 1));
        }
    }
    // ... a "password=" of the query or of keyword/value form.
    static const QRegularExpression keyword(QStringLiteral("password\\s*=\\s*('(?:[^'\\\\]|\\\\.)*'?|[^&\\s]*)"),
                                            QRegularExpression::CaseInsensitiveOption);
    for (auto it = keyword.globalMatch(uri); it.hasNext();) {
        QString value = it.next().captured(1);
        if (value.startsWith(QLatin1Char('\'')))
            value = value.mid(1).chopped(value.endsWith(QLatin1Char('\'')) && value.size() > 1 ? 1 : 0);
        add(value);
    }
    if (PQconninfoOption* options = uri.isEmpty() ? nullptr : PQconninfoParse(uri.toUtf8().constData(), nullptr)) {
        for (PQconninfoOption* o = options; o->keyword; ++o) {
            if (qstrcmp(o->keyword, "password") == 0 && o->val)
                add(QString::fromUtf8(o->val));
        }
        PQconninfoFree(options);
    }
    if (conn && PQpass(conn))
        add(QString::fromUtf8(PQpass(conn)));
    return found;
}

// Whether a quoted piece of a text shows the password or a piece of it.
bool shows(const QString& quoted, const QString& password)
{
    if (quoted.contains(password) || (!quoted.isEmpty() && password.contains(quoted)))
        return true;
    constexpr qsizetype kPiece = 3;
    for (qsizetype i = 0; i + kPiece <= password.size(); ++i) {
        if (quoted.contains(QStringView(password).mid(i, kPiece)))
            return true;
    }
    return false;
}

// What the reason of a failed connection says happened: an address libpq
// cannot read (its syntax, or a value of one of its options), a server
// certificate that cannot be verified, or no connection at all.
EngineError connectionRefused(const QString& uri, const QString& reason)
{
    static const QRegularExpression scheme(QStringLiteral("^\\s*postgres(?:ql)?://"));
    // A bare database name is no address to parse.
    const bool address = uri.contains(QLatin1Char('=')) || scheme.match(uri).hasMatch();
    PQconninfoOption* options = address ? PQconninfoParse(uri.toUtf8().constData(), nullptr) : nullptr;
    const bool parsed = !address || options;
    if (options)
        PQconninfoFree(options);
    if (!parsed || reason.startsWith(QLatin1String("invalid ")))
        return EngineError(QStringLiteral("The address of the database server is not valid: %1").arg(reason));
    if (reason.contains(QLatin1String("certificate"), Qt::CaseInsensitive))
        return EngineError(
            QStringLiteral("The TLS certificate check of the connection to the database server %1 failed: %2")
                .arg(serverName(uri), reason));
    return EngineError(QStringLiteral("Cannot connect to the database server %1: %2").arg(serverName(uri), reason));
}

} // namespace

QString withoutPasswords(const QString& text, const QString& uri, const PGconn* conn)
{
    const QStringList passwords = passwordsOf(uri, conn);
    QString out;
    // libpq quotes the pieces of an address it could not take: each goes whole when it shows a password.
    static const QRegularExpression quoted(QStringLiteral("\"([^\"]*)\""));
    qsizetype from = 0;
    for (auto it = quoted.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        const QString piece = match.captured(1);
        const bool hide = std::any_of(passwords.begin(), passwords.end(),
                                      [&](const QString& password) { return shows(piece, password); });
        out += text.mid(from, match.capturedStart() - from);
        out += hide ? QLatin1Char('"') + kHidden + QLatin1Char('"') : match.captured(0);
        from = match.capturedEnd();
    }
    out += text.mid(from);
    // Unquoted, the password itself; a very short one would take whole words with it.
    for (const QString& password : passwords) {
        if (password.size() >= 3)
            out.replace(password, kHidden);
    }
    // Any URI in the text keeps its user and host, not its password.
    static const QRegularExpression inUri(QStringLiteral("(postgres(?:ql)?://[^:/?#@\\s\"]*:)[^@\\s\"]*@"));
    out.replace(inUri, QStringLiteral("\\1") + kHidden + QLatin1Char('@'));
    return out;
}

QString serverName(const QString& uri)
{
    PQconninfoOption* options = PQconninfoParse(uri.toUtf8().constData(), nullptr);
    if (!options)
        return QStringLiteral("//?");
    QString host, port, database;
    for (PQconninfoOption* o = options; o->keyword; ++o) {
        const QString value = QString::fromUtf8(o->val ? o->val : "");
        if (qstrcmp(o->keyword, "host") == 0 || (host.isEmpty() && qstrcmp(o->keyword, "hostaddr") == 0))
            host = value;
        else if (qstrcmp(o->keyword, "port") == 0)
            port = value;
        else if (qstrcmp(o->keyword, "dbname") == 0)
            database = value;
    }
    PQconninfoFree(options);
    return serverText(host, port, database);
}

Connection connect(const QString& uri, int busyTimeoutMs)
{
    const QByteArray conninfo = uri.toUtf8();
    // The URI's own settings win over these defaults: keywords after an
    // expanded dbname override it, those before it do not.
    // A server that vanishes without closing the connection (a cable, a
    // crashed host) would otherwise leave a statement waiting for hours:
    // over TCP it counts as lost after some 30 s without an answer.
    const char* keywords[] = {"connect_timeout", "keepalives_idle", "keepalives_interval", "keepalives_count",
                              "tcp_user_timeout", "application_name", "dbname", nullptr};
    const char* values[] = {"10", "10", "5", "4", "30000", "vigilo", conninfo.constData(), nullptr};
    Connection conn(PQconnectdbParams(keywords, values, 1));
    if (!conn)
        throw EngineError(QStringLiteral("Cannot connect to the database server %1: out of memory.").arg(serverName(uri)));
    if (PQstatus(conn.get()) != CONNECTION_OK)
        throw connectionRefused(uri, withoutPasswords(firstLine(PQerrorMessage(conn.get())), uri, conn.get()));
    PQsetNoticeProcessor(conn.get(), ignoreNotice, nullptr);
    keepPreparedWith(conn.get());
    // One statement, so that a pipeline can carry it: it goes with the connection's first.
    std::string settings = "SELECT set_config('client_encoding', 'UTF8', false), set_config('bytea_output', 'hex', "
                           "false), set_config('lock_timeout', '"
        + std::to_string(std::max(busyTimeoutMs, 1)) + "', false)";
    if (Prepared* prepared = preparedOf(conn.get()))
        prepared->settings = std::move(settings);
    else
        exec(conn.get(), settings, serverName(uri));
    return conn;
}

Result exec(PGconn* conn, const std::string& sql, const Parameters& parameters, const QString& table,
            const std::vector<Oid>& types)
{
    settle(conn);
    const PGTransactionStatusType before = PQtransactionStatus(conn);
    const std::vector<const char*> values = valuesOf(parameters);
    return checked(conn,
                   Result(parameters.empty() ? PQexec(conn, sql.c_str())
                                             : PQexecParams(conn, sql.c_str(), static_cast<int>(values.size()),
                                                            types.size() == values.size() ? types.data() : nullptr,
                                                            values.data(), nullptr, nullptr, 0)),
                   table, before, sql);
}

Outcome outcomeOf(const QString& uri, const std::string& transactionId, int waitMs)
{
    QElapsedTimer waited;
    waited.start();
    try {
        const Connection conn = connect(uri, waitMs);
        // The server may still be finishing the commit it received.
        for (;;) {
            const Result status = exec(conn.get(), "SELECT txid_status($1)", {transactionId}, serverName(uri));
            const auto text = cell(status.get(), 0, 0);
            if (text == "committed")
                return Outcome::Committed;
            if (text == "aborted")
                return Outcome::RolledBack;
            // NULL: an id too old for the server to remember.
            if (!text || waited.elapsed() >= waitMs)
                return Outcome::Unknown;
            QThread::msleep(50);
        }
    } catch (const EngineError&) {
        return Outcome::Unknown;
    }
}

Result execPrepared(PGconn* conn, const std::string& sql, const Parameters& parameters, const QString& table,
                    const std::vector<Oid>& types)
{
    return execPrepared(conn, sql, parameters, table, types, false);
}

std::pair<Result, Result> execPreparedBoth(PGconn* conn, const std::string& firstSql, const Parameters& firstParameters,
                                           const std::string& secondSql, const Parameters& secondParameters,
                                           const QString& table)
{
    Prepared* prepared = preparedOf(conn);
    if (!prepared || prepared->names.size() + 2 > static_cast<size_t>(kPreparedLimit)
        || PQtransactionStatus(conn) != PQTRANS_IDLE)
        return {execPrepared(conn, firstSql, firstParameters, table), nullptr};
    settle(conn);
    dropLeftOnServer(conn, prepared);
    struct Item {
        const std::string& sql;
        std::vector<const char*> values;
        std::string key;
        std::string name;
        bool making = false;
        Result made;
        Result result;
    };
    Item items[] = {{firstSql, valuesOf(firstParameters), firstSql, {}, false, {}, {}},
                    {secondSql, valuesOf(secondParameters), secondSql, {}, false, {}, {}}};
    for (Item& item : items) {
        const auto found = prepared->names.find(item.key);
        item.making = found == prepared->names.end();
        item.name = item.making ? "vigilo" + std::to_string(++prepared->made) : found->second;
    }
    if (!PQenterPipelineMode(conn))
        return {execPrepared(conn, firstSql, firstParameters, table), nullptr};
    bool sent = true;
    for (const Item& item : items) {
        const int count = static_cast<int>(item.values.size());
        if (item.making)
            sent = sent && PQsendPrepare(conn, item.name.c_str(), item.sql.c_str(), count, nullptr);
        sent = sent
            && PQsendQueryPrepared(conn, item.name.c_str(), count, item.values.data(), nullptr, nullptr, 0);
    }
    if (sent && PQpipelineSync(conn)) {
        // Each statement's result ends with a null; the sync's result ends the pipeline.
        for (Item& item : items) {
            if (item.making) {
                item.made.reset(PQgetResult(conn));
                Result(PQgetResult(conn));
            }
            item.result.reset(PQgetResult(conn));
            Result(PQgetResult(conn));
        }
        Result(PQgetResult(conn));
    }
    PQexitPipelineMode(conn);
    for (Item& item : items) {
        if (item.making && succeeded(item.made.get()))
            prepared->names.emplace(item.key, item.name);
    }
    Item& first = items[0];
    Item& second = items[1];
    if (first.making)
        checked(conn, std::move(first.made), table, PQTRANS_IDLE, firstSql);
    Result firstResult = checked(conn, std::move(first.result), table, PQTRANS_IDLE, firstSql);
    if (second.making && !succeeded(second.made.get()))
        return {std::move(firstResult), std::move(second.made)};
    return {std::move(firstResult), std::move(second.result)};
}

Result finishSecond(PGconn* conn, Result second, const std::string& sql, const Parameters& parameters,
                    const QString& table)
{
    if (!second)
        return execPrepared(conn, sql, parameters, table);
    if (succeeded(second.get()))
        return second;
    if (isStale(second.get())) {
        // Prepared before another user changed a column's type, which the layout shows: prepared anew.
        forgetPrepared(conn);
        return execPrepared(conn, sql, parameters, table);
    }
    return checked(conn, std::move(second), table, PQTRANS_IDLE, sql);
}

void dropSecond(PGconn* conn, const Result& second)
{
    if (second && isStale(second.get()))
        forgetPrepared(conn);
}

void keepResult(PGconn* conn, const std::string& key, std::shared_ptr<const PGresult> result)
{
    if (Prepared* prepared = preparedOf(conn))
        prepared->kept[key] = {g_columnsChanged.load(), std::move(result)};
}

std::shared_ptr<const PGresult> keptResult(PGconn* conn, const std::string& key)
{
    Prepared* prepared = preparedOf(conn);
    if (!prepared)
        return nullptr;
    const auto found = prepared->kept.find(key);
    if (found == prepared->kept.end() || found->second.first != g_columnsChanged.load())
        return nullptr;
    return found->second.second;
}

void forgetPrepared(PGconn* conn)
{
    ++g_columnsChanged;
    Prepared* prepared = preparedOf(conn);
    if (!prepared || prepared->names.empty())
        return;
    prepared->names.clear();
    // Refused inside a failed transaction: then done at the next statement. The names are not used again.
    prepared->leftOnServer = !succeeded(Result(PQexec(conn, "DEALLOCATE ALL")).get());
}

std::string quote(const QString& name)
{
    std::string quoted = "\"";
    for (const char c : name.toStdString()) {
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    return quoted + '"';
}

std::string translate(const QString& sql, const std::vector<QString>& fieldNames)
{
    QHash<QString, QString> fields;
    for (const QString& name : fieldNames)
        fields.insert(name.toUpper(), name);
    std::string out;
    const std::string in = sql.toStdString();
    out.reserve(in.size() + 32);
    int next = 1;
    size_t i = 0;
    const auto isWordStart = [](char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; };
    const auto isWord = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
    while (i < in.size()) {
        const char c = in[i];
        if (c == '\'' || c == '"') {
            const size_t end = in.find(c, i + 1);
            const size_t stop = end == std::string::npos ? in.size() : end + 1;
            out.append(in, i, stop - i);
            i = stop;
        } else if (c == '?') {
            out += '$' + std::to_string(next++);
            ++i;
        } else if (isWordStart(c) && (i == 0 || !isWord(in[i - 1]))) {
            size_t end = i;
            while (end < in.size() && isWord(in[end]))
                ++end;
            const QString word = QString::fromStdString(in.substr(i, end - i));
            const auto field = fields.constFind(word.toUpper());
            out += field == fields.constEnd() ? word.toStdString() : quote(*field);
            i = end;
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

} // namespace vigilo::store::pg
