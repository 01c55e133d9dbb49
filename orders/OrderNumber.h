#pragma once

#include "environment/Settings.h"

#include <QString>

namespace vigilo::orders {

// Whether a number can be an order's CIS_ZAK: it must fit the field whole
// (a cut number would be another order's) and name no path, since files of
// the order are named after it. A leading dot would make its photographs'
// names ones that are never taken for photographs (hidden files), so a
// renumbered order would lose them.
enum class NumberFault { None, Empty, TooLong, Unsafe, LeadingDot };

inline constexpr int kOrderNumberWidth = 10;

NumberFault numberFault(const QString& number);
// The stored form of an issued base number: "V" in front for a buyout.
QString storedNumber(const QString& baseNumber, bool buyout);
// Throws UserError, in the user's language and naming the number, unless
// the number can be stored. An empty number is left to the caller's own message.
void requireStorableNumber(const QString& number, environment::Language language);

} // namespace vigilo::orders
