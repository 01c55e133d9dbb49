/*
 * Writes the bytes to a file named path plus ".part", flushes and closes it, then renames it over
 * path; any failure removes the part file and throws UserError naming the path and the system's
 * reason.
 */
#include "platform/Files.h"

#include "platform/Error.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace vigilo::platform {

void writeReplacing(const QString& path, const QByteArray& bytes)
{
    const QString part = path + QStringLiteral(".part");
    auto fail = [&](const QString& reason) {
        QFile::remove(part);
        return UserError(QStringLiteral("Cannot write file %1: %2").arg(QDir::toNativeSeparators(path), reason));
    };
    // A part file left by an earlier failed write is removed first.
    QFile::remove(part);
    QFile file(part);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.flush())
        throw fail(file.errorString());
    file.close();
    if (std::rename(QFile::encodeName(part).constData(), QFile::encodeName(path).constData()) != 0)
        throw fail(QString::fromLocal8Bit(std::strerror(errno)));
}

} // namespace vigilo::platform
