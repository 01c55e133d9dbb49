/*
 * Wraps the SQLite C API in prepared statements that throw EngineError on failure, with messages
 * chosen by result code, plus helpers that run a statement to completion, quote identifiers and
 * read columns into Value. A Statement is prepared at construction, then bound and stepped. Step
 * resets it when it finishes or fails, so it can be bound and run again.
 */
#include "store/sqlite/Sqlite.h"

namespace vigilo::store {
namespace {

// Busy, locked, constraint and not-a-database codes get fixed messages. Any other code uses the
// connection's last error text, or the generic text for the code when there is no connection.
QString describe(sqlite3* db, int rc)
{
    if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED)
        return QStringLiteral("Table is busy.");
    if (rc == SQLITE_CONSTRAINT)
        return QStringLiteral("Key violation.");
    if (rc == SQLITE_NOTADB)
        return QStringLiteral("Invalid password or damaged table.");
    return QString::fromUtf8(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
}

} // namespace

Statement::Statement(sqlite3* db, const QString& sql) : m_db(db)
{
    const QByteArray text = sql.toUtf8();
    const int rc = sqlite3_prepare_v2(db, text.constData(), static_cast<int>(text.size()), &m_stmt, nullptr);
    if (rc != SQLITE_OK)
        throw EngineError(describe(db, rc));
}

// Finalizes its own statement before taking the other's, then nulls the source's handle so the
// statement is finalized only once.
Statement& Statement::operator=(Statement&& other) noexcept
{
    if (this != &other) {
        sqlite3_finalize(m_stmt);
        m_stmt = other.m_stmt;
        m_db = other.m_db;
        other.m_stmt = nullptr;
    }
    return *this;
}

void Statement::check(int rc)
{
    if (rc != SQLITE_OK)
        throw EngineError(describe(m_db, rc));
}

void Statement::bindNull(int index) { check(sqlite3_bind_null(m_stmt, index)); }
void Statement::bindInt(int index, qint64 value) { check(sqlite3_bind_int64(m_stmt, index, value)); }
void Statement::bindDouble(int index, double value) { check(sqlite3_bind_double(m_stmt, index, value)); }

void Statement::bindText(int index, const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the text, because utf8 is destroyed when this function
    // returns.
    check(sqlite3_bind_text(m_stmt, index, utf8.constData(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT));
}

void Statement::bindText(int index, std::string_view utf8)
{
    check(sqlite3_bind_text(m_stmt, index, utf8.data(), static_cast<int>(utf8.size()), SQLITE_TRANSIENT));
}

bool Statement::step()
{
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE) {
        // Resetting when done lets the statement be stepped again at once, but it keeps its
        // bindings.
        sqlite3_reset(m_stmt);
        return false;
    }
    // The message is read before the reset.
    const QString message = describe(m_db, rc);
    sqlite3_reset(m_stmt);
    throw EngineError(message);
}

void Statement::reset()
{
    sqlite3_reset(m_stmt);
    // Unlike the reset in step, this also clears the bindings.
    sqlite3_clear_bindings(m_stmt);
}

void exec(sqlite3* db, const QString& sql)
{
    Statement statement(db, sql);
    // Any rows the statement returns are discarded.
    while (statement.step()) {
    }
}

QString quoteIdentifier(const QString& name)
{
    QString quoted = name;
    // Embedded quotes are doubled, so a"b becomes "a""b".
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

void readColumn(sqlite3_stmt* statement, int column, Value& into)
{
    switch (sqlite3_column_type(statement, column)) {
    case SQLITE_NULL:
        into.kind = Value::Kind::Null;
        into.text.clear();
        break;
    case SQLITE_INTEGER:
        into.kind = Value::Kind::Integer;
        into.number = sqlite3_column_int64(statement, column);
        into.text.clear();
        break;
    case SQLITE_FLOAT:
        // Floats come back as Integer, truncated toward zero, so 2.9 reads as 2.
        into.kind = Value::Kind::Integer;
        into.number = static_cast<qint64>(sqlite3_column_double(statement, column));
        into.text.clear();
        break;
    // Any type not handled above, such as a blob, is read as its bytes under Text.
    default: {
        into.kind = Value::Kind::Text;
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
        into.text.assign(text, static_cast<size_t>(sqlite3_column_bytes(statement, column)));
        break;
    }
    }
}

Value columnValue(sqlite3_stmt* statement, int column)
{
    Value v;
    readColumn(statement, column, v);
    return v;
}

} // namespace vigilo::store
