/*
 * Builds one environment's morning lists the way the watch windows do. read() runs the discount
 * query on the alias's data module and reopens the offered-vehicles query. It turns both into
 * MailTable rows and keeps the result in m_lists. writePrintouts then uses that kept state and the
 * same queries to fill print tables, so it must follow a read(). UnattendedDialogs turns any
 * dialog the print code would raise into a thrown UserError.
 */
#include "tools/MorningLists.h"

#include "orders/TableNames.h"
#include "print/WatchPrint.h"
#include "tools/MailTexts.h"
#include "watch/DiscountGrid.h"
#include "watch/DiscountWatch.h"
#include "watch/ExpiryWatch.h"
#include "watch/WatchTexts.h"

#include <algorithm>

namespace vigilo::tools {

using watch::ExpiryWatch;

namespace {

// The offered-vehicles query m_offered runs on this table.
const QString kOverview = orders::tableNames::kPrehledy;

// The expiry list's columns: order number, make and model, the expiry, the plate.
constexpr int kExpiryColumns = 4;

// The print program's parameter text of a list, its table swapped for another.
QString parametersFor(const QString& standard, const QString& tableName)
{
    // Keeps the standard text from its first '#' on and puts the table name before it: "X.DB#rest"
    // with "TMP1.DB" gives "TMP1.DB#rest".
    return tableName + standard.mid(standard.indexOf(QLatin1Char('#')));
}

} // namespace

void UnattendedDialogs::warning(const QString& text, const QString&)
{
    // No one can answer, so every dialog ends the run with its text, and question() never returns
    // an answer.
    throw UserError(text);
}

void UnattendedDialogs::message(const QString& text)
{
    throw UserError(text);
}

bool UnattendedDialogs::question(const QString& text, const QString&)
{
    throw UserError(text);
}

MorningLists::MorningLists(store::Session& session, const QString& alias,
                           const environment::StartupSettings& settings, const QDate& today)
    : m_session(session), m_data(session, alias), m_offered(session, alias, kOverview), m_settings(settings),
      m_clock(today)
{
    m_lists.alias = alias;
}

const QStringList& MorningLists::discountFields()
{
    // What a vehicle is, what it costs and when: no VIN, no seller.
    static const QStringList fields{QStringLiteral("DAT_SLEVY"), QStringLiteral("CIS_ZAK"),
                                    QStringLiteral("ZNACKA_TYP"), QStringLiteral("SPZ"),
                                    QStringLiteral("ROKVYR"),    QStringLiteral("TACH_KM"),
                                    QStringLiteral("PRODEJ_CENA"), QStringLiteral("SLEVA_CENA")};
    return fields;
}

EnvironmentLists MorningLists::read()
{
    // The discount query must run first, because discountTable reads m_data.QueryPrehledy.
    watch::DiscountWatch(m_data, m_settings, m_clock).runQuery();
    // Closed first, so openOfferedVehicles always gets a closed query, also on a second read().
    m_offered.close();
    ExpiryWatch::openOfferedVehicles(m_offered);
    m_lists.discounts = discountTable();
    m_lists.stk = expiryTable(true);
    m_lists.insurance = expiryTable(false);
    return m_lists;
}

MailTable MorningLists::discountTable()
{
    const environment::Language language = m_settings.language();
    std::vector<const watch::GridColumn*> columns;
    for (const QString& field : discountFields()) {
        const auto& grid = watch::discountGridColumns();
        const auto column =
            std::find_if(grid.begin(), grid.end(), [&](const watch::GridColumn& c) { return c.field == field; });
        // The column order follows discountFields, not the grid's own order.
        columns.push_back(&*column);
    }
    MailTable table;
    table.title = mail::kDiscountsTitle.in(language);
    for (const watch::GridColumn* column : columns) {
        table.headings << column->title.trimmed();
        table.rightAligned.push_back(column->rightAligned);
    }
    store::Query& listed = m_data.QueryPrehledy;
    for (listed.first(); !listed.eof(); listed.next()) {
        QStringList cells;
        for (const watch::GridColumn* column : columns)
            cells << watch::cellText(*column, listed).trimmed();
        table.rows.push_back(cells);
    }
    return table;
}

MailTable MorningLists::expiryTable(bool stk)
{
    const environment::Language language = m_settings.language();
    const ExpiryWatch watch(stk ? ExpiryWatch::Kind::Stk : ExpiryWatch::Kind::Insurance, m_settings,
                            m_clock.today());
    MailTable table;
    table.title = watch.caption();
    table.headings << watch::kColumnOrder << watch::kColumnMakeModel
                   << (stk ? watch::kColumnStk : watch::kColumnInsurance.in(language))
                   << (stk ? watch::kColumnStkPlate.in(language) : watch::kColumnInsurancePlate);
    // None of the four expiry columns is right-aligned.
    table.rightAligned.assign(kExpiryColumns, false);
    // walk calls back once for each due vehicle; the make and model is cut to 25 characters.
    const ExpiryWatch::List walked = watch.walk(m_offered, [&](const store::Query& row, const QString& expiry) {
        table.rows.push_back({row.text(QStringLiteral("CIS_ZAK")), row.text(QStringLiteral("ZNACKA_TYP")).left(25),
                              expiry, row.text(QStringLiteral("SPZ"))});
    });
    table.stoppedBy = walked.stoppedBy;
    return table;
}

QStringList MorningLists::writePrintouts(const environment::InstallationIdentity& identity, const QString& tablePrefix)
{
    UnattendedDialogs noDialogs;
    print::WatchPrint printout(m_session, identity, m_settings, QString(), noDialogs);
    QStringList parameters;
    // Tables are numbered by list, not by position: 1 for discounts, 2 for STK, 3 for insurance.
    // With prefix "TMP" and no STK due, the tables are TMP1.DB and TMP3.DB.
    auto target = [&](int number) {
        const QString table = tablePrefix + QString::number(number) + QStringLiteral(".DB");
        printout.setTarget({table, false});
        return table;
    };
    // An empty list gets neither a table nor a parameter text.
    if (m_lists.discounts.count() > 0) {
        const QString table = target(1);
        printout.writeDiscountList(m_data.QueryPrehledy);
        parameters << parametersFor(print::kDiscountListParameters, table);
    }
    for (const bool stk : {true, false}) {
        if ((stk ? m_lists.stk : m_lists.insurance).count() == 0)
            continue;
        const QString table = target(stk ? 2 : 3);
        // The printed list is built anew with Seller::LeftOut, apart from the walk that filled the
        // mail table.
        const ExpiryWatch watch(stk ? ExpiryWatch::Kind::Stk : ExpiryWatch::Kind::Insurance, m_settings,
                                m_clock.today(), ExpiryWatch::Seller::LeftOut);
        printout.writeExpiryList(watch.build(m_offered).lines);
        parameters << parametersFor(print::kExpiryListParameters, table);
    }
    return parameters;
}

} // namespace vigilo::tools
