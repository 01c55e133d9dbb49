/*
 * Holds an offer's 31 attribute values by one-based position and joins them with "*" into a single
 * text. After selected positions, the running text is cut to fixed lengths taken from a per-scheme
 * table.
 */
#include "imports/OfferAttributes.h"

#include <QtGlobal>

namespace vigilo::imports {

namespace {

// After appending position p and after appending its "*", the whole text is
// cut to these lengths; 0 means no cut. Positions not listed are not cut.
struct Bound {
    int afterValue;
    int afterStar;
};

// Entry i bounds position i+1. For example, position 1 value "ABCDEFG" is cut to "ABCDE", then its
// star gives "ABCDE*" (6). Position 9's {229, 229} drops its star once the text already holds 229
// characters.
constexpr Bound kPortalBounds[] = {{5, 6},     {56, 57},   {107, 108}, {158, 159}, {164, 165}, {170, 171},
                                   {176, 177}, {227, 228}, {229, 229}, {231, 232}, {252, 253}};
constexpr Bound kTipCarsBounds[] = {{5, 6},     {56, 57},   {107, 108}, {158, 159},
                                    {164, 165}, {170, 171}, {176, 177}, {192, 193}};

void cut(QString& text, int bound)
{
    // A bound of 0, or one no shorter than the text, leaves the text unchanged.
    if (bound > 0 && text.size() > bound)
        text.truncate(bound);
}

} // namespace

void OfferAttributes::set(int position, const QString& value)
{
    Q_ASSERT(position >= 1 && position <= kPositions);
    // Positions are one-based, so position 1 is m_values[0]; the assert checks the range only in
    // debug builds.
    m_values[static_cast<size_t>(position - 1)] = value;
}

const QString& OfferAttributes::at(int position) const
{
    Q_ASSERT(position >= 1 && position <= kPositions);
    return m_values[static_cast<size_t>(position - 1)];
}

QString OfferAttributes::compose(Scheme scheme) const
{
    const bool portal = scheme == Scheme::PortalList;
    const Bound* bounds = portal ? kPortalBounds : kTipCarsBounds;
    const int bounded = portal ? static_cast<int>(std::size(kPortalBounds)) : static_cast<int>(std::size(kTipCarsBounds));
    // Portal lists stop after position 28, so values set at 29 to 31 never appear in their text.
    const int last = portal ? 28 : kPositions;
    QString text;
    for (int position = 1; position <= last; ++position) {
        // Positions beyond the table get {0, 0} and are appended whole. TipCars has 8 bounds, so
        // its positions 9 to 31 are never cut.
        const Bound bound = position <= bounded ? bounds[position - 1] : Bound{0, 0};
        text += at(position);
        cut(text, bound.afterValue);
        // No star follows the last position.
        if (position == last)
            break;
        text += QLatin1Char('*');
        cut(text, bound.afterStar);
    }
    return text;
}

} // namespace vigilo::imports
