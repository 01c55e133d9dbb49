#pragma once

#include "print/program/PrintRequest.h"
#include "store/Layout.h"
#include "store/Session.h"

#include <QHash>
#include <QString>

#include <vector>

namespace vigilo::print {

// One row of the scratch table as it is printed: every field of the
// report's layout as text, dates in the short form, an empty date empty.
class ScratchRow {
public:
    explicit ScratchRow(QHash<QString, QString> values) : m_values(std::move(values)) {}
    // The text of a field of the layout; empty for any other name.
    QString operator[](const QString& field) const { return m_values.value(field); }

private:
    QHash<QString, QString> m_values;
};

// The fields a report reads: the layout the system writes for it.
std::vector<store::FieldDef> layoutOf(ReportKind report);

// Reads the scratch table of the request from alias "ZURUV1". Throws
// PrintError (BadTable) when the table is missing, cannot be read, lacks a
// field of the report's layout or holds no rows.
std::vector<ScratchRow> readScratchRows(store::Session& session, const PrintRequest& request);

} // namespace vigilo::print
