/*
 * Turns an offer record into the shared values of its mediation order, then into the field values
 * of the order's four rows. readOffer runs first. It adjusts the price, checks the offer date and
 * the vehicle's numbers, and throws ConversionError before any row is built. The source then fills
 * its own fields of OfferOrderValues. The four row builders only copy those values under the
 * tables' field names, and setGiven skips every nullopt value.
 */
#include "imports/OfferRows.h"

#include "imports/ImportTexts.h"
#include "platform/Dates.h"
#include "store/OrderRecords.h"

namespace vigilo::imports {

namespace {

// The kind of vehicle as the intake row spells it, and as the checked
// technical state does.
const QString kTruckKind = QStringLiteral("nákladní");
const QString kTruckKindCapital = QStringLiteral("Nákladní");

// A nullopt value leaves the field unnamed in the row, so an edited row keeps what it holds and a
// new row stays empty; a held value must convert to one of FieldValue's alternatives.
template <typename Value>
void setGiven(RowValues& row, const QString& field, const std::optional<Value>& value)
{
    if (value)
        row.set(field, *value);
}

} // namespace

OfferReading readOffer(const OfferRecord& offer, const QString& kind, const QString& number,
                       const ImportSettings& settings, environment::Language language, int position)
{
    // adjustPrice runs inside the initialiser, so a VAT rate added to a non-number throws before
    // any other line is read.
    OfferReading reading{{}, adjustPrice(offer, settings, language, position)};
    OfferOrderValues& values = reading.values;
    // Amounts are whole units: a price with a fraction is rounded.
    values.amount = wholePrice(reading.price.text, language, position);
    const QString offerDate = offer.line(Line::OfferDate);
    // An empty date stays nullopt, and the overview row then takes today; a non-empty date that
    // parseDate cannot read stops the offer, naming its position and the text.
    if (!offerDate.isEmpty()) {
        values.offerDate = platform::Dates::parseDate(offerDate);
        if (!values.offerDate)
            throw ConversionError(kOfferDateNotADate.in(language).arg(position).arg(offerDate), language);
    }
    // Trucks take their doors from their own line, matched against the lower-case spelling; the
    // check on the next line then covers the doors actually chosen.
    values.doors = kind == kTruckKind ? offer.line(Line::TruckDoors) : offer.line(Line::Doors);
    // Runs after the date check: mileage, power, engine volume and doors out of range throw here,
    // before any value is copied.
    requireVehicleValues(offer, values.doors, language, position);

    values.number = number;
    values.kind = kind;
    values.brand = offer.line(Line::Brand);
    values.model = offer.line(Line::Model);
    values.version = offer.line(Line::Version);
    values.engine = offer.line(Line::Engine);
    values.mileage = offer.line(Line::Mileage);
    // Gives nullopt for an empty line, so STK_DO is left unset in the intake and overview rows.
    values.inspection = inspectionDate(offer.line(Line::Inspection));
    values.variantaTs = settings.variantaTs;
    values.stockNumber = offer.line(Line::StockNumber);
    values.power = offer.line(Line::Power);
    return reading;
}

RowValues offerIntakeRow(const OfferOrderValues& values)
{
    RowValues p;
    p.set(QStringLiteral("CIS_ZAK"), values.number);
    p.set(QStringLiteral("TYP_SMLOUVY"), store::ContractType::Mediation);
    p.set(QStringLiteral("OBCAN"), true);
    setGiven(p, QStringLiteral("DATUM_PRIJETI"), values.offerDate);
    p.set(QStringLiteral("DRUH_VOZIDLA"), values.kind);
    // With no brand the model stands in as the make; vehicleType then gives only the version.
    p.set(QStringLiteral("ZNACKA_VOZIDLA"), values.brand.isEmpty() ? values.model : values.brand);
    p.set(QStringLiteral("TYP_VOZIDLA"), vehicleType(values.brand, values.model, values.version));
    setGiven(p, QStringLiteral("PROVOZ_OD"), values.inService);
    setGiven(p, QStringLiteral("ROK_VYROBY"), values.yearMade);
    setGiven(p, QStringLiteral("MESIC_VYROBY"), values.month);
    p.set(QStringLiteral("OBSAH_MOTORU"), values.engine);
    p.set(QStringLiteral("STAV_TACHOM"), values.mileage);
    p.set(QStringLiteral("BARVA_VOZIDLA"), values.colour);
    p.set(QStringLiteral("METALIZA"), values.metallic);
    p.set(QStringLiteral("PALIVO"), values.fuel);
    setGiven(p, QStringLiteral("STK_DO"), values.inspection);
    // The selling and the current price start equal.
    p.set(QStringLiteral("PRODEJNI_CENA"), values.intakePrice);
    p.set(QStringLiteral("AKTUAL_CENA"), values.intakePrice);
    p.set(QStringLiteral("VARIANTA_TS"), values.variantaTs);
    p.set(QStringLiteral("VYKUP_REZERVA1"), values.attributes);
    p.set(QStringLiteral("VYKUP_REZERVA2"), values.note);
    return p;
}

RowValues offerOverviewRow(const OfferOrderValues& values, const QDate& today)
{
    RowValues o;
    o.set(QStringLiteral("CIS_ZAK"), values.number);
    o.set(QStringLiteral("TYP_SMLOUVY"), store::ContractType::Mediation);
    o.set(QStringLiteral("REZ_PREHL3"), values.stockNumber);
    o.set(QStringLiteral("ZNACKA_TYP"), values.makeAndModel);
    setGiven(o, QStringLiteral("ROKVYR"), values.overviewYear);
    setGiven(o, QStringLiteral("PROVOZ_OD"), values.overviewInService);
    o.set(QStringLiteral("TACH_KM"), values.mileage);
    // wholePrice gives nullopt for an empty price, so PRODEJ_CENA is then not set.
    setGiven(o, QStringLiteral("PRODEJ_CENA"), values.amount);
    // DAT_PRIJETI is always set, unlike the intake row's DATUM_PRIJETI.
    o.set(QStringLiteral("DAT_PRIJETI"), values.offerDate.value_or(today));
    o.set(QStringLiteral("BARVA"), values.overviewColour);
    o.set(QStringLiteral("PALIVO"), values.fuel);
    setGiven(o, QStringLiteral("STK_DO"), values.inspection);
    o.set(QStringLiteral("OBSAH"), values.engine);
    o.set(QStringLiteral("VYKON"), values.power);
    return o;
}

RowValues offerTsVybRow(const OfferOrderValues& values)
{
    RowValues v;
    v.set(QStringLiteral("CIS_ZAK"), values.number);
    v.set(QStringLiteral("VYKON"), values.power);
    // Lower-case comparison: a kind written "Nákladní" still gets POCET_DVERI here, unlike in the
    // check row.
    if (values.kind != kTruckKind)
        v.set(QStringLiteral("POCET_DVERI"), values.doors);
    // Empty equipment is not set, so an edited row keeps its Vybava.
    if (!values.equipment.isEmpty())
        v.set(QStringLiteral("Vybava"), values.equipment);
    return v;
}

RowValues offerTsCheckRow(const OfferOrderValues& values)
{
    RowValues c;
    c.set(QStringLiteral("CIS_ZAK"), values.number);
    c.set(QStringLiteral("VYKON"), values.power);
    // Compared with the capitalised spelling, as the records program does:
    // a kind in lower case keeps its doors here.
    if (values.kind != kTruckKindCapital)
        c.set(QStringLiteral("KAROS_POCET_DVERI"), values.doors);
    if (!values.equipment.isEmpty())
        c.set(QStringLiteral("Vybava"), values.equipment);
    return c;
}

} // namespace vigilo::imports
