#pragma once

#include <QByteArray>
#include <QString>

namespace vigilo::orders {
class PhotoNames;
}

namespace vigilo::imports {

// The photographs of imported orders in the data directory: photo k of an
// order is stored as "FOTO\FOTO" + year + "\" + N + "_" + k with "_MAX.JPG"
// and "_WEB.JPG" (byte copies of the source) and ".JPG" (the source reduced
// to 270 pixels wide, quality 65), N being the number's file form.
class PhotoStore {
public:
    // year: the four digits of the year of the import.
    PhotoStore(QString dataDirectory, QString year);

    // FOTO\FOTO2017\12_17_1.JPG, the line FOTKY lists the photo by.
    QString listLine(const QString& orderNumber, int k) const;

    // Stores photo k of the order from the source's bytes and answers its list
    // line. The year's directory is created when missing. A source that is no
    // JPEG stores nothing (JpegError); a file that cannot be written throws
    // UserError, and then no file of the photo carries a half-written picture.
    QString store(const QByteArray& source, const QString& orderNumber, int k) const;
    QString storeFile(const QString& sourcePath, const QString& orderNumber, int k) const;
    // The same under the name the order may take (orders::PhotoNames): its
    // own, or a free one when the order's name is another's.
    QString store(const QByteArray& source, const QString& orderNumber, int k, orders::PhotoNames& names) const;
    QString storeFile(const QString& sourcePath, const QString& orderNumber, int k, orders::PhotoNames& names) const;

private:
    QString storeAs(const QByteArray& source, const QByteArray& reduced, const QString& line) const;
    static QByteArray readSource(const QString& sourcePath);

    QString m_dataDirectory;
    QString m_year;
};

} // namespace vigilo::imports
