/*
 * Carries out file steps on shared names with raw POSIX calls, so that no symbolic link is
 * followed and no name is replaced unless asked. New content is built under a hidden scratch name
 * beside its target, made with O_EXCL and flushed, and only then renamed or linked into place, so
 * a reader sees the old file or the whole new one. Scratch names carry a random 128-bit hex id,
 * which isScratchName recognises and removeStaleScratch sweeps once old enough. Failing copy and
 * write steps remove their scratch and throw UserError; the no-replace steps return an Outcome
 * instead.
 */
#include "platform/SafeFiles.h"

#include "platform/Descriptor.h"

#include "platform/Error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUuid>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vigilo::platform::SafeFiles {
namespace {

QByteArray native(const QString& path)
{
    return QFile::encodeName(path);
}

QString reason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

[[noreturn]] void copyFailed(const QString& from, const QString& to, const QString& why)
{
    throw UserError(QStringLiteral("Cannot copy file %1 to %2: %3")
                        .arg(QDir::toNativeSeparators(from), QDir::toNativeSeparators(to), why));
}

// Loops because write may take fewer bytes than asked; an interrupted call is retried, and any
// other error returns false with errno left for the caller.
bool writeAll(int fd, const char* data, ssize_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, static_cast<size_t>(size));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        size -= written;
    }
    return true;
}

// Copies into a new file that did not exist; the caller decides what to do with it.
void copyInto(const QString& from, const QString& to, const QString& scratch)
{
    // O_NOFOLLOW makes the open fail when the name itself is a symbolic link.
    Descriptor source(::open(native(from).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (source.get() < 0)
        copyFailed(from, to, reason(errno));
    struct stat info {};
    // The type is checked on the open descriptor, so it is the file actually read, even if the
    // name changes meanwhile.
    if (::fstat(source.get(), &info) != 0 || !S_ISREG(info.st_mode))
        copyFailed(from, to, QStringLiteral("not a regular file"));
    // O_EXCL refuses any existing name, link or not, so the copy never writes into a file it did
    // not create.
    Descriptor target(::open(native(scratch).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
    if (target.get() < 0)
        copyFailed(from, to, reason(errno));
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(source.get(), buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        // A failed read or write removes the half-written scratch; errno is saved first, as unlink
        // may change it.
        if (got < 0 || !writeAll(target.get(), buffer, got)) {
            const int error = errno;
            ::unlink(native(scratch).constData());
            copyFailed(from, to, reason(error));
        }
        if (got == 0)
            break;
    }
    // Flushed to disk before the caller's rename, and close is checked too, so a short file is
    // never moved into place.
    if (::fsync(target.get()) != 0 || ::close(target.release()) != 0) {
        const int error = errno;
        ::unlink(native(scratch).constData());
        copyFailed(from, to, reason(error));
    }
}

} // namespace

// For "/data/lot.db" as a table: "/data/.lot.db.<32 hex digits>.new"; the same directory keeps the
// later rename on one file system.
QString scratchBeside(const QString& target, Scratch kind)
{
    const QFileInfo info(target);
    return info.absolutePath() + QStringLiteral("/.") + info.fileName() + QLatin1Char('.')
        + QUuid::createUuid().toString(QUuid::Id128)
        + (kind == Scratch::Table ? QStringLiteral(".new") : QStringLiteral(".part"));
}

bool isScratchName(const QString& fileName)
{
    // The names scratchBeside gives, and the journal SQLite keeps beside a table's.
    static const QRegularExpression shape(QStringLiteral("^\\..+\\.[0-9a-f]{32}\\.(part|new)(-journal)?\\z"));
    return shape.match(fileName).hasMatch();
}

namespace {

// The names of a directory's hidden entries, read without QDir, which asks
// every entry for its type: the start sweeps each photograph year this way.
QStringList hiddenNames(const QString& directory)
{
    // The stream is closed however the function returns; a directory that cannot be opened gives
    // an empty list.
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(native(directory).constData()), &::closedir);
    QStringList names;
    if (!dir)
        return names;
    while (const dirent* entry = ::readdir(dir.get())) {
        const char* name = entry->d_name;
        if (name[0] == '.' && std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0)
            names << QFile::decodeName(name);
    }
    return names;
}

} // namespace

// Only regular files of the scratch shape are removed, so a link of that name stays. With an age
// of one hour, a file modified ten minutes ago is kept.
int removeStaleScratch(const QString& directory, std::chrono::seconds age)
{
    const QDir dir(directory);
    const auto now = std::chrono::system_clock::now();
    int removed = 0;
    for (const QString& name : hiddenNames(directory)) {
        if (!isScratchName(name))
            continue;
        const QString path = dir.filePath(name);
        struct stat info {};
        if (::lstat(native(path).constData(), &info) != 0 || !S_ISREG(info.st_mode))
            continue;
        const auto modified = std::chrono::system_clock::from_time_t(info.st_mtime);
        // A younger one may be another program's step in progress.
        if (now - modified < age)
            continue;
        if (::unlink(native(path).constData()) == 0)
            ++removed;
    }
    return removed;
}

bool isPlainFile(const QString& path)
{
    struct stat info {};
    return ::lstat(native(path).constData(), &info) == 0 && S_ISREG(info.st_mode);
}

void copyReplacing(const QString& from, const QString& to)
{
    const QString scratch = scratchBeside(to);
    copyInto(from, to, scratch);
    // rename replaces the target in one step; on failure the finished copy is removed and the
    // error reported.
    if (std::rename(native(scratch).constData(), native(to).constData()) != 0) {
        const int error = errno;
        ::unlink(native(scratch).constData());
        copyFailed(from, to, reason(error));
    }
}

void writeReplacing(const QString& path, const QByteArray& bytes)
{
    auto fail = [&path](int error) {
        throw UserError(QStringLiteral("Cannot write file %1: %2").arg(QDir::toNativeSeparators(path), reason(error)));
    };
    const QString scratch = scratchBeside(path);
    Descriptor target(::open(native(scratch).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
    if (target.get() < 0)
        fail(errno);
    if (!writeAll(target.get(), bytes.constData(), bytes.size()) || ::fsync(target.get()) != 0
        || ::close(target.release()) != 0) {
        const int error = errno;
        ::unlink(native(scratch).constData());
        fail(error);
    }
    if (std::rename(native(scratch).constData(), native(path).constData()) != 0) {
        const int error = errno;
        ::unlink(native(scratch).constData());
        fail(error);
    }
}

std::optional<QByteArray> readPlainFile(const QString& path)
{
    Descriptor source(::open(native(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    struct stat info {};
    if (source.get() < 0 || ::fstat(source.get(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    QByteArray bytes;
    // The size only reserves room; the loop reads until end of file, so a file that grows or
    // shrinks meanwhile is still read whole.
    bytes.reserve(static_cast<qsizetype>(info.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(source.get(), buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return std::nullopt;
        if (got == 0)
            return bytes;
        bytes.append(buffer, got);
    }
}

// link makes the second name, failing with EEXIST when it is taken, then unlink drops the first.
// If a run stopped after the link, both names share device and inode, and only the unlink remains.
Outcome renameNoReplace(const QString& from, const QString& to)
{
    struct stat info {};
    if (::lstat(native(from).constData(), &info) != 0)
        return Outcome::SourceMissing;
    // A hard link made first cannot replace anything; then the old name goes.
    if (::link(native(from).constData(), native(to).constData()) != 0) {
        if (errno != EEXIST)
            return Outcome::Failed;
        // The new name already is this very file: a rename interrupted
        // between its two steps, which only the old name's removal completes.
        struct stat target {};
        if (::lstat(native(to).constData(), &target) != 0 || target.st_dev != info.st_dev
            || target.st_ino != info.st_ino)
            return Outcome::TargetExists;
    }
    return ::unlink(native(from).constData()) == 0 ? Outcome::Done : Outcome::Failed;
}

// The lstat check refuses an existing target before any copying; the final link in renameNoReplace
// still refuses one that appears meanwhile.
Outcome copyNoReplace(const QString& from, const QString& to)
{
    if (!isPlainFile(from))
        return Outcome::SourceMissing;
    struct stat info {};
    if (::lstat(native(to).constData(), &info) == 0)
        return Outcome::TargetExists;
    const QString scratch = scratchBeside(to);
    try {
        copyInto(from, to, scratch);
    } catch (const UserError&) {
        // Any scratch copyInto made is already removed when it throws.
        return Outcome::Failed;
    }
    const Outcome outcome = renameNoReplace(scratch, to);
    ::unlink(native(scratch).constData());
    return outcome;
}

bool removePlainFile(const QString& path)
{
    return isPlainFile(path) && ::unlink(native(path).constData()) == 0;
}

} // namespace vigilo::platform::SafeFiles
