/*
 * Converts one offer from a portal list into the four rows of an order, checking its values on the
 * way. Numbers go through Decimal, an exact text parser that keeps the digits as a 128-bit integer
 * with a decimal scale, so range checks, rounding and the VAT markup work without floating point.
 * mapPortalOffer reads the offer, checks year and month against ranges, derives colour, dates,
 * attributes and display texts, then builds the intake, overview and two technical-state rows,
 * adding fields used only by the TipMoto form. Any invalid value throws ConversionError, whose
 * message ends with the stop-at-offer note.
 */
#include "imports/OfferMapping.h"

#include "imports/ImportTexts.h"
#include "imports/OfferRows.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "store/OrderRecords.h"

#include <limits>

namespace vigilo::imports {

namespace {

const QString kNew = QStringLiteral("nové");
constexpr int kMaxDigits = 30; // keeps every product of two amounts inside 128 bits

// Ten to the exponent by repeated multiplication; exponent 0 gives 1.
__int128 powerOfTen(int exponent)
{
    __int128 p = 1;
    for (int i = 0; i < exponent; ++i)
        p *= 10;
    return p;
}

// Returns nullopt outside qint64's range instead of wrapping around.
std::optional<qint64> toInt64(__int128 value)
{
    if (value > std::numeric_limits<qint64>::max() || value < std::numeric_limits<qint64>::min())
        return std::nullopt;
    return static_cast<qint64>(value);
}

// Only empty text counts as not given; text made of spaces counts as given.
bool given(const QString& line)
{
    return !line.isEmpty();
}

// Links a portal's display name to its short code.
struct CodedName {
    const char* name;
    const char* code;
};

// The TipMoto portal's motorcycle makes.
constexpr CodedName kBrandCodes[] = {
    {"Aprilia", "NA"},     {"Babetta", "MA"},   {"Bajaj", "MB"},           {"BMW", "AE"},       {"Cagiva", "MD"},
    {"ČZ", "ME"},          {"Dandy", "MF"},     {"Derbi", "MG"},           {"Dněpr", "MH"},     {"Ducati", "MI"},
    {"FCM", "NM"},         {"Harley-Davidson", "MJ"}, {"Hero Puch", "NK"}, {"Honda", "AP"},     {"Husaberg", "NF"},
    {"Husqvarna", "ML"},   {"Hyosung", "MW"},   {"Italjet", "NG"},         {"Jawa", "MM"},      {"Jianshe", "NP"},
    {"Kawasaki", "MN"},    {"Keeway", "NQ"},    {"Kentoya", "NJ"},         {"KTM", "MO"},       {"Laverda", "NH"},
    {"Linhai", "NO"},      {"Malaguti", "MP"},  {"Manet", "MQ"},           {"Moto Guzzi", "MR"}, {"MS Steward", "MS"},
    {"MV Agusta", "NE"},   {"MZ", "NB"},        {"Norton", "NC"},          {"Peugeot", "GH"},   {"Piaggio", "MT"},
    {"Polaris", "ND"},     {"Shupa", "NS"},     {"Siamoto", "NL"},         {"Simson", "MU"},    {"Stella", "MV"},
    {"Suzuki", "BS"},      {"Triumph", "MX"},   {"Yamaha", "MY"},          {"Yuki", "NI"},      {"Zhongyu", "NR"},
};

// The portals' body styles. The records program also tested five of the
// truck bodies, "SUV" and "pick up" with other codes before these; a later
// match always won, so those codes never took effect and are left out.
constexpr CodedName kBodyCodes[] = {
    {"hatchback", "a"},         {"sedan", "b"},
    {"limuzína", "A"},          {"kabriolet", "C"},
    {"kupé", "D"},              {"kombi", "B"},
    {"VAN", "G"},               {"MPV", "c"},
    {"SUV", "e"},               {"terénní vozidlo", "I"},
    {"terénní", "I"},           {"pick up", "E"},
    {"užitkové vozidlo", "F"},  {"minibus", "J"},
    {"tahač", "M"},             {"valník", "V"},
    {"sklápěč", "W"},           {"skříň", "X"},
    {"izotherm", "Y"},          {"cisterna", "Z"},
    {"spec. nástavba", "S"},    {"městský", "H"},
    {"příměstský", "K"},        {"dálkový", "L"},
    {"obytný", "U"},            {"moped", "1"},
    {"skůtr", "2"},             {"nakedbike", "0"},
    {"silniční cestovní", "3"}, {"silniční sportovní", "4"},
    {"silniční enduro", "5"},   {"sportovní enduro", "9"},
    {"terénní (cross)", "6"},   {"chopper", "7"},
    {"čtyřkolka", "8"},
};

// TipMoto and SAUTO both use the TipMoto form; only AutoVia does not.
bool isTipMotoForm(PortalSource source)
{
    return source != PortalSource::AutoVia;
}

// The first motor car and motorcycle were of 1885 and 1886.
constexpr int kFirstVehicleYear = 1885;

} // namespace

// The message shown adds the stop-at-offer sentence in the given language, while m_reason keeps
// the reason without it.
ConversionError::ConversionError(const QString& reason, environment::Language language)
    : UserError(reason + QLatin1Char(' ') + kStoppedAtOffer.in(language)), m_reason(reason)
{
}

namespace Range {
// Fields: the Text naming the value, the least and most values, and the longest accepted text.
// kPower passes false as the fifth field, which lets requireInRange accept a fractional power such
// as "75,5".
const ValueRange kPrice{&imports::kPrice, 0, 999'999'999, 15};
const ValueRange kMileage{&imports::kMileage, 0, 9'999'999, 8};
const ValueRange kMonth{&kMonthMade, 0, 12, 2};
const ValueRange kPower{&imports::kPower, 0, 9'999, 5, false};
const ValueRange kEngineVolume{&imports::kEngineVolume, 0, 99'999, 6};
const ValueRange kDoors{&imports::kDoors, 0, 9, 2};

// Runs from the first vehicle year to one past today's year, with at most 4 characters.
ValueRange year(const QDate& today)
{
    return {&kYearMade, kFirstVehicleYear, today.year() + 1, 4};
}
} // namespace Range

// Empty text passes. Otherwise the text must parse, be no longer than width (sign, separator and
// spaces count), be whole where the range requires it, and lie between the bounds scaled to its
// decimals. Example: "75,5" for kPower parses to 755 with scale 1, the bounds become 0 and 99990,
// and 4 ≤ 5 characters, so it passes.
void requireInRange(const QString& value, const ValueRange& range, environment::Language language, int position)
{
    if (!given(value))
        return;
    const auto number = Decimal::parse(value);
    // The bounds are scaled up instead of dividing the value, so the comparison stays exact.
    // Example: scale 2 turns most 12 into 1200.
    const __int128 scale = number ? powerOfTen(number->scale) : 1;
    const bool fits = number && value.size() <= range.width && (!range.whole || number->units % scale == 0)
        && number->units >= range.least * scale && number->units <= range.most * scale;
    if (!fits)
        throw ConversionError(kValueOutOfRange.in(language)
                                  .arg(position)
                                  .arg(range.what->in(language), value, QString::number(range.least),
                                       QString::number(range.most)),
                              language);
}

// Checks mileage, power and engine volume from the offer's lines; doors is passed in separately
// and checked the same way.
void requireVehicleValues(const OfferRecord& offer, const QString& doors, environment::Language language,
                          int position)
{
    requireInRange(offer.line(Line::Mileage), Range::kMileage, language, position);
    requireInRange(offer.line(Line::Power), Range::kPower, language, position);
    requireInRange(offer.line(Line::Engine), Range::kEngineVolume, language, position);
    requireInRange(doors, Range::kDoors, language, position);
}

// An empty price gives nullopt. Otherwise the price is rounded half away from zero, so "12345,5"
// becomes 12346, and the result is then range-checked.
std::optional<qint64> wholePrice(const QString& price, environment::Language language, int position)
{
    if (!given(price))
        return std::nullopt;
    const auto decimal = Decimal::parse(price);
    const auto whole = decimal ? decimal->rounded() : std::nullopt;
    if (!whole)
        throw ConversionError(kPriceNotANumber.in(language).arg(position).arg(price), language);
    // The check runs on the rounded number's text, so the width of 15 limits its digits, not the
    // original text.
    requireInRange(QString::number(*whole), Range::kPrice, language, position);
    return whole;
}

// Without a brand, the version alone is the type. With a brand, the type is model and version
// joined by a space, or the model alone when no version is given: model "A" and version "B" give
// "A B".
QString vehicleType(const QString& brand, const QString& model, const QString& version)
{
    if (!given(brand))
        return version;
    return given(version) ? model + QLatin1Char(' ') + version : model;
}

// Leasing flag "B" moves the price text into leasing and empties the price. Otherwise WithoutVat
// "A" marks a net price, which is parsed, raised by the settings' VAT rate and truncated to whole
// units: net 1000 at rate 20 gives 1000 × 120 / 100 = 1200. Any other price text passes through
// unchecked.
Price adjustPrice(const OfferRecord& offer, const ImportSettings& settings, environment::Language language,
                  int position)
{
    // stop always throws, so the dereferences after each failed check are never reached with an
    // empty optional.
    const auto stop = [&](const Text& message, const QString& value) {
        throw ConversionError(message.in(language).arg(position).arg(value), language);
    };
    Price price{offer.line(Line::Price), {}};
    if (offer.line(Line::Leasing) == QLatin1String("B")) {
        price.leasing = price.text;
        price.text.clear();
    } else if (offer.line(Line::WithoutVat) == QLatin1String("A")) {
        const auto net = Decimal::parse(price.text);
        if (!net)
            stop(kPriceNotANumber, price.text);
        const auto rate = Decimal::parse(settings.vatRate);
        if (!rate)
            stop(kVatRateNotANumber, settings.vatRate);
        // integerPart truncates toward zero and is empty only when the gross amount leaves qint64.
        const auto gross = net->withPercentAdded(*rate).integerPart();
        if (!gross)
            stop(kPriceNotANumber, price.text);
        price.text = QString::number(*gross);
    }
    return price;
}

// Reads INI\Parametry.ini under the data directory with "0" and "19" passed as defaults, then cuts
// the values to 2 and 5 characters.
ImportSettings ImportSettings::read(const QString& dataDirectory)
{
    const platform::IniFile ini(platform::Paths::resolve(dataDirectory, QStringLiteral("INI\\Parametry.ini")));
    ImportSettings settings;
    settings.variantaTs = ini.text(QStringLiteral("TECHN_STAV"), QStringLiteral("Nabidka"), QStringLiteral("0")).left(2);
    settings.vatRate = ini.text(QStringLiteral("DPH"), QStringLiteral("DPHZaklSaz"), QStringLiteral("19")).left(5);
    return settings;
}

// Accepts surrounding spaces, one leading sign, ASCII digits and at most one '.' or ',' as the
// decimal point. No digits, more than 30 digits or any other character gives nullopt. " -12,50 "
// becomes -1250 with scale 2; "5." becomes 5 with scale 0; ".5" becomes 5 with scale 1.
std::optional<Decimal> Decimal::parse(const QString& text)
{
    const QString s = text.trimmed();
    qsizetype i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == QLatin1Char('-') || s[i] == QLatin1Char('+')))
        negative = s[i++] == QLatin1Char('-');
    Decimal d;
    int digits = 0;
    bool point = false;
    for (; i < s.size(); ++i) {
        const QChar c = s[i];
        // isDigit alone would accept digits of other scripts; the below-128 test keeps to 0 to 9,
        // whose code minus '0' is their value.
        if (c.isDigit() && c.unicode() < 128) {
            if (++digits > kMaxDigits)
                return std::nullopt;
            d.units = d.units * 10 + (c.unicode() - '0');
            if (point)
                ++d.scale;
        } else if ((c == QLatin1Char('.') || c == QLatin1Char(',')) && !point) {
            point = true;
        } else {
            return std::nullopt;
        }
    }
    if (digits == 0)
        return std::nullopt;
    if (negative)
        d.units = -d.units;
    return d;
}

std::optional<qint64> Decimal::integerPart() const
{
    // Truncates toward zero, so -12,7 gives -12.
    return toInt64(units / powerOfTen(scale));
}

// Rounds half away from zero: 2,5 gives 3, -2,5 gives -3 and 2,49 gives 2.
std::optional<qint64> Decimal::rounded() const
{
    const __int128 divisor = powerOfTen(scale);
    __int128 whole = units / divisor;
    const __int128 rest = units % divisor;
    if (2 * (rest < 0 ? -rest : rest) >= divisor && rest != 0)
        whole += units < 0 ? -1 : 1;
    return toInt64(whole);
}

Decimal Decimal::withPercentAdded(const Decimal& rate) const
{
    // value × (100 + rate) / 100, kept exact.
    Decimal result;
    // Multiplies by (100 + rate) at the rate's scale. With rate 20,5 (205, scale 1), 1000 becomes
    // 1000 × 1205 with scale 3, that is 1205.
    result.units = units * (100 * powerOfTen(rate.scale) + rate.units);
    result.scale = scale + rate.scale + 2;
    return result;
}

// Exactly "Osobné", or any text whose first four characters upper-cased are NÁKL or MOTO, maps to
// a fixed Slovak word; every other kind passes unchanged.
QString normaliseAutoViaKind(const QString& kind)
{
    if (kind == QStringLiteral("Osobné"))
        return QStringLiteral("osobný");
    const QString head = kind.left(4).toUpper();
    if (head == QStringLiteral("NÁKL"))
        return QStringLiteral("nákladný");
    if (head == QLatin1String("MOTO"))
        return QStringLiteral("motocykel");
    return kind;
}

// Compares upper-cased names against the make table; the last matching entry wins, and an unknown
// make gives "NZ".
QString motorcycleBrandCode(const QString& brand)
{
    const QString upper = brand.toUpper();
    QString code = QStringLiteral("NZ");
    for (const CodedName& entry : kBrandCodes) {
        if (QString::fromUtf8(entry.name).toUpper() == upper)
            code = QString::fromLatin1(entry.code);
    }
    return code;
}

// Matches exactly and case-sensitively; the last matching entry wins, and an unknown body name
// gives empty text.
QString bodyStyleCode(const QString& bodyName)
{
    QString code;
    for (const CodedName& entry : kBodyCodes) {
        if (QString::fromUtf8(entry.name) == bodyName)
            code = QString::fromLatin1(entry.code);
    }
    return code;
}

// Chooses by the text's shape. A leading '0' with at least four characters keeps the last four
// behind "00/00/". A '/' second, as in "3/YYYY", gives "01/03/YYYY". A '/' third, as in "11/YYYY",
// gives "00/11/YYYY". Empty text or any other shape gives nullopt.
std::optional<QString> convertFirstRegistration(const QString& line)
{
    if (line.isEmpty())
        return std::nullopt;
    if (line[0] == QLatin1Char('0') && line.size() >= 4)
        return QStringLiteral("00/00/") + line.right(4);
    if (line.size() > 1 && line[1] == QLatin1Char('/'))
        return QStringLiteral("01/0") + line;
    if (line.size() > 2 && line[2] == QLatin1Char('/'))
        return QStringLiteral("00/") + line;
    return std::nullopt;
}

// Takes the first four characters as the year and the next two as the month: "YYYYMM" becomes
// "MM/YYYY".
std::optional<QString> inspectionDate(const QString& line)
{
    if (!given(line))
        return std::nullopt;
    return line.mid(4, 2) + QLatin1Char('/') + line.left(4);
}

// When the name's last 8 characters, upper-cased, spell the metallic word, those 8 and the
// character before them are cut and metallicSpelling is returned: "modrá metalíza" gives "modrá".
// qMax keeps an 8-character name from producing a negative length. Otherwise the name and
// metallicWord are returned unchanged.
Colour splitMetallicColour(const QString& name, const QString& metallicWord, const QString& metallicSpelling)
{
    const QString tail = name.right(8).toUpper();
    if (tail == QLatin1String("METALIZA") || tail == QStringLiteral("METALÍZA"))
        return {name.left(qMax<qsizetype>(0, name.size() - 9)), metallicSpelling};
    return {name, metallicWord};
}

QString overviewYear(const QString& year, const QString& month)
{
    // An empty month or "0" gives the year alone; month "5" with year "Y" gives "5.Y".
    if (given(month) && month != QLatin1String("0"))
        return month + QLatin1Char('.') + year;
    return year;
}

// Joins the given parts, each followed by a space, and cuts the result to width; with no version a
// trailing space remains unless the cut removes it.
QString makeAndModel(const QString& brand, const QString& model, const QString& version, int width)
{
    QString text;
    if (given(brand))
        text += brand + QLatin1Char(' ');
    if (given(model))
        text += model + QLatin1Char(' ');
    text += version;
    return text.left(width);
}

// Position 9 is never set and stays empty. Positions 13 to 24 take the twelve lines of kInOrder in
// order, and position 28 depends on the source.
OfferAttributes portalAttributes(const OfferRecord& offer, PortalSource source, const QString& doors,
                                 const QString& leasingPrice)
{
    const bool tipMoto = isTipMotoForm(source);
    const bool brandGiven = given(offer.line(Line::Brand));
    OfferAttributes a;
    a.set(1, tipMoto ? motorcycleBrandCode(offer.line(Line::Brand)) : QString());
    // Without a brand, the version moves into position 2 and position 3 stays empty, the same
    // shift vehicleType makes.
    a.set(2, brandGiven ? offer.line(Line::Model) : offer.line(Line::Version));
    a.set(3, brandGiven ? offer.line(Line::Version) : QString());
    // Year flag "P" stores the first-registration text instead of the year.
    a.set(4, offer.line(Line::YearFlag) == QLatin1String("P") ? offer.line(Line::FirstRegistration)
                                                               : offer.line(Line::Year));
    a.set(5, tipMoto ? bodyStyleCode(offer.line(Line::BodyName)) : QString());
    a.set(6, doors);
    a.set(7, offer.line(Line::FuelCode));
    a.set(8, offer.line(Line::ColourCode));
    a.set(10, offer.line(Line::ConditionCode));
    a.set(11, offer.line(Line::Inspection));
    a.set(12, leasingPrice);
    constexpr int kInOrder[] = {Line::PriceRemark, Line::Leasing,  Line::RemarkCode, Line::FirstOwner,
                                Line::AccidentFree, Line::Category, Line::ServiceBook, Line::Seats,
                                Line::Instalment,  Line::Instalments, Line::YearFlag, Line::WithoutVat};
    for (int i = 0; i < static_cast<int>(std::size(kInOrder)); ++i)
        a.set(13 + i, offer.line(kInOrder[i]));
    a.set(25, offer.line(Line::BodyName));
    a.set(26, offer.line(Line::ConditionName));
    a.set(27, offer.line(Line::RemarkText));
    const bool isNew = offer.line(Line::ConditionName) == kNew;
    switch (source) {
    case PortalSource::AutoVia:
        a.set(28, offer.line(Line::ConditionAgain));
        break;
    case PortalSource::TipMoto:
        // A new TipMoto vehicle gets "N" instead of the repeated condition; SAUTO gets "N" or
        // nothing.
        a.set(28, isNew ? QStringLiteral("N") : offer.line(Line::ConditionAgain));
        break;
    case PortalSource::Sauto:
        a.set(28, isNew ? QStringLiteral("N") : QString());
        break;
    }
    return a;
}

OrderRows mapPortalOffer(const OfferRecord& offer, PortalSource source, const QString& number,
                         const ImportSettings& settings, const QDate& today, int position)
{
    const SourceTexts& texts = textsOf(source);
    const bool tipMoto = isTipMotoForm(source);
    const bool sauto = source == PortalSource::Sauto;

    QString kind = offer.line(Line::Kind);
    if (source == PortalSource::AutoVia)
        kind = normaliseAutoViaKind(kind);

    // readOffer runs first, then year and month are checked, so the first failing check throws
    // before any row is built.
    OfferReading reading = readOffer(offer, kind, number, settings, texts.language, position);
    // The year bounds follow the today argument, not a clock.
    requireInRange(offer.line(Line::Year), Range::year(today), texts.language, position);
    requireInRange(offer.line(Line::Month), Range::kMonth, texts.language, position);

    const QString year = offer.line(Line::Year);
    const QString month = offer.line(Line::Month);
    const auto firstRegistration = convertFirstRegistration(offer.line(Line::FirstRegistration));
    const Colour colour = splitMetallicColour(offer.line(Line::ColourName), offer.line(Line::Metallic),
                                              tipMoto ? QStringLiteral("metalíza") : QStringLiteral("metaliza"));
    const QString mileageUnit = given(offer.line(Line::MileageUnit)) ? offer.line(Line::MileageUnit)
                                                                     : QStringLiteral("km");
    const QString vin = sauto ? offer.line(Line::SautoVin) : QString();

    OfferOrderValues& values = reading.values;
    // SAUTO keeps its raw first-registration text; the other sources use the converted form, which
    // may be nullopt. The overview always gets the converted form.
    values.inService = sauto ? std::optional<QString>(offer.line(Line::FirstRegistration)) : firstRegistration;
    if (given(year))
        values.yearMade = year;
    if (given(month))
        values.month = month;
    values.colour = colour.name;
    // True when either spelling comes back from splitMetallicColour, that is, when it was found in
    // the name or already stood in the offer's Metallic line.
    values.metallic = colour.metallic == QStringLiteral("metalíza") || colour.metallic == QLatin1String("metaliza");
    values.fuel = offer.line(Line::FuelName);
    // The rounded amount read from the offer, or "0" when it has none.
    values.intakePrice = values.amount ? QString::number(*values.amount) : QStringLiteral("0");
    values.attributes = portalAttributes(offer, source, values.doors, reading.price.leasing)
                            .compose(OfferAttributes::Scheme::PortalList);
    values.note = offer.line(Line::Note);
    // TipMoto and SAUTO allow 200 characters, AutoVia 70.
    values.makeAndModel = makeAndModel(values.brand, values.model, values.version, tipMoto ? 200 : 70);
    if (given(year) || given(month))
        values.overviewYear = overviewYear(year, month);
    values.overviewInService = firstRegistration;
    values.overviewColour = colour.name + QLatin1Char(' ') + colour.metallic;
    values.equipment = offer.line(Line::Equipment);

    OrderRows rows;
    rows.number = number;
    rows.prijeti = offerIntakeRow(values);
    if (tipMoto) {
        if (offer.line(Line::FirstOwner) == QLatin1String("A"))
            rows.prijeti.set(QStringLiteral("POCET_MAJITELU"), QStringLiteral("1"));
        // Set for both TipMoto-form sources, but vin is non-empty only for SAUTO.
        rows.prijeti.set(QStringLiteral("VIN_VOZIDLA"), vin);
    }

    rows.prehledy = offerOverviewRow(values, today);
    // Every imported order enters in the on-offer state.
    rows.prehledy.set(QStringLiteral("STAV_ZAKAZKY"), store::OrderState::OnOffer);
    if (tipMoto) {
        rows.prehledy.set(QStringLiteral("VIN"), vin);
        rows.prehledy.set(QStringLiteral("REZ_PREHL4"), mileageUnit);
    }

    rows.tsVyb = offerTsVybRow(values);
    rows.tsCheck = offerTsCheckRow(values);
    if (tipMoto) {
        // The mileage unit, "km" when the offer gives none, goes into the reserve fields of three
        // rows, for the TipMoto form only.
        rows.tsVyb.set(QStringLiteral("TSV_REZERVA1"), mileageUnit);
        rows.tsCheck.set(QStringLiteral("TSX_REZERVA1"), mileageUnit);
    }
    return rows;
}

} // namespace vigilo::imports
