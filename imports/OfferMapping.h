#pragma once

#include "environment/Settings.h"
#include "imports/OfferAttributes.h"
#include "imports/OrderRows.h"
#include "imports/PortalListFile.h"
#include "platform/Error.h"

#include <QDate>
#include <QString>

#include <optional>

namespace vigilo::imports {

// The environment's settings every import reads at start, from the data
// directory's "INI\Parametry.ini".
struct ImportSettings {
    QString variantaTs = QStringLiteral("0"); // [TECHN_STAV] Nabidka, 2 characters: VARIANTA_TS of every order
    QString vatRate = QStringLiteral("19");   // [DPH] DPHZaklSaz, 5 characters: percent added to net prices

    static ImportSettings read(const QString& dataDirectory);
};

// A value of an offer that cannot be converted where a number or a date is
// needed: the run stops at that offer, which leaves no row.
class ConversionError : public UserError {
public:
    using UserError::UserError;
};

// An exact decimal number as the lists write amounts ("100000", "12500,50").
struct Decimal {
    __int128 units = 0; // the value times 10^scale
    int scale = 0;

    static std::optional<Decimal> parse(const QString& text);
    // Towards zero, as the records program takes an integer part; nullopt
    // when it does not fit 64 bits.
    std::optional<qint64> integerPart() const;
    // To whole units, halves away from zero.
    std::optional<qint64> rounded() const;
    // The value increased by rate percent.
    Decimal withPercentAdded(const Decimal& rate) const;
};

// The mapping rules of the portal lists: one offer and its number become the
// values of the order's four rows. Throws ConversionError (message in the
// source's language) for a date, price or VAT rate that cannot be converted;
// position is the offer's place in the list, for the message.
OrderRows mapPortalOffer(const OfferRecord& offer, PortalSource source, const QString& number,
                         const ImportSettings& settings, const QDate& today, int position);

// The portal attributes of an offer (the OfferAttributes of the intake row),
// after the price and doors rules.
OfferAttributes portalAttributes(const OfferRecord& offer, PortalSource source, const QString& doors,
                                 const QString& leasingPrice);

// The single rules, for the TipCars import and for tests.
QString normaliseAutoViaKind(const QString& kind);
QString motorcycleBrandCode(const QString& brand);  // "NZ" when the brand is not known
QString bodyStyleCode(const QString& bodyName);     // empty when the name is not known
// Line 6 as the intake and overview rows keep it; nullopt leaves the field unset.
std::optional<QString> convertFirstRegistration(const QString& line);
// YYYYMM -> MM/YYYY; nullopt for an empty line.
std::optional<QString> inspectionDate(const QString& line);
// "modrá metalíza" -> colour "modrá" and the metallic word given.
struct Colour {
    QString name;
    QString metallic;
};
Colour splitMetallicColour(const QString& name, const QString& metallicWord, const QString& metallicSpelling);
QString overviewYear(const QString& year, const QString& month);
QString makeAndModel(const QString& brand, const QString& model, const QString& version, int width);

} // namespace vigilo::imports
