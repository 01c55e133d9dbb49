/*
 * Builds the input files for the TipCars import tests. It writes dBase tables by turning a
 * DbaseSpec into a temporary JSON file and running dbase_writer.py on it, encodes one-colour
 * JPEGs, and reads and writes raw files. TipCarsSetup's constructor points the ZURUV_TIPCARS alias
 * at ROOT/TIPCARS/ and writes the model list, code lists and configuration there. After that,
 * writeOffers, writePhoto and markNewerVersion add the offer table, photos and version file to the
 * same directory.
 */
#include "TipCarsFixture.h"

#include "imports/PhotoReduction.h"
#include "platform/TextFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryFile>

#include <gtest/gtest.h>

namespace vigilo::test {

namespace {

// The offer table's fields in the dbf module's syntax. writeOffers takes its column order from
// this list, so any name an offer map lacks gets an empty QVariant, which the header calls blank.
const char* const kOfferFields =
    "KLIC C(5); MODEL C(40); POPIS C(60); ROKVYR C(6); ROK C(1); KAROS C(2); KAROSD C(2); Dveri N(2,0); "
    "OBSAH N(5,0); PALIVO C(2); BARVA C(30); STAV C(1); NAJETO N(7,0); STK C(6); CENA N(9,0); CENAOK C(1); "
    "LEAS C(2); POZN M; POZNK C(2); POZNP C(1); POZNN C(1); DATUM D; PRIZ C(1); JN C(1); VYKON N(4,0); JV C(1); "
    "MENA C(1); SERVIS C(1); POCMIST N(2,0); LSPLATKA N(7,0); LPOCSPL N(3,0); BEZDPH C(1); VYBAVA2 M; "
    "EVIDC C(20); FOTOM C(20); UKLIC C(10); VIN C(20); UKAZVIN C(1); CEBIAREP C(20); POZNMF M; OVERENO C(1); "
    "ARCHIV C(1)";

// Keeps the first space-separated word of each semicolon-separated entry: "KLIC C(5); POZN M"
// gives KLIC and POZN.
QStringList fieldNames(const QString& fields)
{
    QStringList names;
    for (const QString& field : fields.split(QLatin1Char(';')))
        names << field.trimmed().section(QLatin1Char(' '), 0, 0);
    return names;
}

} // namespace

void writeDbase(const DbaseSpec& spec)
{
    // Rows and deleted indexes become QVariant lists so that QJsonDocument::fromVariant writes
    // them as JSON arrays. Deleted indexes count rows from 0: {1} drops the second row.
    QVariantList rows;
    for (const QVariantList& row : spec.rows)
        rows << QVariant(row);
    QVariantList deleted;
    for (int index : spec.deleted)
        deleted << index;
    const QVariantMap json{{"path", spec.path}, {"fields", spec.fields}, {"rows", rows},
                           {"type", spec.type}, {"codepage", spec.codepage}, {"deleted", deleted}};
    // QTemporaryFile keeps the spec on disk until specFile goes out of scope at the end of the
    // function, which is after the writer has read it.
    QTemporaryFile specFile;
    // ASSERT_* inside a void function returns only from this function, so a caller carries on
    // after a failure. The current test is still marked failed.
    ASSERT_TRUE(specFile.open());
    specFile.write(QJsonDocument::fromVariant(json).toJson());
    // Closing flushes the JSON to disk before the external process opens the file by name.
    specFile.close();
    QDir().mkpath(QFileInfo(spec.path).absolutePath());
    // Clears any table left at the path so that what is read afterwards comes from this spec
    // alone.
    QFile::remove(spec.path);
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral(TIPCARS_TEST_DIR "/dbase_writer.py"), specFile.fileName()});
    // A writer that cannot start, or runs past 60 seconds, fails here rather than blocking the
    // test.
    ASSERT_TRUE(python.waitForFinished(60000));
    // The writer's standard error goes into the failure message, so a bad field list or value can
    // be traced.
    ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
}

QVariant dbaseDate(int year, int month, int day)
{
    // The date is wrapped in a map under "date" in ISO form rather than sent as a bare string:
    // dbaseDate(2017, 3, 12) gives {"date": "2017-03-12"}.
    return QVariantMap{{"date", QDate(year, month, day).toString(QStringLiteral("yyyy-MM-dd"))}};
}

QByteArray jpegPicture(int width, int height, const QColor& colour)
{
    imports::Picture picture;
    picture.width = width;
    picture.height = height;
    // The product is taken in size_t: 640 × 480 × 3 reserves 921600 bytes.
    picture.rgb.reserve(static_cast<size_t>(width) * height * 3);
    for (int i = 0; i < width * height; ++i) {
        picture.rgb.push_back(static_cast<std::uint8_t>(colour.red()));
        picture.rgb.push_back(static_cast<std::uint8_t>(colour.green()));
        picture.rgb.push_back(static_cast<std::uint8_t>(colour.blue()));
    }
    return imports::encodeJpeg(picture, 90);
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    // A missing or unreadable file gives an empty array, the same result as an empty file.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    // Parent directories are made first. A failed open fails the test and returns before writing.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

TipCarsSetup::TipCarsSetup(TestInstallation& inst) : m_inst(inst)
{
    // The directory must exist before the alias points at it and before the writer puts tables
    // into it.
    QDir().mkpath(directory());
    inst.session.setAlias(QStringLiteral("ZURUV_TIPCARS"), directory());
    inst.writeFile(QStringLiteral("PRG/TipCars.ddd"), {QStringLiteral("1")});

    // The model list. octavia() uses its KLIC "OA".
    writeDbase({directory() + "caccars.dbf", "KLIC C(5); TEXT C(40); NAHR C(1)",
                {{"", "Osobní", ""},
                 {"OA", "Octavia", ""},
                 {"OF", "Fabia", "1"},
                 {"OZ", "Ostatní", ""},
                 {"", "Nákladní", ""},
                 {"NA", "Avia", ""},
                 {"OC", "Zetor", ""}}});
    // The code lists hold the KAROS B, PALIVO D, STAV U and LEAS A codes that octavia() uses, and
    // the KL, ABS and RAD equipment codes. octavia()'s XX equipment code appears nowhere here.
    writeDbase({directory() + "cacisel.dbf", "DRUH C(1); KLIC C(3); SKUP C(3); KLICE C(4); TEXT C(70)",
                {{"B", "", "10", "", "bílá"},
                 {"B", "", "12", "", "stříbrná metalíza"},
                 {"D", "D", "", "", "Nákladní"},
                 {"K", "B", "", "", "kombi"},
                 {"K", "A", "", "", "limuzína"},
                 {"L", "A", "", "", "leasing"},
                 {"P", "B", "", "", "benzín"},
                 {"P", "D", "", "", "nafta"},
                 {"S", "U", "", "", "ojetý"},
                 {"Z", "X", "", "", "servisní knížka"},
                 {"V", "", "", "KL", "klimatizace"},
                 {"V", "", "", "ABS", "ABS"},
                 {"V", "", "", "RAD", "rádio"},
                 // A colour list further down is not the first run of list B: never found.
                 {"B", "", "77", "", "fialová"}}});
    writeDbase({directory() + "caconf.dbf", "INTKOD C(12)", {{"DEALER0001XX"}}});
}

QString TipCarsSetup::directory() const
{
    // Appends "TIPCARS/" to the root, so callers join file names with a plain +.
    return m_inst.root() + QStringLiteral("TIPCARS/");
}

void TipCarsSetup::writeOffers(const QList<QVariantMap>& offers)
{
    // Only path and fields are given: rows start empty, and type db3, code page cp1250 and no
    // deleted rows come from DbaseSpec's defaults.
    DbaseSpec spec{directory() + "Caoffer.dbf", QString::fromLatin1(kOfferFields), {}};
    const QStringList names = fieldNames(spec.fields);
    // Each offer becomes one row in kOfferFields order. Keys outside that list are ignored, and
    // because QVariantMap lookup is case-sensitive, Dveri must keep its mixed case.
    for (const QVariantMap& offer : offers) {
        QVariantList row;
        for (const QString& name : names)
            row << offer.value(name);
        spec.rows << row;
    }
    writeDbase(spec);
}

QVariantMap TipCarsSetup::octavia(const QString& uklic)
{
    // Every key matches a kOfferFields name. DATUM goes through dbaseDate, and the memo fields
    // POZN and POZNMF carry CRLF line breaks.
    return {
        {"KLIC", "OA"},          {"MODEL", "Škoda Octavia"}, {"POPIS", "1.9 TDI *Elegance*"},
        {"ROKVYR", "200905"},    {"ROK", "P"},               {"KAROS", "B"},
        {"Dveri", 5},            {"OBSAH", 1896},            {"PALIVO", "D"},
        {"BARVA", "*12"},        {"STAV", "U"},              {"NAJETO", 120000},
        {"STK", "201803"},       {"CENA", 189000},           {"CENAOK", "A"},
        {"LEAS", "A"},           {"POZN", "Garážované.\r\nServisní knížka."},
        {"POZNK", "X"},          {"POZNP", "A"},             {"POZNN", "N"},
        {"DATUM", dbaseDate(2017, 3, 12)},                   {"PRIZ", "A"},
        {"JN", "K"},             {"VYKON", 77},              {"JV", "K"},
        {"MENA", "K"},           {"SERVIS", "A"},            {"POCMIST", 5},
        {"LSPLATKA", 0},         {"LPOCSPL", 0},             {"BEZDPH", "N"},
        {"VYBAVA2", "KL|ABS|XX|RAD|"},                       {"EVIDC", "S-1234"},
        {"FOTOM", "ab"},         {"UKLIC", uklic},           {"VIN", "TMBCE21Z092000001"},
        {"UKAZVIN", "A"},        {"CEBIAREP", "CB123"},      {"POZNMF", "Top stav.\r\nNové pneu."},
        {"OVERENO", "A"},        {"ARCHIV", "N"},
    };
}

void TipCarsSetup::writePhoto(const QString& name, const QByteArray& bytes)
{
    writeFile(directory() + name, bytes);
}

void TipCarsSetup::markNewerVersion()
{
    // The file holds only the [Verze] section line.
    platform::TextFile::writeLines(directory() + "VerzeDat.ini", {QStringLiteral("[Verze]")});
}

} // namespace vigilo::test
