// The four printouts on paper: each rendered to PDF from a scratch table the
// system's own printing code wrote, and read back with pdftotext.
#include "PrintFixture.h"

using namespace vigilo;
using test::lineWith;

namespace {

// Each test fills the fixture's scratch tables and then calls render, which gives the extracted
// text of each page as one string, so a page count is the size of the returned list.
class PrintReportsTest : public test::PrintFixture {};

// What the company block of the demo installation shows at every page's head.
const QStringList kCompanyBlock{"Autobazar Vigilo s.r.o.", "zapsaná v OR u KS v Brně, oddíl C", "Vídeňská 12",
                                "639 00 Brno", "IČ 12345678 DIČ CZ12345678", "tel.: 543 210 987",
                                "fax.: 543 210 988", "mobil 603 123 456", "e-mail info@autobazar-vigilo.cz",
                                "web : www.autobazar-vigilo.cz"};

// Only checks that each text occurs somewhere on the page, not where it occurs or in what order. A
// failure prints the missing text and then the whole page, so a layout that moved can be read
// straight from the test log.
void expectShown(const QString& page, const QStringList& texts)
{
    for (const QString& text : texts)
        EXPECT_TRUE(page.contains(text)) << text.toStdString() << "\n" << page.toStdString();
}

// Checks the head every page must carry: the whole company block, the title, and the page marker.
// For example, the second of three pages must contain "strana 2/3".
void expectHead(const QString& page, const QString& title, int number, int count)
{
    expectShown(page, kCompanyBlock);
    EXPECT_TRUE(page.contains(title)) << title.toStdString();
    EXPECT_TRUE(page.contains(QStringLiteral("strana %1/%2").arg(number).arg(count))) << number;
}

} // namespace

TEST_F(PrintReportsTest, TheDiscountListIsATableWithGroupedPrices)
{
    fillDemo();
    // The list is written from what fillDemo put in place, so the fill must come first. Rendering
    // only reads the scratch table that this call leaves behind.
    writeDiscountList();
    const QStringList pages = render(test::kDiscountParameter);
    // The seven due vehicles of the demo fit on a single page, so only one page is expected.
    ASSERT_EQ(pages.size(), 1);
    const QString& page = pages[0];
    expectHead(page, "Přehled slev vozidel", 1, 1);
    EXPECT_TRUE(page.contains("Datum: 9.12.2024"));
    expectShown(page, {"Č. zak.", "Značka, typ", "SPZ", "VIN", "Původní cena", "Cena po slevě"});

    // Each due vehicle on a line of its own with its prices, grouped as stored.
    struct Row {
        const char* number;
        const char* vehicle;
        const char* price;
        const char* cut;
    };
    // Each row holds the order number, the text the vehicle cell must contain, the original price
    // and the discounted price.
    const Row rows[] = {
        {"212/23", "Volkswagen", "119 000 Kč", "109 000 Kč"}, {"31/24", "Škoda Octavia", "129 000 Kč", "119 000 Kč"},
        {"34/24", "Volkswagen Golf", "219 000 Kč", "209 000 Kč"}, {"38/24", "Hyundai i30", "239 000 Kč", "229 000 Kč"},
        {"40/24", "Škoda Fabia", "59 000 Kč", "52 000 Kč"},       {"56/24", "BMW 320d", "169 000 Kč", "159 000 Kč"},
        {"V45/24", "Ford Focus", "119 000 Kč", "112 000 Kč"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.number);
        // The spaces on both sides make lineWith find the line of exactly this number. Without
        // them, " 45/24 " would not be needed, but "45/24" would also match the line of "V45/24".
        const QString line = lineWith(page, QStringLiteral(" %1 ").arg(row.number));
        ASSERT_FALSE(line.isEmpty()) << page.toStdString();
        EXPECT_TRUE(line.contains(row.vehicle)) << line.toStdString();
        // The original price and the discounted price must stand next to each other in that order,
        // with one space between them and thousands grouped by a space. For example, "119 000 Kč
        // 109 000 Kč".
        EXPECT_TRUE(line.contains(QStringLiteral("%1 %2").arg(row.price, row.cut))) << line.toStdString();
    }
    EXPECT_TRUE(page.contains("Počet vozidel: 7"));
}

TEST_F(PrintReportsTest, ALongDiscountListGoesOverPagesWithTheHeadOnEach)
{
    // These rows are written straight into the session with no demo fill, so the list holds these
    // 120 vehicles and nothing else.
    test::OrderRows rows{inst.session};
    for (int i = 1; i <= 120; ++i) {
        // Row i is discounted i days before the demo day, so 1/24 has the latest date and 120/24
        // the earliest. Row i also carries the prices 1 000 000 + i and 990 000 + i, which the
        // check on 1/24 reads back. Every seventh row has a much longer make and type.
        rows.overview({{"CIS_ZAK", QStringLiteral("%1/24").arg(i)},
                       {"ZNACKA_TYP", i % 7 == 0 ? "Volkswagen Passat Variant 2.0 TDI Highline" : "Škoda Fabia 1.2"},
                       {"PRODEJ_CENA", 1000000 + i},
                       {"SLEVA_CENA", 990000 + i},
                       {"DAT_SLEVY", test::kDemoDay.addDays(-i)},
                       {"PRODAVAJICI", "Novák Jan, Brno, Vídeňská 12, tel. 603 123 456"},
                       {"STAV_ZAKAZKY", "nabízeno"}});
    }
    writeDiscountList();
    const QStringList pages = render(test::kDiscountParameter);
    // At 120 rows the list must break over at least three pages.
    ASSERT_GE(pages.size(), 3);

    QStringList printed;
    // The capture group keeps the number without its surrounding spaces. The expression is static,
    // so it is compiled only once.
    static const QRegularExpression number(QStringLiteral(" (\\d{1,3}/24) "));
    for (int p = 0; p < pages.size(); ++p) {
        SCOPED_TRACE(p + 1);
        expectHead(pages[p], "Přehled slev vozidel", p + 1, int(pages.size()));
        EXPECT_TRUE(pages[p].contains("Původní cena")) << "the table's head on every page";
        // The matches are collected page by page in reading order. A row lost or repeated at a
        // page break therefore shows up as a difference from the expected sequence.
        for (auto match = number.globalMatch(pages[p]); match.hasNext();)
            printed << match.next().captured(1);
    }
    // Every vehicle once, in the list's order (the latest discount date first).
    QStringList expected;
    for (int i = 1; i <= 120; ++i)
        expected << QStringLiteral("%1/24").arg(i);
    // The expected order is ascending by number, because the list runs from the latest discount
    // date down to the earliest.
    EXPECT_EQ(printed, expected);
    EXPECT_TRUE(lineWith(pages[0], " 1/24 ").contains("1 000 001 Kč 990 001 Kč"));
    EXPECT_TRUE(pages.back().contains("Počet vozidel: 120"));
}

TEST_F(PrintReportsTest, TheExpiryListsKeepTheirLinesAndTitle)
{
    fillDemo();
    struct Case {
        watch::ExpiryWatch::Kind kind;
        const char* title;
    };
    const Case cases[] = {{watch::ExpiryWatch::Kind::Stk, "Hlídání platnosti STK"},
                          {watch::ExpiryWatch::Kind::Insurance, "Hlídání platnosti povinného ručení"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        // writeExpiryList returns the lines it stored, so the printout is compared against the
        // list's own text.
        const QStringList lines = writeExpiryList(c.kind);
        ASSERT_GT(lines.size(), 3);
        const QStringList pages = render(test::kExpiryParameter);
        ASSERT_EQ(pages.size(), 1);
        expectHead(pages[0], c.title, 1, 1);
        // Line for line as the list holds them: the heading, the dashes, every
        // vehicle, each as long as RADEK keeps it.
        QStringList printedLines;
        // Page lines and list lines both go through the same test::collapsed, so they are compared
        // in the same form.
        for (const QString& line : pages[0].split('\n'))
            printedLines << test::collapsed(line);
        for (const QString& line : lines) {
            // A blank line has nothing that could be found on the page, so it is skipped.
            if (!line.trimmed().isEmpty()) {
                // Only the first 100 characters of each list line are looked for. A longer line
                // counts as printed when its start is printed.
                EXPECT_TRUE(printedLines.contains(test::collapsed(line.left(100)))) << line.toStdString();
            }
        }
        // The count is the list's length minus its three head lines: a blank line, the column
        // heading and the dashes, as in the list built by hand in the next test.
        EXPECT_TRUE(pages[0].contains(QStringLiteral("Počet vozidel: %1").arg(lines.size() - 3)));
    }
}

TEST_F(PrintReportsTest, ALongExpiryListRepeatsItsColumnHeadingOnEachPage)
{
    // The watch is used only to produce the same heading line that the printing code writes for
    // STK.
    const watch::ExpiryWatch stk(watch::ExpiryWatch::Kind::Stk, inst.context.settings, test::kDemoDay);
    QStringList lines{"", stk.headingLine(), QString(watch::ExpiryWatch::kDashes, '-')};
    for (int i = 1; i <= 150; ++i)
        lines << QStringLiteral("%1/24").arg(i).leftJustified(10) + "Škoda Fabia 1.2 HTP       12/2024   1BT 5546    Novák Jan";
    // The lines are written directly, without fillDemo, so the 150 rows are the only vehicles in
    // the list.
    watchPrint().writeExpiryList(lines);
    const QStringList pages = render(test::kExpiryParameter);
    ASSERT_GE(pages.size(), 2);
    QString all;
    for (int p = 0; p < pages.size(); ++p) {
        SCOPED_TRACE(p + 1);
        expectHead(pages[p], "Hlídání platnosti STK", p + 1, int(pages.size()));
        // Exactly once per page: the heading is repeated on every page but never doubled on one
        // page.
        EXPECT_EQ(pages[p].count(test::collapsed(stk.headingLine())), 1);
        EXPECT_EQ(pages[p].count(QString(watch::ExpiryWatch::kDashes, '-')), 1);
        all += pages[p];
    }
    for (int i = 1; i <= 150; ++i)
        EXPECT_EQ(all.count(QStringLiteral("\n%1/24 Škoda").arg(i)), 1) << i;
    EXPECT_TRUE(pages.back().contains("Počet vozidel: 150"));
}

TEST_F(PrintReportsTest, TheProtocolsAreFormsOfTheVehicleTheSaleAndTheReason)
{
    fillDemo();
    struct Case {
        const char* mode;
        const char* typed;
        bool buyout;
        const QString* parameter;
        const char* title;
        QStringList shown;
        QStringList notShown;
    };
    const Case cases[] = {
        {"STORNO", "50/24", false, &test::kStornoParameter, "Protokol o stornování prodeje vozidla",
         {"Číslo zakázky 50/24", "Kia Ceed 1.4 CVVT", "3BH 2278", "102900 km", "Prodej", "Číslo faktury",
          "Fakturovaná cena 199 000 Kč", "Datum prodeje 4.12.2024", "Důvod storna", "Kupující odstoupil od smlouvy.",
          "Vada převodovky zjištěna při předání.", "Brno, dne 9.12.2024", "Vyhotovil", "Schválil"},
         {}},
        // The buyout order chosen for the typed 48/24: its data, the number as typed.
        {"SMAZAT", "48/24", true, &test::kDeletionParameter, "Protokol o vymazání vozidla z evidence",
         {"Číslo zakázky 48/24", "Dacia Duster 1.5 dCi 4x4", "VIN", "Doprovodné náklady 1 500 Kč",
          "Prodejní cena 279 000 Kč", "Důvod vymazání", "Brno, dne 9.12.2024", "Vyhotovil", "Schválil"},
         {"Prodej ", "Fakturovaná cena", "V48/24"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        // The reason is given with CR LF line ends, and the STORNO case expects each of its two
        // lines to be printed.
        writeProtocol(c.mode, c.typed, c.buyout, "Kupující odstoupil od smlouvy.\r\nVada převodovky zjištěna při předání.");
        const QStringList pages = render(*c.parameter);
        ASSERT_EQ(pages.size(), 1);
        expectHead(pages[0], c.title, 1, 1);
        expectShown(pages[0], c.shown);
        for (const QString& text : c.notShown)
            EXPECT_FALSE(pages[0].contains(text)) << text.toStdString();
    }
}

TEST_F(PrintReportsTest, ALongReasonGoesOnToTheNextPageUnderTheSameHead)
{
    fillDemo();
    QStringList reason;
    for (int i = 1; i <= 90; ++i)
        reason << QStringLiteral("Řádek důvodu číslo %1.").arg(i);
    writeProtocol("SMAZAT", "48/24", true, reason.join("\r\n"));
    const QStringList pages = render(test::kDeletionParameter);
    ASSERT_GE(pages.size(), 2);
    QString all;
    for (int p = 0; p < pages.size(); ++p) {
        expectHead(pages[p], "Protokol o vymazání vozidla z evidence", p + 1, int(pages.size()));
        all += pages[p];
    }
    for (const QString& line : reason)
        EXPECT_EQ(all.count(line + "\n"), 1) << line.toStdString();
    // The signature captions come after the reason, so they must end up on the last page.
    EXPECT_TRUE(pages.back().contains("Schválil"));
}

TEST_F(PrintReportsTest, ASlovakLotGetsSlovakCaptions)
{
    fillDemo();
    struct Case {
        const char* currency;
        const char* cutsAreAmounts;
        QStringList shown;
    };
    const Case cases[] = {
        {"Sk", "0", {"Prehľad zliav vozidiel", "Dátum: 9.12.2024", "Pôvodná cena", "zľave", "Počet vozidiel: 7",
                     "strana 1/1"}},
        {"Sk", "1", {"Zľava o"}},
        {"Kč", "1", {"Přehled slev vozidel", "Sleva o", "Počet vozidel: 7"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.currency) + c.cutsAreAmounts);
        // The settings persist from one case to the next, so every case sets both values
        // explicitly instead of relying on the previous one.
        inst.setSetting("Ostatni", "Mena", c.currency);
        inst.setSetting("OSTATNI", "Sleva_oKc", c.cutsAreAmounts);
        writeDiscountList();
        const QStringList pages = render(test::kDiscountParameter);
        ASSERT_EQ(pages.size(), 1);
        expectShown(pages[0], c.shown);
    }
    // The loop's last case left the currency at Kč, so Sk must be set again before the protocol is
    // written.
    inst.setSetting("Ostatni", "Mena", "Sk");
    writeProtocol("STORNO", "50/24", false, "Dôvod.");
    const QStringList protocol = render(test::kStornoParameter);
    ASSERT_EQ(protocol.size(), 1);
    expectShown(protocol[0], {"Protokol o stornovaní predaja vozidla", "Číslo zákazky", "Kupujúci", "Dôvod storna",
                              "Brno, dňa 9.12.2024"});
}
