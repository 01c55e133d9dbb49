/*
 * Converts field values between their stored form and the text, integer, date and boolean forms
 * callers use, and gives RecordReader its typed getters. A Value is Null, an Integer or UTF-8
 * Text; dates are stored as day numbers and logicals as 0 or 1. Columns finds a field by its exact
 * name first, then without case. Each getter resolves the field with require, which throws for an
 * unknown name, then converts the current row's value by the field's definition. Text that can't
 * be parsed throws an EngineError naming the text and the field.
 */
#include "store/Record.h"

#include "platform/Dates.h"
#include "store/EngineError.h"

#include <optional>

namespace vigilo::store {

using platform::Dates::formatDate;
using platform::Dates::fromDays;
using platform::Dates::parseDate;
using platform::Dates::toDays;

// When names differ only in case, m_upper keeps the later index, since QHash::insert replaces an
// existing key.
Columns::Columns(std::vector<FieldDef> defs) : m_defs(std::move(defs))
{
    for (int i = 0; i < static_cast<int>(m_defs.size()); ++i) {
        m_exact.insert(m_defs[static_cast<size_t>(i)].name, i);
        m_upper.insert(m_defs[static_cast<size_t>(i)].name.toUpper(), i);
    }
}

int Columns::indexOf(const QString& name) const
{
    const auto exact = m_exact.constFind(name);
    if (exact != m_exact.constEnd())
        return exact.value();
    // Gives -1 when no name matches either way.
    return m_upper.value(name.toUpper(), -1);
}

int Columns::require(const QString& name) const
{
    const int index = indexOf(name);
    if (index < 0)
        throw EngineError(QStringLiteral("Field '%1' not found.").arg(name));
    return index;
}

namespace Convert {
namespace {

QString utf8(const Value& value)
{
    return QString::fromUtf8(value.text.data(), static_cast<qsizetype>(value.text.size()));
}

Value textValue(const QString& text)
{
    Value v;
    v.kind = Value::Kind::Text;
    v.text = text.toStdString();
    return v;
}

Value numberValue(qint64 number)
{
    Value v;
    v.kind = Value::Kind::Integer;
    v.number = number;
    return v;
}

[[noreturn]] void invalid(const FieldDef& def, const QString& text)
{
    throw EngineError(QStringLiteral("'%1' is not a valid value for field '%2'.").arg(text, def.name));
}

// Accepts True or False in any case, and 1, -1 or 0, after trimming; anything else, such as "yes",
// gives no value.
std::optional<bool> parseBoolean(const QString& text)
{
    const QString t = text.trimmed();
    if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0 || t == QLatin1String("1")
        || t == QLatin1String("-1"))
        return true;
    if (t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0 || t == QLatin1String("0"))
        return false;
    return std::nullopt;
}

} // namespace

// Text values come back as stored. Integers print by field type: a date as its formatted day, a
// logical as True or False, anything else as a decimal.
QString toText(const FieldDef& def, const Value& value)
{
    switch (value.kind) {
    case Value::Kind::Null:
        return {};
    case Value::Kind::Text:
        return utf8(value);
    case Value::Kind::Integer:
        break;
    }
    switch (def.type) {
    case FieldType::Date:
        return formatDate(fromDays(value.number));
    case FieldType::Logical:
        return value.number ? QStringLiteral("True") : QStringLiteral("False");
    default:
        return QString::number(value.number);
    }
}

// Null and blank text give 0; other text must trim to a whole decimal number or it throws.
qint64 toInteger(const FieldDef& def, const Value& value)
{
    switch (value.kind) {
    case Value::Kind::Null:
        return 0;
    case Value::Kind::Integer:
        return value.number;
    case Value::Kind::Text:
        break;
    }
    const QString text = utf8(value).trimmed();
    if (text.isEmpty())
        return 0;
    bool ok = false;
    const qint64 number = text.toLongLong(&ok);
    if (!ok)
        invalid(def, text);
    return number;
}

// Null and blank text give the empty date, while a stored integer is taken as a day number.
QDate toDate(const FieldDef& def, const Value& value)
{
    switch (value.kind) {
    case Value::Kind::Null:
        return platform::Dates::emptyDate();
    case Value::Kind::Integer:
        return fromDays(value.number);
    case Value::Kind::Text:
        break;
    }
    const QString text = utf8(value);
    if (text.trimmed().isEmpty())
        return platform::Dates::emptyDate();
    const auto date = parseDate(text);
    if (!date)
        invalid(def, text);
    return *date;
}

bool toBoolean(const FieldDef& def, const Value& value)
{
    switch (value.kind) {
    case Value::Kind::Null:
        return false;
    case Value::Kind::Integer:
        return value.number != 0;
    case Value::Kind::Text:
        break;
    }
    const QString text = utf8(value);
    if (text.trimmed().isEmpty())
        return false;
    const auto flag = parseBoolean(text);
    if (!flag)
        invalid(def, text);
    return *flag;
}

// Alpha cuts text to its width when the width is positive, so width 3 turns "abcd" into "abc". For
// the non-text types, blank text gives a Null value and unparsable text throws.
Value fromText(const FieldDef& def, const QString& text)
{
    switch (def.type) {
    case FieldType::Alpha:
        return textValue(def.width > 0 ? text.left(def.width) : text);
    case FieldType::Memo:
        return textValue(text);
    case FieldType::Integer:
    case FieldType::AutoInc: {
        if (text.trimmed().isEmpty())
            return {};
        bool ok = false;
        const qint64 number = text.trimmed().toLongLong(&ok);
        if (!ok)
            invalid(def, text);
        return numberValue(number);
    }
    case FieldType::Date: {
        if (text.trimmed().isEmpty())
            return {};
        const auto date = parseDate(text);
        if (!date)
            invalid(def, text);
        return numberValue(toDays(*date));
    }
    case FieldType::Logical: {
        if (text.trimmed().isEmpty())
            return {};
        const auto flag = parseBoolean(text);
        if (!flag)
            invalid(def, text);
        return numberValue(*flag ? 1 : 0);
    }
    }
    return {};
}

// A text field takes the number's decimal text, cut to its width, and a logical collapses to 0 or
// 1, so 5 becomes 1.
Value fromInteger(const FieldDef& def, qint64 number)
{
    if (def.type == FieldType::Alpha || def.type == FieldType::Memo)
        return fromText(def, QString::number(number));
    if (def.type == FieldType::Logical)
        return numberValue(number != 0 ? 1 : 0);
    return numberValue(number);
}

// An invalid date is stored as the empty date, not as Null.
Value fromDate(const FieldDef& def, const QDate& date)
{
    const QDate d = date.isValid() ? date : platform::Dates::emptyDate();
    if (def.type == FieldType::Alpha || def.type == FieldType::Memo)
        return fromText(def, formatDate(d));
    return numberValue(toDays(d));
}

Value fromBoolean(const FieldDef& def, bool flag)
{
    if (def.type == FieldType::Alpha || def.type == FieldType::Memo)
        return fromText(def, flag ? QStringLiteral("True") : QStringLiteral("False"));
    return numberValue(flag ? 1 : 0);
}

} // namespace Convert

namespace {
// Returned for reads with no row or a bad index, so value() always refers to a live Value.
const Value kNull{};
}

// No current row, or an index out of range, gives Null instead of throwing.
const Value& RecordReader::value(int index) const
{
    const Row* row = currentRow();
    if (!row || index < 0 || index >= static_cast<int>(row->size()))
        return kNull;
    return (*row)[static_cast<size_t>(index)];
}

const std::vector<FieldDef>& RecordReader::fields() const { return columns().defs(); }
int RecordReader::fieldIndex(const QString& field) const { return columns().require(field); }
bool RecordReader::hasField(const QString& field) const { return columns().indexOf(field) >= 0; }

QString RecordReader::text(int index) const
{
    return Convert::toText(columns().defs()[static_cast<size_t>(index)], value(index));
}

QString RecordReader::text(const QString& field) const
{
    return text(columns().require(field));
}

qint64 RecordReader::integer(const QString& field) const
{
    const int i = columns().require(field);
    return Convert::toInteger(columns().defs()[static_cast<size_t>(i)], value(i));
}

QDate RecordReader::date(const QString& field) const
{
    const int i = columns().require(field);
    return Convert::toDate(columns().defs()[static_cast<size_t>(i)], value(i));
}

bool RecordReader::boolean(const QString& field) const
{
    const int i = columns().require(field);
    return Convert::toBoolean(columns().defs()[static_cast<size_t>(i)], value(i));
}

bool RecordReader::isNull(const QString& field) const
{
    return value(columns().require(field)).kind == Value::Kind::Null;
}

} // namespace vigilo::store
