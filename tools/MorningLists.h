#pragma once

#include "environment/Settings.h"
#include "orders/TData.h"
#include "platform/Dates.h"
#include "ui/Dialogs.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <vector>

namespace vigilo::tools {

// One list as it leaves the lot: a title, its columns and a row of cell
// texts per due vehicle, the cells as the watch window shows them.
struct MailTable {
    QString title;
    QStringList headings;
    std::vector<bool> rightAligned; // per column
    std::vector<QStringList> rows;
    QString stoppedBy; // why the list ends early; empty when it is whole

    int count() const { return static_cast<int>(rows.size()); }
};

// The three morning lists of one data environment.
struct EnvironmentLists {
    QString alias;
    QString name; // as the user knows the environment
    MailTable discounts;
    MailTable stk;
    MailTable insurance;

    int dueCount() const { return discounts.count() + stk.count() + insurance.count(); }
    // Something due, or a list that ends early and says why.
    bool hasNews() const
    {
        return dueCount() > 0 || !discounts.stoppedBy.isEmpty() || !stk.stoppedBy.isEmpty()
            || !insurance.stoppedBy.isEmpty();
    }
};

// A run nobody watches: whatever would warn or ask ends it with the message.
class UnattendedDialogs : public ui::Dialogs {
public:
    void warning(const QString& text, const QString& caption) override;
    void message(const QString& text) override;
    bool question(const QString& text, const QString& caption) override;
    QString manualOrderNumber(const QString&) override { return {}; }
    int chooseVehicle(const ui::VehicleChoice&, const ui::VehicleChoice&) override { return 0; }
    std::optional<QString> tablePassword(const QString&) override { return std::nullopt; }
};

// The morning lists of one environment as the watch windows would show them
// today: the same queries and the same day logic (watch::DiscountWatch,
// watch::ExpiryWatch), on the data module of the alias. They carry the
// vehicle, the order number, the registration, the dates and the prices;
// never a seller, a buyer or anything else of a person.
class MorningLists {
public:
    MorningLists(store::Session& session, const QString& alias, const environment::StartupSettings& settings,
                 const QDate& today);

    // Runs the queries and reads the lists. Throws UserError (the engine's).
    EnvironmentLists read();

    // Writes the lists that have rows, without the people, into tables of the
    // print program of their own (numbered from tablePrefix) and answers the
    // print program's parameter texts for them, in the order discounts, STK,
    // insurance. Reads the queries of the last read().
    QStringList writePrintouts(const environment::InstallationIdentity& identity, const QString& tablePrefix);

    // The columns of the discount grid the mail shows.
    static const QStringList& discountFields();

private:
    MailTable discountTable();
    MailTable expiryTable(bool stk);

    store::Session& m_session;
    orders::TData m_data;
    store::Query m_offered;
    const environment::StartupSettings& m_settings;
    platform::FixedClock m_clock;
    EnvironmentLists m_lists;
};

} // namespace vigilo::tools
