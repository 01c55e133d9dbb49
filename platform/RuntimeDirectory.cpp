#include "platform/RuntimeDirectory.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace vigilo::platform {
namespace {

// A directory (not a link to one) of this user, left with mode 0700.
bool isPrivateDirectory(const QByteArray& path)
{
    struct stat info {};
    if (::lstat(path.constData(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid())
        return false;
    if ((info.st_mode & 0777) != 0700 && ::chmod(path.constData(), 0700) != 0)
        return false;
    return true;
}

} // namespace

QString privateRuntimeDirectory(const QString& parent)
{
    const QString base = QDir(parent).absoluteFilePath(QStringLiteral("vigilo-runtime-%1").arg(::geteuid()));
    const QByteArray path = QFile::encodeName(base);
    if (::mkdir(path.constData(), 0700) == 0 || errno == EEXIST) {
        if (isPrivateDirectory(path))
            return base;
    }
    // Taken by someone else (or not a directory): a name nobody can guess.
    QByteArray fresh = path + "-XXXXXX";
    if (::mkdtemp(fresh.data()) == nullptr)
        return {};
    return QFile::decodeName(fresh);
}

QString provideRuntimeDirectory()
{
    if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
        return {};
    const QString directory = privateRuntimeDirectory(QDir::tempPath());
    if (!directory.isEmpty())
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(directory));
    return directory;
}

} // namespace vigilo::platform
