/*
 * Tests DiscountWatch, which lists rows of the overview table (Prehledy) that are on offer, have a
 * DAT_SLEVY on or before today and are not yet marked JIZ_SLEVENO. For these rows it writes a new
 * price, a price history entry and a change stamp across the overview and intake (Prijeti) tables,
 * or only the mark. Row cases run on each engine with a fresh TestInstallation. The pure rules for
 * new price, history entry, stamp, grid texts and column fitting are called as static functions.
 * Each watch needs runQuery before applyCuts or markDealtWith. Results are read back through
 * OrderRows, which reopens the table for each lookup.
 */
#include "EngineParam.h"
#include "TestInstallation.h"
#include "WatchRows.h"

#include "store/EngineError.h"
#include "watch/DiscountGrid.h"
#include "watch/DiscountWatch.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace vigilo;
using test::Fields;
using watch::DiscountWatch;

namespace {

const QDate kToday(2024, 12, 9);
const QString kOnOffer = QStringLiteral("nabízeno");
// Rows of this contract type get the new price and the stamp, while a VYKUP row is only marked as
// dealt with, as the apply cases show.
const QString kMediation = QStringLiteral("ZPROSTREDKOVANI");

// The watch on either engine.
class DiscountWatchTest : public ::testing::TestWithParam<test::Engine> {
protected:
    test::TestInstallation inst{kToday, GetParam()};
    void SetUp() override { VIGILO_SKIP_WITHOUT_SERVER(inst); }
    test::OrderRows rows{inst.session};

    // A new watch is built on each call from the installation's data, settings and clock.
    DiscountWatch watch() { return DiscountWatch(*inst.data, inst.context.settings, inst.clock); }

    // A mediation vehicle on offer whose cut is due today, with its intake row.
    void dueVehicle(const QString& number, Fields extra = {}, const QString& contract = kMediation)
    {
        // By default the row is due today at a price of 950 with a planned price of 890.
        Fields fields{{"CIS_ZAK", number},          {"TYP_SMLOUVY", contract},   {"STAV_ZAKAZKY", kOnOffer},
                      {"DAT_SLEVY", kToday},        {"PRODEJ_CENA", qint64(950)}, {"SLEVA_CENA", qint64(890)}};
        // Each extra field replaces the default of the same name, or else is added after the
        // defaults.
        for (auto& field : extra) {
            auto same = std::find_if(fields.begin(), fields.end(), [&](const auto& f) { return f.first == field.first; });
            if (same != fields.end())
                same->second = field.second;
            else
                fields.push_back(field);
        }
        rows.overview(fields);
        // The intake row keeps the current price as text in AKTUAL_CENA, which applyCuts
        // overwrites for mediation orders.
        rows.intake({{"CIS_ZAK", number}, {"TYP_SMLOUVY", contract}, {"AKTUAL_CENA", "950"}});
    }

    // Runs a fresh query and returns the order numbers in the order QueryPrehledy walks them.
    QStringList listed()
    {
        auto w = watch();
        w.runQuery();
        QStringList numbers;
        for (inst.data->QueryPrehledy.first(); !inst.data->QueryPrehledy.eof(); inst.data->QueryPrehledy.next())
            numbers << inst.data->QueryPrehledy.text("CIS_ZAK");
        return numbers;
    }
};

// Each of its cases builds its own installation, so the fixture holds nothing.
class DiscountWatchApply : public ::testing::TestWithParam<test::Engine> {};

} // namespace

INSTANTIATE_TEST_SUITE_P(Engines, DiscountWatchTest, test::kBothEngines, test::engineName);
INSTANTIATE_TEST_SUITE_P(Workstation, DiscountWatchTest, test::kWorkstation, test::engineName);
INSTANTIATE_TEST_SUITE_P(Engines, DiscountWatchApply, test::kBothEngines, test::engineName);
INSTANTIATE_TEST_SUITE_P(Workstation, DiscountWatchApply, test::kWorkstation, test::engineName);

TEST_P(DiscountWatchTest, ListsOnlyDueVehiclesOnOfferNotDealtWith)
{
    const QVariant null;
    // Each case differs from a due row in one field: a later date, the value the case calls an
    // empty date, no date, another state or JIZ_SLEVENO set. The state is compared case by case in
    // letters, so the upper-case text is not on offer, and a null flag counts as not yet dealt
    // with.
    struct Case {
        const char* number;
        QVariant datSlevy;
        QString state;
        QVariant jizSleveno;
        bool listed;
    } cases[] = {
        {"today", kToday, kOnOffer, false, true},
        {"tomorrow", kToday.addDays(1), kOnOffer, false, false},
        {"lastweek", kToday.addDays(-7), kOnOffer, false, true},
        {"emptydate", QDate(1899, 12, 30), kOnOffer, false, false},
        {"nodate", null, kOnOffer, false, false},
        {"sold", kToday, QStringLiteral("prodáno"), false, false},
        {"returned", kToday, QStringLiteral("vráceno-bez"), false, false},
        {"upper", kToday, QStringLiteral("NABÍZENO"), false, false},
        {"flagnull", kToday.addDays(-1), kOnOffer, null, true},
        {"dealt", kToday, kOnOffer, true, false},
    };
    for (const Case& c : cases) {
        rows.overview({{"CIS_ZAK", c.number}, {"DAT_SLEVY", c.datSlevy}, {"STAV_ZAKAZKY", c.state},
                       {"JIZ_SLEVENO", c.jizSleveno}});
    }
    // Latest planned date first; equal dates in table order.
    EXPECT_EQ(listed(), QStringList({"today", "flagnull", "lastweek"}));
}

TEST(DiscountWatchRules, NewPriceHistoryEntryAndStamp)
{
    // With the amount setting off, the cut is the new price itself; with it on, the cut is taken
    // off, so 950 − 60 = 890.
    EXPECT_EQ(DiscountWatch::newPrice(950, 890, false), 890);
    EXPECT_EQ(DiscountWatch::newPrice(950, 60, true), 890);

    // An entry is the price, a comma, the day as day.month.year without leading zeros, a comma and
    // a slash, kept to 20 characters. A seven-digit price fills exactly 20, so it keeps its slash.
    struct EntryCase {
        qint64 price;
        QDate today;
        QString entry;
    } entries[] = {
        {890, QDate(2024, 12, 9), "890,9.12.2024,/"},
        {1234567, QDate(2024, 12, 15), "1234567,15.12.2024,/"},
        // 21 characters before the cut: the final "/" is lost.
        {12345678, QDate(2024, 12, 15), "12345678,15.12.2024,"},
    };
    for (const EntryCase& c : entries)
        EXPECT_EQ(DiscountWatch::historyEntry(c.price, c.today), c.entry) << c.price;

    // A stamp joins day, month, year, hour, minute, second and the counter. Day and hour take no
    // leading zero, minute and second always take two digits and the counter at least two, so
    // counter 1 ends in 01 and hour 9 at minute 0, second 0 reads 90000.
    struct StampCase {
        QDateTime now;
        int counter;
        QString stamp;
    } stamps[] = {
        {QDateTime(QDate(2024, 12, 9), QTime(9, 0, 0)), 1, "9122024900001"},
        {QDateTime(QDate(2024, 11, 15), QTime(13, 5, 9)), 12, "1511202413050912"},
    };
    for (const StampCase& c : stamps)
        EXPECT_EQ(DiscountWatch::changeStamp(c.now, c.counter), c.stamp) << c.stamp.toStdString();
}

TEST(DiscountWatchRules, GridShowsPricesAndMileageInTheirForms)
{
    struct Case {
        qint64 price;
        QString text;
    } prices[] = {{950, "950 Kč"}, {1234567, "1 234 567 Kč"}, {12345678, "12 345 678 Kč"}, {0, " Kč"}};
    for (const Case& c : prices)
        EXPECT_EQ(watch::priceText(c.price), c.text) << c.price;
    // Mileage grouped as the prices are; what is not a plain number stays as it is.
    const std::pair<QString, QString> mileages[] = {
        {"125000", "125 000 km"}, {"1234567", "1 234 567 km"}, {"950", "950 km"}, {" 98400 ", "98 400 km"},
        {"", ""}, {"12a", "12a km"}, {"-5", "-5 km"},
    };
    for (const auto& [stored, shown] : mileages)
        EXPECT_EQ(watch::mileageText(stored), shown) << stored.toStdString();
}

TEST(DiscountWatchRules, ColumnsShareOutTheWidthWithoutCuttingHeadingsOrWholeValues)
{
    // heading, longest cell, width in characters, may be shortened
    const std::vector<watch::ColumnSpace> columns{
        {60, 80, 90, false},   // a date: always whole
        {100, 400, 300, true}, // a seller: capped at its characters
        {50, 150, 200, true},  // a colour
        {40, 20, 50, true},    // a heading wider than its cells
    };
    // The wanted width is the longest cell, capped at the character width for columns that may be
    // shortened and never below the heading, which gives 80, 300, 150 and 40 and adds up to 570.
    // At 470 the missing 100 come off seller and colour in the proportion 300 to 150, which gives
    // 233 and 117. From 270 down, each column sits at its heading or, for the date, at its whole
    // value, even when that sum is more than is available.
    struct Case {
        const char* name;
        int available;
        std::vector<int> widths;
    } cases[] = {
        {"room to spare", 1000, {80, 300, 150, 40}},
        {"exactly enough", 570, {80, 300, 150, 40}},
        // 100 too wide: seller and colour keep one share (2:1) of their widths;
        // the last one's share would be below its heading, which it keeps.
        {"too narrow", 470, {80, 233, 117, 40}},
        {"only the headings", 270, {80, 100, 50, 40}},
        {"narrower than the headings", 200, {80, 100, 50, 40}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(watch::fitColumns(columns, c.available), c.widths) << c.name;

    QStringList shortened;
    for (const watch::GridColumn& column : watch::discountGridColumns()) {
        if (watch::mayShorten(column))
            shortened << column.field;
    }
    // Only these five fields may be cut short; every other column, dates and prices among them,
    // must show whole values, which the screen test relies on.
    EXPECT_EQ(shortened, QStringList({"ZNACKA_TYP", "BARVA", "PALIVO", "VIN", "PRODAVAJICI"}));
}

TEST_P(DiscountWatchApply, NewPricesHistoryAndDealtWith)
{
    // A history that is already 250 characters long: the new entry goes in front, and the result
    // is cut back to 250, which drops the tail of the old text.
    const QString full250 = QString(25, 'x') + QString(225, 'y');
    struct Case {
        const char* name;
        QString contract;
        qint64 price, cut;
        bool cutIsAmount;
        QDate today;
        QString history;
        qint64 newPrice;
        QString aktualCena;
        QString newHistory;
    } cases[] = {
        {"planned price", kMediation, 950, 890, false, kToday, "950,1.12.2024,/", 890, "890",
         "890,9.12.2024,/950,1.12.2024,/"},
        {"amount off", kMediation, 950, 60, true, kToday, "", 890, "890", "890,9.12.2024,/"},
        {"bought vehicle", "VYKUP", 950, 890, false, kToday, "old", 950, "950", "old"},
        {"eight digits", kMediation, 20000000, 12345678, false, QDate(2024, 12, 15), "", 12345678, "12345678",
         "12345678,15.12.2024,"},
        {"full history", kMediation, 950, 890, false, kToday, full250, 890, "890",
         ("890,9.12.2024,/" + full250).left(250)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh installation for each case keeps the amount setting and order 10/24 from
        // carrying over into the next case.
        test::TestInstallation inst{c.today, GetParam()};
        VIGILO_SKIP_WITHOUT_SERVER(inst);
        // Sleva_oKc in OSTATNI chooses whether SLEVA_CENA is read as the new price (0) or as an
        // amount off (1).
        inst.setSetting("OSTATNI", "Sleva_oKc", c.cutIsAmount ? "1" : "0");
        test::OrderRows rows{inst.session};
        rows.overview({{"CIS_ZAK", "10/24"}, {"TYP_SMLOUVY", c.contract}, {"STAV_ZAKAZKY", kOnOffer},
                       {"DAT_SLEVY", c.today}, {"PRODEJ_CENA", c.price}, {"SLEVA_CENA", c.cut}, {"SLEVY", c.history}});
        // The intake row has no TYP_SMLOUVY, yet only the VYKUP case keeps AKTUAL_CENA at 950, so
        // the contract type is taken from the overview row.
        rows.intake({{"CIS_ZAK", "10/24"}, {"AKTUAL_CENA", "950"}});
        DiscountWatch watch(*inst.data, inst.context.settings, inst.clock);
        watch.runQuery();
        ASSERT_EQ(watch.dueCount(), 1);
        watch.applyCuts();

        store::Table& overview = rows.overviewOf("10/24");
        EXPECT_EQ(overview.integer("PRODEJ_CENA"), c.newPrice);
        // SLEVA_CENA keeps the planned cut in each case.
        EXPECT_EQ(overview.integer("SLEVA_CENA"), c.cut);
        EXPECT_EQ(overview.text("SLEVY"), c.newHistory);
        EXPECT_TRUE(overview.boolean("JIZ_SLEVENO"));
        EXPECT_EQ(rows.intakeOf("10/24").text("AKTUAL_CENA"), c.aktualCena);
        // After applyCuts, both tables of the data module are closed.
        EXPECT_FALSE(inst.data->TablePrijeti.isOpen());
        EXPECT_FALSE(inst.data->TablePrehledy.isOpen());
        // A marked row is no longer due on the next run.
        watch.runQuery();
        EXPECT_EQ(watch.dueCount(), 0);
    }
}

TEST_P(DiscountWatchTest, StampsCountTheMediationOrdersOfOneClick)
{
    dueVehicle("1/24", {{"DAT_SLEVY", kToday}});
    dueVehicle("V2/24", {{"DAT_SLEVY", kToday.addDays(-1)}}, "VYKUP");
    dueVehicle("3/24", {{"DAT_SLEVY", kToday.addDays(-2)}});
    auto w = watch();
    w.runQuery();
    // applyCuts returns the number of mediation orders changed. Rows go in query order, latest
    // date first, and the VYKUP row between them takes no counter value, so 3/24 gets 02.
    EXPECT_EQ(w.applyCuts(), 2);
    // The stamp goes into PRIJ_REZERVA2 of the intake row.
    EXPECT_EQ(rows.intakeOf("1/24").text("PRIJ_REZERVA2"), "9122024900001");
    EXPECT_EQ(rows.intakeOf("3/24").text("PRIJ_REZERVA2"), "9122024900002");
    EXPECT_EQ(rows.intakeOf("V2/24").text("PRIJ_REZERVA2"), "");
    EXPECT_EQ(rows.intakeOf("V2/24").text("AKTUAL_CENA"), "950");
}

TEST_P(DiscountWatchTest, AnOrderMissingInOneTableIsStillChangedInTheOther)
{
    // 1/24 has no intake row. Its overview row still gets the price and the mark, no dialog is
    // shown, and it uses no counter value, so 2/24 gets the first stamp and is the only one
    // counted.
    rows.overview({{"CIS_ZAK", "1/24"}, {"TYP_SMLOUVY", kMediation}, {"STAV_ZAKAZKY", kOnOffer},
                   {"DAT_SLEVY", kToday}, {"PRODEJ_CENA", qint64(950)}, {"SLEVA_CENA", qint64(890)}});
    dueVehicle("2/24");
    auto w = watch();
    w.runQuery();
    EXPECT_EQ(w.applyCuts(), 1);
    EXPECT_EQ(rows.overviewOf("1/24").integer("PRODEJ_CENA"), 890);
    EXPECT_TRUE(rows.overviewOf("1/24").boolean("JIZ_SLEVENO"));
    EXPECT_EQ(rows.intakeOf("2/24").text("PRIJ_REZERVA2"), "9122024900001");
    EXPECT_TRUE(inst.dialogs.shown.empty());
}

TEST_P(DiscountWatchTest, MarkingChangesNoPrice)
{
    dueVehicle("1/24", {{"SLEVY", "old"}});
    dueVehicle("2/24", {{"DAT_SLEVY", kToday.addDays(1)}});
    auto w = watch();
    w.runQuery();
    // markDealtWith sets JIZ_SLEVENO on the listed rows only and changes neither price, history
    // nor AKTUAL_CENA; 2/24, which is due tomorrow, is not listed and stays unmarked.
    w.markDealtWith();
    store::Table& first = rows.overviewOf("1/24");
    EXPECT_TRUE(first.boolean("JIZ_SLEVENO"));
    EXPECT_EQ(first.integer("PRODEJ_CENA"), 950);
    EXPECT_EQ(first.text("SLEVY"), "old");
    EXPECT_EQ(rows.intakeOf("1/24").text("AKTUAL_CENA"), "950");
    EXPECT_FALSE(rows.overviewOf("2/24").boolean("JIZ_SLEVENO"));
    EXPECT_FALSE(inst.data->TablePrehledy.isOpen());
}

TEST_P(DiscountWatchTest, ALockedTableStopsTheRunAndKeepsWhatWasPosted)
{
    dueVehicle("V1/24", {{"DAT_SLEVY", kToday}}, "VYKUP");
    dueVehicle("2/24", {{"DAT_SLEVY", kToday.addDays(-1)}});
    store::Table holder(inst.session, "ZURUV1", "Prijeti.DB");
    // A second table object holds Prijeti exclusively, so any write to the intake table fails.
    holder.openExclusive();
    auto w = watch();
    w.runQuery();
    // V1/24 comes first and, being VYKUP, needs no intake change, so it is marked. 2/24 needs the
    // locked intake table, so the run throws, and its overview row keeps its price and stays
    // unmarked. Prehledy is closed even after the failure.
    EXPECT_THROW(w.applyCuts(), store::EngineError);
    holder.close();
    EXPECT_FALSE(inst.data->TablePrehledy.isOpen());
    EXPECT_TRUE(rows.overviewOf("V1/24").boolean("JIZ_SLEVENO"));
    EXPECT_FALSE(rows.overviewOf("2/24").boolean("JIZ_SLEVENO"));
    EXPECT_EQ(rows.overviewOf("2/24").integer("PRODEJ_CENA"), 950);
    // Only 2/24 is due on the next run.
    EXPECT_EQ(listed(), QStringList({"2/24"}));
}
