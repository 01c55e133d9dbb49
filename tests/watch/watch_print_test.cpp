/*
 * Checks what WatchPrint writes into the scratch table TiskPrehledy.DB under alias ZURUV1, and how
 * it starts the print program. Each fixture test builds a TestInstallation fixed at kToday and
 * adds order rows through OrderRows. It then either runs DiscountWatch to fill QueryPrehledy or
 * passes a list of lines to a fresh WatchPrint, and reopens the scratch table to read back its
 * layout and rows. The parameterised suite repeats this round trip on both engines and through a
 * workstation role, and checks that each write replaces the rows of the one before.
 */
#include "EngineParam.h"
#include "PrintProgramStandIn.h"
#include "TestInstallation.h"
#include "WatchRows.h"

#include "print/WatchPrint.h"
#include "store/Table.h"
#include "watch/DiscountWatch.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace vigilo;
using store::FieldType;

namespace {

// The installation's clock reads this day, so rows whose DAT_SLEVY is kToday come back from the
// discount query.
const QDate kToday(2024, 12, 9);

class WatchPrintTest : public ::testing::Test {
protected:
    test::TestInstallation inst{kToday};
    test::OrderRows rows{inst.session};

    // Each call builds a new WatchPrint over the installation's session, identity, settings,
    // program directory and scripted dialogs, so a second print in the same test starts from a new
    // object and only the scratch table carries over.
    print::WatchPrint printer()
    {
        return print::WatchPrint(inst.session, inst.context.identity, inst.context.settings,
                                 inst.context.programDirectory, inst.dialogs);
    }

    // Adds one on-offer overview row whose cut falls on kToday, with the given price, cut price
    // and odometer text; a blank tachKm or a zero price lets the tests check how blanks and zeros
    // are printed.
    void dueVehicle(const QString& number, qint64 price, qint64 cut, const QString& tachKm)
    {
        rows.overview({{"CIS_ZAK", number},
                       {"ZNACKA_TYP", "Škoda Fabia 1.2 HTP"},
                       {"ROKVYR", "2015"},
                       {"PROVOZ_OD", "3/2015"},
                       {"TACH_KM", tachKm},
                       {"PRODEJ_CENA", price},
                       {"SLEVA_CENA", cut},
                       {"DAT_PRIJETI", QDate(2024, 10, 1)},
                       {"DAT_SLEVY", kToday},
                       {"BARVA", "bílá"},
                       {"SPZ", "4B7 1234"},
                       {"PALIVO", "benzín"},
                       {"VIN", "TMBEA15J7F3012345"},
                       {"PRODAVAJICI", "Dvořák Petr"},
                       {"STAV_ZAKAZKY", "nabízeno"}});
    }

    // Runs the discount query on the installation's data and returns the query it fills, which is
    // what writeDiscountList reads.
    store::Query& dueList()
    {
        watch::DiscountWatch(*inst.data, inst.context.settings, inst.clock).runQuery();
        return inst.data->QueryPrehledy;
    }

    // The scratch table of alias ZURUV1 as the print program finds it.
    store::Table& scratch()
    {
        // Closing and reopening makes the table show the fields and rows the last write left; the
        // tests read the first record straight after this call.
        m_scratch.close();
        m_scratch.open();
        return m_scratch;
    }

private:
    // Always alias ZURUV1, even when the installation's data is routed to another alias;
    // TheScratchTableIsAlwaysInZuruv1 relies on this.
    store::Table m_scratch{inst.session, "ZURUV1", "TiskPrehledy.DB"};
};

// Turns field definitions into name:type strings, adding the width only for alpha fields: an alpha
// CIS_ZAK of width 10 gives CIS_ZAK:A10, a date DAT_PRIJETI gives DAT_PRIJETI:D, and any type
// other than alpha, date or integer shows as ?.
QStringList describe(const std::vector<store::FieldDef>& fields)
{
    QStringList out;
    for (const store::FieldDef& f : fields) {
        const char* type = f.type == FieldType::Alpha ? "A" : f.type == FieldType::Date ? "D" : f.type == FieldType::Integer ? "I" : "?";
        out << f.name + ":" + type + (f.type == FieldType::Alpha ? QString::number(f.width) : QString());
    }
    return out;
}

// The company block that both layouts end with, in this order; the discount layout adds STK:A10
// after it.
const QStringList kCompanyFields{"ZURUV_OBCHJMENO:A40", "ZURUV_DODATEK_OBCHJM:A40", "ZURUV_ICO:A15",
                                 "ZURUV_ULICE:A40",     "ZURUV_PSC_MESTO:A47",      "ZURUV_MESTO:A40",
                                 "ZURUV_DIC:A15",       "ZURUV_TELEFON:A40",        "ZURUV_FAX:A40",
                                 "ZURUV_MOBIL:A40",     "ZURUV_EMAIL:A40",          "ZURUV_WWW:A40",
                                 "ZURUV_POBOCKA_NAZEV:A50", "ZURUV_POBOCKA_SIDLO:A50"};

} // namespace

TEST_F(WatchPrintTest, ScratchTableLayouts)
{
    dueVehicle("1/24", 950, 890, "");
    printer().writeDiscountList(dueList());
    EXPECT_EQ(describe(scratch().fields()),
              QStringList({"PORADI:I", "CIS_ZAK:A10", "DAT_PRIJETI:D", "ZNACKA_TYP:A30", "ROKVYR:A10",
                           "V_PROVOZU_OD:A18", "TACH_KM:A12", "PUVODNI_CENA:A15", "SLEVA_CENA:A15", "DAT_SLEVY:D",
                           "BARVA:A20", "SPZ:A12", "PALIVO:A20", "VIN:A17", "PRODAVAJICI:A60"})
                  + kCompanyFields + QStringList({"STK:A10"}));

    // Writing the expiry list recreates the table with a new layout: PORADI, then RADEK:A100, then
    // R1 to R13, which repeat the types and widths of the discount fields from DAT_PRIJETI to
    // PRODAVAJICI; CIS_ZAK and STK are gone.
    printer().writeExpiryList({"x"});
    EXPECT_EQ(describe(scratch().fields()),
              QStringList({"PORADI:I", "RADEK:A100", "R1:D", "R2:A30", "R3:A10", "R4:A18", "R5:A12", "R6:A15",
                           "R7:A15", "R8:D", "R9:A20", "R10:A12", "R11:A20", "R12:A17", "R13:A60"})
                  + kCompanyFields);
}

TEST_F(WatchPrintTest, DiscountListRows)
{
    // EUR as the current currency, plus partial address and fax settings, feed the price suffix
    // and the company fields checked below.
    inst.setSetting("Ostatni", "Mena_aktualni", "EUR");
    inst.setSetting("Firma", "Ulice", "Masarykova 12");
    inst.setSetting("Firma", "PSC", "602 00");
    inst.setSetting("Firma", "Mesto", "Brno");
    inst.setSetting("Firma", "Fax", "541 000 001");
    // One row with a large price and a zero cut, and one with no price and a cut of 890, show how
    // zeros are printed in each price column.
    dueVehicle("1/24", 1234567, 0, "125000");
    dueVehicle("2/24", 0, 890, "");
    printer().writeDiscountList(dueList());

    store::Table& t = scratch();
    ASSERT_EQ(t.recordCount(), 2);
    // PORADI numbers the discount rows from 1; the expiry list leaves it null.
    EXPECT_EQ(t.integer("PORADI"), 1);
    EXPECT_EQ(t.text("CIS_ZAK"), "1/24");
    EXPECT_EQ(t.date("DAT_PRIJETI"), QDate(2024, 10, 1));
    EXPECT_EQ(t.date("DAT_SLEVY"), kToday);
    EXPECT_EQ(t.text("ZNACKA_TYP"), "Škoda Fabia 1.2 HTP");
    EXPECT_EQ(t.text("ROKVYR"), "2015");
    EXPECT_EQ(t.text("V_PROVOZU_OD"), "3/2015");
    // The odometer text gets " km" appended with no digit grouping, so 125000 becomes "125000 km".
    EXPECT_EQ(t.text("TACH_KM"), "125000 km");
    // Prices are grouped in threes with spaces and carry the Mena_aktualni value, so 1234567
    // becomes "1 234 567 EUR"; a zero cut still prints as "0 EUR".
    EXPECT_EQ(t.text("PUVODNI_CENA"), "1 234 567 EUR");
    EXPECT_EQ(t.text("SLEVA_CENA"), "0 EUR");
    EXPECT_EQ(t.text("BARVA"), "bílá");
    EXPECT_EQ(t.text("SPZ"), "4B7 1234");
    EXPECT_EQ(t.text("PALIVO"), "benzín");
    EXPECT_EQ(t.text("VIN"), "TMBEA15J7F3012345");
    EXPECT_EQ(t.text("PRODAVAJICI"), "Dvořák Petr");
    // dueVehicle sets no STK_DO, so STK stays empty.
    EXPECT_EQ(t.text("STK"), "");
    EXPECT_EQ(t.text("ZURUV_OBCHJMENO"), inst.context.identity.tradeName);
    // The ICO gets an "IČ " prefix, PSC and Mesto are joined by one space, and the fax number
    // follows "fax.:" and two spaces.
    EXPECT_EQ(t.text("ZURUV_ICO"), "IČ " + inst.context.identity.companyId);
    EXPECT_EQ(t.text("ZURUV_PSC_MESTO"), "602 00 Brno");
    EXPECT_EQ(t.text("ZURUV_FAX"), "fax.:  541 000 001");
    t.next();
    EXPECT_EQ(t.text("CIS_ZAK"), "2/24");
    // A zero PRODEJ_CENA is written as null rather than "0 EUR", unlike the zero cut on the first
    // row.
    EXPECT_EQ(t.text("PUVODNI_CENA"), "");
    EXPECT_TRUE(t.isNull("PUVODNI_CENA"));
    EXPECT_EQ(t.text("SLEVA_CENA"), "890 EUR");
    // A blank odometer stays blank, without a lone " km".
    EXPECT_EQ(t.text("TACH_KM"), "");
}

TEST_F(WatchPrintTest, ExpiryListRowsAndCompanyFields)
{
    // Empty Tel and DIC settings must leave those company fields empty, with no prefix.
    inst.setSetting("Firma", "Tel", "");
    inst.setSetting("Firma", "Email", "info@vigilo.cz");
    inst.setSetting("Firma", "DIC", "");
    // 101 characters, one past the A100 width of RADEK.
    const QString longLine = QString(100, 'a') + "b";
    // A blank line, a heading, a rule and an overlong line; each becomes one row, in order.
    printer().writeExpiryList({"", "heading", QString(96, '-'), longLine});

    store::Table& t = scratch();
    ASSERT_EQ(t.recordCount(), 4);
    QStringList radky;
    for (t.first(); !t.eof(); t.next()) {
        radky << t.text("RADEK");
        // Expiry rows fill only RADEK and the company block: PORADI and R1 stay null and R13 stays
        // empty.
        EXPECT_TRUE(t.isNull("PORADI"));
        EXPECT_TRUE(t.isNull("R1"));
        EXPECT_EQ(t.text("R13"), "");
        EXPECT_EQ(t.text("ZURUV_TELEFON"), "");
        EXPECT_EQ(t.text("ZURUV_DIC"), "");
        EXPECT_EQ(t.text("ZURUV_EMAIL"), "e-mail info@vigilo.cz");
    }
    // The overlong line is cut to its first 100 characters, so the trailing b is dropped.
    EXPECT_EQ(radky, QStringList({"", "heading", QString(96, '-'), QString(100, 'a')}));
}

TEST_F(WatchPrintTest, PrintingTwiceKeepsOnlyTheSecondList)
{
    dueVehicle("1/24", 950, 890, "");
    dueVehicle("2/24", 950, 890, "");
    printer().writeDiscountList(dueList());
    // The expiry list written after a two-vehicle discount list leaves exactly its own two rows,
    // so none of the vehicle rows survive.
    printer().writeExpiryList({"", "one line"});
    store::Table& t = scratch();
    ASSERT_EQ(t.recordCount(), 2);
    EXPECT_EQ(t.text("RADEK"), "");
    t.next();
    EXPECT_EQ(t.text("RADEK"), "one line");
}

TEST_F(WatchPrintTest, TheScratchTableIsAlwaysInZuruv1)
{
    // Routes the data to alias ZURUV3 in DATA3 and reloads, so the order rows and the discount
    // query live outside ZURUV1.
    inst.writeFile("PRG\\Route.ddd", {inst.dataDirectory("DATA3"), "ZURUV3", "Pobočka 3"});
    inst.reloadContext();
    ASSERT_EQ(inst.data->alias(), "ZURUV3");
    test::OrderRows third{inst.session, "ZURUV3"};
    third.overview({{"CIS_ZAK", "3/24"}, {"STAV_ZAKAZKY", "nabízeno"}, {"DAT_SLEVY", kToday}});
    printer().writeDiscountList(dueList());
    // The printed row still lands in ZURUV1, and no scratch file appears in DATA3.
    EXPECT_EQ(scratch().text("CIS_ZAK"), "3/24");
    EXPECT_FALSE(QFile::exists(inst.dataDirectory("DATA3") + "TiskPrehledy.DB"));
}

TEST_F(WatchPrintTest, StartsThePrintProgramWithTheReport)
{
    // A print program under the program directory; the checks read back through parameterText()
    // what the print methods passed to it.
    const test::PrintProgramStandIn program(inst.context.programDirectory);
    dueVehicle("1/24", 950, 890, "");
    printer().printDiscountList(dueList());
    // Apart from the report name (Hlid_Slev here, Hlid_STK below), the parameter text is the same
    // for both lists.
    EXPECT_EQ(program.parameterText(), "TiskPrehledy.DB#Hl*.pts#M#Hlid_Slev#1##");
    // Clears what was recorded, so that the next check sees only the second start.
    program.forget();
    printer().printExpiryList({"", "line"});
    EXPECT_EQ(program.parameterText(), "TiskPrehledy.DB#Hl*.pts#M#Hlid_STK#1##");
}

TEST_F(WatchPrintTest, APrintProgramThatCannotStartIsReportedInTheLotsLanguage)
{
    // The path the warning must name, under Print in the program directory.
    const QString program = inst.context.programDirectory + "Print/Print_Taliso.exe";
    struct Case {
        const char* currency;
        bool present; // a file that is not executable
        QString message;
    };
    // In the Kč case there is no file at that path; in the Sk case an empty file that cannot be
    // run is created. Either way the Mena setting picks the language: Czech for Kč, Slovak for Sk.
    const Case cases[] = {
        {"Kč", false, "Tiskový program " + program + " nelze spustit. Nic se nevytisklo."},
        {"Sk", true, "Tlačový program " + program + " nie je možné spustiť. Nič sa nevytlačilo."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.currency);
        inst.setSetting("Ostatni", "Mena", c.currency);
        if (c.present) {
            // The Print directory may not exist yet, so it is made before the file is opened for
            // writing.
            QDir().mkpath(inst.context.programDirectory + "Print");
            QFile file(program);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
        inst.dialogs.clear();
        // The print reports failure through its result and a single warning, not through an
        // exception.
        EXPECT_FALSE(printer().printExpiryList({"", "line"}));
        EXPECT_EQ(scratch().recordCount(), 2); // the rows stay for a later print
        ASSERT_EQ(inst.dialogs.shown.size(), 1u);
        EXPECT_EQ(inst.dialogs.shown[0].kind, test::ScriptedDialogs::Kind::Warning);
        EXPECT_EQ(inst.dialogs.shown[0].text, c.message);
        // The caption follows the same language choice as the text.
        EXPECT_EQ(inst.dialogs.shown[0].caption, QString(c.currency) == "Sk" ? "Upozornenie ..." : "Upozornění ...");
    }
}

namespace {

// The scratch table on either engine, and through a workstation's role that
// may write rows on the server but not make tables.
class ScratchTableOnEngines : public ::testing::TestWithParam<test::Engine> {
protected:
    void SetUp() override { VIGILO_SKIP_WITHOUT_SERVER(inst); }

    // The installation runs on the engine named by the test parameter.
    test::TestInstallation inst{kToday, GetParam()};
};

} // namespace

// Runs the suite once for each engine in kBothEngines and once more for kWorkstation, naming each
// run with engineName.
INSTANTIATE_TEST_SUITE_P(Engines, ScratchTableOnEngines, test::kBothEngines, test::engineName);
INSTANTIATE_TEST_SUITE_P(Workstation, ScratchTableOnEngines, test::kWorkstation, test::engineName);

TEST_P(ScratchTableOnEngines, EachPrintoutFindsOnlyItsOwnRows)
{
    test::OrderRows orders{inst.session};
    orders.overview({{"CIS_ZAK", "1/24"}, {"STAV_ZAKAZKY", "nabízeno"}, {"PRODEJ_CENA", 950}, {"SLEVA_CENA", 890},
                     {"DAT_SLEVY", kToday}});
    print::WatchPrint printer(inst.session, inst.context.identity, inst.context.settings, inst.context.programDirectory,
                              inst.dialogs);
    // Opens a new Table on ZURUV1 for every read, so each check sees the table as the last write
    // left it, and collects one field from every row.
    const auto printed = [&](const QString& field) {
        store::Table scratch(inst.session, "ZURUV1", "TiskPrehledy.DB");
        scratch.open();
        QStringList values;
        for (scratch.first(); !scratch.eof(); scratch.next())
            values << scratch.text(field);
        return values;
    };
    const auto discountList = [&] {
        watch::DiscountWatch(*inst.data, inst.context.settings, inst.clock).runQuery();
        printer.writeDiscountList(inst.data->QueryPrehledy);
    };

    discountList();
    EXPECT_EQ(printed("CIS_ZAK"), QStringList({"1/24"}));
    printer.writeExpiryList({"", "one line"});
    EXPECT_EQ(printed("RADEK"), QStringList({"", "one line"}));
    // Discount, expiry, then discount again: each read must show only the last list's rows,
    // whichever list came before.
    discountList();
    EXPECT_EQ(printed("CIS_ZAK"), QStringList({"1/24"}));
}
