/*
 * Stores one imported photo as three files under the data directory. The source is first reduced
 * to a JPEG, so a source that is not a picture writes nothing. Then two byte copies of the source
 * and the reduced picture are written under a list line built from the year, the order number's
 * file form and the photo's index. The overloads taking orders::PhotoNames let it choose that
 * line, and the path overloads read the source first.
 */
#include "imports/PhotoStore.h"

#include "imports/PhotoReduction.h"
#include "orders/OrderFileNames.h"
#include "orders/OrderRecords.h"
#include "platform/Error.h"
#include "platform/SafeFiles.h"
#include "platform/Paths.h"

#include <QDir>
#include <QFileInfo>

namespace vigilo::imports {

namespace {

// The number's part of a photo's file name: its file form, 15 characters.
QString stemOf(const QString& orderNumber, int k)
{
    // The file form is cut before it is checked, so the check sees exactly what goes into the
    // name; the index is appended after the cut and is never shortened.
    const QString n = orders::OrderRecords::fileForm(orderNumber).left(15);
    // A number that would make a path never names a photo.
    if (n.isEmpty() || n.contains(QLatin1Char('\\')) || n.contains(QLatin1String("..")))
        throw UserError(QStringLiteral("Order number %1 cannot name a photograph.").arg(orderNumber));
    return n + QLatin1Char('_') + QString::number(k);
}

} // namespace

PhotoStore::PhotoStore(QString dataDirectory, QString year)
    : m_dataDirectory(std::move(dataDirectory)), m_year(std::move(year))
{
}

QString PhotoStore::listLine(const QString& orderNumber, int k) const
{
    return QStringLiteral("FOTO\\FOTO") + m_year + QLatin1Char('\\') + stemOf(orderNumber, k) + QStringLiteral(".JPG");
}

QString PhotoStore::store(const QByteArray& source, const QString& orderNumber, int k) const
{
    // Reduced first: a source that is no picture leaves no file behind.
    const QByteArray reduced = reduceJpeg(source);
    return storeAs(source, reduced, listLine(orderNumber, k));
}

QString PhotoStore::store(const QByteArray& source, const QString& orderNumber, int k,
                          orders::PhotoNames& names) const
{
    const QByteArray reduced = reduceJpeg(source);
    // The files go under the line names.place answers, which may differ from listLine, and that is
    // the line handed back to the caller.
    return storeAs(source, reduced, names.place(listLine(orderNumber, k), k, {reduced, source}));
}

QString PhotoStore::storeAs(const QByteArray& source, const QByteArray& reduced, const QString& line) const
{
    const QString base = platform::Paths::resolve(m_dataDirectory, line);
    QDir().mkpath(QFileInfo(base).absolutePath());
    // Both copies of the source are written before the reduced picture, and nothing is undone when
    // a later write throws, so earlier files of the photo stay written.
    platform::SafeFiles::writeReplacing(platform::Paths::resolve(m_dataDirectory, orders::OrderRecords::maxCompanion(line)), source);
    platform::SafeFiles::writeReplacing(platform::Paths::resolve(m_dataDirectory, orders::OrderRecords::webCompanion(line)), source);
    platform::SafeFiles::writeReplacing(base, reduced);
    return line;
}

QByteArray PhotoStore::readSource(const QString& sourcePath)
{
    // Never through a link: a name in the download directory may point anywhere.
    const auto bytes = platform::SafeFiles::readPlainFile(sourcePath);
    // readPlainFile answers nothing for a path that is not a regular file; the message shows the
    // path with the platform's separators.
    if (!bytes)
        throw UserError(QStringLiteral("Cannot read file %1: not a regular file").arg(QDir::toNativeSeparators(sourcePath)));
    return *bytes;
}

QString PhotoStore::storeFile(const QString& sourcePath, const QString& orderNumber, int k) const
{
    return store(readSource(sourcePath), orderNumber, k);
}

QString PhotoStore::storeFile(const QString& sourcePath, const QString& orderNumber, int k,
                              orders::PhotoNames& names) const
{
    return store(readSource(sourcePath), orderNumber, k, names);
}

} // namespace vigilo::imports
