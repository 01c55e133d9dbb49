/*
 * Maps a record of the transfer file, in TipCars or external layout, to the four rows of an order.
 * readOffer supplies the shared values. mapTransferOffer then replaces the dates, colour, fuel,
 * attributes, note and equipment in those values. After that, offerIntakeRow, offerOverviewRow,
 * offerTsVybRow and offerTsCheckRow build the rows, and the function sets the columns that only
 * this transfer fills. Only a TipCars-layout record marked archived becomes a sold order.
 */
#include "imports/TipCarsMapping.h"

#include "imports/ImportTexts.h"
#include "imports/OfferRows.h"
#include "store/OrderRecords.h"

#include <QRegularExpression>

namespace vigilo::imports {

namespace {

const QString kMetallic = QStringLiteral("metalíza");
const QString kYes = QStringLiteral("A");
const QString kMiles = QStringLiteral("B");
const QString kSaleContract = QStringLiteral("KUPNI_SMLOUVA");
constexpr QChar kEndMark(0x01);
constexpr int kOverviewItems = 19;
constexpr int kCategoryItem = 9;
constexpr int kShowVinItem = 17;
constexpr int kVinWidth = 17;

bool given(const QString& line)
{
    return !line.isEmpty();
}

// TipCars marks the end of some values with the character 01 hex.
QString equipmentCodes(QString line)
{
    // A value that is nothing but the mark becomes empty; otherwise one trailing mark is chopped,
    // so "ABC" followed by the mark gives "ABC".
    if (line == QString(kEndMark))
        return {};
    if (line.endsWith(kEndMark))
        line.chop(1);
    return line;
}

// The external file's first registration as a day: "01.05.2009".
bool isDayDate(const QString& text)
{
    // Only this exact shape matches: "1.5.2009" or "01.05.09" is not a day date.
    static const QRegularExpression day(QStringLiteral("^\\d{2}\\.\\d{2}\\.\\d{4}$"));
    return day.match(text).hasMatch();
}

// REZ_PREHL5: the kind and body style, then nineteen items each after a "#".
QString overviewItems(const QString& kind, const QString& body, const QString& category, const QString& showVin)
{
    // With kind "osobní", body "sedan", category "X" and showVin "A", the text is
    // "osobní*sedan#########X########A###": twenty "#" in all, with items 9 and 17 filled.
    QString text = kind + QLatin1Char('*') + body;
    for (int item = 1; item <= kOverviewItems; ++item) {
        text += QLatin1Char('#');
        if (item == kCategoryItem)
            text += category;
        else if (item == kShowVinItem)
            text += showVin;
    }
    return text + QLatin1Char('#');
}

} // namespace

QString kindFromLetter(const QString& letter, const QString& key)
{
    static const QHash<QString, QString> byKey{
        {QStringLiteral("OC"), QStringLiteral("zemědělský stroj")},
        {QStringLiteral("OB"), QStringLiteral("stavební stroj")},
        {QStringLiteral("OD"), QStringLiteral("skladová technika")},
        {QStringLiteral("ON"), QStringLiteral("Pracovní stroje")},
    };
    // "G" was tested for "přívěs" and then for "návěs"; the second won.
    static const QHash<QString, QString> byLetter{
        {QStringLiteral("A"), QStringLiteral("osobní")},   {QStringLiteral("D"), QStringLiteral("nákladní")},
        {QStringLiteral("J"), QStringLiteral("motocykl")}, {QStringLiteral("E"), QStringLiteral("autobus")},
        {QStringLiteral("B"), QStringLiteral("terénní")},  {QStringLiteral("C"), QStringLiteral("užitkový")},
        {QStringLiteral("F"), QStringLiteral("obytný")},   {QStringLiteral("G"), QStringLiteral("návěs")},
    };
    if (byKey.contains(key))
        return byKey.value(key);
    return byLetter.value(letter, QStringLiteral("osobní"));
}

QString normaliseFuel(const QString& fuelName)
{
    // An empty name stays empty; every name not listed, including an unknown one, becomes "nafta".
    if (fuelName.isEmpty())
        return {};
    if (fuelName == QStringLiteral("benzín") || fuelName == QLatin1String("benzin"))
        return QStringLiteral("benzin");
    if (fuelName == QStringLiteral("plyn + benzín"))
        return QStringLiteral("LPG");
    if (fuelName == QLatin1String("elektro"))
        return QStringLiteral("elektro");
    if (fuelName == QStringLiteral("hybridní"))
        return QStringLiteral("hybridní");
    if (fuelName == QLatin1String("CNG + benzin"))
        return QStringLiteral("CNG");
    return QStringLiteral("nafta");
}

OfferAttributes transferAttributes(const OfferRecord& offer, TransferScheme scheme, const QString& doors,
                                   const QString& leasingPrice)
{
    // The portal positions first (AutoVia's take line 57 as position 28,
    // as TipCars does), then the positions of TipCars' own.
    OfferAttributes a = portalAttributes(offer, PortalSource::AutoVia, doors, leasingPrice);
    // Positions 1 and 5 are overwritten after the portal set, so the transfer file's key and body
    // code win.
    a.set(1, offer.line(Line::Key));
    a.set(5, offer.line(TipLine::BodyCode));
    if (scheme == TransferScheme::TipCars) {
        a.set(28, offer.line(TipLine::Condition));
        a.set(29, offer.line(TipLine::Verified));
        a.set(30, QString());
        a.set(31, offer.line(TipLine::BodyCodeAgain));
        // TipCars stops here: the year-flag rule and the truck doors apply only to the external
        // scheme.
        return a;
    }
    const QString registered = offer.line(Line::FirstRegistration);
    if (offer.line(Line::YearFlag) == QLatin1String("P"))
        a.set(4, registered.mid(6, 4) + registered.mid(3, 2));
    a.set(28, offer.line(ExternalLine::Condition));
    a.set(29, offer.line(ExternalLine::Verified));
    a.set(30, offer.line(Line::TruckDoors));
    a.set(31, QString());
    return a;
}

OrderRows mapTransferOffer(const OfferRecord& offer, TransferScheme scheme, const QString& number,
                           const ImportSettings& settings, const QDate& today, int position,
                           const TipCarsCodes* equipmentLists)
{
    const bool external = scheme == TransferScheme::External;
    // The archive mark is read only for the TipCars layout, so an external record is never sold.
    const bool sold = !external && offer.line(TipLine::Archive) == kArchived;

    const QString kind = kindFromLetter(offer.line(TipLine::KindLetter), offer.line(Line::Key));
    OfferReading reading = readOffer(offer, kind, number, settings, Language::Czech, position);
    const Price& price = reading.price;
    const std::optional<QDate>& offerDate = reading.values.offerDate;

    const QString registered = offer.line(Line::FirstRegistration);
    const QString year = offer.line(Line::Year);
    const QString colour = offer.line(Line::ColourName);
    const QString metallicWord = offer.line(Line::Metallic);
    const QString mileageUnit = offer.line(TipLine::MileageUnit) == kMiles ? QStringLiteral("mil") : QStringLiteral("km");
    const QString note = offer.line(Line::Note);
    const QString codes = equipmentCodes(offer.line(Line::Equipment));
    const QString vin = offer.line(external ? ExternalLine::Vin : TipLine::Vin);
    const QString marketingNote = offer.line(external ? ExternalLine::MarketingNote : TipLine::MarketingNote);
    QString showVin = external ? QString() : offer.line(TipLine::ShowVin);
    // An external VIN longer than 17 characters that ends in "A" carries the show-VIN flag at its
    // end.
    if (external && vin.size() > kVinWidth && vin.endsWith(kYes))
        showVin = kYes;

    // First registration, month and year of manufacture: the TipCars file
    // gives the registration as YYYYMM, the external file as a day.
    OfferOrderValues& values = reading.values;
    // The year goes in first; a registration parsed below still replaces overviewYear with month
    // and year.
    if (given(year)) {
        values.yearMade = year;
        values.overviewYear = year;
    }
    if (external) {
        if (given(registered))
            values.inService = registered;
        if (isDayDate(registered)) {
            values.month = registered.mid(3, 2);
            values.overviewYear = registered.mid(3, 2) + QLatin1Char('.') + registered.mid(6, 4);
        }
    } else if (given(registered)) {
        values.inService = QStringLiteral("01/") + registered.mid(4, 2) + QLatin1Char('/') + registered.left(4);
        values.month = registered.mid(4, 2);
        if (!given(year))
            values.yearMade = registered.left(4);
        values.overviewYear = registered.mid(4, 2) + QLatin1Char('.') + registered.left(4);
    }
    values.overviewInService = values.inService;
    values.colour = colour;
    values.metallic = metallicWord == kMetallic;
    values.fuel = normaliseFuel(offer.line(Line::FuelName));
    // Stored as adjusted, without the portal lists' numeric check.
    values.intakePrice = price.text;
    // values.doors comes from readOffer, so the attributes must be composed after it and before
    // the rows are built.
    values.attributes = transferAttributes(offer, scheme, values.doors, price.leasing)
                            .compose(OfferAttributes::Scheme::TipCars);
    // The note is split over two columns: the first 250 characters go here and the next 250 into
    // VYKUP_REZERVA8; anything past 500 is not stored.
    values.note = note.left(250);
    values.makeAndModel = makeAndModel(values.brand, values.model, values.version, 70);
    values.overviewColour = colour + QLatin1Char(' ') + metallicWord;
    // Without code lists, the raw equipment codes are stored as they are.
    values.equipment = equipmentLists ? equipmentText(codes, *equipmentLists) : codes;

    OrderRows rows;
    rows.number = number;

    RowValues& p = rows.prijeti;
    // The row is built from the finished values; the sets below then add or replace columns on it.
    p = offerIntakeRow(values);
    p.set(QStringLiteral("VYKUP_REZERVA8"), note.mid(250, 250));
    // The codes are split the same way: 252 characters here and the next 250 in VYKUP_REZERVA10.
    p.set(QStringLiteral("VYKUP_REZERVA5"), codes.left(252));
    p.set(QStringLiteral("VYKUP_REZERVA10"), codes.mid(252, 250));
    p.set(QStringLiteral("VYKUP_REZERVA7"), marketingNote);
    // Only "A" sets one owner; any other value leaves what offerIntakeRow put there.
    if (offer.line(Line::FirstOwner) == kYes)
        p.set(QStringLiteral("POCET_MAJITELU"), QStringLiteral("1"));
    p.set(QStringLiteral("VIN_VOZIDLA"), vin);
    if (external)
        p.set(QStringLiteral("PRIJ_REZERVA2"), offer.line(ExternalLine::Reserve2));
    // A sold order gets the sale contract, the offer date as invoice date when there is one, and
    // the price as purchase price; the overview below mirrors this.
    if (sold) {
        p.set(QStringLiteral("TYP_FAKTURY"), kSaleContract);
        if (offerDate)
            p.set(QStringLiteral("DATUM_FAKTURACE"), *offerDate);
        p.set(QStringLiteral("KUPNI_CENA"), price.text);
    }

    RowValues& o = rows.prehledy;
    o = offerOverviewRow(values, today);
    o.set(QStringLiteral("VIN"), vin);
    o.set(QStringLiteral("REZ_PREHL4"), mileageUnit);
    o.set(QStringLiteral("REZ_PREHL5"),
          overviewItems(kind, offer.line(Line::BodyName), external ? QString() : offer.line(TipLine::Category),
                        showVin));
    // "A##" opens the value; the Cebia report line follows only for the TipCars layout.
    o.set(QStringLiteral("REZ_PREHL6"),
          QStringLiteral("A##") + (external ? QString() : offer.line(TipLine::CebiaReport)));
    if (sold) {
        o.set(QStringLiteral("STAV_ZAKAZKY"), store::OrderState::SoldByImport);
        o.set(QStringLiteral("TYP_FAKTURY"), kSaleContract);
        if (offerDate)
            o.set(QStringLiteral("DAT_PRODEJE"), *offerDate);
        o.set(QStringLiteral("FAKTUROVANA_CENA"), price.text);
    } else {
        o.set(QStringLiteral("STAV_ZAKAZKY"), store::OrderState::OnOffer);
    }

    rows.tsVyb = offerTsVybRow(values);
    // The same unit goes to the overview's REZ_PREHL4 and here: "mil" only for "B", otherwise
    // "km".
    rows.tsVyb.set(QStringLiteral("TSV_REZERVA1"), mileageUnit);
    rows.tsCheck = offerTsCheckRow(values);
    return rows;
}

} // namespace vigilo::imports
