/*
 * Carries out the file steps of staging a transferred order and installing it: copying, removing,
 * making directories, naming year directories and reading a received scan list within bounds.
 * Failures surface as UserError carrying the native path, and an oversized scan list as the
 * transfer format's own too-large error in the user's language.
 */
#include "orders/TransferStaging.h"

#include "platform/Error.h"
#include "platform/SafeFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

#include <stdlib.h>

namespace vigilo::orders {

using environment::Language;

namespace {

// Reads errno, so it only describes a C call that has just failed.
QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// A scan list stands for a few dozen scans; a longer one is no list.
constexpr qsizetype kMaxScanListLines = 10000;

} // namespace

namespace staging {

void copyReplacing(const QString& from, const QString& to)
{
    platform::SafeFiles::copyReplacing(from, to);
}

void removeExisting(const QString& path)
{
    // A path that is already absent counts as removed, not as an error.
    if (!QFileInfo::exists(path))
        return;
    QFile file(path);
    if (!file.remove())
        throw UserError(QStringLiteral("Cannot delete file %1: %2").arg(QDir::toNativeSeparators(path), file.errorString()));
}

QString makeRunDirectory(const QString& parent)
{
    // mkdtemp rewrites the six X's in this mutable buffer in place, so the buffer holds the
    // directory's real name afterwards.
    QByteArray pattern = QFile::encodeName(parent + QStringLiteral("/Prenos-XXXXXX"));
    if (!::mkdtemp(pattern.data()))
        throw UserError(QStringLiteral("Cannot create directory %1: %2")
                            .arg(QDir::toNativeSeparators(QFile::decodeName(pattern)), systemError()));
    return QFile::decodeName(pattern);
}

void makeDirectory(const QString& path)
{
    if (!QDir().mkpath(path))
        throw UserError(QStringLiteral("Cannot create directory %1").arg(QDir::toNativeSeparators(path)));
}

QString directoryOf(const QString& path)
{
    return QFileInfo(path).absolutePath();
}

void ensureAlias(store::Session& session, const TransferPlace& place)
{
    // An alias the session already knows is kept; a place without a data directory has none to
    // give.
    if (!session.hasAlias(place.alias) && !place.dataDirectory.isEmpty())
        session.setAlias(place.alias, place.dataDirectory);
}

QString yearDirectory(const QString& year)
{
    return QStringLiteral("Info\\") + year;
}

std::optional<platform::TextFile::Lines> readReceivedList(const QString& path, Language language)
{
    try {
        auto lines = platform::TextFile::readLines(path, kMaxTransferFileBytes, kMaxScanListLines);
        // A list with more lines than the limit is refused as a file over the byte limit is.
        if (lines && lines->count > kMaxScanListLines)
            throw platform::TextFile::TooLarge(path);
        return lines;
    } catch (const platform::TextFile::TooLarge&) {
        throw TransferFormat::tooLarge(path, language);
    }
}

} // namespace staging

void discardStaging(const WrittenTransfer& written)
{
    // cleanPath drops a trailing slash, so "…/Prenos-a1B2c3/" yields the file name
    // "Prenos-a1B2c3"; a linked directory is never emptied, only the transfer file goes.
    const QFileInfo directory(QDir::cleanPath(written.stagingDirectory));
    // Only a directory a local run made for itself goes whole.
    if (directory.fileName().startsWith(QLatin1String("Prenos-")) && !directory.isSymLink())
        QDir(directory.absoluteFilePath()).removeRecursively();
    else
        QFile::remove(written.filePath);
}

} // namespace vigilo::orders
