/*
 * Tests the protocol print. ProtocolPrint reads an order's overview and wage rows from the current
 * company, ZURUV2, and formats them with that company's settings. It writes the result as the
 * single row of the scratch table TiskPrehledy.DB under ZURUV1, then starts an external print
 * program with a parameter chosen by the mode. The fixture's helpers add source rows, run one
 * print, and read the scratch table back as maps from field name to text. Each test therefore
 * fills rows, prints, and compares formatted fields.
 */
#include "MaintenanceFixture.h"

#include "platform/TextFile.h"
#include "print/ProtocolPrint.h"

#include <QElapsedTimer>
#include <QFile>
#include <QThread>

using namespace vigilo;
using print::ProtocolPrint;
using print::ProtocolRequest;

namespace {

class ProtocolTest : public test::MaintenanceFixture {
protected:
    // Every test starts with the route file pointing at DATA2, so the source rows and the scratch
    // table sit in different companies.
    void SetUp() override
    {
        MaintenanceFixture::SetUp();
        // The current environment is DATA2; the scratch table still goes to ZURUV1.
        inst.writeFile("PRG/Route.ddd", {inst.dataDirectory("DATA2"), "ZURUV2", "Firma 2"});
        // The context is reloaded so that it reads the route file written just above rather than
        // the one from the base SetUp.
        inst.reloadContext();
    }
    void addOverview2(const QString& number, const test::Fields& fields)
    {
        store::Table t(inst.session, "ZURUV2", "Prehledy.DB");
        // PORADI is drawn from the table before append, so each added overview row takes the next
        // value in sequence.
        const qint64 poradi = orders::OrderRecords::nextPoradi(t);
        t.append();
        t.setInteger("PORADI", poradi);
        t.setText("CIS_ZAK", number);
        for (const auto& [name, value] : fields)
            set(t, name, value);
        t.post();
    }
    void addWage2(const QString& number, const QString& costs)
    {
        store::Table t(inst.session, "ZURUV2", "Mzdy.DB");
        t.open();
        t.append();
        t.setText("CIS_ZAK", number);
        t.setText("DALSI_NAKLADY", costs);
        t.post();
    }
    // A new printer is built on every call, so each print sees the settings and dialogs as they
    // are at that moment. The result is false when nothing was printed, as the last test checks.
    bool print(const QString& mode, const QString& typed, bool buyout, const QString& reason = {})
    {
        ProtocolPrint printer(*inst.data, inst.context.identity, inst.context.settings, inst.clock,
                              inst.programDirectory(), inst.dialogs);
        return printer.print(ProtocolRequest{mode, typed, buyout, reason});
    }
    // The rows of the scratch table, in ZURUV1.
    std::vector<std::map<QString, QString>> printed()
    {
        // Each column is read as text by its index, so a row's map holds every column of the
        // table.
        store::Table t(inst.session, "ZURUV1", "TiskPrehledy.DB");
        t.open();
        std::vector<std::map<QString, QString>> out;
        for (t.first(); !t.eof(); t.next()) {
            std::map<QString, QString> row;
            for (int i = 0; i < static_cast<int>(t.fields().size()); ++i)
                row[t.fields()[static_cast<size_t>(i)].name] = t.text(i);
            out.push_back(row);
        }
        return out;
    }

};

} // namespace

TEST_F(ProtocolTest, TheRowOfABuyoutOrderCarriesTheTypedNumber)
{
    // The plain "55" row and its wage "111" are decoys. With buyout set, the V55 row is read,
    // while the protocol still shows the typed number 55.
    addOverview2("55", {{"ZNACKA_TYP", "Skoda Fabia"}, {"PRODEJ_CENA", 1000}});
    addOverview2("V55", {{"ZNACKA_TYP", "Audi A4"}, {"DAT_PRIJETI", QDate(2024, 3, 5)}, {"ROKVYR", "2018"},
                         {"PROVOZ_OD", "4/2018"}, {"TACH_KM", "120000"}, {"PRODEJ_CENA", 1234567},
                         {"SLEVA_CENA", 1200000}, {"DAT_SLEVY", QDate(2024, 4, 1)}, {"BARVA", "černá"},
                         {"SPZ", "1AB 2345"}, {"PALIVO", "nafta"}, {"VIN", "TMBJJ7NE1J0123456"},
                         {"PRODAVAJICI", "Jan Novák"}, {"CIS_FAKTURY", "F2024000123"},
                         {"DAT_PRODEJE", QDate(2024, 11, 30)}, {"FAKTUROVANA_CENA", "1190000"},
                         {"KUPUJICI", "Petr Malý"}});
    addWage2("55", "111");
    addWage2("V55", "2500");
    // Only the first wage row of V55 counts: the expected costs are 2500, not 999 and not their
    // sum.
    addWage2("V55", "999");
    print("STORNO", "55", true, "Kupující odstoupil od smlouvy.");

    const auto rows = printed();
    ASSERT_EQ(rows.size(), 1u);
    // Prices are grouped by thousands with " Kč" appended (1234567 gives "1 234 567 Kč"). Dates
    // drop leading zeros (2024-03-05 gives "5.3.2024"). The mileage gets " km". The invoice number
    // F2024000123 is cut to its first ten characters, F202400012.
    const std::map<QString, QString> expected{
        {"ZURUV_OBCHJMENO", "Autobazar Vigilo s.r.o."},
        {"ZURUV_ICO", "IČ 12345678"},
        {"ZURUV_PSC_MESTO", "639 00 Brno"},
        {"ZURUV_DIC", "DIČ CZ12345678"},
        {"ZURUV_TELEFON", "tel.:  543 210 987"},
        {"ZURUV_FAX", "fax.:  543 210 988"},
        {"CIS_ZAK", "55"},
        {"DAT_PRIJETI", "5.3.2024"},
        {"ZNACKA_TYP", "Audi A4"},
        {"ROKVYR", "2018"},
        {"V_PROVOZU_OD", "4/2018"},
        {"TACH_KM", "120000 km"},
        {"PUVODNI_CENA", "1 234 567 Kč"},
        {"SLEVA_CENA", "1 200 000 Kč"},
        {"DAT_SLEVY", "1.4.2024"},
        {"BARVA", "černá"},
        {"SPZ", "1AB 2345"},
        {"PALIVO", "nafta"},
        {"VIN", "TMBJJ7NE1J0123456"},
        {"PRODAVAJICI", "Jan Novák"},
        {"DNESNI_DATUM", "9.12.2024"},
        {"CISLO_FAKTURY", "F202400012"},
        {"DATUM_PRODEJE", "30.11.2024"},
        {"FAKTUROVANA_CENA", "1190000"},
        {"KUPUJICI", "Petr Malý"},
        {"DUVOD_STORNO_VYMAZ", "Kupující odstoupil od smlouvy."},
        {"DOPROVODNE_NAKLADY", "2500"},
    };
    for (const auto& [name, value] : expected)
        EXPECT_EQ(rows[0].at(name), value) << name.toStdString();
    // All 35 columns of the layout are present; 27 of them are checked above.
    EXPECT_EQ(rows[0].size(), 35u);
    // The scratch table goes only to ZURUV1, so none may appear in the directory of the current
    // environment.
    EXPECT_FALSE(QFileInfo::exists(inst.dataDirectory("DATA2") + "TiskPrehledy.DB"));
}

TEST_F(ProtocolTest, EmptyValuesLeaveTheirLabelsOut)
{
    // An empty fax setting must leave the whole fax field empty, with no bare "fax.:" label.
    inst.setSetting("Firma", "Fax", "", "DATA2");
    addOverview2("55", {{"ZNACKA_TYP", "Skoda Fabia"}, {"PRODEJ_CENA", 0}, {"SLEVA_CENA", 0}});
    print("SMAZAT", "55", false);
    print("SMAZAT", "55", false); // printing twice leaves one row
    const auto rows = printed();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].at("ZURUV_FAX"), "");
    // A zero sale price gives an empty original price, while a zero discounted price still prints
    // as "0 Kč".
    EXPECT_EQ(rows[0].at("PUVODNI_CENA"), "");
    EXPECT_EQ(rows[0].at("SLEVA_CENA"), "0 Kč");
    EXPECT_EQ(rows[0].at("TACH_KM"), "");
    EXPECT_EQ(rows[0].at("DOPROVODNE_NAKLADY"), "");
    // An unset sale date prints as 30.12.1899.
    EXPECT_EQ(rows[0].at("DATUM_PRODEJE"), "30.12.1899");
}

TEST_F(ProtocolTest, NoOverviewRowGivesAnEmptyTableAndNoWagesTableNoCosts)
{
    // With the wages table gone, the costs field is simply empty and the print still produces its
    // row.
    ASSERT_TRUE(QFile::remove(inst.dataDirectory("DATA2") + "Mzdy.DB"));
    addOverview2("55", {{"ZNACKA_TYP", "Skoda"}});
    print("SMAZAT", "55", false);
    ASSERT_EQ(printed().size(), 1u);
    EXPECT_EQ(printed()[0].at("DOPROVODNE_NAKLADY"), "");
    // A number with no overview row leaves the scratch table empty, so the row from the previous
    // print is gone as well.
    print("SMAZAT", "56", false);
    EXPECT_TRUE(printed().empty());
    addOverview2("", {{"ZNACKA_TYP", "a row without a number"}});
    // An empty typed number finds nothing, even though an overview row with an empty number
    // exists.
    print("SMAZAT", "", false);
    EXPECT_TRUE(printed().empty());
}

TEST_F(ProtocolTest, StartsThePrintProgramWithTheParameterOfTheMode)
{
    // Each parameter names the scratch table, a layout pattern and a title; a mode without a
    // protocol, such as ZprVyk, gets an empty string.
    EXPECT_EQ(ProtocolPrint::parameterFor(environment::Mode::Storno), "TiskPrehledy.DB#Stor*.pts#M#StornoProd#1##");
    EXPECT_EQ(ProtocolPrint::parameterFor(environment::Mode::Smazat), "TiskPrehledy.DB#Smaz*.pts#M#VymazZak#1##");
    EXPECT_EQ(ProtocolPrint::parameterFor(environment::Mode::ZprVyk), "");
    EXPECT_EQ(ProtocolPrint::layout().size(), 35u);

    // Without a print program the user learns that nothing was printed.
    EXPECT_FALSE(print("SMAZAT", "55", false));
    EXPECT_EQ(inst.dialogs.texts(), QStringList{"Tiskový program " + inst.programDirectory()
                                                + "Print/Print_Taliso.exe nelze spustit. Nic se nevytisklo."});
    inst.dialogs.clear();
    const QString received = inst.root() + "received.txt";
    QDir().mkpath(inst.programDirectory() + "Print");
    QFile program(inst.programDirectory() + "Print/Print_Taliso.exe");
    ASSERT_TRUE(program.open(QIODevice::WriteOnly));
    // The script written as the print program saves its first argument to received.txt, so the
    // test can see the parameter the program was given.
    program.write("#!/bin/sh\nprintf '%s' \"$1\" > '" + received.toUtf8() + "'\n");
    program.close();
    program.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // ZPR-VYK has an empty parameter, so nothing is printed even with the program present.
    EXPECT_FALSE(print("ZPR-VYK", "55", false)); // no protocol in other modes
    EXPECT_TRUE(print("STORNO", "55", false));
    EXPECT_TRUE(inst.dialogs.shown.empty());
    // The program runs detached; give it its time to write.
    QElapsedTimer waited;
    waited.start();
    // The test polls for up to 20 seconds, because the detached program may start late on a loaded
    // machine.
    while (!QFileInfo::exists(received) && waited.elapsed() < 20000)
        QThread::msleep(20);
    // The shell creates the file as soon as it opens it for output, before printf writes anything;
    // the extra 100 ms lets that write finish.
    QThread::msleep(100);
    QFile file(received);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "TiskPrehledy.DB#Stor*.pts#M#StornoProd#1##");
}
