/*
 * Tests ExpiryWatch, which builds a fixed-width text list of offered vehicles whose STK_DO (a
 * month/year text) is due by a threshold set some months ahead. The same list can be built for the
 * fifteenth #-separated item of REZ_PREHL5 (a day.month.year text). The pure rules are called
 * directly: due test, threshold, item pick and padding. List cases run on each engine. They fill
 * Prehledy through OrderRows, open the rows with openOfferedVehicles and walk them with build.
 * build returns the lines, the count listed, the rows walked and any message that stopped the
 * walk.
 */
#include "EngineParam.h"
#include "TestInstallation.h"
#include "WatchRows.h"

#include "watch/ExpiryWatch.h"

#include <gtest/gtest.h>

using namespace vigilo;
using watch::ExpiryWatch;
using Kind = ExpiryWatch::Kind;

namespace {

// Sets how many months ahead to look, whether unfilled dates are listed, and the currency, which
// chooses the Czech or Slovak texts.
environment::StartupSettings settingsWith(int monthsAhead, bool listUnfilled, const QString& currency = "Kč")
{
    environment::StartupSettings settings;
    settings.stkMesDopredu = monthsAhead;
    settings.upozornitPovRucNevyplnene = listUnfilled;
    settings.mena = currency;
    return settings;
}

const QString kOnOffer = QStringLiteral("nabízeno");

} // namespace

TEST(ExpiryWatchRules, StkIsDueFromTheThresholdMonth)
{
    // In these cases a due STK_DO is two digits, then a slash or dot, then four digits, with a
    // month from 01 to 12. It is due when its month starts on or before the threshold. In November
    // with N = 2 that threshold is the first of January, so 01 is due and 02 is not.
    struct Case {
        QDate today;
        int ahead;
        bool listUnfilled;
        QString stkDo;
        bool due;
    } cases[] = {
        // N = 0 in March: March and earlier are due, April is not.
        {QDate(2026, 3, 15), 0, false, "03/2026", true},
        {QDate(2026, 3, 15), 0, false, "12/2025", true},
        {QDate(2026, 3, 15), 0, false, "04/2026", false},
        // N = 2 in November: the threshold is 1 January of the next year.
        {QDate(2025, 11, 20), 2, false, "01/2026", true},
        {QDate(2025, 11, 20), 2, false, "02/2026", false},
        // N = 10 in February: 1 December of the same year, no wrap.
        {QDate(2026, 2, 1), 10, false, "12/2026", true},
        {QDate(2026, 2, 1), 10, false, "01/2027", false},
        // Other forms are never due; an empty one only with the option on.
        {QDate(2026, 3, 15), 0, true, "5/2026", false},
        {QDate(2026, 3, 15), 0, true, "3/2026", false},
        {QDate(2026, 3, 15), 0, true, "3 2026", false},
        {QDate(2026, 3, 15), 0, true, "3 /2026", false},
        {QDate(2026, 3, 15), 0, true, "13/2025", false},
        {QDate(2026, 3, 15), 0, true, "00/2025", false},
        {QDate(2026, 3, 15), 0, true, "03/ABCD", false},
        {QDate(2026, 3, 15), 0, true, "leden 2026", false},
        {QDate(2026, 3, 15), 0, true, "03.2026", true},
        {QDate(2026, 3, 15), 0, true, "", true},
        {QDate(2026, 3, 15), 0, false, "", false},
    };
    for (const Case& c : cases) {
        const auto settings = settingsWith(c.ahead, c.listUnfilled);
        const ExpiryWatch watch(Kind::Stk, settings, c.today);
        EXPECT_EQ(watch.isStkDue(c.stkDo), c.due)
            << c.today.toString().toStdString() << " N=" << c.ahead << " " << c.stkDo.toStdString();
    }
}

TEST(ExpiryWatchRules, Thresholds)
{
    // The STK threshold is the first of the month N months on. Insurance goes one month further,
    // except with N = 0, where its threshold is today. From a day in November with N = 2, STK gets
    // the first of January and insurance the first of February.
    struct Case {
        Kind kind;
        QDate today;
        int ahead;
        QDate threshold;
    } cases[] = {
        {Kind::Stk, QDate(2026, 3, 15), 0, QDate(2026, 3, 1)},
        {Kind::Stk, QDate(2025, 11, 20), 2, QDate(2026, 1, 1)},
        {Kind::Stk, QDate(2026, 2, 1), 10, QDate(2026, 12, 1)},
        {Kind::Stk, QDate(2026, 1, 31), 12, QDate(2027, 1, 1)},
        {Kind::Insurance, QDate(2026, 3, 15), 0, QDate(2026, 3, 15)},
        {Kind::Insurance, QDate(2025, 11, 20), 2, QDate(2026, 2, 1)},
        {Kind::Insurance, QDate(2026, 2, 1), 10, QDate(2027, 1, 1)},
        {Kind::Insurance, QDate(2026, 12, 31), 12, QDate(2028, 1, 1)},
        // a setting no date arithmetic can take: a thousand years ahead, which lists everything
        {Kind::Stk, QDate(2026, 3, 15), 2147483646, QDate(3026, 3, 1)},
        {Kind::Insurance, QDate(2026, 3, 15), 2147483647, QDate(3026, 4, 1)},
        {Kind::Stk, QDate(2026, 3, 15), -2147483647, QDate(1026, 3, 1)},
    };
    for (const Case& c : cases) {
        const auto settings = settingsWith(c.ahead, false);
        EXPECT_EQ(ExpiryWatch(c.kind, settings, c.today).threshold(), c.threshold)
            << c.today.toString().toStdString() << " N=" << c.ahead;
    }
}

TEST(ExpiryWatchRules, InsuranceItemIsTheFifteenth)
{
    const QString fourteen = QStringLiteral("a#b#c#d#e#f#g#h#i#j#k#l#m#n#");
    EXPECT_EQ(ExpiryWatch::insuranceItem(fourteen + "31.1.2026"), "31.1.2026");
    EXPECT_EQ(ExpiryWatch::insuranceItem(fourteen + "31.1.2026#more#items"), "31.1.2026");
    // The item after the fourteenth # runs up to the next # and is cut to 20 characters. Without a
    // fifteenth item the result is empty.
    EXPECT_EQ(ExpiryWatch::insuranceItem(fourteen + "31.1.2026 and twenty more"), "31.1.2026 and twenty");
    EXPECT_EQ(ExpiryWatch::insuranceItem(fourteen), "");
    EXPECT_EQ(ExpiryWatch::insuranceItem("a#b#c"), "");
    EXPECT_EQ(ExpiryWatch::insuranceItem(""), "");
}

TEST(ExpiryWatchRules, PadKeepsLongerTexts)
{
    // Spaces are added up to the width, and nothing is ever cut.
    EXPECT_EQ(ExpiryWatch::pad("ab", 4), "ab  ");
    EXPECT_EQ(ExpiryWatch::pad("abcdef", 4), "abcdef");
}

namespace {

// The lists on either engine.
class ExpiryListTest : public ::testing::TestWithParam<test::Engine> {
protected:
    test::TestInstallation inst{QDate(2025, 11, 20), GetParam()};
    void SetUp() override { VIGILO_SKIP_WITHOUT_SERVER(inst); }
    test::OrderRows rows{inst.session};

    void vehicle(const QString& number, const QString& stkDo, const QString& insurance,
                 const QString& state = kOnOffer)
    {
        // All rows share make, plate and seller; the insurance date follows fourteen numbered
        // items as the fifteenth item of REZ_PREHL5.
        rows.overview({{"CIS_ZAK", number},
                       {"ZNACKA_TYP", "Škoda Octavia Combi 1.9 TDI Elegance"},
                       {"SPZ", "1B2 3456"},
                       {"PRODAVAJICI", "Novák Jan, Brno"},
                       {"STAV_ZAKAZKY", state},
                       {"STK_DO", stkDo},
                       {"REZ_PREHL5", "1#2#3#4#5#6#7#8#9#10#11#12#13#14#" + insurance}});
    }

    ExpiryWatch::List build(Kind kind, int ahead, bool listUnfilled, const QString& currency = "Kč")
    {
        settings = settingsWith(ahead, listUnfilled, currency);
        store::Query query(inst.session, "ZURUV1", "Prehledy.DB");
        ExpiryWatch::openOfferedVehicles(query);
        return ExpiryWatch(kind, settings, inst.clock.today()).build(query);
    }

    environment::StartupSettings settings;
};

// The rule line under the heading is 96 dashes.
const QString kDashes(96, '-');

} // namespace

INSTANTIATE_TEST_SUITE_P(Engines, ExpiryListTest, test::kBothEngines, test::engineName);
INSTANTIATE_TEST_SUITE_P(Workstation, ExpiryListTest, test::kWorkstation, test::engineName);

TEST_P(ExpiryListTest, StkListCharacterForCharacter)
{
    vehicle("124/24", "01/2026", "");
    vehicle("125/24", "02/2026", "");
    vehicle("126/24", "12/2025", "", "prodáno");
    vehicle("V127/24", "", "");
    const auto list = build(Kind::Stk, 2, true);
    // A row is the order number padded to 10, make and type cut to 25 plus a space, STK_DO padded
    // to 10, the plate padded to 12 and the seller without padding. The sold row is never walked,
    // so rowsWalked is 3 of 4. 125/24 falls after the first of January, and the unfilled V127/24
    // is listed because listUnfilled is on.
    EXPECT_EQ(list.lines, QStringList({
        "",
        "Čís.zak.  Značka, typ               STK_DO    Reg.značka  Prodávající                  ",
        kDashes,
        "124/24    Škoda Octavia Combi 1.9 T 01/2026   1B2 3456    Novák Jan, Brno",
        "V127/24   Škoda Octavia Combi 1.9 T           1B2 3456    Novák Jan, Brno",
    }));
    EXPECT_EQ(list.count, 2);
    EXPECT_EQ(list.rowsWalked, 3);
    EXPECT_TRUE(list.stoppedBy.isEmpty());

    // With Sk the headings change, and with listUnfilled off only 124/24 is due.
    const auto slovak = build(Kind::Stk, 2, false, "Sk");
    EXPECT_EQ(slovak.lines[1],
              "Čís.zak.  Značka, typ               STK_DO    Evidenč. č. Predávajúci                  ");
    EXPECT_EQ(slovak.count, 1);
}

TEST_P(ExpiryListTest, InsuranceListCharacterForCharacter)
{
    vehicle("124/24", "", "31.1.2026");
    vehicle("125/24", "", "2.2.2026");
    vehicle("126/24", "", "");
    vehicle("127/24", "", "30.12.1899");
    const auto list = build(Kind::Insurance, 2, true);
    // Insurance rows put two spaces after the make and pad the date to 14. An empty item and the
    // value given to 127/24 both show as nine underscores, and 125/24 falls after the threshold,
    // the first of February.
    EXPECT_EQ(list.lines, QStringList({
        "",
        "Čís.zak.  Značka, typ                RUČENÍ_DO   Reg.značka  Prodávající                  ",
        kDashes,
        "124/24    Škoda Octavia Combi 1.9 T  31.1.2026     1B2 3456    Novák Jan, Brno",
        "126/24    Škoda Octavia Combi 1.9 T  _________     1B2 3456    Novák Jan, Brno",
        "127/24    Škoda Octavia Combi 1.9 T  _________     1B2 3456    Novák Jan, Brno",
    }));
    EXPECT_EQ(list.count, 3);

    const auto slovak = build(Kind::Insurance, 2, false, "Sk");
    EXPECT_EQ(slovak.lines[1],
              "Čís.zak.  Značka, typ                Ručenie_DO  Reg.značka  Predávajúci                  ");
    EXPECT_EQ(slovak.count, 1); // the unfilled ones only with the option on
}

TEST_P(ExpiryListTest, InsuranceUpToAndIncludingTodayWhenNotLookingAhead)
{
    vehicle("yesterday", "", "19.11.2025");
    vehicle("today", "", "20.11.2025");
    vehicle("tomorrow", "", "21.11.2025");
    // With N = 0 the insurance threshold is today itself, so a date on that day is still listed.
    const auto list = build(Kind::Insurance, 0, false);
    ASSERT_EQ(list.count, 2);
    EXPECT_TRUE(list.lines[3].startsWith("yesterday"));
    EXPECT_TRUE(list.lines[4].startsWith("today"));
}

TEST_P(ExpiryListTest, ALongSellerMakesA101CharacterLine)
{
    rows.overview({{"CIS_ZAK", "1/24"}, {"ZNACKA_TYP", QString(30, 'Z')}, {"SPZ", "ABC"},
                   {"PRODAVAJICI", QString(38, 'P') + "cut"}, {"STAV_ZAKAZKY", kOnOffer},
                   {"REZ_PREHL5", "##############1.1.2025"}});
    // 101 = 10 + 25 + 2 + 14 + 12 + 38: the seller is cut to 38 characters, and no padding follows
    // it.
    const auto list = build(Kind::Insurance, 0, false);
    ASSERT_EQ(list.count, 1);
    EXPECT_EQ(list.lines[3].size(), 101);
    EXPECT_TRUE(list.lines[3].endsWith(QString(38, 'P')));
}

TEST_P(ExpiryListTest, OnlyTheLastRowDue)
{
    vehicle("1/24", "06/2026", "");
    vehicle("2/24", "07/2026", "");
    vehicle("3/24", "11/2025", "");
    // With N = 0 the threshold is the first of November, so only 3/24 is due. rowsWalked still
    // counts all three offered rows, and the three heading lines plus one row make four lines.
    const auto list = build(Kind::Stk, 0, false);
    EXPECT_EQ(list.count, 1);
    EXPECT_EQ(list.rowsWalked, 3);
    EXPECT_EQ(list.lines.size(), 4);
    EXPECT_TRUE(list.lines.last().startsWith("3/24"));
}

TEST_P(ExpiryListTest, AnUnreadableInsuranceDateStopsTheListAndKeepsWhatWasListed)
{
    vehicle("1/24", "", "1.1.2025");
    vehicle("2/24", "", "31.13.2025");
    vehicle("3/24", "", "1.1.2025");
    for (const char* currency : {"Kč", "Sk"}) {
        // The walk stops at 2/24, whose month 13 cannot be read. rowsWalked counts only the row
        // before it, and 3/24 is never reached. The line listed before it stays, and stoppedBy
        // names the text and the order in the currency's language.
        const auto list = build(Kind::Insurance, 0, false, currency);
        EXPECT_EQ(list.count, 1);
        EXPECT_EQ(list.rowsWalked, 1);
        EXPECT_EQ(list.lines.size(), 4);
        EXPECT_TRUE(list.stoppedBy.contains("31.13.2025")) << list.stoppedBy.toStdString();
        EXPECT_TRUE(list.stoppedBy.contains("2/24"));
        EXPECT_TRUE(list.stoppedBy.contains(QString(currency) == "Sk" ? "nie je platný dátum" : "není platné datum"));
    }
}
