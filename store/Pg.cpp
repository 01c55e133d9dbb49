/*
 * Wraps libpq for the server engine. connect opens a connection and applies session settings. exec
 * runs a statement and turns each failure into an EngineError that names the table. outcomeOf asks
 * a fresh connection how a transaction ended when its commit's answer was lost. Failures are
 * sorted in a fixed order: a lost connection, then a lock another user holds, then the server's
 * own first line. translate turns "?" parameters into numbered ones and quotes the field names it
 * finds.
 */
#include "store/Pg.h"

#include <QElapsedTimer>
#include <QHash>
#include <QThread>

#include <cctype>

namespace vigilo::store::pg {

namespace {

const QString kBusy = QStringLiteral("Table is busy.");

void ignoreNotice(void*, const char*) {}

QString firstLine(const char* text)
{
    // A null text gives an empty string; trimming first keeps a leading newline from making the
    // first line empty.
    return QString::fromUtf8(text ? text : "").trimmed().section(QLatin1Char('\n'), 0, 0);
}

// Another user's lock not granted within lock_timeout, or a deadlock the
// server broke by failing us: the same as a busy file.
bool isBusy(const char* state)
{
    const std::string_view code(state ? state : "");
    return code == "55P03" || code == "40P01" || code == "40001";
}

// The server of a connection as serverName names it.
QString serverNameOf(PGconn* conn)
{
    const QString host = QString::fromUtf8(PQhost(conn));
    const QString port = QString::fromUtf8(PQport(conn));
    // With host "srv", port "5433" and database "shop" this gives "//srv:5433/shop"; an empty host
    // becomes localhost and an empty port drops the colon.
    return QStringLiteral("//%1%2/%3")
        .arg(host.isEmpty() ? QStringLiteral("localhost") : host, port.isEmpty() ? QString() : QLatin1Char(':') + port,
             QString::fromUtf8(PQdb(conn)));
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
    // The status is taken before the statement ran. If a transaction was open, or had failed,
    // everything in it is gone, so nothing was changed. A COMMIT may or may not have reached the
    // server.
    if (sql == "COMMIT")
        return LostAt::Commit;
    if (before == PQTRANS_INTRANS || before == PQTRANS_INERROR)
        return LostAt::Transaction;
    return LostAt::Statement;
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

QString serverName(const QString& uri)
{
    // A URI libpq cannot parse still gets a name, "//?", so the message about it can be shown.
    PQconninfoOption* options = PQconninfoParse(uri.toUtf8().constData(), nullptr);
    if (!options)
        return QStringLiteral("//?");
    QString host, port, database;
    for (PQconninfoOption* o = options; o->keyword; ++o) {
        const QString value = QString::fromUtf8(o->val ? o->val : "");
        // A "host" option always sets the host; "hostaddr" is used only while no host has been
        // found.
        if (qstrcmp(o->keyword, "host") == 0 || (host.isEmpty() && qstrcmp(o->keyword, "hostaddr") == 0))
            host = value;
        else if (qstrcmp(o->keyword, "port") == 0)
            port = value;
        else if (qstrcmp(o->keyword, "dbname") == 0)
            database = value;
    }
    PQconninfoFree(options);
    return QStringLiteral("//%1%2/%3")
        .arg(host.isEmpty() ? QStringLiteral("localhost") : host, port.isEmpty() ? QString() : QLatin1Char(':') + port,
             database);
}

Connection connect(const QString& uri, int busyTimeoutMs)
{
    const QByteArray conninfo = uri.toUtf8();
    // The URI's own settings win over these defaults: keywords after an
    // expanded dbname override it, those before it do not.
    const char* keywords[] = {"connect_timeout", "application_name", "dbname", nullptr};
    const char* values[] = {"10", "vigilo", conninfo.constData(), nullptr};
    // An expand_dbname of 1 makes libpq read the dbname value, which is the URI here, as
    // connection settings of its own.
    Connection conn(PQconnectdbParams(keywords, values, 1));
    if (!conn)
        throw EngineError(QStringLiteral("Cannot connect to the database server %1: out of memory.").arg(serverName(uri)));
    if (PQstatus(conn.get()) != CONNECTION_OK)
        throw EngineError(QStringLiteral("Cannot connect to the database server %1: %2")
                              .arg(serverName(uri), firstLine(PQerrorMessage(conn.get()))));
    // Without this, libpq prints the server's notices on stderr.
    PQsetNoticeProcessor(conn.get(), ignoreNotice, nullptr);
    // In PostgreSQL a lock_timeout of 0 means wait forever, so a busy timeout of 0 or less still
    // becomes 1 ms.
    const std::string setup = "SET client_encoding = 'UTF8'; SET bytea_output = 'hex'; SET lock_timeout = "
        + std::to_string(std::max(busyTimeoutMs, 1));
    // The three SETs are sent as one text, which only PQexec accepts; exec uses PQexec because no
    // parameters are passed.
    exec(conn.get(), setup, serverName(uri));
    return conn;
}

Result exec(PGconn* conn, const std::string& sql, const Parameters& parameters, const QString& table,
            const std::vector<Oid>& types)
{
    const PGTransactionStatusType before = PQtransactionStatus(conn);
    std::vector<const char*> values;
    values.reserve(parameters.size());
    for (const Parameter& p : parameters)
        values.push_back(p ? p->c_str() : nullptr);
    Result result(parameters.empty() ? PQexec(conn, sql.c_str())
                                     : PQexecParams(conn, sql.c_str(), static_cast<int>(values.size()),
                                                    types.size() == values.size() ? types.data() : nullptr,
                                                    values.data(), nullptr, nullptr, 0));
    // A null result, which libpq gives when it cannot even build one, is handled as a fatal error,
    // with PQerrorMessage as its text.
    const ExecStatusType status = result ? PQresultStatus(result.get()) : PGRES_FATAL_ERROR;
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK)
        return result;
    const char* state = result ? PQresultErrorField(result.get(), PG_DIAG_SQLSTATE) : nullptr;
    if (isLost(conn, state))
        throw connectionLost(serverNameOf(conn), lostAt(before, sql), table);
    if (isBusy(state))
        throw EngineError(namingTable(kBusy, table));
    const char* primary = result ? PQresultErrorField(result.get(), PG_DIAG_MESSAGE_PRIMARY) : nullptr;
    throw EngineError(namingTable(firstLine(primary ? primary : PQerrorMessage(conn)), table));
}

Outcome outcomeOf(const QString& uri, const std::string& transactionId, int waitMs)
{
    QElapsedTimer waited;
    waited.start();
    try {
        // The wait also serves as the lock timeout of this check's own connection.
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
        // A failure to connect or to query leaves the outcome unknown instead of raising an error.
        return Outcome::Unknown;
    }
}

std::string quote(const QString& name)
{
    std::string quoted = "\"";
    // A double quote in the name is doubled: a"b becomes "a""b". Bytes of the UTF-8 form are
    // copied one by one.
    for (const char c : name.toStdString()) {
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    return quoted + '"';
}

// Rewrites SQL for the server. Literals and quoted names are copied as they are, up to the next
// quote of the same kind, or to the end if unclosed; a doubled quote only starts the next piece.
// Each "?" becomes $1, $2 and so on in order. A whole word that matches a field name in any case
// is replaced by that name, quoted, in its stored spelling. With the field Cis_Zak, "cis_zak = ?
// AND x = ?" becomes "\"Cis_Zak\" = $1 AND x = $2".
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
