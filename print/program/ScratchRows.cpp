/*
 * Reads the print scratch table into rows of text for one report. readScratchRows opens the table
 * on the print alias and checks that every field of the report's layout exists with a matching
 * kind. It then turns each record into a ScratchRow keyed by field name, with dates in the short
 * form and null fields or empty dates as empty text. Engine failures while opening or reading come
 * back as BadTable print errors that name the table's native path.
 */
#include "print/program/ScratchRows.h"

#include "environment/DataEnvironment.h"
#include "platform/Dates.h"
#include "print/PrintTexts.h"
#include "print/ProtocolPrint.h"
#include "print/WatchPrint.h"
#include "store/EngineError.h"
#include "store/Table.h"

#include <QDir>

namespace vigilo::print {

using store::FieldType;

namespace {

// Memo and alpha fields both hold text; a table that declares one as the
// other still reads alike.
bool sameKind(FieldType a, FieldType b)
{
    auto isText = [](FieldType t) { return t == FieldType::Alpha || t == FieldType::Memo; };
    return a == b || (isText(a) && isText(b));
}

// Fields are checked in layout order and the first one that is absent or of another kind throws,
// so the message names only that field.
void requireLayout(const store::Table& table, const std::vector<store::FieldDef>& layout, const PrintRequest& request,
                   const QString& shownPath)
{
    for (const store::FieldDef& wanted : layout) {
        if (!table.hasField(wanted.name))
            throw PrintError(PrintError::BadTable, filled(kFieldMissing, {shownPath, request.identifier, wanted.name}));
        // The index is taken only after hasField has confirmed the name, so it points into
        // fields().
        const auto index = static_cast<size_t>(table.fieldIndex(wanted.name));
        if (!sameKind(table.fields()[index].type, wanted.type))
            throw PrintError(PrintError::BadTable, filled(kFieldType, {shownPath, request.identifier, wanted.name}));
    }
}

QString printedText(const store::Table& table, const store::FieldDef& field)
{
    // A null field prints empty whatever its type; this is checked before the date branch, so a
    // null date is never formatted.
    if (table.isNull(field.name))
        return {};
    if (field.type == FieldType::Date) {
        const QDate day = table.date(field.name);
        return platform::Dates::isEmptyDate(day) ? QString() : platform::Dates::formatDate(day);
    }
    return table.text(field.name);
}

} // namespace

std::vector<store::FieldDef> layoutOf(ReportKind report)
{
    switch (report) {
    case ReportKind::DiscountList:
        return discountListFields();
    case ReportKind::ExpiryList:
        return expiryListFields();
    case ReportKind::StornoProtocol:
    case ReportKind::DeletionProtocol:
        return ProtocolPrint::layout();
    }
    return {};
}

std::vector<ScratchRow> readScratchRows(store::Session& session, const PrintRequest& request)
{
    // Until the table object exists, a message can only name the requested table; after that it
    // shows the resolved path with the platform's separators.
    QString shownPath = request.tableName;
    try {
        store::Table table(session, environment::kPrintAlias, request.tableName);
        shownPath = QDir::toNativeSeparators(table.path());
        if (!table.exists())
            throw PrintError(PrintError::BadTable, filled(kTableMissing, {shownPath}));
        table.open();
        const std::vector<store::FieldDef> layout = layoutOf(request.report);
        requireLayout(table, layout, request, shownPath);
        std::vector<ScratchRow> rows;
        // Each row holds exactly the fields of the layout, whatever else the table declares.
        for (table.first(); !table.eof(); table.next()) {
            QHash<QString, QString> values;
            for (const store::FieldDef& field : layout)
                values.insert(field.name, printedText(table, field));
            rows.emplace_back(std::move(values));
        }
        // A table with no records is an error rather than an empty report.
        if (rows.empty())
            throw PrintError(PrintError::BadTable, filled(kTableEmpty, {shownPath}));
        return rows;
    } catch (const store::EngineError& error) {
        throw PrintError(PrintError::BadTable, filled(kTableUnreadable, {shownPath, error.message()}));
    }
}

} // namespace vigilo::print
