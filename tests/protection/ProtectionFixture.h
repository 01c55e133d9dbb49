#pragma once

#include "TestInstallation.h"

#include "store/Table.h"
#include "store/TableLayoutOf.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include <gtest/gtest.h>

#include <libpq-fe.h>

namespace vigilo::test {

inline QString sqlcipherShell()
{
    return QStandardPaths::findExecutable(QStringLiteral("sqlcipher"));
}

inline QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The cash-book numbers of a table, in index order.
inline QStringList orderNumbers(store::Table& table)
{
    QStringList numbers;
    table.open();
    for (table.first(); !table.eof(); table.next())
        numbers << table.text("CIS_ZAK");
    table.close();
    return numbers;
}

// The server as its administrator, or anyone with a dump of it, sees it:
// bare libpq on the database of an alias's tables, schema "ZURUV1".
class RawServer {
public:
    explicit RawServer(const store::Session& session)
        : m_conn(PQconnectdb(session.serverOf(QStringLiteral("ZURUV1")).toUtf8().constData()))
    {
    }

    bool connected() const { return PQstatus(m_conn.get()) == CONNECTION_OK; }

    store::pg::Result run(const std::string& sql)
    {
        store::pg::Result result(PQexec(m_conn.get(), sql.c_str()));
        const ExecStatusType status = PQresultStatus(result.get());
        EXPECT_TRUE(status == PGRES_TUPLES_OK || status == PGRES_COMMAND_OK) << sql << ": " << PQerrorMessage(m_conn.get());
        return result;
    }

    // Every cell of a table in the server's text form, "field=value".
    QStringList cells(const char* table)
    {
        const store::pg::Result result = run(std::string("SELECT * FROM \"ZURUV1\".\"") + table + "\"");
        QStringList all;
        for (int r = 0; r < PQntuples(result.get()); ++r) {
            for (int c = 0; c < PQnfields(result.get()); ++c)
                all << QString::fromUtf8(PQfname(result.get(), c)) + "="
                        + (PQgetisnull(result.get(), r, c) ? QStringLiteral("<null>")
                                                           : QString::fromUtf8(PQgetvalue(result.get(), r, c)));
        }
        return all;
    }

    // One field of the row of an order number, as the server holds it.
    std::string value(const char* table, const char* field, const char* number)
    {
        const store::pg::Result result = run(std::string("SELECT \"") + field + "\" FROM \"ZURUV1\".\"" + table
                                             + "\" WHERE \"CIS_ZAK\" = '" + number + "'");
        return PQntuples(result.get()) == 1 ? PQgetvalue(result.get(), 0, 0) : "";
    }

    // The server's own description of a table: column types and comments.
    QStringList catalogue(const char* table)
    {
        const store::pg::Result result = run(
            std::string("SELECT a.attname || ' ' || format_type(a.atttypid, a.atttypmod) || ' ' "
                        "|| coalesce(col_description(a.attrelid, a.attnum), '-') || ' ' "
                        "|| coalesce(obj_description(a.attrelid, 'pg_class'), '-') "
                        "FROM pg_attribute a WHERE a.attrelid = '\"ZURUV1\".\"")
            + table + "\"'::regclass AND a.attnum > 0 ORDER BY a.attnum");
        QStringList entries;
        for (int r = 0; r < PQntuples(result.get()); ++r)
            entries << QString::fromUtf8(PQgetvalue(result.get(), r, 0));
        return entries;
    }

private:
    store::pg::Connection m_conn;
};

// An open table's layout as text: every field with its type and width, every
// indexed field, so two layouts compare in one assertion.
inline QStringList layoutText(const store::Table& table)
{
    const store::TableLayout layout = store::layoutOf(table);
    QStringList text;
    for (const store::FieldDef& def : layout.fields)
        text << QStringLiteral("%1 %2 %3").arg(def.name).arg(static_cast<int>(def.type)).arg(def.width);
    for (const store::IndexDef& index : layout.indexes)
        text << QStringLiteral("index %1%2").arg(index.field, index.primary ? QStringLiteral(" primary") : QString());
    return text;
}

inline void appendRows(store::Table& table, const QStringList& numbers)
{
    table.open();
    for (const QString& number : numbers) {
        table.append();
        table.setText("CIS_ZAK", number);
        table.post();
    }
    table.close();
}

// Entries a rebuild might leave in a data directory besides the tables.
inline QStringList scratchFiles(const QString& directory)
{
    return QDir(directory).entryList({QStringLiteral(".*.new"), QStringLiteral("*.new-journal")},
                                     QDir::Files | QDir::Hidden);
}

// True while another connection holds the table's write lock.
inline bool isHeld(const QString& path)
{
    sqlite3* raw = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &raw, SQLITE_OPEN_READONLY, nullptr);
    const store::Connection db(raw);
    return sqlite3_exec(db.get(), "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) == SQLITE_BUSY;
}

// The records program at work on a table: a sqlcipher shell, a process of
// its own, inside an exclusive transaction until it is let go.
class OtherProgram {
public:
    explicit OtherProgram(const QString& path)
    {
        m_shell.start(sqlcipherShell(), {path});
        m_shell.waitForStarted();
        m_shell.write("BEGIN EXCLUSIVE;\n");
        m_shell.waitForBytesWritten();
        const QDeadlineTimer deadline(10000);
        while (!isHeld(path) && !deadline.hasExpired())
            QThread::msleep(20);
        m_holds = isHeld(path);
    }
    ~OtherProgram()
    {
        m_shell.closeWriteChannel(); // the shell ends and its lock with it
        if (!m_shell.waitForFinished(10000))
            m_shell.kill();
    }
    OtherProgram(const OtherProgram&) = delete;
    OtherProgram& operator=(const OtherProgram&) = delete;

    bool holds() const { return m_holds; }

private:
    QProcess m_shell;
    bool m_holds = false;
};

} // namespace vigilo::test
