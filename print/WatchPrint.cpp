/*
 * Builds the scratch-table layouts of the two watch lists and writes their rows into the table
 * that the current ListTarget names: one record per query row, or one per text line. Each writer
 * creates that table from its field list, then appends and posts one record at a time. It fills
 * the company fields on every record, so any single row carries the lot's heading. The print
 * methods run the matching writer and then start the print program with its fixed parameter text,
 * so setTarget must be called before a write to send the rows to a table other than the default.
 */
#include "print/WatchPrint.h"

#include "print/PrintJob.h"
#include "store/Table.h"

namespace vigilo::print {

using store::alpha;
using store::date;
using store::integer;

namespace {

// Appends the shared company fields after the list's own fields, so both list layouts end with the
// same block of company columns.
std::vector<store::FieldDef> withCompanyFields(std::vector<store::FieldDef> fields)
{
    for (store::FieldDef& field : companyFields())
        fields.push_back(std::move(field));
    return fields;
}

// Copies a date as it stands; a date never set stays unset.
void copyDate(store::Table& to, const store::Query& from, const QString& field)
{
    if (!from.isNull(field))
        to.setDate(field, from.date(field));
}

} // namespace

// STK is pushed after the company fields, so in this layout it is the very last field rather than
// one of the list's own leading fields.
std::vector<store::FieldDef> discountListFields()
{
    std::vector<store::FieldDef> fields = withCompanyFields({
        integer("PORADI"), alpha("CIS_ZAK", 10), date("DAT_PRIJETI"), alpha("ZNACKA_TYP", 30),
        alpha("ROKVYR", 10), alpha("V_PROVOZU_OD", 18), alpha("TACH_KM", 12), alpha("PUVODNI_CENA", 15),
        alpha("SLEVA_CENA", 15), date("DAT_SLEVY"), alpha("BARVA", 20), alpha("SPZ", 12), alpha("PALIVO", 20),
        alpha("VIN", 17), alpha("PRODAVAJICI", 60)});
    fields.push_back(alpha("STK", 10));
    return fields;
}

std::vector<store::FieldDef> expiryListFields()
{
    // writeExpiryList fills only RADEK and the company fields, so PORADI and R1 to R13 stay unset
    // in every record.
    return withCompanyFields({
        integer("PORADI"), alpha("RADEK", 100), date("R1"), alpha("R2", 30), alpha("R3", 10), alpha("R4", 18),
        alpha("R5", 12), alpha("R6", 15), alpha("R7", 15), date("R8"), alpha("R9", 20), alpha("R10", 12),
        alpha("R11", 20), alpha("R12", 17), alpha("R13", 60)});
}

WatchPrint::WatchPrint(store::Session& session, const environment::InstallationIdentity& identity,
                       const environment::StartupSettings& settings, QString programDirectory,
                       ui::Dialogs& dialogs)
    : m_session(session), m_identity(identity), m_settings(settings), m_programDirectory(std::move(programDirectory)),
      m_dialogs(dialogs)
{
}

void WatchPrint::writeDiscountList(store::Query& listed)
{
    store::Table TableTiskPrehledy(m_session);
    createScratchTable(TableTiskPrehledy, discountListFields(), m_target.tableName);
    // The space goes in front of the currency text, so each written amount is the grouped number,
    // one space, then the currency.
    const QString currency = QLatin1Char(' ') + m_settings.menaAktualni;
    // The query is rewound to its first row, so its earlier position does not matter; an empty
    // query writes no records at all.
    for (listed.first(); !listed.eof(); listed.next()) {
        TableTiskPrehledy.append();
        TableTiskPrehledy.setInteger(QStringLiteral("PORADI"), listed.integer(QStringLiteral("PORADI")));
        TableTiskPrehledy.setText(QStringLiteral("CIS_ZAK"), listed.text(QStringLiteral("CIS_ZAK")));
        copyDate(TableTiskPrehledy, listed, QStringLiteral("DAT_PRIJETI"));
        TableTiskPrehledy.setText(QStringLiteral("ZNACKA_TYP"), listed.text(QStringLiteral("ZNACKA_TYP")));
        TableTiskPrehledy.setText(QStringLiteral("ROKVYR"), listed.text(QStringLiteral("ROKVYR")));
        // The query's PROVOZ_OD column is stored under the table's V_PROVOZU_OD name.
        TableTiskPrehledy.setText(QStringLiteral("V_PROVOZU_OD"), listed.text(QStringLiteral("PROVOZ_OD")));
        const QString tachKm = listed.text(QStringLiteral("TACH_KM"));
        // A blank reading leaves TACH_KM unset instead of writing a bare " km".
        if (!tachKm.trimmed().isEmpty())
            TableTiskPrehledy.setText(QStringLiteral("TACH_KM"), tachKm + QStringLiteral(" km"));
        const qint64 price = listed.integer(QStringLiteral("PRODEJ_CENA"));
        // A zero selling price leaves PUVODNI_CENA unset, while SLEVA_CENA below is written even
        // when it is zero.
        if (price != 0)
            TableTiskPrehledy.setText(QStringLiteral("PUVODNI_CENA"), groupedAmount(price) + currency);
        const qint64 cut = listed.integer(QStringLiteral("SLEVA_CENA"));
        TableTiskPrehledy.setText(QStringLiteral("SLEVA_CENA"), groupedAmount(cut) + currency);
        copyDate(TableTiskPrehledy, listed, QStringLiteral("DAT_SLEVY"));
        TableTiskPrehledy.setText(QStringLiteral("BARVA"), listed.text(QStringLiteral("BARVA")));
        TableTiskPrehledy.setText(QStringLiteral("SPZ"), listed.text(QStringLiteral("SPZ")));
        TableTiskPrehledy.setText(QStringLiteral("PALIVO"), listed.text(QStringLiteral("PALIVO")));
        // With withPeople false, VIN and PRODAVAJICI are never written and stay empty in every
        // record.
        if (m_target.withPeople) {
            TableTiskPrehledy.setText(QStringLiteral("VIN"), listed.text(QStringLiteral("VIN")));
            TableTiskPrehledy.setText(QStringLiteral("PRODAVAJICI"), listed.text(QStringLiteral("PRODAVAJICI")));
        }
        fillCompanyFields(TableTiskPrehledy, m_identity, m_settings.firma);
        TableTiskPrehledy.post();
    }
}

void WatchPrint::writeExpiryList(const QStringList& lines)
{
    store::Table TableTiskPrehledy(m_session);
    createScratchTable(TableTiskPrehledy, expiryListFields(), m_target.tableName);
    for (const QString& line : lines) {
        TableTiskPrehledy.append();
        fillCompanyFields(TableTiskPrehledy, m_identity, m_settings.firma);
        TableTiskPrehledy.setText(QStringLiteral("RADEK"), line);
        TableTiskPrehledy.post();
    }
}

bool WatchPrint::printDiscountList(store::Query& listed)
{
    // The result is that of startPrintProgram; the rows are already written even when the program
    // could not be started.
    writeDiscountList(listed);
    return startPrintProgram(m_programDirectory, kDiscountListParameters, m_dialogs, m_settings.language());
}

bool WatchPrint::printExpiryList(const QStringList& lines)
{
    writeExpiryList(lines);
    return startPrintProgram(m_programDirectory, kExpiryListParameters, m_dialogs, m_settings.language());
}

} // namespace vigilo::print
