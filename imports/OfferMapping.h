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
// needed, or that no vehicle can have: nothing of that offer is written.
// The reason names the offer and the value; the message adds that the run
// stopped there (TipCars, the external file). A portal list passes the
// offer over with its reason.
class ConversionError : public UserError {
public:
    ConversionError(const QString& reason, environment::Language language);
    const QString& reason() const { return m_reason; }

private:
    QString m_reason;
};

// What a vehicle can have, within what the fields keeping it hold.
struct ValueRange {
    const environment::Text* what;
    qint64 least;
    qint64 most;
    int width;          // of the narrowest field the text goes to as it stands
    bool whole = true;  // no fraction
};
namespace Range {
// PRODEJ_CENA is a 32-bit integer in the records program (and TipCars' CENA has 9 digits).
extern const ValueRange kPrice;
extern const ValueRange kMileage;      // TACH_KM: 8 characters
extern const ValueRange kMonth;        // MESIC_VYROBY: 2; 0 is no month
extern const ValueRange kPower;        // kW, VYKON of the overview: 5
extern const ValueRange kEngineVolume; // cm³, OBSAH_MOTORU: 6
extern const ValueRange kDoors;        // POCET_DVERI: 2
// From the first motor vehicles to next year's models; ROK_VYROBY as four digits.
ValueRange year(const QDate& today);
} // namespace Range

// Throws ConversionError when a value given is no number within the range;
// an empty one is not given and passes.
void requireInRange(const QString& value, const ValueRange& range, environment::Language language, int position);
// The values of lines 1 to 47 that every offer file holds alike and the
// order tables keep as numbers: mileage, power, engine volume and the doors
// taken. (The year and month lines mean other things in the TipCars files.)
void requireVehicleValues(const OfferRecord& offer, const QString& doors, environment::Language language,
                          int position);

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
// TYP_VOZIDLA: model and version when a brand is given, else the version.
QString vehicleType(const QString& brand, const QString& model, const QString& version);
// The offer's price after the leasing and VAT rules, as text, and the
// price moved into the attributes by leasing "B". Throws ConversionError
// (in the language given) when VAT is to be added to what is no number.
struct Price {
    QString text;
    QString leasing;
};
Price adjustPrice(const OfferRecord& offer, const ImportSettings& settings, environment::Language language,
                  int position);
QString makeAndModel(const QString& brand, const QString& model, const QString& version, int width);
// The adjusted price in whole units (a fraction rounded), nullopt when
// empty. Throws ConversionError for what is no number or no price.
std::optional<qint64> wholePrice(const QString& price, environment::Language language, int position);

} // namespace vigilo::imports
