#pragma once

#include "store/Layout.h"
#include "store/Session.h"

#include <QDate>
#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace vigilo::test {

// A field's value as a test compares it: its text, and whether it is null.
struct FieldValue {
    QString text;
    bool null = true;
    bool operator==(const FieldValue&) const = default;
};
using RowValues = QMap<QString, FieldValue>; // by field name

// Values for every field of a layout, distinct per table and seed: texts at
// their full width with Czech letters, multi-line memos, flags of both
// kinds, dates and (negative) integers.
QString fullWidthText(const QString& seed, int width);
QString valueFor(const store::FieldDef& def, int position, const QString& seed);

// Writes one row of an order into a table of the alias, every field filled
// (PORADI left to the table, or given for the overview). Overrides replace
// the generated text of named fields ("" stores a null).
void putRow(store::Session& session, const QString& alias, const store::TableLayout& layout,
            const QString& orderNumber, const QString& seed, const QMap<QString, QString>& overrides = {},
            std::optional<qint64> poradi = std::nullopt);

const store::TableLayout& layoutOf(const QString& tableName);

// A row holding only the fields given (texts as a user would type them), the
// rest null; a new overview row gets the next PORADI.
void putSparseRow(store::Session& session, const QString& alias, const QString& tableName,
                  const QString& orderNumber, const QMap<QString, QString>& fields);

// All four rows of an order, filled; DATUM_PRIJETI and the photo list as given.
void putOrder(store::Session& session, const QString& alias, const QString& orderNumber, const QString& seed,
              const QDate& intake, const QStringList& photos = {});

// The row of the order in a table, or an empty map when there is none.
RowValues readRow(store::Session& session, const QString& alias, const QString& tableName,
                  const QString& orderNumber);
qint64 rowCount(store::Session& session, const QString& alias, const QString& tableName);

// A small real JPEG photograph.
void writeJpeg(const QString& path, int seed);
QByteArray fileBytes(const QString& path);
void writeBytes(const QString& path, const QByteArray& bytes);

} // namespace vigilo::test
