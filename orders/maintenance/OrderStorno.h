#pragma once

#include "environment/Context.h"
#include "orders/TData.h"

#include <QString>

namespace vigilo::maintenance {

// Storno of a sale: the order returns to the vehicles on offer and the
// invoice, buyer and reservation data of the sale are cleared.
class OrderStorno {
public:
    OrderStorno(const environment::Context& context, orders::TData& data) : m_context(context), m_data(data) {}

    // The rows of the order are changed unread, where there are any; the closing message
    // follows the overview row.
    void run(const QString& number);

    // The intake fields the storno empties.
    static const QStringList& clearedIntakeFields();

private:
    static void clearIntake(store::Table& prijeti, const QString& number);
    static bool returnOverviewToOffer(store::Table& prehledy, const QString& number);

    const environment::Context& m_context;
    orders::TData& m_data;
};

} // namespace vigilo::maintenance
