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
