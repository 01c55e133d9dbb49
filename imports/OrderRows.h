#pragma once

#include "store/Session.h"
#include "store/Table.h"

#include <QDate>
#include <QString>

#include <utility>
#include <variant>
#include <vector>

namespace vigilo::imports {

using FieldValue = std::variant<QString, qint64, bool, QDate>;

// The values an import sets in one row, in the order it sets them. Fields
// not named keep what the row holds (a new row: empty).
class RowValues {
public:
    // A second value for a field replaces the first.
    void set(const QString& field, FieldValue value);
    const FieldValue* find(const QString& field) const;
    bool has(const QString& field) const { return find(field) != nullptr; }
    const std::vector<std::pair<QString, FieldValue>>& fields() const { return m_fields; }
    // Sets every value on the row being edited or appended.
    void applyTo(store::Table& table) const;

private:
    std::vector<std::pair<QString, FieldValue>> m_fields;
};

// One imported offer as the rows of its order: intake, overview and both
// technical-state rows.
struct OrderRows {
    QString number;
    RowValues prijeti;
    RowValues prehledy;
    RowValues tsVyb;
    RowValues tsCheck;
};

enum class Placement {
    LocateOrAppend, // a row of the number is edited, else one is added (portal lists)
    Append,         // always a new row (TipCars, the external file)
};

struct WriteOutcome {
    // False when a technical-state row could not be written; the intake and
    // overview rows stay. The engine's reason is in technicalStateError.
    bool technicalState = true;
    QString technicalStateError;
};

// Writes one order's rows in the order tables of the alias, in one
// transaction over the four table files: the intake and overview rows are
// written together or not at all (the engine's error is thrown). A new
// overview row gets the PORADI after the table's last one. A technical-state
// row that fails is left out and reported in the outcome; the rest is
// committed.
WriteOutcome writeOrder(store::Session& session, const QString& alias, const OrderRows& rows, Placement placement);
// The same inside a transaction over the alias's order tables that the
// caller holds and commits.
WriteOutcome writeOrder(store::Transaction& transaction, const QString& alias, const OrderRows& rows,
                        Placement placement);

// The four order tables of an alias on one transaction's connection, opened
// when first written. A run of many orders keeps them over its transactions
// (Transaction::begin), so their schema is read and their statements
// prepared once.
struct OrderTables {
    OrderTables(store::Transaction& transaction, const QString& alias);
    store::Table prijeti;
    store::Table prehledy;
    store::Table tsVyb;
    store::Table tsCheck;
};
WriteOutcome writeOrder(OrderTables& tables, const OrderRows& rows, Placement placement);

} // namespace vigilo::imports
