#pragma once

#include "environment/Context.h"
#include "store/TData.h"

#include <QString>

namespace vigilo::maintenance {

// Deletion of a vehicle from the records, with its photographs, and the
// removal of its cash-book and wage rows.
class OrderDeletion {
public:
    OrderDeletion(const environment::Context& context, store::TData& data) : m_context(context), m_data(data) {}

    // The order's rows of the four order tables and its photographs with
    // their companions; the note and the scans stay. Reports the deletion.
    void deleteOrder(const QString& number);
    // The rows in one transaction, then the photographs no other order lists.
    static void removeOrder(store::Session& session, const QString& alias, const QString& number);
    // When the alias directory holds "Pokladna.db": asks, then removes the
    // order's rows and marks the cash book for reprocessing.
    void cashBookStep(const QString& number);
    // Asks, then removes the order's rows when the alias directory holds "Mzdy.db".
    void wagesStep(const QString& number);
    // Whether the cash book or the wages still hold rows of the number.
    bool cashBookHolds(const QString& number) const;
    bool wagesHold(const QString& number) const;


private:
    bool aliasHoldsTable(const QString& tableName) const;
    bool holdsRows(store::Table& table, const QString& number) const;
    bool ask(const environment::Text& question) const;

    const environment::Context& m_context;
    store::TData& m_data;
};

} // namespace vigilo::maintenance
