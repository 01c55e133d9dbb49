/*
 * Writes one order's four rows into the order tables of an alias. RowValues keeps field values in
 * the order they were set, matching names without regard to case, and applies each value by its
 * type. Each row is placed, filled and posted in turn. Errors in the intake and overview rows
 * propagate to the caller. A UserError in a technical-state row is caught and reported in the
 * outcome.
 */
#include "imports/OrderRows.h"

#include "orders/OrderLayouts.h"
#include "orders/OrderRecords.h"
#include "platform/Error.h"
#include "store/Transaction.h"

namespace vigilo::imports {

namespace {

const QString kCisZak = QStringLiteral("CIS_ZAK");
const QString kPoradi = QStringLiteral("PORADI");

// Positions the table on the row to fill: the number's row, or a new one.
void placeRow(store::Table& table, const QString& number, Placement placement, bool assignPoradi)
{
    // Only LocateOrAppend with a found row edits in place; Append adds a row even when the number
    // already has one.
    if (placement == Placement::LocateOrAppend && orders::OrderRecords::find(table, number)) {
        table.edit();
        return;
    }
    // The next PORADI is read before appending, so the new empty row is not counted; only the
    // overview row asks for it.
    const qint64 poradi = assignPoradi ? orders::OrderRecords::nextPoradi(table) : 0;
    table.append();
    if (assignPoradi)
        table.setInteger(kPoradi, poradi);
}

void writeRow(store::Table& table, const QString& number, const RowValues& values, Placement placement,
              bool assignPoradi = false)
{
    placeRow(table, number, placement, assignPoradi);
    // On any failure the half-filled row is cancelled, so the table is not left in edit or insert
    // for the next write, and the error is rethrown.
    try {
        values.applyTo(table);
        table.post();
    } catch (...) {
        if (table.state() == store::Table::State::Edit || table.state() == store::Table::State::Insert)
            table.cancel();
        throw;
    }
}

} // namespace

// Linear, case-insensitive search: setting "cis_zak" after "CIS_ZAK" replaces the value but keeps
// the first spelling and position.
void RowValues::set(const QString& field, FieldValue value)
{
    for (auto& [name, current] : m_fields) {
        if (name.compare(field, Qt::CaseInsensitive) == 0) {
            current = std::move(value);
            return;
        }
    }
    m_fields.emplace_back(field, std::move(value));
}

// nullptr when the field was never set; emplace_back in a later set may reallocate and invalidate
// the pointer.
const FieldValue* RowValues::find(const QString& field) const
{
    for (const auto& [name, value] : m_fields) {
        if (name.compare(field, Qt::CaseInsensitive) == 0)
            return &value;
    }
    return nullptr;
}

// Values go to the table in the order set; the last branch serves QDate, the only alternative
// left.
void RowValues::applyTo(store::Table& table) const
{
    for (const auto& field : m_fields) {
        const QString& name = field.first;
        std::visit(
            [&table, &name](const auto& v) {
                using T = std::decay_t<decltype(v)>;
                if constexpr (std::is_same_v<T, QString>)
                    table.setText(name, v);
                else if constexpr (std::is_same_v<T, qint64>)
                    table.setInteger(name, v);
                else if constexpr (std::is_same_v<T, bool>)
                    table.setBoolean(name, v);
                else
                    table.setDate(name, v);
            },
            field.second);
    }
}

WriteOutcome writeOrder(store::Session& session, const QString& alias, const OrderRows& rows, Placement placement)
{
    // If writeOrder throws, commit is never reached.
    store::Transaction transaction(session, orders::orderTables(alias));
    const WriteOutcome outcome = writeOrder(transaction, alias, rows, placement);
    transaction.commit();
    return outcome;
}

WriteOutcome writeOrder(store::Transaction& transaction, const QString& alias, const OrderRows& rows,
                        Placement placement)
{
    // The tables are built anew per call, so their schema is read each time; runs of many orders
    // use the OrderTables overload instead.
    OrderTables tables(transaction, alias);
    return writeOrder(tables, rows, placement);
}

OrderTables::OrderTables(store::Transaction& transaction, const QString& alias)
    : prijeti(transaction, alias, orders::layouts::prijeti().tableName),
      prehledy(transaction, alias, orders::layouts::prehledy().tableName),
      tsVyb(transaction, alias, orders::layouts::tsVyb().tableName),
      tsCheck(transaction, alias, orders::layouts::tsCheck().tableName)
{
}

WriteOutcome writeOrder(OrderTables& tables, const OrderRows& rows, Placement placement)
{
    tables.prijeti.open();
    tables.prehledy.open();
    // Intake is posted before overview; if the overview row fails, the intake row is already
    // posted in the uncommitted transaction.
    writeRow(tables.prijeti, rows.number, rows.prijeti, placement);
    writeRow(tables.prehledy, rows.number, rows.prehledy, placement, true);
    WriteOutcome outcome;
    // Only UserError is caught, other exceptions propagate; a failed tsVyb row means tsCheck is
    // not attempted.
    try {
        tables.tsVyb.open();
        writeRow(tables.tsVyb, rows.number, rows.tsVyb, placement);
        tables.tsCheck.open();
        writeRow(tables.tsCheck, rows.number, rows.tsCheck, placement);
    } catch (const UserError& error) {
        outcome.technicalState = false;
        outcome.technicalStateError = error.message();
    }
    return outcome;
}

} // namespace vigilo::imports
