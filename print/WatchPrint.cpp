#include "print/WatchPrint.h"

#include "print/PrintJob.h"
#include "store/Table.h"

namespace vigilo::print {

using store::alpha;
using store::date;
using store::integer;

namespace {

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
    return withCompanyFields({
        integer("PORADI"), alpha("RADEK", 100), date("R1"), alpha("R2", 30), alpha("R3", 10), alpha("R4", 18),
        alpha("R5", 12), alpha("R6", 15), alpha("R7", 15), date("R8"), alpha("R9", 20), alpha("R10", 12),
        alpha("R11", 20), alpha("R12", 17), alpha("R13", 60)});
}

WatchPrint::WatchPrint(store::Session& session, const environment::InstallationIdentity& identity,
                       const environment::StartupSettings& settings, QString programDirectory)
    : m_session(session), m_identity(identity), m_settings(settings), m_programDirectory(std::move(programDirectory))
{
}

void WatchPrint::writeDiscountList(store::Query& listed)
{
    store::Table table(m_session);
    createScratchTable(table, discountListFields());
    const QString currency = QLatin1Char(' ') + m_settings.menaAktualni;
    for (listed.first(); !listed.eof(); listed.next()) {
        table.append();
        table.setInteger(QStringLiteral("PORADI"), listed.integer(QStringLiteral("PORADI")));
        table.setText(QStringLiteral("CIS_ZAK"), listed.text(QStringLiteral("CIS_ZAK")));
        copyDate(table, listed, QStringLiteral("DAT_PRIJETI"));
        table.setText(QStringLiteral("ZNACKA_TYP"), listed.text(QStringLiteral("ZNACKA_TYP")));
        table.setText(QStringLiteral("ROKVYR"), listed.text(QStringLiteral("ROKVYR")));
        table.setText(QStringLiteral("V_PROVOZU_OD"), listed.text(QStringLiteral("PROVOZ_OD")));
        const QString tachKm = listed.text(QStringLiteral("TACH_KM"));
        if (!tachKm.trimmed().isEmpty())
            table.setText(QStringLiteral("TACH_KM"), tachKm + QStringLiteral(" km"));
        const qint64 price = listed.integer(QStringLiteral("PRODEJ_CENA"));
        if (price != 0)
            table.setText(QStringLiteral("PUVODNI_CENA"), groupedAmount(price) + currency);
        table.setText(QStringLiteral("SLEVA_CENA"), groupedAmount(listed.integer(QStringLiteral("SLEVA_CENA"))) + currency);
        copyDate(table, listed, QStringLiteral("DAT_SLEVY"));
        table.setText(QStringLiteral("BARVA"), listed.text(QStringLiteral("BARVA")));
        table.setText(QStringLiteral("SPZ"), listed.text(QStringLiteral("SPZ")));
        table.setText(QStringLiteral("PALIVO"), listed.text(QStringLiteral("PALIVO")));
        table.setText(QStringLiteral("VIN"), listed.text(QStringLiteral("VIN")));
        table.setText(QStringLiteral("PRODAVAJICI"), listed.text(QStringLiteral("PRODAVAJICI")));
        fillCompanyFields(table, m_identity, m_settings.firma);
        table.post();
    }
}

void WatchPrint::writeExpiryList(const QStringList& lines)
{
    store::Table table(m_session);
    createScratchTable(table, expiryListFields());
    for (const QString& line : lines) {
        table.append();
        fillCompanyFields(table, m_identity, m_settings.firma);
        table.setText(QStringLiteral("RADEK"), line);
        table.post();
    }
}

void WatchPrint::printDiscountList(store::Query& listed)
{
    writeDiscountList(listed);
    startPrintProgram(m_programDirectory, kDiscountListParameters);
}

void WatchPrint::printExpiryList(const QStringList& lines)
{
    writeExpiryList(lines);
    startPrintProgram(m_programDirectory, kExpiryListParameters);
}

} // namespace vigilo::print
