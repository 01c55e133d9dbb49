/*
 * Test helpers that fill and read the order tables of a store session. valueFor makes a value for
 * each field type from a seed and the field's 1-based position. putRow writes a whole row from
 * those values, with PORADI, CIS_ZAK and the caller's overrides taking precedence, and putOrder
 * writes the four rows of one order that way. readRow and rowCount read back through store::Table.
 * writeJpeg, fileBytes and writeBytes create and read files for comparison, making parent
 * directories as needed.
 */
#include "OrderFixture.h"

#include "orders/OrderLayouts.h"
#include "orders/OrderRecords.h"
#include "platform/Dates.h"
#include "store/Table.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>

#include <stdexcept>

namespace vigilo::test {

using store::FieldType;

QString fullWidthText(const QString& seed, int width)
{
    // The pattern is repeated until the width is reached and then cut. For example, seed "aX" with
    // width 10 gives "aX-Příliš ". A width of 0 or less gives an empty string.
    const QString pattern = seed + QStringLiteral("-Příliš žluťoučký kůň úpěl ďábelské ódy-");
    QString out;
    while (out.size() < width)
        out += pattern;
    return out.left(width);
}

// position is the field's 1-based place in the layout, so two fields of the same type still get
// different values.
QString valueFor(const store::FieldDef& def, int position, const QString& seed)
{
    switch (def.type) {
    case FieldType::Alpha:
        // An Alpha value fills exactly def.width characters. The field name is part of the seed,
        // so no two fields share a text.
        return fullWidthText(seed + def.name, def.width);
    case FieldType::Memo:
        // Each memo holds CR LF breaks, an empty line, a '*' and a backslash. These are the
        // characters whose passage through the transfer file the tests check.
        return seed + QStringLiteral(" %1\r\ndruhý řádek\r\n\r\nčtvrtý * řádek\\x").arg(def.name);
    case FieldType::Logical:
        // Positions 3, 6, 9 and so on give False; every other position gives True.
        return position % 3 == 0 ? QStringLiteral("False") : QStringLiteral("True");
    case FieldType::Date:
        // Each position moves the date 37 days from the base date, and the seed's length adds its
        // own days. Position 2 with a three-letter seed lands 2×37+3 = 77 days after the base.
        return platform::Dates::formatDate(QDate(2019, 1, 1).addDays(position * 37 + seed.size()));
    case FieldType::Integer:
    case FieldType::AutoInc:
        // Odd positions give position × 1013 and even positions give −position × 7. So position 3
        // gives 3039 and position 4 gives −28.
        return QString::number(position % 2 ? position * 1013 : -position * 7);
    }
    // Reached only for a type value outside the cases above.
    return {};
}

void putRow(store::Session& session, const QString& alias, const store::TableLayout& layout,
            const QString& orderNumber, const QString& seed, const QMap<QString, QString>& overrides,
            std::optional<qint64> poradi)
{
    store::Table table(session, alias, layout.tableName);
    table.open();
    // Worked out once per row, before append(). It is used only when PORADI is an Integer field
    // and the caller gave no explicit poradi.
    const qint64 nextPoradi = orders::OrderRecords::nextPoradi(table);
    table.append();
    int position = 0;
    for (const store::FieldDef& def : layout.fields) {
        ++position;
        // PORADI never takes a generated value. An explicit poradi wins; otherwise an Integer
        // PORADI gets the table's next number, and any other type is left to the table.
        if (def.name == QLatin1String("PORADI")) {
            if (poradi)
                table.setInteger(def.name, *poradi);
            else if (def.type == FieldType::Integer)
                table.setInteger(def.name, nextPoradi);
            continue;
        }
        // CIS_ZAK always holds the order number, whatever the overrides say, so readRow and
        // table.locate find the row by it.
        if (def.name == QLatin1String("CIS_ZAK")) {
            table.setText(def.name, orderNumber);
            continue;
        }
        const auto override = overrides.constFind(def.name);
        if (override != overrides.constEnd()) {
            // An empty override stores a null rather than an empty text, which the transfer tests
            // use to write null dates, numbers and texts.
            if (override->isEmpty())
                table.setNull(def.name);
            else
                table.setText(def.name, *override);
            continue;
        }
        table.setText(def.name, valueFor(def, position, seed));
    }
    table.post();
}

// Compares case-insensitively against the six known layouts and throws for any other name, so a
// misspelt table name fails the test instead of quietly using a wrong layout.
const store::TableLayout& layoutOf(const QString& tableName)
{
    for (const store::TableLayout* layout : {&orders::layouts::prijeti(), &orders::layouts::prehledy(),
                                             &orders::layouts::tsVyb(), &orders::layouts::tsCheck(),
                                             &orders::layouts::pokladna(), &orders::layouts::mzdy()}) {
        if (layout->tableName.compare(tableName, Qt::CaseInsensitive) == 0)
            return *layout;
    }
    throw std::runtime_error("no layout " + tableName.toStdString());
}

void putSparseRow(store::Session& session, const QString& alias, const QString& tableName,
                  const QString& orderNumber, const QMap<QString, QString>& fields)
{
    store::Table table(session, alias, tableName);
    table.open();
    const qint64 nextPoradi = orders::OrderRecords::nextPoradi(table);
    table.append();
    // Only the first field's type decides whether PORADI is set here. If it is Integer, the row
    // gets the table's next number; otherwise PORADI is left to the table.
    if (table.fields().front().type == FieldType::Integer)
        table.setInteger("PORADI", nextPoradi);
    table.setText("CIS_ZAK", orderNumber);
    // Fields are set as text in key order. Fields not named keep whatever append() left in them.
    for (auto it = fields.begin(); it != fields.end(); ++it)
        table.setText(it.key(), it.value());
    table.post();
}

void putOrder(store::Session& session, const QString& alias, const QString& orderNumber, const QString& seed,
              const QDate& intake, const QStringList& photos)
{
    const QString date = platform::Dates::formatDate(intake);
    // Only the intake date, and on the overview row the photo list, differ from the generated
    // values. The photos are joined with CR LF, as the FOTKY field is read back in the tests.
    putRow(session, alias, orders::layouts::prijeti(), orderNumber, seed, {{"DATUM_PRIJETI", date}});
    putRow(session, alias, orders::layouts::prehledy(), orderNumber, seed,
           {{"DAT_PRIJETI", date}, {"FOTKY", photos.join("\r\n")}});
    putRow(session, alias, orders::layouts::tsVyb(), orderNumber, seed);
    putRow(session, alias, orders::layouts::tsCheck(), orderNumber, seed);
}

RowValues readRow(store::Session& session, const QString& alias, const QString& tableName,
                  const QString& orderNumber)
{
    store::Table table(session, alias, tableName);
    table.open();
    RowValues row;
    // An order number that is not found gives an empty map, which hasOrderRows and the tests treat
    // as "no row".
    if (!table.locate("CIS_ZAK", orderNumber))
        return row;
    for (int i = 0; i < static_cast<int>(table.fields().size()); ++i)
        row.insert(table.fields()[static_cast<size_t>(i)].name,
                   FieldValue{table.text(i), table.value(i).kind == store::Value::Kind::Null});
    return row;
}

qint64 rowCount(store::Session& session, const QString& alias, const QString& tableName)
{
    store::Table table(session, alias, tableName);
    table.open();
    return table.recordCount();
}

void writeJpeg(const QString& path, int seed)
{
    QImage image(16, 12, QImage::Format_RGB32);
    // The hue follows the seed as (seed × 47) mod 360. Seeds 1 and 2 give hues 47 and 94, so the
    // saved files differ in their bytes.
    image.fill(QColor::fromHsv((seed * 47) % 360, 200, 200));
    for (int x = 0; x < 16; ++x)
        image.setPixelColor(x, x % 12, Qt::black);
    // The parent directory is created first, because saving into a directory that does not exist
    // fails.
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (!image.save(path, "JPG"))
        throw std::runtime_error("cannot write test JPEG " + path.toStdString());
}

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened reads as an empty array, so two missing files compare equal.
    // Tests assert that a file is not empty wherever that matters.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

void writeBytes(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // Both a failed open and a short write throw, so a test never goes on with a partly written
    // file.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write " + path.toStdString());
}

} // namespace vigilo::test
