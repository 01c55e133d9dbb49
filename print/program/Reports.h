#pragma once

#include "print/program/PrintRequest.h"
#include "print/program/ScratchRows.h"
#include "print/program/Sheet.h"

#include <QDate>

#include <vector>

namespace vigilo::print {

// What a report takes from the lot's settings and the day.
struct ReportSettings {
    environment::Language language = environment::Language::Czech;
    QString currency = QStringLiteral("Kč"); // Mena_aktualni, after amounts the row holds bare
    bool cutsAreAmounts = false;            // Sleva_oKc: the planned discount is an amount to subtract
    QDate today;
};

// Lays out the rows of the scratch table as the report the identifier names:
// the discount list as a table, the expiry lists line for line in a
// fixed-width font, the protocols as a form for each row.
Report makeReport(ReportKind kind, const std::vector<ScratchRow>& rows, const ReportSettings& settings);

} // namespace vigilo::print
