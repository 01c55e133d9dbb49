#include "platform/ScratchDirectory.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <cerrno>
#include <cstdlib>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vigilo::platform {
namespace {

const QString kMark = QStringLiteral(".in-use");

QByteArray native(const QString& path)
{
    return QFile::encodeName(path);
}

QString markOf(const QString& directory)
{
    return directory + QLatin1Char('/') + kMark;
}

class Descriptor {
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

bool lockedNow(int fd)
{
    int result = 0;
    do
        result = ::flock(fd, LOCK_EX | LOCK_NB);
    while (result != 0 && errno == EINTR);
    return result == 0;
}

enum class Maker { AtWork, Gone, Unknown };

// The mark says who made the directory only once its maker held it; a mark
// not held then is one whose maker ended without removing the directory.
Maker makerOf(const Descriptor& mark)
{
    struct stat info {};
    if (mark.get() < 0 || ::fstat(mark.get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size == 0)
        return Maker::Unknown;
    if (lockedNow(mark.get()))
        return Maker::Gone;
    return errno == EWOULDBLOCK ? Maker::AtWork : Maker::Unknown;
}

bool olderThan(const struct stat& info, std::chrono::seconds age)
{
    const auto modified = std::chrono::system_clock::from_time_t(info.st_mtime);
    return std::chrono::system_clock::now() - modified >= age;
}

} // namespace

ScratchDirectory::ScratchDirectory(const QString& parent, const QString& stem)
{
    QByteArray pattern = native(QDir(parent).filePath(QStringLiteral(".%1-XXXXXX").arg(stem)));
    if (!::mkdtemp(pattern.data()))
        return;
    m_path = QFile::decodeName(pattern);
    m_mark = ::open(native(markOf(m_path)).constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    // Without a lock (a file system that has none) the mark stays empty and
    // the directory is taken for abandoned only when old.
    if (m_mark < 0 || !lockedNow(m_mark))
        return;
    const QByteArray maker = QByteArray::number(::getpid()) + '\n';
    // A mark left empty by a failed write only makes the directory wait for the age.
    [[maybe_unused]] const ssize_t written = ::write(m_mark, maker.constData(), static_cast<size_t>(maker.size()));
}

ScratchDirectory::~ScratchDirectory()
{
    if (!m_path.isEmpty())
        QDir(m_path).removeRecursively();
    // Held until the directory is gone, so no sweep takes it for abandoned while it goes.
    if (m_mark >= 0)
        ::close(m_mark);
}

int removeAbandonedScratchDirectories(const QString& directory, const QString& stem, std::chrono::seconds age)
{
    const QRegularExpression shape(QStringLiteral("^\\.%1-[A-Za-z0-9]{6}\\z").arg(QRegularExpression::escape(stem)));
    const QDir dir(directory);
    int removed = 0;
    for (const QString& name : dir.entryList({QStringLiteral(".%1-*").arg(stem)},
                                             QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot)) {
        if (!shape.match(name).hasMatch())
            continue;
        const QString path = dir.filePath(name);
        struct stat info {};
        if (::lstat(native(path).constData(), &info) != 0 || !S_ISDIR(info.st_mode))
            continue;
        Descriptor mark(::open(native(markOf(path)).constData(), O_RDWR | O_NOFOLLOW | O_CLOEXEC));
        const Maker maker = makerOf(mark);
        if (maker == Maker::AtWork || (maker == Maker::Unknown && !olderThan(info, age)))
            continue;
        // The mark stays held while the directory goes.
        if (QDir(path).removeRecursively())
            ++removed;
    }
    return removed;
}

} // namespace vigilo::platform
