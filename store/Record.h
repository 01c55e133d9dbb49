#pragma once

#include "store/Layout.h"

#include <QDate>
#include <QHash>
#include <QString>

#include <memory>
#include <string>
#include <vector>

namespace vigilo::store {

// One stored value as the engine holds it.
struct Value {
    enum class Kind : unsigned char { Null, Integer, Text };
    Kind kind = Kind::Null;
    qint64 number = 0;
    std::string text; // UTF-8
};
using Row = std::vector<Value>;

// The fields of an open table or query, found by name without regard to case.
class Columns {
public:
    explicit Columns(std::vector<FieldDef> defs);
    const std::vector<FieldDef>& defs() const { return m_defs; }
    int size() const { return static_cast<int>(m_defs.size()); }
    int indexOf(const QString& name) const; // -1 when absent
    int require(const QString& name) const; // throws EngineError when absent

private:
    std::vector<FieldDef> m_defs;
    QHash<QString, int> m_exact;
    QHash<QString, int> m_upper;
};

// Typed reading and writing of values by field definition: the conversions
// of the engine. An empty field reads as "", 0, 30.12.1899 or false.
namespace Convert {
QString toText(const FieldDef& def, const Value& value);
qint64 toInteger(const FieldDef& def, const Value& value);
QDate toDate(const FieldDef& def, const Value& value);
bool toBoolean(const FieldDef& def, const Value& value);

Value fromText(const FieldDef& def, const QString& text);
Value fromInteger(const FieldDef& def, qint64 number);
Value fromDate(const FieldDef& def, const QDate& date);
Value fromBoolean(const FieldDef& def, bool flag);
} // namespace Convert

// Read access to the current row of a table or query by field name.
class RecordReader {
public:
    virtual ~RecordReader() = default;

    QString text(const QString& field) const;
    qint64 integer(const QString& field) const;
    QDate date(const QString& field) const;
    bool boolean(const QString& field) const;
    bool isNull(const QString& field) const;
    bool hasField(const QString& field) const;

    // Access by position, for walks that read every field.
    const Value& value(int index) const;
    QString text(int index) const;
    const std::vector<FieldDef>& fields() const;
    int fieldIndex(const QString& field) const;

protected:
    virtual const Row* currentRow() const = 0;
    virtual const Columns& columns() const = 0;
};

} // namespace vigilo::store
