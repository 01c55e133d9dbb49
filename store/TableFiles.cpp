/*
 * Whole SQLite table files of a file-based alias: whether another program holds a lock on one, a
 * byte-for-byte copy read under a read lock through the engine's own file handle, and backups into
 * stamped directories. backUp keeps the tables whose files exist, claims a directory with
 * makeBackupDirectory, then copies each one in. restore checks every table of the backup for a
 * lock before it copies any, then copies each back through a session whose alias points at the
 * backup directory.
 */
#include "store/TableFiles.h"

#include "platform/SafeFiles.h"
#include "store/EngineError.h"
#include "store/sqlite/Sqlite.h"
#include "store/TableBackup.h"

#include <QFile>
#include <QDir>
#include <QFileInfo>

#include <cerrno>

#include <sys/stat.h>

namespace vigilo::store::TableFiles {

namespace {

// Both codes count as a lock that another holder has.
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
        // An open refused as busy counts as held; any other failure of the open answers false.
        return error.message().startsWith(QLatin1String("Table is busy."));
    }
    // Asked without waiting: a lock that is there now is the answer.
    sqlite3_busy_timeout(db.get(), 0);
    // An exclusive begin succeeds only when no other connection holds any lock on the file; when
    // it succeeds it is committed at once, so nothing stays locked.
    const int rc = sqlite3_exec(db.get(), "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK)
        sqlite3_exec(db.get(), "COMMIT", nullptr, nullptr, nullptr);
    // A failure other than busy or locked answers false.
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
        // A plain BEGIN takes no lock until the first read, so this read takes the shared lock
        // before the file is measured and read.
        exec(db.get(), QStringLiteral("SELECT count(*) FROM sqlite_master"));
        sqlite3_file* file = nullptr;
        if (sqlite3_file_control(db.get(), "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file
            || !file->pMethods)
            throw EngineError(namingTable(QStringLiteral("Cannot read the table file."), path));
        sqlite3_int64 size = 0;
        if (file->pMethods->xFileSize(file, &size) != SQLITE_OK || size < 0)
            throw EngineError(namingTable(QStringLiteral("Cannot read the table file."), path));
        // xRead takes an int length, so the file is read in pieces of 1 MiB: a 2.5 MiB file is
        // read as 1 MiB at 0, 1 MiB at 1048576 and 0.5 MiB at 2097152.
        bytes.resize(static_cast<qsizetype>(size));
        constexpr sqlite3_int64 kChunk = 1 << 20;
        for (sqlite3_int64 at = 0; at < size; at += kChunk) {
            const int length = static_cast<int>(qMin(kChunk, size - at));
            if (file->pMethods->xRead(file, bytes.data() + at, length, at) != SQLITE_OK)
                throw EngineError(namingTable(QStringLiteral("Cannot read the table file."), path));
        }
    } catch (...) {
        // Any failure ends the read transaction, releasing the lock, before it is passed on.
        sqlite3_exec(db.get(), "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
    // The bytes are already in memory, so the lock is released before the target is written.
    sqlite3_exec(db.get(), "COMMIT", nullptr, nullptr, nullptr);
    platform::SafeFiles::writeReplacing(targetPath, bytes);
}

QString freeBackupDirectory(const Session& session, const QString& alias, const QString& prefix, const QDateTime& now)
{
    const QString head = session.directoryOf(alias) + prefix;
    // Only tests whether a name exists and creates nothing, so the name can still be taken before
    // it is used.
    return head + backupStamp(now, [&](const QString& stamp) { return QFileInfo::exists(head + stamp); });
}

QString makeBackupDirectory(const QString& head, const QDateTime& now)
{
    // Made, not only found free: a run of the same second makes the next one.
    return head + backupStamp(now, [&](const QString& stamp) {
        // mkdir creates the directory or fails, so the name is claimed in one step; 0777 is
        // narrowed by the process umask.
        if (::mkdir(QFile::encodeName(head + stamp).constData(), 0777) == 0)
            return false;
        // Only an existing name moves on to the next stamp; any other failure stops the backup.
        if (errno != EEXIST)
            throw EngineError(namingTable(QStringLiteral("Cannot create the backup directory."), head + stamp));
        return true;
    });
}

QString backUp(const Session& session, const QString& alias, const QStringList& tableNames, const QString& prefix,
               const QDateTime& now)
{
    QStringList existing;
    for (const QString& name : tableNames) {
        if (QFileInfo(session.tablePath(alias, name)).isFile())
            existing << name;
    }
    // With no table file present no directory is made.
    if (existing.isEmpty())
        return {};
    const QString directory = makeBackupDirectory(session.directoryOf(alias) + prefix, now);
    for (const QString& name : existing)
        copy(session, alias, name, directory + QLatin1Char('/') + QFileInfo(session.tablePath(alias, name)).fileName());
    return directory;
}

QStringList restore(const Session& session, const QString& alias, const QString& directory)
{
    // Only *.db files count, taken in name order.
    const QStringList names = QDir(directory).entryList({QStringLiteral("*.db")}, QDir::Files, QDir::Name);
    if (names.isEmpty())
        throw EngineError(namingTable(QStringLiteral("The backup holds no tables."), directory));
    for (const QString& name : names) {
        // Every table is checked before any is copied, so a busy one stops the restore with
        // nothing replaced.
        if (TableFiles::heldByAnotherProgram(session, alias, name))
            throw EngineError(namingTable(QStringLiteral("Table is busy."), session.tablePath(alias, name)));
    }
    Session backup = session;
    const QString backupAlias = QStringLiteral("ZALOHA");
    // A copy of the session, its alias pointed at the backup directory, lets copy read the
    // backup's files as tables.
    backup.setAlias(backupAlias, directory);
    for (const QString& name : names)
        copy(backup, backupAlias, name, session.tablePath(alias, name));
    return names;
}

} // namespace vigilo::store::TableFiles
