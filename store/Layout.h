#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace vigilo::store {

enum class FieldType { Alpha, Logical, Date, Integer, AutoInc, Memo };

// What a field was in the Paradox table it was imported from, so that an
// export can give the table back as it came. Kept as stored: nothing here
// says the type code is one the export knows.
struct ParadoxOrigin {
    int type = 0;      // the field type code of the table's header
    int size = 0;      // its size in the header; a BCD field's digits after the point
    int codePage = 0;  // the table's code page
    bool key = false;  // one of the leading fields that make the primary key

    bool operator==(const ParadoxOrigin&) const = default;
};

struct FieldDef {
    QString name;
    FieldType type = FieldType::Alpha;
    int width = 0; // characters of an Alpha field; 0 otherwise
    std::optional<ParadoxOrigin> origin = std::nullopt; // only a field an import made
};

struct IndexDef {
    QString name;
    QString field;
    bool primary = false;
    bool caseInsensitive = false;
};

// An index of two or more fields that an engine may keep of its own accord
// so that a query need not walk the whole table. Not part of a layout: the
// records program's tables have the layout's indexes only, each of one field.
struct QueryIndex {
    QString name;
    QStringList fields;
};

struct TableLayout {
    QString tableName; // as the records program names it, e.g. "Prijeti.DB"
    std::vector<FieldDef> fields;
    std::vector<IndexDef> indexes;

    int indexOf(const QString& field) const; // -1 when absent, case ignored
};

inline FieldDef alpha(const char* name, int width) { return {QString::fromLatin1(name), FieldType::Alpha, width}; }
inline FieldDef logical(const char* name) { return {QString::fromLatin1(name), FieldType::Logical, 0}; }
inline FieldDef date(const char* name) { return {QString::fromLatin1(name), FieldType::Date, 0}; }
inline FieldDef integer(const char* name) { return {QString::fromLatin1(name), FieldType::Integer, 0}; }
inline FieldDef autoinc(const char* name) { return {QString::fromLatin1(name), FieldType::AutoInc, 0}; }
inline FieldDef memo(const char* name) { return {QString::fromLatin1(name), FieldType::Memo, 0}; }

} // namespace vigilo::store
