#pragma once

#include "environment/Settings.h"
#include "orders/TableNames.h"
#include "store/Layout.h"
#include "store/Table.h"
#include "ui/Dialogs.h"

#include <QString>

#include <vector>

namespace vigilo::print {

// What every printout shares: the scratch table the external print program
// reads, the company block, grouped amounts and the start of the program.

inline const QString kScratchTableName = orders::tableNames::kPrintScratch;
// The print program, under the program directory.
inline const QString kPrintProgram = QStringLiteral("Print\\Print_Taliso.exe");

// 1234567 -> "1 234 567"; 950 -> "950"; negative amounts keep their sign.
QString groupedAmount(qint64 amount);

// The company fields that follow the vehicle fields of every layout.
std::vector<store::FieldDef> companyFields();
// Fills them on the record being appended; texts are cut by the field widths.
void fillCompanyFields(store::Table& table, const environment::InstallationIdentity& identity,
                       const environment::CompanyBlock& firma);

// Recreates the scratch table (or another of the print program's tables)
// with the fields given, always in the environment of alias "ZURUV1", and
// leaves the handle open on it. On a database server a table there that
// holds those fields is emptied instead.
void createScratchTable(store::Table& table, const std::vector<store::FieldDef>& fields,
                        const QString& tableName = kScratchTableName);
// The scratch table a server holds for every printout: each field of every
// printout's layout, at its greatest width.
store::TableLayout scratchTableLayout();

// Starts PD "Print\Print_Taliso.exe" with the parameter text, detached and
// not waited for. When it cannot be started at all (missing, not
// executable) the user is told so, since nothing would be printed; false then.
bool startPrintProgram(const QString& programDirectory, const QString& parameterText, ui::Dialogs& dialogs,
                       environment::Language language);

} // namespace vigilo::print
