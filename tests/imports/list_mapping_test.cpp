/*
 * Tests list reading and offer mapping directly, with no window or network. PortalListFile counts
 * and reads records from a text file and resynchronises after a misaligned one. OfferAttributes
 * composes its positions into one '*'-joined text with a width per position. mapPortalOffer turns
 * one OfferRecord into OrderRows (prijeti, prehledy, tsVyb, tsCheck), chosen by PortalSource, and
 * throws ConversionError for values it cannot take. The helpers render mapped fields as text, with
 * "(unset)" for fields the mapping never sets, so each case is one row of expected strings.
 */
#include "ImportPeers.h"

#include "imports/OfferAttributes.h"
#include "imports/OfferMapping.h"
#include "imports/PortalListFile.h"
#include "platform/TextFile.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

using namespace vigilo;
using namespace vigilo::imports;
using test::Offer;

namespace {

// A record ends at a line of at least these 20 hyphens. Nineteen do not count.
const QString kSeparator(20, '-');
// The fixed day handed to the mapping as today. It fills the overview's intake date when an offer
// has none.
const QDate kToday(2017, 6, 15);

// find returns null for a field the mapping never set, and that becomes nullopt.
std::optional<QString> valueOf(const RowValues& row, const QString& field)
{
    const FieldValue* value = row.find(field);
    if (!value)
        return std::nullopt;
    return std::visit(
        [](const auto& v) -> QString {
            using T = std::decay_t<decltype(v)>;
            // Strings come back as they are, integers in decimal and booleans as "true" or
            // "false". The remaining alternative is formatted as d.M.yyyy, without leading zeros.
            if constexpr (std::is_same_v<T, QString>)
                return v;
            else if constexpr (std::is_same_v<T, qint64>)
                return QString::number(v);
            else if constexpr (std::is_same_v<T, bool>)
                return v ? "true" : "false";
            else
                return v.toString("d.M.yyyy");
        },
        *value);
}

// The field's value, or "(unset)" when the mapping leaves it alone.
QString field(const RowValues& row, const QString& name)
{
    return valueOf(row, name).value_or("(unset)");
}

// Position is 1-based, so position 12 reads part 11. A position past the end gives an empty
// string, and an unset field is the single part "(unset)".
QString attribute(const OrderRows& rows, int position)
{
    return field(rows.prijeti, "VYKUP_REZERVA1").split('*').value(position - 1);
}

// Every case maps as order "7/17" with only the VAT rate varied, so a change in the output comes
// from the offer, the source or the rate.
OrderRows mapped(const Offer& offer, PortalSource source = PortalSource::AutoVia, const QString& rate = "21")
{
    ImportSettings settings;
    settings.vatRate = rate;
    return mapPortalOffer(OfferRecord(offer.lines()), source, "7/17", settings, kToday, 1);
}

// The temporary directory is removed when this returns, after the counts have been read.
PortalListFile::Counts countOf(const QStringList& lines, PortalSource source)
{
    QTemporaryDir dir;
    const QString path = dir.path() + "/list.txt";
    platform::TextFile::writeLines(path, lines);
    return PortalListFile::open(path, source)->count();
}

} // namespace

TEST(PortalList, CountsOffersBySeparatorAndPhotosByTheirLines)
{
    const QString eof(QChar(0x1A));
    Offer withTwo = Offer().set(48, "http://f/1.jpg").set(50, "http://f/3.jpg");
    Offer withMark = Offer().set(48, "http://f/1.jpg").set(49, eof).set(58, kSeparator + "konec");
    Offer broken = Offer().set(48, "http://f/1.jpg").set(58, QString(19, '-'));
    Offer sautoTwoExtra = Offer(PortalSource::Sauto).set(56, "http://f/9.jpg").set(57, "a.jpg;b.jpg;");
    Offer sautoOneExtra = Offer(PortalSource::Sauto).set(57, "a.jpg;b.jpg");
    struct Case {
        const char* what;
        QStringList lines;
        PortalSource source;
        int offers;
        int photos;
    };
    // In the broken case only withTwo counts, hence 1 and 2. A list cut to 57 lines never reaches
    // its separator and counts nothing.
    const Case cases[] = {
        {"two photos", test::listLines({withTwo}), PortalSource::AutoVia, 1, 2},
        {"a lone 1A is no photo, a longer separator counts", test::listLines({withMark}), PortalSource::AutoVia, 1, 1},
        // A record without its separator is no offer, and its photos are not fetched.
        {"nineteen hyphens are no separator", test::listLines({withTwo, broken}), PortalSource::TipMoto, 1, 2},
        {"an empty list", {}, PortalSource::AutoVia, 0, 0},
        {"a record cut short", test::listLines({withTwo}).mid(0, 57), PortalSource::AutoVia, 0, 0},
        {"end-of-file marks and empty lines after the last offer", test::listLines({withTwo}) + QStringList{eof, "", eof},
         PortalSource::AutoVia, 1, 2},
        {"SAUTO: every \";\" of line 57 is a photo", test::listLines({sautoTwoExtra}), PortalSource::Sauto, 1, 3},
        {"SAUTO: names after the last \";\" are not", test::listLines({sautoOneExtra}), PortalSource::Sauto, 1, 1},
    };
    for (const Case& c : cases) {
        const auto counts = countOf(c.lines, c.source);
        EXPECT_EQ(counts.offers, c.offers) << c.what;
        EXPECT_EQ(counts.photos, c.photos) << c.what;
    }
}

TEST(PortalList, ReadsWholeRecordsCuttingFieldsToTheirWidths)
{
    QTemporaryDir dir;
    const QString path = dir.path() + "/list.txt";
    const QString long60(60, 'x');
    Offer first = Offer().set(1, "123456789").set(5, long60).set(57, "ABC");
    Offer sauto = Offer(PortalSource::Sauto).set(57, long60 + ";").set(58, long60);
    platform::TextFile::writeLines(path, test::listLines({first, first}));
    auto list = PortalListFile::open(path, PortalSource::AutoVia);
    const OfferRecord one = list->next();
    EXPECT_EQ(one.line(1), "12345");
    EXPECT_EQ(one.line(5), QString(50, 'x'));
    EXPECT_EQ(one.line(57), "AB");
    // The second copy is read whole too, up to its separator.
    EXPECT_EQ(list->next().line(58), kSeparator);
    EXPECT_TRUE(list->atEnd());

    platform::TextFile::writeLines(path, sauto.lines());
    const OfferRecord s = PortalListFile::open(path, PortalSource::Sauto)->next();
    EXPECT_EQ(s.line(57), long60 + ";");
    EXPECT_EQ(s.line(58), QString(50, 'x'));
    // Empty names between semicolons are skipped, and the text after the last ";" is dropped:
    // "a.jpg;;b.jpg;c" gives a.jpg and b.jpg.
    EXPECT_EQ(extraPhotoUrls("a.jpg;;b.jpg;c"), QStringList({"a.jpg", "b.jpg"}));
}

// After a record whose last line is no separator the reader goes on after
// the next separator line: the offer after it is read whole again.
TEST(PortalList, AfterAMisalignedRecordTheReaderResynchronisesAtTheNextSeparator)
{
    QTemporaryDir dir;
    const QString path = dir.path() + "/list.txt";
    const QStringList good = Offer().set(Line::Brand, "good").lines();
    QStringList longer = Offer().set(Line::Brand, "longer").lines();
    // A second note line makes this record 59 lines long.
    longer.insert(Line::Note, "a note's second line");
    QStringList shorter = Offer().set(Line::Brand, "shorter").lines();
    // Removing one line makes this record 57 lines long.
    shorter.removeAt(Line::Seats - 1);
    // Forty lines with no separator, as when a list ends part way through an offer.
    const QStringList truncated = good.mid(0, 40);
    struct Expected {
        bool aligned;
        // The number of lines read up to the separator for a misaligned record, 0 for an aligned
        // one or one cut short.
        int linesToSeparator;
        QString brand; // before the line missing or added
    };
    struct Case {
        const char* what;
        QStringList lines;
        std::vector<Expected> records;
    };
    const Case cases[] = {
        {"59 lines, then 57, then a good one", longer + shorter + good,
         {{false, 59, "longer"}, {false, 57, "shorter"}, {true, 0, "good"}}},
        {"57 lines first", shorter + good + good, {{false, 57, "shorter"}, {true, 0, "good"}, {true, 0, "good"}}},
        {"59 lines last", good + good + longer, {{true, 0, "good"}, {true, 0, "good"}, {false, 59, "longer"}}},
        {"a last offer cut short", good + truncated, {{true, 0, "good"}, {false, 0, "good"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        platform::TextFile::writeLines(path, c.lines);
        auto list = PortalListFile::open(path, PortalSource::AutoVia);
        for (size_t i = 0; i < c.records.size(); ++i) {
            ASSERT_FALSE(list->atEnd()) << i;
            const ListRecord record = list->nextRecord();
            // Positions count every record read, misaligned ones included, starting at 1.
            EXPECT_EQ(record.position, static_cast<int>(i) + 1);
            EXPECT_EQ(record.aligned, c.records[i].aligned) << i;
            EXPECT_EQ(record.linesToSeparator, c.records[i].linesToSeparator) << i;
            // The brand line lies before the added or missing line, so it reads correctly even in
            // a misaligned record.
            EXPECT_EQ(record.offer.line(Line::Brand), c.records[i].brand) << i;
        }
        EXPECT_TRUE(list->atEnd());
    }
}

TEST(OfferAttributesTest, EachBoundedStepCutsTheTextToItsLength)
{
    struct Case {
        OfferAttributes::Scheme scheme;
        int stars;
        // Position 9 is left empty under PortalList, so its kept length is 0.
        std::vector<int> keptLengths; // positions 1, 2, ... when every position is 100 characters (9 empty)
    };
    const Case cases[] = {
        {OfferAttributes::Scheme::PortalList, 27, {5, 50, 50, 50, 5, 5, 5, 50, 0, 2, 20, 100, 100}},
        {OfferAttributes::Scheme::TipCars, 30, {5, 50, 50, 50, 5, 5, 5, 15, 100, 100}},
    };
    for (const Case& c : cases) {
        OfferAttributes a;
        // Each position gets its own letter ('a' + p % 26), so a text moved to a neighbouring
        // position would show.
        for (int p = 1; p <= OfferAttributes::kPositions; ++p)
            a.set(p, p == 9 && c.scheme == OfferAttributes::Scheme::PortalList ? QString() : QString(100, QChar('a' + p % 26)));
        const QStringList parts = a.compose(c.scheme).split('*');
        // Parts are stars plus one: 27 stars give 28 positions under PortalList, 30 give 31 under
        // TipCars.
        EXPECT_EQ(parts.size(), c.stars + 1);
        for (size_t i = 0; i < c.keptLengths.size(); ++i)
            EXPECT_EQ(parts[static_cast<qsizetype>(i)].size(), c.keptLengths[i]) << "position " << i + 1;
    }
    OfferAttributes empty;
    // With nothing set, only the 27 separators remain.
    EXPECT_EQ(empty.compose(OfferAttributes::Scheme::PortalList), QString(27, '*'));
}

TEST(OfferMappingTest, PricesWithVatLeasingAndFractions)
{
    struct Case {
        const char* price;
        const char* leasing;
        const char* withoutVat;
        const char* rate;
        const char* intake;   // PRODEJNI_CENA and AKTUAL_CENA
        const char* overview; // PRODEJ_CENA
        const char* attribute12;
    };
    // A net price ("A") at rate 21 turns 100000 into 121000 in both intake prices and PRODEJ_CENA.
    // With leasing "B", the intake prices are 0, PRODEJ_CENA stays unset and the price goes to
    // attribute 12 instead. An empty price gives 0, and "12500,50" uses a decimal comma.
    const Case cases[] = {
        {"100000", "", "A", "21", "121000", "121000", ""},
        {"100000", "B", "A", "21", "0", "(unset)", "100000"},
        {"100000", "", "", "21", "100000", "100000", ""},
        {"", "", "", "21", "0", "(unset)", ""},
        {"2000", "", "A", "15", "2300", "2300", ""}, // 2000 × 1.15 in floating point is 2299.99…
        {"99999", "", "A", "19,5", "119498", "119498", ""},
        {"12500,50", "", "", "21", "12501", "12501", ""},
        {"100000", "", "", "x", "100000", "100000", ""}, // the rate is read only for net prices
    };
    for (const Case& c : cases) {
        Offer offer = test::sampleOffer(PortalSource::AutoVia, 1);
        offer.set(Line::Price, c.price).set(Line::Leasing, c.leasing).set(Line::WithoutVat, c.withoutVat);
        const OrderRows rows = mapped(offer, PortalSource::AutoVia, c.rate);
        const std::string what = std::string(c.price) + " " + c.leasing + c.withoutVat + " " + c.rate;
        EXPECT_EQ(field(rows.prijeti, "PRODEJNI_CENA"), c.intake) << what;
        EXPECT_EQ(field(rows.prijeti, "AKTUAL_CENA"), c.intake) << what;
        EXPECT_EQ(field(rows.prehledy, "PRODEJ_CENA"), c.overview) << what;
        EXPECT_EQ(attribute(rows, 12), c.attribute12) << what;
    }
}

TEST(OfferMappingTest, ValuesThatCannotBeConvertedStopTheOffer)
{
    struct Case {
        int line;
        const char* value;
        const char* rate;
        const char* message;
    };
    const Case cases[] = {
        {Line::Price, "dohodou", "21", "cenu \"dohodou\""},
        {Line::OfferDate, "31.2.2017", "21", "datum nabídky \"31.2.2017\""},
        {Line::WithoutVat, "A", "abc", "Sazba DPH \"abc\""},
    };
    for (const Case& c : cases) {
        Offer offer = test::sampleOffer(PortalSource::TipMoto, 1);
        offer.set(c.line, c.value);
        try {
            mapped(offer, PortalSource::TipMoto, c.rate);
            ADD_FAILURE() << c.value;
        } catch (const ConversionError& error) {
            EXPECT_TRUE(error.message().contains(QString::fromUtf8(c.message))) << error.message().toStdString();
        }
    }
    Offer slovak = test::sampleOffer(PortalSource::AutoVia, 1);
    slovak.set(Line::Price, "dohodou");
    try {
        mapped(slovak);
        ADD_FAILURE();
    } catch (const ConversionError& error) {
        // AutoVia's messages are in Slovak and open with the vehicle's number in the list.
        EXPECT_TRUE(error.message().startsWith("Vozidlo 1 zoznamu")) << error.message().toStdString();
    }
}

// Values no vehicle can have, or that its fields cannot keep, are refused
// naming the offer; the bounds themselves pass.
TEST(OfferMappingTest, ValuesOutsideWhatAVehicleCanHaveAreRefused)
{
    struct Case {
        int line;
        const char* value;
        const char* withoutVat;
        const char* message; // empty: accepted
    };
    const Case cases[] = {
        {Line::Price, "-5", "", "má cenu \"-5\", což není číslo od 0 do 999999999."},
        {Line::Price, "1210000000000000000", "", "má cenu \"1210000000000000000\""},
        {Line::Price, "999999999", "", ""},
        {Line::Price, "1000000000", "", "má cenu \"1000000000\""},
        {Line::Price, "900000000", "A", "má cenu \"1089000000\""}, // with the VAT added
        {Line::Price, "0", "", ""},
        {Line::Mileage, "-1", "", "má stav tachometru \"-1\", což není číslo od 0 do 9999999."},
        {Line::Mileage, "9999999", "", ""},
        {Line::Mileage, "10000000", "", "stav tachometru \"10000000\""},
        {Line::Mileage, "000000001", "", "stav tachometru \"000000001\""}, // TACH_KM would keep 00000000
        {Line::Mileage, "ojeté", "", "stav tachometru \"ojeté\""},
        {Line::Mileage, "12,5", "", "stav tachometru \"12,5\""},
        {Line::Year, "2009.5/200", "", "má rok výroby \"2009.5/200\", což není číslo od 1885 do 2018."},
        {Line::Year, "1885", "", ""},
        {Line::Year, "1884", "", "rok výroby \"1884\""},
        {Line::Year, "2018", "", ""},
        {Line::Year, "2019", "", "rok výroby \"2019\""},
        {Line::Month, "12", "", ""},
        {Line::Month, "0", "", ""},
        {Line::Month, "13", "", "má měsíc výroby \"13\", což není číslo od 0 do 12."},
        {Line::Power, "77,5", "", ""},
        {Line::Power, "9999", "", ""},
        {Line::Power, "-77", "", "má výkon \"-77\", což není číslo od 0 do 9999."},
        {Line::Power, "10000", "", "výkon \"10000\""},
        {Line::Engine, "99999", "", ""},
        {Line::Engine, "100000", "", "má objem motoru \"100000\", což není číslo od 0 do 99999."},
        {Line::Doors, "9", "", ""},
        {Line::Doors, "-1", "", "má počet dveří \"-1\", což není číslo od 0 do 9."},
        {Line::Doors, "10", "", "počet dveří \"10\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.line) + " " + c.value);
        Offer offer = test::sampleOffer(PortalSource::TipMoto, 1);
        // Doors are set to a valid 5 first, so only the line under test can be out of bounds. The
        // Doors cases overwrite it.
        offer.set(Line::Doors, "5").set(c.line, QString::fromUtf8(c.value)).set(Line::WithoutVat, c.withoutVat);
        try {
            mapped(offer, PortalSource::TipMoto);
            // Reached only when the offer mapped. Then the case must expect no refusal.
            EXPECT_STREQ(c.message, "");
        } catch (const ConversionError& error) {
            EXPECT_TRUE(error.reason().startsWith("Vozidlo 1 seznamu má ")) << error.reason().toStdString();
            // Reached on a refusal. Then the case must expect one, and the reason must contain its
            // text.
            EXPECT_NE(QString::fromUtf8(c.message), "") << error.reason().toStdString();
            EXPECT_TRUE(error.reason().contains(QString::fromUtf8(c.message))) << error.reason().toStdString();
        }
    }

    // The truck's doors are those taken; AutoVia speaks Slovak.
    Offer truck = test::sampleOffer(PortalSource::TipMoto, 1);
    // For this kind the truck doors line is checked instead, so 12 breaks the 0–9 bound.
    truck.set(Line::Kind, "nákladní").set(Line::TruckDoors, "12");
    EXPECT_THROW(mapped(truck, PortalSource::TipMoto), ConversionError);
    Offer slovak = test::sampleOffer(PortalSource::AutoVia, 1);
    slovak.set(Line::Mileage, "-1");
    try {
        mapped(slovak);
        ADD_FAILURE();
    } catch (const ConversionError& error) {
        EXPECT_EQ(error.reason(), "Vozidlo 1 zoznamu má stav tachometra \"-1\", čo nie je číslo od 0 do 9999999.");
        // The message is the reason followed by a sentence on how the import stopped.
        EXPECT_EQ(error.message(), error.reason()
                                       + " Import bol pri tomto vozidle zastavený; vozidlá pred ním zostali zapísané.");
    }
}

TEST(OfferMappingTest, ColoursInspectionAndRegistration)
{
    struct Colour {
        PortalSource source;
        const char* name;
        const char* word;
        const char* colour;
        const char* metallic;
        const char* overview;
    };
    // "metalíza" in the name, in any case, or on the Metallic line sets METALIZA and is cut from
    // the colour. AutoVia's overview writes "metaliza" unaccented, and a non-metallic colour keeps
    // a trailing space.
    const Colour colours[] = {
        {PortalSource::AutoVia, "modrá metalíza", "", "modrá", "true", "modrá metaliza"},
        {PortalSource::TipMoto, "modrá metalíza", "", "modrá", "true", "modrá metalíza"},
        {PortalSource::AutoVia, "černá METALIZA", "", "černá", "true", "černá metaliza"},
        {PortalSource::AutoVia, "bílá", "metalíza", "bílá", "true", "bílá metalíza"},
        {PortalSource::AutoVia, "červená", "", "červená", "false", "červená "},
    };
    for (const Colour& c : colours) {
        Offer offer = test::sampleOffer(c.source, 1);
        offer.set(Line::ColourName, c.name).set(Line::Metallic, c.word);
        const OrderRows rows = mapped(offer, c.source);
        EXPECT_EQ(field(rows.prijeti, "BARVA_VOZIDLA"), c.colour) << c.name;
        EXPECT_EQ(field(rows.prijeti, "METALIZA"), c.metallic) << c.name;
        EXPECT_EQ(field(rows.prehledy, "BARVA"), c.overview) << c.name;
    }

    struct Registration {
        const char* line6;
        const char* converted;
    };
    // Month/year and day.month.year become dd/mm/yyyy, while a bare year or an empty line leaves
    // the field unset.
    const Registration registrations[] = {
        {"5/2009", "01/05/2009"}, {"12/2009", "00/12/2009"}, {"0.0.2009", "00/00/2009"},
        {"2009", "(unset)"},      {"", "(unset)"},
    };
    for (const Registration& r : registrations) {
        Offer offer = test::sampleOffer(PortalSource::TipMoto, 1);
        offer.set(Line::FirstRegistration, r.line6);
        EXPECT_EQ(field(mapped(offer, PortalSource::TipMoto).prijeti, "PROVOZ_OD"), r.converted) << r.line6;
        EXPECT_EQ(field(mapped(offer, PortalSource::TipMoto).prehledy, "PROVOZ_OD"), r.converted) << r.line6;
        // SAUTO keeps the intake's line as it is and converts the overview's.
        EXPECT_EQ(field(mapped(offer, PortalSource::Sauto).prijeti, "PROVOZ_OD"), r.line6) << r.line6;
        EXPECT_EQ(field(mapped(offer, PortalSource::Sauto).prehledy, "PROVOZ_OD"), r.converted) << r.line6;
    }

    Offer stk = test::sampleOffer(PortalSource::AutoVia, 1);
    // The sample's inspection is stored as month/year in both rows and as year then month in
    // attribute 11.
    EXPECT_EQ(field(mapped(stk).prijeti, "STK_DO"), "03/2018");
    EXPECT_EQ(field(mapped(stk).prehledy, "STK_DO"), "03/2018");
    EXPECT_EQ(attribute(mapped(stk), 11), "201803");
    stk.set(Line::Inspection, "");
    EXPECT_EQ(field(mapped(stk).prijeti, "STK_DO"), "(unset)");
    EXPECT_EQ(field(mapped(stk).prehledy, "STK_DO"), "(unset)");
}

TEST(OfferMappingTest, YearDatesAndNames)
{
    struct Year {
        const char* year;
        const char* month;
        const char* rokvyr;
    };
    // A month of 0 or none leaves the year alone, otherwise month.year.
    for (const Year& y : {Year{"2009", "4", "4.2009"}, Year{"2009", "0", "2009"}, Year{"2009", "", "2009"}}) {
        Offer offer = test::sampleOffer(PortalSource::AutoVia, 1);
        offer.set(Line::Year, y.year).set(Line::Month, y.month);
        EXPECT_EQ(field(mapped(offer).prehledy, "ROKVYR"), y.rokvyr) << y.month;
    }

    Offer dated = test::sampleOffer(PortalSource::AutoVia, 1);
    EXPECT_EQ(field(mapped(dated).prijeti, "DATUM_PRIJETI"), "12.3.2017");
    EXPECT_EQ(field(mapped(dated).prehledy, "DAT_PRIJETI"), "12.3.2017");
    dated.set(Line::OfferDate, "");
    EXPECT_EQ(field(mapped(dated).prijeti, "DATUM_PRIJETI"), "(unset)");
    // With no offer date, the intake date stays unset but the overview falls back to kToday.
    EXPECT_EQ(field(mapped(dated).prehledy, "DAT_PRIJETI"), "15.6.2017");

    struct Names {
        const char* brand;
        const char* model;
        const char* version;
        const char* make;        // ZNACKA_VOZIDLA
        const char* type;        // TYP_VOZIDLA
        const char* makeAndType; // ZNACKA_TYP
        const char* attr2;
        const char* attr3;
    };
    const Names names[] = {
        {"Škoda", "Octavia", "1.9 TDI", "Škoda", "Octavia 1.9 TDI", "Škoda Octavia 1.9 TDI", "Octavia", "1.9 TDI"},
        {"Škoda", "Octavia", "", "Škoda", "Octavia", "Škoda Octavia ", "Octavia", ""},
        {"", "Octavia", "1.9 TDI", "Octavia", "1.9 TDI", "Octavia 1.9 TDI", "1.9 TDI", ""},
    };
    for (const Names& n : names) {
        Offer offer = test::sampleOffer(PortalSource::AutoVia, 1);
        offer.set(Line::Brand, n.brand).set(Line::Model, n.model).set(Line::Version, n.version);
        const OrderRows rows = mapped(offer);
        EXPECT_EQ(field(rows.prijeti, "ZNACKA_VOZIDLA"), QString::fromUtf8(n.make));
        EXPECT_EQ(field(rows.prijeti, "TYP_VOZIDLA"), QString::fromUtf8(n.type));
        EXPECT_EQ(field(rows.prehledy, "ZNACKA_TYP"), QString::fromUtf8(n.makeAndType));
        EXPECT_EQ(attribute(rows, 2), QString::fromUtf8(n.attr2));
        EXPECT_EQ(attribute(rows, 3), QString::fromUtf8(n.attr3));
    }
    Offer longName = test::sampleOffer(PortalSource::TipMoto, 1);
    longName.set(Line::Version, QString(50, 'v')).set(Line::Brand, QString(50, 'b')).set(Line::Model, QString(50, 'm'));
    // TipMoto keeps all 50 + 1 + 50 + 1 + 50 = 152 characters, while AutoVia cuts the text to 70.
    EXPECT_EQ(field(mapped(longName, PortalSource::TipMoto).prehledy, "ZNACKA_TYP").size(), 152);
    EXPECT_EQ(field(mapped(longName, PortalSource::AutoVia).prehledy, "ZNACKA_TYP").size(), 70);
}

TEST(OfferMappingTest, KindsDoorsAndCodes)
{
    struct Kind {
        const char* read;
        const char* stored;
    };
    // Forms are matched and mapped to a lower-case singular, and a kind not known is kept as read.
    for (const Kind& k : {Kind{"Osobné", "osobný"}, Kind{"Nákladné", "nákladný"}, Kind{"nákl. do 3,5 t", "nákladný"},
                          Kind{"Motocykle", "motocykel"}, Kind{"Autobus", "Autobus"}})
        EXPECT_EQ(normaliseAutoViaKind(QString::fromUtf8(k.read)), QString::fromUtf8(k.stored)) << k.read;

    struct Doors {
        PortalSource source;
        const char* kind;
        const char* attr6;
        const char* tsVyb;
        const char* tsCheck;
    };
    // Only the exact lower-case TipMoto kind counts as a truck: attribute 6 then takes the truck
    // doors and tsVyb stays unset. The capitalised spelling is treated like a car.
    const Doors doors[] = {
        {PortalSource::TipMoto, "nákladní", "3", "(unset)", "3"},
        {PortalSource::TipMoto, "Nákladní", "2", "2", "(unset)"},
        {PortalSource::TipMoto, "osobní", "2", "2", "2"},
        // AutoVia's kinds are Slovak after normalising: the truck rules never apply.
        {PortalSource::AutoVia, "Nákladné", "2", "2", "2"},
    };
    for (const Doors& d : doors) {
        Offer offer = test::sampleOffer(d.source, 1);
        offer.set(Line::Kind, QString::fromUtf8(d.kind)).set(Line::Doors, "2").set(Line::TruckDoors, "3");
        const OrderRows rows = mapped(offer, d.source);
        EXPECT_EQ(attribute(rows, 6), d.attr6) << d.kind;
        EXPECT_EQ(field(rows.tsVyb, "POCET_DVERI"), d.tsVyb) << d.kind;
        EXPECT_EQ(field(rows.tsCheck, "KAROS_POCET_DVERI"), d.tsCheck) << d.kind;
    }

    struct Code {
        const char* name;
        const char* code;
    };
    // Brand codes ignore case, and an unknown or empty brand gets NZ.
    for (const Code& c : {Code{"harley-davidson", "MJ"}, Code{"ČZ", "ME"}, Code{"čz", "ME"}, Code{"MOTO GUZZI", "MR"},
                          Code{"Vespa", "NZ"}, Code{"", "NZ"}})
        EXPECT_EQ(motorcycleBrandCode(QString::fromUtf8(c.name)), c.code) << c.name;
    // Body codes match case-sensitively, so "suv" has no code, and "terénní (cross)" is told apart
    // from "terénní".
    for (const Code& c : {Code{"SUV", "e"}, Code{"pick up", "E"}, Code{"valník", "V"}, Code{"terénní (cross)", "6"},
                          Code{"terénní", "I"}, Code{"suv", ""}, Code{"kabina", ""}})
        EXPECT_EQ(bodyStyleCode(QString::fromUtf8(c.name)), c.code) << c.name;

    Offer moto = test::sampleOffer(PortalSource::TipMoto, 1);
    moto.set(Line::Brand, "honda").set(Line::BodyName, "chopper");
    EXPECT_EQ(attribute(mapped(moto, PortalSource::TipMoto), 1), "AP");
    EXPECT_EQ(attribute(mapped(moto, PortalSource::TipMoto), 5), "7");
    // Under AutoVia the motorcycle brand and body codes are not filled.
    EXPECT_EQ(attribute(mapped(moto, PortalSource::AutoVia), 1), "");
    EXPECT_EQ(attribute(mapped(moto, PortalSource::AutoVia), 5), "");
}

TEST(OfferMappingTest, TheFieldsOnlyTheMotorcycleFormSets)
{
    Offer offer = test::sampleOffer(PortalSource::Sauto, 1);
    // Under SAUTO an empty mileage unit becomes "km" in three rows, "A" as first owner gives one
    // owner, and the VIN goes into both rows.
    offer.set(Line::MileageUnit, "").set(Line::FirstOwner, "A").set(Line::SautoVin, "TMBZZZ1Z9C1234567")
        .set(Line::ConditionAgain, "N;").set(Line::ConditionName, "nové").set(Line::YearFlag, "P");
    const OrderRows sauto = mapped(offer, PortalSource::Sauto);
    for (const auto& [row, name] : {std::pair{&sauto.prehledy, "REZ_PREHL4"}, std::pair{&sauto.tsVyb, "TSV_REZERVA1"},
                                    std::pair{&sauto.tsCheck, "TSX_REZERVA1"}})
        EXPECT_EQ(field(*row, name), "km") << name;
    EXPECT_EQ(field(sauto.prijeti, "POCET_MAJITELU"), "1");
    EXPECT_EQ(field(sauto.prijeti, "VIN_VOZIDLA"), "TMBZZZ1Z9C1234567");
    EXPECT_EQ(field(sauto.prehledy, "VIN"), "TMBZZZ1Z9C1234567");
    // Attribute 28 takes the condition without its trailing ";", and attribute 4 the first
    // registration, because of the year flag "P".
    EXPECT_EQ(attribute(sauto, 28), "N");
    EXPECT_EQ(attribute(sauto, 4), "5/2009");

    offer.set(Line::ConditionName, "ojeté").set(Line::ConditionAgain, "P").set(Line::MileageUnit, "mil");
    // SAUTO leaves attribute 28 empty for a used vehicle, while the other sources copy the line as
    // it is.
    EXPECT_EQ(attribute(mapped(offer, PortalSource::Sauto), 28), "");
    EXPECT_EQ(attribute(mapped(offer, PortalSource::TipMoto), 28), "P");
    EXPECT_EQ(attribute(mapped(offer, PortalSource::AutoVia), 28), "P");
    EXPECT_EQ(field(mapped(offer, PortalSource::TipMoto).tsVyb, "TSV_REZERVA1"), "mil");
    // TipMoto sets VIN_VOZIDLA to an empty text, while AutoVia leaves it unset.
    EXPECT_EQ(field(mapped(offer, PortalSource::TipMoto).prijeti, "VIN_VOZIDLA"), "");

    const OrderRows autoVia = mapped(offer, PortalSource::AutoVia);
    for (const char* name : {"POCET_MAJITELU", "VIN_VOZIDLA"})
        EXPECT_EQ(field(autoVia.prijeti, name), "(unset)") << name;
    EXPECT_EQ(field(autoVia.prehledy, "REZ_PREHL4"), "(unset)");
    EXPECT_EQ(field(autoVia.tsVyb, "TSV_REZERVA1"), "(unset)");
    EXPECT_EQ(attribute(autoVia, 4), "5/2009");
    offer.set(Line::YearFlag, "");
    // Without the year flag, attribute 4 falls back to the year alone.
    EXPECT_EQ(attribute(mapped(offer), 4), "2009");
}
