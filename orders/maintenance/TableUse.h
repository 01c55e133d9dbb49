#pragma once

#include "store/Table.h"

namespace vigilo::maintenance {

// A table opened for one step and closed after it, whatever happens, so the
// records program finds it free again.
class TableUse {
public:
    explicit TableUse(store::Table& table) : m_table(table) { m_table.open(); }
    ~TableUse() { m_table.close(); }
    TableUse(const TableUse&) = delete;
    TableUse& operator=(const TableUse&) = delete;

    store::Table& operator*() const { return m_table; }
    store::Table* operator->() const { return &m_table; }

private:
    store::Table& m_table;
};

} // namespace vigilo::maintenance
