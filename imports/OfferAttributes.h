#pragma once

#include <QString>

#include <array>

namespace vigilo::imports {

// The offer's portal attributes joined by "*", kept in VYKUP_REZERVA1 of
// the intake row for a later export back to a portal. Portal lists fill
// positions 1 to 28, TipCars and the external file 1 to 31.
class OfferAttributes {
public:
    static constexpr int kPositions = 31;

    enum class Scheme {
        PortalList, // positions 1 to 28
        TipCars,    // positions 1 to 31, the TipCars table and the external file
    };

    void set(int position, const QString& value);
    const QString& at(int position) const;
    void clear() { m_values.fill(QString()); }

    // The text as the records program composes it: the first positions each
    // cut, with their "*", to a bounded length; the rest appended whole.
    QString compose(Scheme scheme) const;

private:
    std::array<QString, kPositions> m_values;
};

} // namespace vigilo::imports
