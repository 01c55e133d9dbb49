#pragma once

#include "store/Layout.h"
#include "store/Table.h"

namespace vigilo::store {

// The layout an open table has in its file or on its server: its fields
// with types and widths, the primary index and every further one-field
// index. The server keeps no index names or case-free collation of ours:
// its further indexes read back as "Index_<field>", case and all.
TableLayout layoutOf(const Table& table);

} // namespace vigilo::store
