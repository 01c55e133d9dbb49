/*
 * Reads an open table's name, fields and engine indexes into a layout; a closed table throws.
 */
#include "store/TableLayoutOf.h"

namespace vigilo::store {

TableLayout layoutOf(const Table& table)
{
    if (!table.isOpen())
        throw EngineError(namingTable(QStringLiteral("Table is not open."), table.path()));
    return {table.tableName(), table.fields(), table.engineTable()->indexes()};
}

} // namespace vigilo::store
