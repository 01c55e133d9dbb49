#pragma once

#include "environment/Settings.h"
#include "store/Query.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace vigilo::watch {

// The vehicles on offer whose technical inspection (STK) or compulsory
// insurance runs out within the months the lot looks ahead, as the
// fixed-width text list the window shows and prints. Changes no data.
class ExpiryWatch {
public:
    enum class Kind { Stk, Insurance };

    // The list as far as it got.
    struct List {
        QStringList lines;  // empty line, heading line, dashes, one line per due vehicle
        int count = 0;      // due vehicles
        int rowsWalked = 0; // rows looked at completely
        QString stoppedBy;  // why the list stopped early; empty when it is whole
    };

    // Whether the lines show the seller, as the window does, or leave him
    // out, as a list that leaves the lot does.
    enum class Seller { Shown, LeftOut };

    ExpiryWatch(Kind kind, const environment::StartupSettings& settings, const QDate& today,
                Seller seller = Seller::Shown);

    // Opens the query on the vehicles on offer, in the table's order.
    static void openOfferedVehicles(store::Query& query);

    // Walks the query from its first row. An insurance date that cannot be
    // read stops the walk there; what was listed stays in the result.
    List build(store::Query& offered) const;

    // A due vehicle: the query on its row, and its expiry as the list shows
    // it (STK_DO, the insurance end date, or underscores for none).
    using DueVehicle = std::function<void(const store::Query& row, const QString& expiry)>;
    // The walk of build, telling each due vehicle; the result has the
    // count and how far the walk got, and no lines.
    List walk(store::Query& offered, const DueVehicle& due) const;

    // The first day of the month from which on an expiry is due.
    QDate threshold() const;
    // The due test on one vehicle's text, STK_DO or the insurance item.
    bool isStkDue(const QString& stkDo) const;

    QString caption() const;
    QString heading() const;
    QString headingLine() const;

    // x followed by blanks up to w characters; a longer x stays whole.
    static QString pad(const QString& text, int width);
    // The fifteenth "#"-separated item of REZ_PREHL5 (after the fourteenth "#").
    static QString insuranceItem(const QString& rezPrehl5);

    static constexpr int kDashes = 96;

private:
    // What the list shows as the insurance end of a due vehicle; nullopt
    // when it is not due. Throws UserError when the item is no date.
    std::optional<QString> dueInsurance(const QString& item, const QString& orderNumber) const;
    QString vehicleLine(const store::Query& row, const QString& expiry) const;

    Kind m_kind;
    const environment::StartupSettings& m_settings;
    QDate m_today;
    Seller m_seller;
};

} // namespace vigilo::watch
