/*
 * Checks whether a text can be stored as an order number and, if not, throws a UserError in the
 * user's language. It also builds the stored form of a number: for a buyout, "V" is put in front.
 */
#include "orders/OrderNumber.h"

#include "orders/OrderTexts.h"
#include "platform/Error.h"

namespace vigilo::orders {

NumberFault numberFault(const QString& number)
{
    if (number.isEmpty())
        return NumberFault::Empty;
    // The ".." test comes before the leading-dot test, so "..5" gives Unsafe rather than
    // LeadingDot.
    if (number.contains(QLatin1String("..")))
        return NumberFault::Unsafe;
    for (const QChar c : number) {
        // This rejects control characters, DEL, and the characters Windows forbids in file names.
        if (c.unicode() < 0x20 || c.unicode() == 0x7f || QStringView(u"\\:*?\"<>|").contains(c))
            return NumberFault::Unsafe;
    }
    if (number.startsWith(QLatin1Char('.')))
        return NumberFault::LeadingDot;
    // Length is checked last, so an over-long number that also has a forbidden character is
    // reported as Unsafe.
    if (number.size() > kOrderNumberWidth)
        return NumberFault::TooLong;
    return NumberFault::None;
}

QString storedNumber(const QString& baseNumber, bool buyout)
{
    return buyout ? QStringLiteral("V") + baseNumber : baseNumber;
}

void requireStorableNumber(const QString& number, environment::Language language)
{
    switch (numberFault(number)) {
    case NumberFault::None:
    case NumberFault::Empty:
        return;
    case NumberFault::TooLong:
        throw UserError(kNumberTooLong.in(language).arg(number).arg(kOrderNumberWidth));
    case NumberFault::Unsafe:
        throw UserError(kNumberUnsafe.in(language).arg(number));
    case NumberFault::LeadingDot:
        throw UserError(kNumberLeadingDot.in(language).arg(number));
    }
}

} // namespace vigilo::orders
