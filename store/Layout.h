#pragma once

#include <QString>

#include <vector>

namespace vigilo::store {

enum class FieldType { Alpha, Logical, Date, Integer, AutoInc, Memo };

struct FieldDef {
    QString name;
    FieldType type = FieldType::Alpha;
    int width = 0; // characters of an Alpha field; 0 otherwise
};

struct IndexDef {
    QString name;
    QString field;
    bool primary = false;
    bool caseInsensitive = false;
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
