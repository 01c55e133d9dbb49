/*
 * Prepares what every printout hands to the external print program: the scratch table it reads,
 * the company block written into each row, and the start of the program itself. scratchTableLayout
 * merges the layouts of all printouts into the one table a database server keeps.
 * createScratchTable empties that table when it still fits, or else recreates a table with the
 * fields asked for. Either way it leaves the table open for rows to be appended. startPrintProgram
 * then launches the program with a parameter text that names that table and the report.
 */
#include "print/PrintJob.h"

#include "environment/DataEnvironment.h"
#include "platform/Paths.h"
#include "platform/Process.h"
#include "print/PrintTexts.h"
#include "print/ProtocolPrint.h"
#include "print/WatchPrint.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace vigilo::print {

using store::alpha;

QString groupedAmount(qint64 amount)
{
    const QString digits = QString::number(amount < 0 ? -amount : amount);
    QString grouped;
    for (qsizetype i = 0; i < digits.size(); ++i) {
        // Digits are grouped from the right: for "1234567", with size 7, a space goes before index
        // 1 and index 4, where 6 and 3 digits remain.
        if (i > 0 && (digits.size() - i) % 3 == 0)
            grouped += QLatin1Char(' ');
        grouped += digits[i];
    }
    return amount < 0 ? QLatin1Char('-') + grouped : grouped;
}

std::vector<store::FieldDef> companyFields()
{
    return {alpha("ZURUV_OBCHJMENO", 40), alpha("ZURUV_DODATEK_OBCHJM", 40), alpha("ZURUV_ICO", 15),
            alpha("ZURUV_ULICE", 40),     alpha("ZURUV_PSC_MESTO", 47),      alpha("ZURUV_MESTO", 40),
            alpha("ZURUV_DIC", 15),       alpha("ZURUV_TELEFON", 40),        alpha("ZURUV_FAX", 40),
            alpha("ZURUV_MOBIL", 40),     alpha("ZURUV_EMAIL", 40),          alpha("ZURUV_WWW", 40),
            alpha("ZURUV_POBOCKA_NAZEV", 50), alpha("ZURUV_POBOCKA_SIDLO", 50)};
}

namespace {

// "tel.:  " + value, or nothing when the value is empty.
QString prefixed(const char* prefix, const QString& value)
{
    return value.isEmpty() ? QString() : QString::fromUtf8(prefix) + value;
}

} // namespace

void fillCompanyFields(store::Table& table, const environment::InstallationIdentity& identity,
                       const environment::CompanyBlock& firma)
{
    table.setText(QStringLiteral("ZURUV_OBCHJMENO"), identity.tradeName);
    table.setText(QStringLiteral("ZURUV_DODATEK_OBCHJM"), identity.supplement);
    // Unlike the fields below, the company ID gets its prefix even when it is empty.
    table.setText(QStringLiteral("ZURUV_ICO"), QStringLiteral("IČ ") + identity.companyId);
    table.setText(QStringLiteral("ZURUV_ULICE"), firma.ulice);
    // Postcode and town are joined by a space; this field is 47 wide against the town field's 40.
    table.setText(QStringLiteral("ZURUV_PSC_MESTO"), firma.psc + QLatin1Char(' ') + firma.mesto);
    table.setText(QStringLiteral("ZURUV_MESTO"), firma.mesto);
    table.setText(QStringLiteral("ZURUV_DIC"), prefixed("DIČ ", firma.dic));
    table.setText(QStringLiteral("ZURUV_TELEFON"), prefixed("tel.:  ", firma.tel));
    table.setText(QStringLiteral("ZURUV_FAX"), prefixed("fax.:  ", firma.fax));
    table.setText(QStringLiteral("ZURUV_MOBIL"), prefixed("mobil  ", firma.mobil));
    table.setText(QStringLiteral("ZURUV_EMAIL"), prefixed("e-mail ", firma.email));
    table.setText(QStringLiteral("ZURUV_WWW"), prefixed("web :  ", firma.www));
    table.setText(QStringLiteral("ZURUV_POBOCKA_NAZEV"), firma.pobockaNazev);
    table.setText(QStringLiteral("ZURUV_POBOCKA_SIDLO"), firma.pobockaSidlo);
}

store::TableLayout scratchTableLayout()
{
    store::TableLayout layout{kScratchTableName, {}, {}};
    // A field named in several layouts, compared without regard to case, is kept once, with the
    // first layout's type and the widest width: widths 30 and 40 give 40.
    for (const auto& fields : {discountListFields(), expiryListFields(), ProtocolPrint::layout()}) {
        for (const store::FieldDef& field : fields) {
            const auto same = std::find_if(layout.fields.begin(), layout.fields.end(), [&](const store::FieldDef& f) {
                return f.name.compare(field.name, Qt::CaseInsensitive) == 0;
            });
            if (same == layout.fields.end())
                layout.fields.push_back(field);
            else
                same->width = std::max(same->width, field.width);
        }
    }
    return layout;
}

namespace {

// Whether the open table has every field, each of its type and at least its width.
bool holdsFields(const store::Table& table, const std::vector<store::FieldDef>& fields)
{
    return std::all_of(fields.begin(), fields.end(), [&](const store::FieldDef& wanted) {
        // fieldIndex is used only after hasField has found the field.
        if (!table.hasField(wanted.name))
            return false;
        const store::FieldDef& found = table.fields()[static_cast<size_t>(table.fieldIndex(wanted.name))];
        return found.type == wanted.type && found.width >= wanted.width;
    });
}

} // namespace

void createScratchTable(store::Table& table, const std::vector<store::FieldDef>& fields, const QString& tableName)
{
    // The handle is closed first so that the new alias and table name take effect on the next
    // open.
    table.close();
    table.setAlias(environment::kPrintAlias);
    table.setTableName(tableName);
    // A workstation's role on a server may write rows but not make tables:
    // the table made there for every printout (scratchTableLayout) is emptied.
    if (table.session().isOnServer(environment::kPrintAlias) && table.exists()) {
        table.open();
        if (holdsFields(table, fields)) {
            // Rows are deleted from the first one until none is left, since this role may not drop
            // or recreate the table.
            for (table.first(); !table.isEmpty();)
                table.deleteRecord();
            return;
        }
        // A server table that lacks a field, or has one of another type or too narrow, is closed
        // and recreated like a local one.
        table.close();
    }
    table.create(store::TableLayout{tableName, fields, {}});
    table.open();
}

bool startPrintProgram(const QString& programDirectory, const QString& parameterText, ui::Dialogs& dialogs,
                       environment::Language language)
{
    // findExisting yields an empty path when the program is not there, and the executable check
    // catches a file that cannot be run.
    QString program = platform::Paths::findExisting(programDirectory, kPrintProgram);
    const bool started =
        !program.isEmpty() && QFileInfo(program).isExecutable() && platform::startDetached(program, {parameterText});
    if (!started) {
        if (program.isEmpty())
            program = platform::Paths::resolve(programDirectory, kPrintProgram);
        dialogs.warning(kPrintProgramNotStarted.in(language).arg(QDir::toNativeSeparators(program)),
                        environment::kWarningCaption.in(language));
    }
    return started;
}

} // namespace vigilo::print
