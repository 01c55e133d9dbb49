#pragma once

#include "environment/Settings.h"
#include "orders/TData.h"
#include "platform/Dates.h"

#include <QDate>
#include <QDateTime>
#include <QString>

namespace vigilo::watch {

// The morning's price cuts: the vehicles on offer whose planned cut has
// fallen due and is not yet dealt with, and the two ways of dealing with
// them. Works on the data module's overview query and order tables of the
// current alias; engine errors (a table locked by the records program)
// leave as store::EngineError, with every row posted before them kept.
class DiscountWatch {
public:
    DiscountWatch(orders::TData& data, const environment::StartupSettings& settings, const platform::Clock& clock);

    // Opens the query on the due vehicles, latest planned date first.
    static void openDueDiscounts(store::Query& query, const QDate& today);
    // The same on the data module's QueryPrehledy.
    void runQuery();
    int dueCount() const;

    // Applies the cut of every listed vehicle. Mediation orders get the new
    // price in both tables, a change stamp and a history entry; every other
    // contract is only marked as dealt with. Returns how many stamps were given.
    int applyCuts();
    // Marks every listed vehicle as dealt with; no price changes.
    void markDealtWith();

    // The price after the cut: the planned price, or, when the lot plans
    // amounts ("Sleva_oKc"), the current price less the amount.
    static qint64 newPrice(qint64 currentPrice, qint64 plannedCut, bool cutIsAmount);
    // "9.12.20249:00:00" without "." and ":", then the counter: "912202490001".
    static QString changeStamp(const QDateTime& now, int counter);
    // "890,9.12.2024,/", cut to 20 characters.
    static QString historyEntry(qint64 price, const QDate& today);

private:
    void applyCut(int& stamps);

    orders::TData& m_data;
    const environment::StartupSettings& m_settings;
    const platform::Clock& m_clock;
};

} // namespace vigilo::watch
