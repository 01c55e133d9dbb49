#include "store/TableFiles.h"

#include "platform/SafeFiles.h"
#include "store/EngineError.h"
#include "store/sqlite/Sqlite.h"

#include <QFileInfo>

namespace vigilo::store::TableFiles {

namespace {

bool isBusy(int rc)
{
    return rc == SQLITE_BUSY || rc == SQLITE_LOCKED;
}

} // namespace

bool heldByAnotherProgram(const Session& session, const QString& alias, const QString& tableName)
{
    const QString path = session.tablePath(alias, tableName);
    if (!QFileInfo(path).isFile())
        return false;
    Connection db;
    try {
        db = session.open(path);
    } catch (const EngineError& error) {
        return error.message().startsWith(QLatin1String("Table is busy."));
    }
    // Asked without waiting: a lock that is there now is the answer.
    sqlite3_busy_timeout(db.get(), 0);
    const int rc = sqlite3_exec(db.get(), "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK)
        sqlite3_exec(db.get(), "COMMIT", nullptr, nullptr, nullptr);
    return isBusy(rc);
}

void copy(const Session& session, const QString& alias, const QString& tableName, const QString& targetPath)
{
    // Failing, not skipping: a caller about to replace the table must not go on without its copy.
    if (session.isOnServer(alias))
        throw EngineError(namingTable(QStringLiteral("A table on a database server has no file to copy."),
                                      session.serverTableLocator(alias, tableName)));
    const QString path = session.tablePath(alias, tableName);
    Connection db = session.open(path);
    // The read lock keeps every writer from changing the file meanwhile.
    exec(db.get(), QStringLiteral("BEGIN"));
    QByteArray bytes;
    try {
        exec(db.get(), QStringLiteral("SELECT count(*) FROM sqlite_master"));
        sqlite3_file* file = nullptr;
        if (sqlite3_file_control(db.get(), "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file
            || !file->pMethods)
            throw EngineError(namingTable(QStringLiteral("Cannot read the table file."), path));
        sqlite3_int64 size = 0;
        if (file->pMethods->xFileSize(file, &size) != SQLITE_OK || size < 0)
            throw EngineError(namingTable(QStringLiteral("Cannot read the table file."), path));
        bytes.resize(static_cast<qsizetype>(size));
        constexpr sqlite3_int64 kChunk = 1 << 20;
        for (sqlite3_int64 at = 0; at < size; at += kChunk) {
            const int length = static_cast<int>(qMin(kChunk, size - at));
            if (file->pMethods->xRead(file, bytes.data() + at, length, at) != SQLITE_OK)
                throw EngineError(namingTable(QStringLiteral("Cannot read the table file."), path));
        }
    } catch (...) {
        sqlite3_exec(db.get(), "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
    sqlite3_exec(db.get(), "COMMIT", nullptr, nullptr, nullptr);
    platform::SafeFiles::writeReplacing(targetPath, bytes);
}

} // namespace vigilo::store::TableFiles
