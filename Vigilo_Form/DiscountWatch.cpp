/*
 * Applies or dismisses the planned price cuts of vehicles on offer. runQuery opens the shared
 * overview query on the due rows and dueCount reads it; applyCuts and markDealtWith both walk that
 * already-open query, find each order by its number in the tables, and set the dealt-with flag
 * that drops the row from the next query. applyCuts also writes the new price, into the intake
 * table for mediation contracts and into the overview with a price history. Each row reopens the
 * tables in the data's alias, and a guard closes them when the walk ends or throws.
 */
#include "Vigilo_Form/DiscountWatch.h"

#include "store/OrderLayouts.h"
#include "store/OrderRecords.h"

#include <initializer_list>
#include <vector>

namespace vigilo::watch {

using platform::Dates::formatDate;
using platform::Dates::formatTime;
using store::ContractType::Mediation;

namespace {

// The order number: the key by which each listed row is found again in both tables.
const QString kCisZak = QStringLiteral("CIS_ZAK");

// The date and time text is cut to this width before dots and colons are removed.
constexpr int kStampWidth = 20;
constexpr int kHistoryEntryWidth = 20;

// Closes the handles when the walk ends, however it ends.
class ClosedAfterwards {
public:
    ClosedAfterwards(std::initializer_list<store::Table*> tables) : m_tables(tables) {}
    ~ClosedAfterwards()
    {
        for (store::Table* table : m_tables)
            table->close();
    }
    ClosedAfterwards(const ClosedAfterwards&) = delete;
    ClosedAfterwards& operator=(const ClosedAfterwards&) = delete;

private:
    std::vector<store::Table*> m_tables;
};

void openInAlias(store::Table& table, const QString& alias)
{
    // The alias is set before opening so the table opens in the data's current database.
    table.setAlias(alias);
    table.open();
}

} // namespace

DiscountWatch::DiscountWatch(store::TData& data, const environment::StartupSettings& settings,
                             const platform::Clock& clock)
    : m_data(data), m_settings(settings), m_clock(clock)
{
}

void DiscountWatch::openDueDiscounts(store::Query& query, const QDate& today)
{
    // On offer, planned for today or earlier but not the empty date (day 0;
    // a null date is never due), and not dealt with: false or empty. The
    // empty text is compared as text: a server's logical field holds none
    // and takes no text.
    query.open(QStringLiteral("DAT_SLEVY <= ? AND DAT_SLEVY <> ? AND STAV_ZAKAZKY = ?"
                              " AND (JIZ_SLEVENO IS NULL OR JIZ_SLEVENO = 0 OR CAST(JIZ_SLEVENO AS TEXT) = '')"),
               {today, platform::Dates::emptyDate(), store::OrderState::OnOffer}, QStringLiteral("DAT_SLEVY DESC"),
               store::layouts::overviewWatchIndex());
}

void DiscountWatch::runQuery()
{
    // Closed first so the alias set next takes effect; the query is the one the grid fills from
    // and the prints read.
    m_data.QueryPrehledy.close();
    m_data.QueryPrehledy.setAlias(m_data.alias());
    openDueDiscounts(m_data.QueryPrehledy, m_clock.today());
}

int DiscountWatch::dueCount() const
{
    // A closed query counts as nothing due, whatever it held before.
    return m_data.QueryPrehledy.isOpen() ? static_cast<int>(m_data.QueryPrehledy.recordCount()) : 0;
}

qint64 DiscountWatch::newPrice(qint64 currentPrice, qint64 plannedCut, bool cutIsAmount)
{
    // Example: price 100000 and planned 15000 give 85000 when the cut is an amount, and 15000 when
    // the planned value is the new price itself.
    return cutIsAmount ? currentPrice - plannedCut : plannedCut;
}

QString DiscountWatch::changeStamp(const QDateTime& now, int counter)
{
    // The counter appended last makes stamps written in the same second differ by their ending.
    QString stamp = (formatDate(now.date()) + formatTime(now.time())).left(kStampWidth);
    stamp.remove(QLatin1Char('.'));
    stamp.remove(QLatin1Char(':'));
    return stamp + QString::number(counter);
}

QString DiscountWatch::historyEntry(qint64 price, const QDate& today)
{
    // Price, comma, date and ",/" cut to 20 characters, so a long price shortens the date part.
    return (QString::number(price) + QLatin1Char(',') + formatDate(today) + QStringLiteral(",/")).left(kHistoryEntryWidth);
}

int DiscountWatch::applyCuts()
{
    // Declared before the walk so both tables are closed on return and on an exception thrown by
    // any row.
    ClosedAfterwards closed{&m_data.TablePrijeti, &m_data.TablePrehledy};
    int stamps = 0;
    store::Query& listed = m_data.QueryPrehledy;
    // Returns how many intake rows were rewritten; it relies on the query having been opened by
    // runQuery or elsewhere.
    for (listed.first(); !listed.eof(); listed.next())
        applyCut(stamps);
    return stamps;
}

void DiscountWatch::applyCut(int& stamps)
{
    const store::Query& row = m_data.QueryPrehledy;
    const QString orderNumber = row.text(kCisZak);
    const bool mediation = row.text(QStringLiteral("TYP_SMLOUVY")) == Mediation;
    const qint64 price = newPrice(row.integer(QStringLiteral("PRODEJ_CENA")), row.integer(QStringLiteral("SLEVA_CENA")),
                                  m_settings.slevaOKc);

    // Only mediation contracts change the intake table; an order missing from it is skipped
    // without error and does not move the counter.
    if (mediation) {
        store::Table& prijeti = m_data.TablePrijeti;
        openInAlias(prijeti, m_data.alias());
        if (prijeti.locate(kCisZak, orderNumber)) {
            prijeti.edit();
            prijeti.setText(QStringLiteral("AKTUAL_CENA"), QString::number(price));
            // Incremented before the stamp is made, so the first stamp of a walk ends in 1.
            ++stamps;
            prijeti.setText(QStringLiteral("PRIJ_REZERVA2"), changeStamp(m_clock.now(), stamps));
            prijeti.post();
        }
    }

    store::Table& prehledy = m_data.TablePrehledy;
    openInAlias(prehledy, m_data.alias());
    // A row missing from the overview table is left as it is, its flag unset.
    if (!prehledy.locate(kCisZak, orderNumber))
        return;
    prehledy.edit();
    // For other contract types the overview keeps its price and history and only gets the flag.
    if (mediation) {
        prehledy.setInteger(QStringLiteral("PRODEJ_CENA"), price);
        // Newest first; the field's width drops the oldest entries at the end.
        const QString history = historyEntry(price, m_clock.today()) + prehledy.text(QStringLiteral("SLEVY"));
        prehledy.setText(QStringLiteral("SLEVY"), history);
    }
    // The flag is what keeps the row out of the next due query.
    prehledy.setBoolean(QStringLiteral("JIZ_SLEVENO"), true);
    prehledy.post();
}

void DiscountWatch::markDealtWith()
{
    store::Table& prehledy = m_data.TablePrehledy;
    ClosedAfterwards closed{&prehledy};
    store::Query& listed = m_data.QueryPrehledy;
    for (listed.first(); !listed.eof(); listed.next()) {
        // Reopened for every row, as in applyCuts; only the flag changes, no price.
        openInAlias(prehledy, m_data.alias());
        if (!prehledy.locate(kCisZak, listed.text(kCisZak)))
            continue;
        prehledy.edit();
        prehledy.setBoolean(QStringLiteral("JIZ_SLEVENO"), true);
        prehledy.post();
    }
}

} // namespace vigilo::watch
