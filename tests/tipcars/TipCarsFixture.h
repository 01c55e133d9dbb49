#pragma once

#include "TestInstallation.h"

#include <QByteArray>
#include <QColor>
#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <ostream>

// Failures show the texts themselves.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace vigilo::test {

// A dBase table as the tests want it, written by Debian's python3-dbf
// (dbase_writer.py): a writer that knows nothing of the reader under test.
struct DbaseSpec {
    QString path;
    QString fields; // the dbf module's list: "KLIC C(5); POZN M; CENA N(9,0); DATUM D"
    QList<QVariantList> rows;
    QString type = QStringLiteral("db3");
    QString codepage = QStringLiteral("cp1250");
    QList<int> deleted = {};
};
// Fails the current test when the writer fails.
void writeDbase(const DbaseSpec& spec);
QVariant dbaseDate(int year, int month, int day);

// A real JPEG picture of one colour.
QByteArray jpegPicture(int width, int height, const QColor& colour);
QByteArray readFile(const QString& path);
void writeFile(const QString& path, const QByteArray& bytes);

// An installation of 2017 with a TipCars program beside it: the alias
// ZURUV_TIPCARS pointing at ROOT/TIPCARS/, "TipCars.ddd" in the program
// directory, and its model list, code lists and configuration.
class TipCarsSetup {
public:
    explicit TipCarsSetup(TestInstallation& inst);

    QString directory() const; // ends with "/"
    // "Caoffer.dbf" with these offers; a field not given is blank.
    void writeOffers(const QList<QVariantMap>& offers);
    // A plain offer: the Octavia of the model list, offered, with photos
    // named after UKLIC.
    static QVariantMap octavia(const QString& uklic = QStringLiteral("101"));
    void writePhoto(const QString& name, const QByteArray& bytes);
    // "VerzeDat.ini": the newer TipCars photo references.
    void markNewerVersion();

private:
    TestInstallation& m_inst;
};

} // namespace vigilo::test
