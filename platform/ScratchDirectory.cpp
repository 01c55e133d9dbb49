#include "platform/ScratchDirectory.h"

#include "platform/Descriptor.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vigilo::platform {
namespace {

const QString kMarkSuffix = QStringLiteral(".in-use");
constexpr int kNameAttempts = 100;

QByteArray native(const QString& path)
{
    return QFile::encodeName(path);
}

QString randomTail()
{
    static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QString tail;
    for (int i = 0; i < 6; ++i)
        tail += QLatin1Char(kLetters[QRandomGenerator::global()->bounded(int(sizeof kLetters) - 1)]);
    return tail;
}

bool lockedNow(int fd)
{
    int result = 0;
    do
        result = ::flock(fd, LOCK_EX | LOCK_NB);
    while (result != 0 && errno == EINTR);
    return result == 0;
}

// Whether the descriptor still is the file of the name: a sweep may take an
// unheld mark away between its making and its lock.
bool stillNamed(int fd, const QString& path)
{
    struct stat open {};
    struct stat named {};
    return ::fstat(fd, &open) == 0 && ::lstat(native(path).constData(), &named) == 0 && open.st_dev == named.st_dev
        && open.st_ino == named.st_ino;
}

bool hasType(const QString& path, mode_t type)
{
    struct stat info {};
    return ::lstat(native(path).constData(), &info) == 0 && (info.st_mode & S_IFMT) == type;
}

bool olderThan(const QString& path, std::chrono::seconds age)
{
    struct stat info {};
    if (::lstat(native(path).constData(), &info) != 0)
        return false;
    const auto modified = std::chrono::system_clock::from_time_t(info.st_mtime);
    return std::chrono::system_clock::now() - modified >= age;
}

enum class Maker { AtWork, Gone, Unknown };

// A mark nobody holds is one whose maker ended; one that cannot be locked
// at all (a file system without locks) tells nothing.
Maker makerOf(int mark)
{
    if (lockedNow(mark))
        return Maker::Gone;
    return errno == EWOULDBLOCK ? Maker::AtWork : Maker::Unknown;
}

} // namespace

ScratchDirectory::ScratchDirectory(const QString& parent, const QString& stem)
{
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        const QString path = QDir(parent).filePath(QStringLiteral(".%1-%2").arg(stem, randomTail()));
        const QString mark = path + kMarkSuffix;
        // The mark first: there is never a directory without it, whenever the process is killed.
        const int fd = ::open(native(mark).constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return;
        }
        // A sweep that holds the mark this moment takes it away; one that took it already left another file here.
        if ((!lockedNow(fd) && errno == EWOULDBLOCK) || !stillNamed(fd, mark)) {
            ::close(fd);
            continue;
        }
        if (::mkdir(native(path).constData(), 0700) == 0) {
            m_path = path;
            m_markPath = mark;
            m_mark = fd;
            return;
        }
        const int error = errno;
        ::unlink(native(mark).constData());
        ::close(fd);
        if (error != EEXIST)
            return;
    }
}

ScratchDirectory::~ScratchDirectory()
{
    // The mark goes last, and only after the directory: a kill in between leaves it for a sweep to finish.
    if (!m_path.isEmpty() && (QDir(m_path).removeRecursively() || !hasType(m_path, S_IFDIR)))
        ::unlink(native(m_markPath).constData());
    if (m_mark >= 0)
        ::close(m_mark);
}

int removeAbandonedScratchDirectories(const QString& directory, const QString& stem, std::chrono::seconds age)
{
    const QString name = QStringLiteral("\\.%1-[A-Za-z0-9]{6}").arg(QRegularExpression::escape(stem));
    const QRegularExpression scratchShape(QStringLiteral("^%1\\z").arg(name));
    const QRegularExpression markShape(
        QStringLiteral("^(%1)%2\\z").arg(name, QRegularExpression::escape(kMarkSuffix)));
    const QDir dir(directory);
    const QStringList entries = dir.entryList({QStringLiteral(".%1-*").arg(stem)},
                                              QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    int removed = 0;
    QSet<QString> marked;
    for (const QString& entry : entries) {
        const QRegularExpressionMatch match = markShape.match(entry);
        const QString mark = dir.filePath(entry);
        if (!match.hasMatch() || !hasType(mark, S_IFREG))
            continue;
        marked.insert(match.captured(1));
        const QString scratch = dir.filePath(match.captured(1));
        const Descriptor held(::open(native(mark).constData(), O_RDWR | O_NOFOLLOW | O_CLOEXEC));
        if (held.get() < 0)
            continue;
        const Maker maker = makerOf(held.get());
        const bool isDirectory = hasType(scratch, S_IFDIR);
        if (maker == Maker::AtWork || (maker == Maker::Unknown && !olderThan(isDirectory ? scratch : mark, age)))
            continue;
        // The directory first, the mark (held till then) after it.
        if (isDirectory) {
            if (!QDir(scratch).removeRecursively())
                continue;
            ++removed;
        }
        ::unlink(native(mark).constData());
    }
    for (const QString& entry : entries) {
        const QString scratch = dir.filePath(entry);
        if (!scratchShape.match(entry).hasMatch() || marked.contains(entry) || !hasType(scratch, S_IFDIR)
            || !olderThan(scratch, age))
            continue;
        if (QDir(scratch).removeRecursively())
            ++removed;
    }
    return removed;
}

} // namespace vigilo::platform
