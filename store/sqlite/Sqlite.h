#pragma once

#include "store/EngineError.h"
#include "store/Record.h"

#include <sqlite3.h>

#include <QByteArray>
#include <QString>

#include <memory>
#include <string_view>

namespace vigilo::store {

// Thin RAII wrappers of the SQLCipher C interface.

struct ConnectionCloser {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using Connection = std::unique_ptr<sqlite3, ConnectionCloser>;

class Statement {
public:
    Statement() = default;
    Statement(sqlite3* db, const QString& sql);
    Statement(Statement&& other) noexcept : m_stmt(other.m_stmt), m_db(other.m_db) { other.m_stmt = nullptr; }
    Statement& operator=(Statement&& other) noexcept;
    ~Statement() { sqlite3_finalize(m_stmt); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    sqlite3_stmt* get() const { return m_stmt; }
    explicit operator bool() const { return m_stmt != nullptr; }

    void bindNull(int index);
    void bindInt(int index, qint64 value);
    void bindDouble(int index, double value);
    void bindText(int index, const QString& text);
    void bindText(int index, std::string_view utf8);
    // True while a row is available; throws on error.
    bool step();
    void reset();

private:
    void check(int rc);
    sqlite3_stmt* m_stmt = nullptr;
    sqlite3* m_db = nullptr;
};

// Executes a statement without results.
void exec(sqlite3* db, const QString& sql);

QString quoteIdentifier(const QString& name);

// The value of a result column as the engine holds it. The second form
// reuses the value's text buffer, which keeps long walks free of allocations.
Value columnValue(sqlite3_stmt* statement, int column);
void readColumn(sqlite3_stmt* statement, int column, Value& into);

} // namespace vigilo::store
