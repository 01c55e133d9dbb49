/*
 * Finds a field's position by name, ignoring case; the first match wins.
 */
#include "store/Layout.h"

namespace vigilo::store {

int TableLayout::indexOf(const QString& field) const
{
    for (size_t i = 0; i < fields.size(); ++i) {
        if (fields[i].name.compare(field, Qt::CaseInsensitive) == 0)
            return static_cast<int>(i);
    }
    return -1;
}

} // namespace vigilo::store
