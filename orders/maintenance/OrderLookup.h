#pragma once

#include "environment/Settings.h"
#include "store/TData.h"
#include "ui/Dialogs.h"

#include <QString>

#include <optional>

namespace vigilo::maintenance {

// The order the user picked in the maintenance window.
struct ChosenOrder {
    QString typedNumber;          // T, as typed in CJ when the lookup ran
    QString number;               // N: T, or "V" and T for the buyout order
    bool mediationFound = false;  // an order exists under T itself
    bool buyoutChosen = false;    // N is "V" and T
    ui::VehicleChoice vehicle;    // the display texts of N
    QString photoList;            // FOTKY of N's overview row
};

// Finds the order behind a typed number: the order itself, or its buyout
// form "V" + number, letting the user choose when both exist.
class OrderLookup {
public:
    static constexpr int kTextWidth = 40;

    OrderLookup(store::TData& data, ui::Dialogs& dialogs, environment::Language language, QString currency);

    // The chosen order, or nullopt when no order exists under the number
    // (reported to the user unless the number is empty).
    std::optional<ChosenOrder> find(const QString& typedNumber);

    // "1500" -> "1500,- Kč"
    static QString displayedPrice(const QString& price, const QString& currency);
    // The numbers a typed number may stand for: as typed, and its buyout form.
    static QStringList formsOf(const QString& typedNumber);

private:
    int countForms(store::Table& table, const QString& typed, const QString& buyoutForm);
    ui::VehicleChoice vehicleFromIntake(const store::Table& prijeti) const;
    ui::VehicleChoice vehicleFromOverview(const store::Table& prehledy) const;
    QString photoListOf(const QString& number);

    store::TData& m_data;
    ui::Dialogs& m_dialogs;
    environment::Language m_language;
    QString m_currency;
};

} // namespace vigilo::maintenance
