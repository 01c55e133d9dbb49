/*
 * Tests the portal import from list file to order rows. Each offer of a written list passes
 * through PortalImport::dataPass, takes a number from the environment's series and is written as
 * rows of the order tables, which the fixture's field, rows and series helpers read back. The
 * cases cover updating an existing order, the series settings, offers refused for bad values or a
 * misaligned list, and a number that does not fit. They also cover a failing technical state
 * table, environment settings, portal addresses and proxy, photo file names, the messages shown,
 * and a series locked on the server. PipelineTest runs on both engines and in the workstation
 * configuration.
 */
#include "ImportFixture.h"

#include "imports/ImportTexts.h"
#include "orders/OrderLayouts.h"
#include "platform/Error.h"
#include "store/server/Pg.h"

#include <gtest/gtest.h>

using namespace vigilo;
using namespace vigilo::imports;
using test::Offer;
using Kind = test::ScriptedDialogs::Kind;

namespace {

class PipelineTest : public test::ImportOnEngines {
protected:
    // Runs only the data pass with a fresh recorded progress and returns the order numbers it
    // gave, in offer order.
    QStringList run(PortalImport& import, int offers)
    {
        test::RecordedProgress progress;
        return import.dataPass(offers, progress);
    }

    // An order of the records program, with values the import must keep or replace.
    void putExistingOrder(const QString& number, qint64 poradi)
    {
        // Writes one row per order table, all under the same CIS_ZAK, so the import can find the
        // order by number in each of them. Only Prehledy.DB gets PORADI, and every table other
        // than Prijeti.DB and Prehledy.DB gets VYKON 1.
        for (const QString& name : tables()) {
            store::Table t(inst.session, "ZURUV1", name);
            t.open();
            t.append();
            if (name == "Prehledy.DB")
                t.setInteger("PORADI", poradi);
            t.setText("CIS_ZAK", number);
            if (name == "Prijeti.DB") {
                t.setText("REGISTR_ZNACKA", "1BA 2345");
                t.setText("BARVA_VOZIDLA", "zelená");
            } else if (name == "Prehledy.DB") {
                t.setText("SPZ", "1BA 2345");
                t.setText("ZNACKA_TYP", "Tatra 603");
            } else {
                t.setText("VYKON", "1");
            }
            t.post();
        }
    }
};

} // namespace

// The same tests run once per engine and again in the workstation configuration, each named by
// engineName.
INSTANTIATE_TEST_SUITE_P(Engines, PipelineTest, test::kBothEngines, test::engineName);
INSTANTIATE_TEST_SUITE_P(Workstation, PipelineTest, test::kWorkstation, test::engineName);

TEST_P(PipelineTest, EachOfferBecomesAnOrderOfFourRowsNumberedFromTheSeries)
{
    // An order of year 16 with PORADI 41 is already stored: the new orders restart at 1/17, but
    // their PORADI goes on from it, 42 and 43.
    putExistingOrder("40/16", 41);
    PortalImport import = portalImport(PortalSource::AutoVia);
    EXPECT_EQ(import.numbering().current(), "1/17"); // a new year restarts the series
    writeList(import, {test::sampleOffer(PortalSource::AutoVia, 1), test::sampleOffer(PortalSource::AutoVia, 2)});

    EXPECT_EQ(run(import, 2), QStringList({"1/17", "2/17"}));

    EXPECT_EQ(field("Prijeti.DB", "1/17", "TYP_SMLOUVY"), "ZPROSTREDKOVANI");
    EXPECT_EQ(field("Prijeti.DB", "1/17", "OBCAN"), "True");
    EXPECT_EQ(field("Prijeti.DB", "1/17", "DATUM_PRIJETI"), "12.3.2017");
    EXPECT_EQ(field("Prijeti.DB", "1/17", "DRUH_VOZIDLA"), "osobný");
    EXPECT_EQ(field("Prijeti.DB", "1/17", "ZNACKA_VOZIDLA"), "Škoda");
    EXPECT_EQ(field("Prijeti.DB", "1/17", "TYP_VOZIDLA"), "Octavia 1.9 TDI Elegance");
    EXPECT_EQ(field("Prijeti.DB", "1/17", "PROVOZ_OD"), "01/05/2009");
    EXPECT_EQ(field("Prijeti.DB", "1/17", "ROK_VYROBY"), "2009");
    EXPECT_EQ(field("Prijeti.DB", "1/17", "MESIC_VYROBY"), "4");
    EXPECT_EQ(field("Prijeti.DB", "1/17", "OBSAH_MOTORU"), "1896");
    EXPECT_EQ(field("Prijeti.DB", "1/17", "STAV_TACHOM"), "120001");
    EXPECT_EQ(field("Prijeti.DB", "1/17", "BARVA_VOZIDLA"), "modrá");
    EXPECT_EQ(field("Prijeti.DB", "1/17", "METALIZA"), "True");
    EXPECT_EQ(field("Prijeti.DB", "1/17", "PALIVO"), "nafta");
    EXPECT_EQ(field("Prijeti.DB", "1/17", "STK_DO"), "03/2018");
    EXPECT_EQ(field("Prijeti.DB", "1/17", "PRODEJNI_CENA"), "101000");
    EXPECT_EQ(field("Prijeti.DB", "1/17", "AKTUAL_CENA"), "101000");
    EXPECT_EQ(field("Prijeti.DB", "1/17", "VARIANTA_TS"), "0");
    // Checked as one string, so any change in the order or count of the star-separated values
    // fails here.
    EXPECT_EQ(field("Prijeti.DB", "1/17", "VYKUP_REZERVA1"),
              "*Octavia*1.9 TDI Elegance*2009**5*D*7**P*201803*" + QString(13, '*') + "kombi*ojeté**");
    EXPECT_EQ(field("Prijeti.DB", "1/17", "VYKUP_REZERVA2"), "Poznámka 1");

    EXPECT_EQ(field("Prehledy.DB", "1/17", "PORADI"), "42");
    EXPECT_EQ(field("Prehledy.DB", "2/17", "PORADI"), "43");
    EXPECT_EQ(field("Prehledy.DB", "1/17", "TYP_SMLOUVY"), "ZPROSTREDKOVANI");
    EXPECT_EQ(field("Prehledy.DB", "1/17", "REZ_PREHL3"), "SKL-1");
    EXPECT_EQ(field("Prehledy.DB", "1/17", "ZNACKA_TYP"), "Škoda Octavia 1.9 TDI Elegance");
    EXPECT_EQ(field("Prehledy.DB", "1/17", "ROKVYR"), "4.2009");
    EXPECT_EQ(field("Prehledy.DB", "1/17", "PROVOZ_OD"), "01/05/2009");
    EXPECT_EQ(field("Prehledy.DB", "1/17", "TACH_KM"), "120001");
    EXPECT_EQ(field("Prehledy.DB", "1/17", "PRODEJ_CENA"), "101000");
    EXPECT_EQ(field("Prehledy.DB", "1/17", "DAT_PRIJETI"), "12.3.2017");
    EXPECT_EQ(field("Prehledy.DB", "1/17", "BARVA"), "modrá metaliza");
    EXPECT_EQ(field("Prehledy.DB", "1/17", "PALIVO"), "nafta");
    EXPECT_EQ(field("Prehledy.DB", "1/17", "STK_DO"), "03/2018");
    EXPECT_EQ(field("Prehledy.DB", "1/17", "OBSAH"), "1896");
    EXPECT_EQ(field("Prehledy.DB", "1/17", "VYKON"), "77");
    EXPECT_EQ(field("Prehledy.DB", "1/17", "STAV_ZAKAZKY"), "nabízeno");

    EXPECT_EQ(field("TSvyb.DB", "2/17", "VYKON"), "77");
    EXPECT_EQ(field("TSvyb.DB", "2/17", "POCET_DVERI"), "5");
    EXPECT_EQ(field("TSvyb.DB", "2/17", "Vybava"), "klimatizace, ABS");
    EXPECT_EQ(field("TScheck.DB", "2/17", "VYKON"), "77");
    EXPECT_EQ(field("TScheck.DB", "2/17", "KAROS_POCET_DVERI"), "5");
    EXPECT_EQ(field("TScheck.DB", "2/17", "Vybava"), "klimatizace, ABS");

    // The series goes on after the last number given.
    EXPECT_EQ(series("Cislo"), "3/17");
    EXPECT_EQ(series("Predcisli"), "17");
    // The series' Poradi counts within the new year, 3, while the PORADI field of the rows went on
    // from 41.
    EXPECT_EQ(series("Poradi"), "3");
    EXPECT_EQ(import.numbering().current(), "3/17");
    // A clean run shows no dialog at all.
    EXPECT_TRUE(inst.dialogs.shown.empty());
}

TEST_P(PipelineTest, AnOfferWhoseNumberExistsUpdatesThatOrdersRows)
{
    // The existing 1/17 is the number the import gives next, so the offer updates it. Each table
    // keeps one row, PORADI 7 and the registration number stay, and the make, colour and VYKON are
    // replaced by the offer's.
    putExistingOrder("1/17", 7);
    PortalImport import = portalImport(PortalSource::TipMoto);
    writeList(import, {test::sampleOffer(PortalSource::TipMoto, 1)});
    run(import, 1);
    for (const QString& table : tables())
        EXPECT_EQ(rows(table), 1) << table.toStdString();
    EXPECT_EQ(field("Prehledy.DB", "1/17", "PORADI"), "7");
    EXPECT_EQ(field("Prehledy.DB", "1/17", "ZNACKA_TYP"), "Honda CBF 600 S");
    EXPECT_EQ(field("Prehledy.DB", "1/17", "SPZ"), "1BA 2345");
    EXPECT_EQ(field("Prijeti.DB", "1/17", "REGISTR_ZNACKA"), "1BA 2345");
    EXPECT_EQ(field("Prijeti.DB", "1/17", "BARVA_VOZIDLA"), "modrá");
    EXPECT_EQ(field("TSvyb.DB", "1/17", "VYKON"), "77");
    EXPECT_EQ(field("TSvyb.DB", "1/17", "TSV_REZERVA1"), "mil");
}

// One numbering setup: the series keys to set, the numbers the two offers must get, and Cislo and
// Poradi read from the series afterwards.
struct SeriesCase {
    const char* what;
    std::vector<std::pair<QString, QString>> series;
    QStringList numbers;
    const char* cislo; // as stored afterwards
    const char* poradi;
};

class SeriesTest : public test::ImportFixture, public ::testing::WithParamInterface<SeriesCase> {};

TEST_P(SeriesTest, TheSeriesSettingsDecideTheNumbers)
{
    const SeriesCase& c = GetParam();
    for (const auto& [key, value] : c.series)
        setSeries(key, value);
    PortalImport import = portalImport(PortalSource::AutoVia);
    writeList(import, {test::sampleOffer(PortalSource::AutoVia, 1), test::sampleOffer(PortalSource::AutoVia, 2)});
    test::RecordedProgress progress;
    EXPECT_EQ(import.dataPass(2, progress), c.numbers);
    for (const QString& number : c.numbers)
        EXPECT_EQ(field("Prehledy.DB", number, "CIS_ZAK"), number);
    EXPECT_EQ(series("Cislo"), c.cislo);
    EXPECT_EQ(series("Poradi"), c.poradi);
}

// Rucne 1 gives the offers their positions in the run, 1 and 2, and leaves Cislo empty and Poradi
// at 40. A stored year 16 in 2017 restarts at 1, and Lomitko 0 drops the slash: 1 and 17 make 117.
// Without the year, prefix A and the padding make A/0007 from Poradi 7.
INSTANTIATE_TEST_SUITE_P(
    Numbering, SeriesTest,
    ::testing::Values(
        SeriesCase{"typed by hand: the run's positions, series unchanged",
                   {{"Rucne", "1"}, {"Poradi", "40"}, {"Predcisli", "16"}}, {"1", "2"}, "", "40"},
        SeriesCase{"a stored year 16 in 2017 starts at 1 with 17",
                   {{"Predcisli", "16"}, {"Poradi", "40"}, {"Lomitko", "0"}}, {"117", "217"}, "317", "3"},
        SeriesCase{"without the year: prefix, separator, padding",
                   {{"Doplnit_Rok", "0"}, {"Predcisli", "A"}, {"Kod", "3"}, {"Poradi", "7"}},
                   {"A/0007", "A/0008"}, "A/0009", "9"}));

TEST_P(PipelineTest, AValueThatCannotBeConvertedLeavesItsOfferOutWithNothingOfItWritten)
{
    PortalImport import = portalImport(PortalSource::AutoVia);
    Offer bad = test::sampleOffer(PortalSource::AutoVia, 2);
    // 31 February is no date, so offer 2 fails conversion. The count already leaves it out, the
    // third offer takes 2/17, and no table gets a row of the failed one.
    bad.set(Line::OfferDate, "31.2.2017");
    writeList(import, {test::sampleOffer(PortalSource::AutoVia, 1), bad, test::sampleOffer(PortalSource::AutoVia, 3)});
    EXPECT_EQ(import.count().offers, 2);
    test::RecordedProgress progress;
    EXPECT_EQ(import.dataPass(3, progress), QStringList({"1/17", "2/17"}));
    for (const QString& table : tables())
        EXPECT_EQ(rows(table), 2) << table.toStdString();
    EXPECT_EQ(field("Prehledy.DB", "1/17", "REZ_PREHL3"), "SKL-1");
    EXPECT_EQ(field("Prehledy.DB", "2/17", "REZ_PREHL3"), "SKL-3");
    EXPECT_EQ(series("Cislo"), "3/17");
    EXPECT_EQ(series("Poradi"), "3");

    // Importing offer 2 again, now alone, gives it the next number, 3/17, and leaves 1/17
    // untouched, its mileage still 120001.
    PortalImport again = portalImport(PortalSource::AutoVia);
    writeList(again, {test::sampleOffer(PortalSource::AutoVia, 2)});
    EXPECT_EQ(run(again, 1), QStringList{"3/17"});
    EXPECT_EQ(field("Prehledy.DB", "1/17", "TACH_KM"), "120001");
}

TEST_P(PipelineTest, TheRunStopsAtANumberThatDoesNotFitAnOrderNumber)
{
    // With no year, prefix ABCDEFGH and Poradi 9, the first offer gets ABCDEFGH/9, and the second
    // one's ABCDEFGH/10 ends the run with a UserError that names it.
    setSeries("Doplnit_Rok", "0");
    setSeries("Predcisli", "ABCDEFGH");
    setSeries("Poradi", "9");
    PortalImport import = portalImport(PortalSource::AutoVia);
    writeList(import, {test::sampleOffer(PortalSource::AutoVia, 1), test::sampleOffer(PortalSource::AutoVia, 2)});
    test::RecordedProgress progress;
    try {
        import.dataPass(2, progress);
        ADD_FAILURE() << "ABCDEFGH/10 was given";
    } catch (const UserError& error) {
        EXPECT_TRUE(error.message().contains("ABCDEFGH/10")) << error.message().toStdString();
    }
    // The first order stays written, and the series stands at 10, the refused number.
    EXPECT_EQ(field("Prijeti.DB", "ABCDEFGH/9", "CIS_ZAK"), "ABCDEFGH/9");
    EXPECT_EQ(rows("Prijeti.DB"), 1);
    EXPECT_EQ(series("Poradi"), "10");
}

TEST_P(PipelineTest, ATechnicalStateRowThatFailsIsReportedAndTheRunGoesOn)
{
    // A checklist table of an older layout, without the doors field.
    store::TableLayout older = orders::layouts::tsCheck();
    // TScheck.DB is recreated without KAROS_POCET_DVERI, so the checklist row fails for each offer
    // that carries a door count.
    std::erase_if(older.fields, [](const store::FieldDef& f) { return f.name == "KAROS_POCET_DVERI"; });
    store::Table(inst.owner(), "ZURUV1", "TScheck.DB").create(older);

    PortalImport import = portalImport(PortalSource::TipMoto);
    writeList(import, {test::sampleOffer(PortalSource::TipMoto, 1), test::sampleOffer(PortalSource::TipMoto, 2)});
    Offer truck = test::sampleOffer(PortalSource::TipMoto, 3);
    // A truck has no door count, so its checklist row fits the older layout and is the only one
    // written.
    truck.set(Line::Kind, "Nákladní"); // no doors for the checklist
    writeList(import, {test::sampleOffer(PortalSource::TipMoto, 1), test::sampleOffer(PortalSource::TipMoto, 2), truck});
    EXPECT_EQ(run(import, 3), QStringList({"1/17", "2/17", "3/17"}));
    const QString message = "Informace o technickém stavu se nepodařily zapsat do databáze.";
    // One warning for each of the two failed checklist rows; the run still gives all three numbers
    // and writes the other tables.
    EXPECT_EQ(inst.dialogs.texts(Kind::Warning), QStringList({message, message}));
    EXPECT_EQ(inst.dialogs.shown[0].caption, "Upozornění ...");
    for (const char* number : {"1/17", "2/17", "3/17"}) {
        EXPECT_EQ(field("Prijeti.DB", number, "CIS_ZAK"), number);
        EXPECT_EQ(field("Prehledy.DB", number, "CIS_ZAK"), number);
        EXPECT_EQ(field("TSvyb.DB", number, "CIS_ZAK"), number);
    }
    EXPECT_EQ(rows("TScheck.DB"), 1);
    EXPECT_EQ(field("TScheck.DB", "3/17", "VYKON"), "77");
    // Poradi 4 after three orders: the failed rows do not hold the series back.
    EXPECT_EQ(series("Poradi"), "4");
}

TEST_P(PipelineTest, SettingsOfTheEnvironmentGoIntoTheRows)
{
    // TECHN_STAV Nabidka goes into VARIANTA_TS. With the VAT rate 21 and the offer marked without
    // VAT, offer 0's price of 100 000 is stored as 100 000 × 1.21 = 121 000.
    inst.setSetting("TECHN_STAV", "Nabidka", "1");
    inst.setSetting("DPH", "DPHZaklSaz", "21");
    PortalImport import = portalImport(PortalSource::AutoVia);
    Offer net = test::sampleOffer(PortalSource::AutoVia, 0);
    net.set(Line::WithoutVat, "A");
    writeList(import, {net});
    run(import, 1);
    EXPECT_EQ(field("Prijeti.DB", "1/17", "VARIANTA_TS"), "1");
    EXPECT_EQ(field("Prijeti.DB", "1/17", "PRODEJNI_CENA"), "121000");
    EXPECT_EQ(field("Prehledy.DB", "1/17", "PRODEJ_CENA"), "121000");
}

TEST_P(PipelineTest, PortalAddressesProxyAndTheListDownload)
{
    PortalImport autoVia = portalImport(PortalSource::AutoVia);
    // With no address in Vigilo.ini, listUrl refuses with a message that names the portal.
    try {
        autoVia.listUrl("Auto Hlavák");
        ADD_FAILURE() << "no address configured";
    } catch (const UserError& error) {
        EXPECT_TRUE(error.message().startsWith("Adresa portálu AutoVia nie je nastavená")) << error.message().toStdString();
    }
    platform::IniFile ini(inst.programDirectory() + "Vigilo.ini");
    ini.setText("Portaly", "AutoVia", "https://autovia.example:8443/");
    ini.setText("Portaly", "TipMoto", "http://tipmoto.example");
    ini.save();
    // The user name is percent-encoded as UTF-8: the space becomes %20 and á becomes %C3%A1.
    EXPECT_EQ(autoVia.listUrl("Auto Hlavák"),
              "https://autovia.example:8443/import/import_install_data.asp?username=Auto%20Hlav%C3%A1k");
    // For TipMoto the login and the password both go into the query, with & as %26 and = as %3D.
    EXPECT_EQ(portalImport(PortalSource::TipMoto).listUrl("moto&co", "a=b c"),
              "http://tipmoto.example/velmora/import.php?login=moto%26co&heslo=a%3Db%20c");

    struct Proxy {
        QStringList lines;
        std::optional<platform::HttpProxy> expected;
    };
    // PATRANI.DDD is read by line: the second line switches the proxy on, then come host, user,
    // password and port. A switched-off proxy still reads as a value, an empty HttpProxy, and a
    // port that is no number becomes 0.
    const Proxy proxies[] = {
        {{"x", "1", "proxy.firma.cz", "jan", "heslo", "3128"},
         platform::HttpProxy{"proxy.firma.cz", 3128, "jan", "heslo"}},
        {{"x", "0", "proxy.firma.cz", "jan", "heslo", "3128"}, platform::HttpProxy{}},
        {{"x", "1", "proxy", "", "", "port"}, platform::HttpProxy{"proxy", 0, "", ""}},
    };
    for (const Proxy& p : proxies) {
        inst.writeFile("PRG/PATRANI.DDD", p.lines);
        const auto read = readProxySettings(inst.programDirectory());
        ASSERT_TRUE(read.has_value());
        EXPECT_EQ(read->host, p.expected->host);
        EXPECT_EQ(read->port, p.expected->port);
        EXPECT_EQ(read->user, p.expected->user);
        EXPECT_EQ(read->password, p.expected->password);
    }
    // With the file removed there are no proxy settings at all.
    QFile::remove(inst.programDirectory() + "PATRANI.DDD");
    EXPECT_FALSE(readProxySettings(inst.programDirectory()).has_value());

    // A failing download keeps the list of before.
    test::HttpPeer peer;
    peer.put("list.txt", "new list");
    platform::CurlHttpClient http(portalClientSettings());
    platform::TextFile::writeLines(autoVia.listPath(), {"old list"});
    // The 404 throws HttpError and the list of before stays on disk; only a successful download
    // replaces it.
    EXPECT_THROW(autoVia.downloadList(http, peer.url("/status/404"), nullptr), platform::HttpError);
    EXPECT_EQ(platform::TextFile::readLines(autoVia.listPath()), QStringList{"old list"});
    autoVia.downloadList(http, peer.url("/list.txt"), nullptr);
    EXPECT_EQ(platform::TextFile::readLines(autoVia.listPath()), QStringList{"new list"});
}

TEST(PhotoNames, NamesFromUrlsStayInTheDownloadDirectory)
{
    struct Case {
        const char* url;
        int width;
        const char* name; // "hash" for a name made from the URL
    };
    const Case cases[] = {
        {"http://img.portal.cz/f/abc.jpg", 70, "abc.jpg"},
        {"http://img.portal.cz/foto.php?id=5&v=/big", 70, "big"},
        {"http://img.portal.cz/foto.php?id=5", 70, "foto.php_id=5"},
        {"http://img.portal.cz/a\\..\\..\\etc.jpg", 70, "a_.._.._etc.jpg"},
        {"http://img.portal.cz/x/..", 70, "hash"},
        {"http://img.portal.cz/x/.", 70, "hash"},
        {"http://img.portal.cz/", 70, "hash"},
        {"abc.jpg", 70, "abc.jpg"},
        {"http://h/123456789.jpg", 5, "12345"},
        {"http://h/a:b*c\"d<e>f|g\x01.jpg", 70, "a_b_c_d_e_f_g_.jpg"},
    };
    for (const Case& c : cases) {
        // The name is what follows the last slash, even inside the query. ?, backslashes, control
        // characters and characters not allowed in file names become _, so a\..\..\etc.jpg stays
        // one name. The width caps the length, so 5 gives 12345.
        const QString name = downloadFileName(QString::fromUtf8(c.url), c.width);
        // A URL ending in .., . or nothing gets a name made from the URL: 25 characters between
        // foto_ and .jpg, the same on every run and different for another host.
        if (QByteArray(c.name) == "hash") {
            EXPECT_TRUE(name.startsWith("foto_") && name.endsWith(".jpg") && name.size() == 25) << name.toStdString();
            EXPECT_EQ(name, downloadFileName(QString::fromUtf8(c.url), c.width)) << "the same on every run";
        } else {
            EXPECT_EQ(name, QString::fromUtf8(c.name)) << c.url;
        }
        EXPECT_FALSE(name.contains('/') || name.contains('\\') || name == ".." || name == ".") << c.url;
    }
    EXPECT_NE(downloadFileName("http://a/x/..", 70), downloadFileName("http://b/x/..", 70));
    // tipMotoPhotoUrl turns the https of the scheme into http, keeping its letter case, and
    // appends the fl parameter.
    EXPECT_EQ(tipMotoPhotoUrl("HTTPS://img.sauto.cz/1.jpg"),
              "HTTP://img.sauto.cz/1.jpg?fl=res,1024,,3|wrm,/watermark/sauto.png,10,10");
    EXPECT_EQ(tipMotoPhotoUrl("https://img.sauto.cz/1.jpg"),
              "http://img.sauto.cz/1.jpg?fl=res,1024,,3|wrm,/watermark/sauto.png,10,10");
}

// A list with an offer of one line too many (a note broken over two lines)
// or one too few: read by position, every offer after it would be shifted
// (the price from the STK date, the mileage from the condition). That offer
// is passed over and named; every other one is imported with its own values,
// and the count shown before the import says so.
struct MisalignedCase {
    PortalSource source;
    int bad;   // its place among three offers
    int lines; // one more or one fewer than an offer has
};

class MisalignedListTest : public test::ImportFixture, public ::testing::WithParamInterface<MisalignedCase> {};

TEST_P(MisalignedListTest, TheShiftedOfferIsLeftOutAndTheOthersKeepTheirValues)
{
    const MisalignedCase& c = GetParam();
    PortalImport import = portalImport(c.source);
    QList<Offer> offers;
    QStringList lines;
    for (int index = 1; index <= 3; ++index) {
        Offer offer = test::sampleOffer(c.source, index);
        // Every offer gets a first photo, so the photo count can show that the bad offer's photo
        // is left out too.
        offer.set(Line::FirstPhoto, QStringLiteral("http://f/%1.jpg").arg(index));
        QStringList offerLines = offer.lines();
        // A positive count inserts one extra line at the note's position, and a negative one
        // removes the line before the mileage unit, leaving the offer one line short.
        if (index == c.bad && c.lines > 0)
            offerLines.insert(Line::Note, "pokračování poznámky");
        else if (index == c.bad)
            offerLines.removeAt(Line::MileageUnit - 1);
        lines << offerLines;
    }
    platform::TextFile::writeLines(import.listPath(), lines);

    const auto counts = import.count();
    EXPECT_EQ(counts.offers, 2);
    EXPECT_EQ(counts.photos, 2);
    const PortalImport::Review review = import.review();
    ASSERT_EQ(review.skipped.size(), 1u);
    EXPECT_EQ(review.skipped[0].position, c.bad);
    const int expected = linesPerOffer(c.source);
    const QString reason = c.source == PortalSource::AutoVia
        ? QString("Vozidlo %1 zoznamu (Škoda Octavia 1.9 TDI Elegance) má %2 riadkov namiesto %3, jeho údaje by boli "
                  "posunuté.")
        : QString("Vozidlo %1 seznamu (Honda CBF 600 S) má %2 řádků místo %3, jeho údaje by byly posunuté.");
    // The reason gives the position, the lines found (expected plus or minus one) and the lines an
    // offer should have.
    EXPECT_EQ(review.skipped[0].reason, reason.arg(c.bad).arg(expected + c.lines).arg(expected));

    test::RecordedProgress progress;
    EXPECT_EQ(import.dataPass(counts.offers, progress), QStringList({"1/17", "2/17"}));
    EXPECT_EQ(rows("Prehledy.DB"), 2);
    // The remaining offers take consecutive numbers, and their values follow their list index:
    // price 100 000 + 1000 × index and mileage 120 000 + index, so a shifted offer would show up
    // here.
    int number = 1;
    for (int index = 1; index <= 3; ++index) {
        if (index == c.bad)
            continue;
        const QString order = QStringLiteral("%1/17").arg(number++);
        SCOPED_TRACE(order.toStdString());
        EXPECT_EQ(field("Prehledy.DB", order, "REZ_PREHL3"), QStringLiteral("SKL-%1").arg(index));
        EXPECT_EQ(field("Prehledy.DB", order, "PRODEJ_CENA"), QString::number(100000 + 1000 * index));
        EXPECT_EQ(field("Prehledy.DB", order, "TACH_KM"), QString::number(120000 + index));
        EXPECT_EQ(field("Prehledy.DB", order, "ROKVYR"), "4.2009");
        EXPECT_EQ(field("Prehledy.DB", order, "STK_DO"), "03/2018");
    }
    EXPECT_EQ(series("Poradi"), "3");
}

std::vector<MisalignedCase> misalignedCases()
{
    // Every source, with the bad offer first, second and third, once a line longer and once
    // shorter: 3 × 3 × 2 = 18 cases.
    std::vector<MisalignedCase> cases;
    for (PortalSource source : {PortalSource::AutoVia, PortalSource::TipMoto, PortalSource::Sauto})
        for (int bad = 1; bad <= 3; ++bad)
            for (int lines : {1, -1})
                cases.push_back({source, bad, lines});
    return cases;
}

std::string misalignedName(const ::testing::TestParamInfo<MisalignedCase>& info)
{
    // The names are indexed by the PortalSource value, so their order must follow the enum's.
    static const char* const sources[] = {"AutoVia", "TipMoto", "Sauto"};
    return std::string(sources[static_cast<int>(info.param.source)]) + "_offer" + std::to_string(info.param.bad)
        + (info.param.lines > 0 ? "_longer" : "_shorter");
}

INSTANTIATE_TEST_SUITE_P(Lists, MisalignedListTest, ::testing::ValuesIn(misalignedCases()), misalignedName);

// What the user is told: before the question the offers left out with their
// reasons, after the run which ones they were. In the window's language.
TEST_P(PipelineTest, OffersLeftOutAreNamedBeforeTheQuestionAndInTheFinalMessage)
{
    struct Case {
        PortalSource source;
        QString header;
        QString reasons;
        QString note;
    };
    const Case cases[] = {
        {PortalSource::AutoVia, "Tieto vozidlá zoznamu nebudú prenesené, ostatné áno:",
         "Vozidlo 2 zoznamu má cenu \"-5\", čo nie je číslo od 0 do 999999999.\r"
         "Vozidlo 3 zoznamu (Škoda Octavia 1.9 TDI Elegance) má 59 riadkov namiesto 58, jeho údaje by boli posunuté.\r"
         "Vozidlo 5 zoznamu má stav tachometra \"-1\", čo nie je číslo od 0 do 9999999.\r"
         "Vozidlo 6 zoznamu má cenu \"1210000000000000000\", čo nie je číslo od 0 do 999999999.",
         "Neprenesené vozidlá zoznamu: 2, 3, 5, 6."},
        {PortalSource::TipMoto, "Tato vozidla seznamu nebudou přenesena, ostatní ano:",
         "Vozidlo 2 seznamu má cenu \"-5\", což není číslo od 0 do 999999999.\r"
         "Vozidlo 3 seznamu (Honda CBF 600 S) má 59 řádků místo 58, jeho údaje by byly posunuté.\r"
         "Vozidlo 5 seznamu má stav tachometru \"-1\", což není číslo od 0 do 9999999.\r"
         "Vozidlo 6 seznamu má cenu \"1210000000000000000\", což není číslo od 0 do 999999999.",
         "Nepřenesená vozidla seznamu: 2, 3, 5, 6."},
    };
    int imported = 0; // the second list goes on with the series
    for (const Case& c : cases) {
        SCOPED_TRACE(c.header.toStdString());
        inst.dialogs.clear();
        PortalImport import = portalImport(c.source);
        QStringList lines;
        for (int index = 1; index <= 6; ++index) {
            Offer offer = test::sampleOffer(c.source, index);
            // Offers 2, 5 and 6 carry values outside the allowed ranges and offer 3 an extra line,
            // so only 1 and 4 remain, as the count asserts.
            if (index == 2)
                offer.set(Line::Price, "-5");
            if (index == 5)
                offer.set(Line::Mileage, "-1");
            if (index == 6)
                offer.set(Line::Price, "1210000000000000000");
            QStringList offerLines = offer.lines();
            if (index == 3)
                offerLines.insert(Line::Note, "pokračování poznámky");
            lines << offerLines;
        }
        platform::TextFile::writeLines(import.listPath(), lines);
        const auto counts = import.count();
        ASSERT_EQ(counts.offers, 2);

        // The one scripted answer accepts the question; connected stays false for the photo
        // fetching.
        inst.dialogs.answers = {true};
        bool connected = false;
        platform::CurlHttpClient http{portalClientSettings()};
        PhotoFetching fetching{http, [&connected] { return connected; }, false};
        test::RecordedProgress progress;
        ASSERT_TRUE(import.run(counts.offers, counts.photos, fetching, progress));
        // Three dialogs: the warning with each reason joined by \r, the question, and the
        // completed text followed by the positions left out.
        ASSERT_EQ(inst.dialogs.shown.size(), 3u);
        EXPECT_EQ(inst.dialogs.shown[0].kind, Kind::Warning);
        EXPECT_EQ(inst.dialogs.shown[0].text, c.header + "\r" + c.reasons);
        EXPECT_EQ(inst.dialogs.shown[1].kind, Kind::Question);
        EXPECT_EQ(inst.dialogs.shown[2].text, textsOf(c.source).completed + kBreak + c.note);
        EXPECT_EQ(rows("Prijeti.DB"), imported + 2);
        // Offers 1 and 4 get consecutive numbers, and the second source goes on from the first
        // source's series, hence imported.
        EXPECT_EQ(field("Prehledy.DB", QString("%1/17").arg(imported + 1), "REZ_PREHL3"), "SKL-1");
        EXPECT_EQ(field("Prehledy.DB", QString("%1/17").arg(imported + 2), "REZ_PREHL3"), "SKL-4");
        imported += 2;
    }
}

namespace {

class PipelineOnServer : public test::ImportFixture {
protected:
    // Runs on the server engine only and is skipped when no server is available.
    PipelineOnServer() : ImportFixture(test::Engine::Server) {}
    void SetUp() override { VIGILO_SKIP_WITHOUT_SERVER(inst); }
};

} // namespace

// Another workstation holds the environment's series on the server (its file
// lock over the share is no help): the data pass issues and writes nothing.
TEST_F(PipelineOnServer, TheSeriesHeldOnTheServerStopsTheDataPassBeforeAnyOffer)
{
    // A short busy timeout lets the data pass give up on the held series instead of waiting.
    inst.session.setBusyTimeout(200);
    for (const PortalSource source : {PortalSource::AutoVia, PortalSource::TipMoto}) {
        PortalImport import = portalImport(source);
        writeList(import, {test::sampleOffer(source, 1)});
        const store::pg::Connection workstation = test::connectServer(inst.session, "ZURUV1");
        // A second connection takes the advisory lock keyed by hashtext('cislovani.ini') and
        // hashtext('ZURUV1'), standing for another workstation that holds the series.
        store::pg::exec(workstation.get(), "SELECT pg_advisory_lock(hashtext('cislovani.ini'), hashtext('ZURUV1'))",
                        "test");
        test::RecordedProgress progress;
        try {
            import.dataPass(1, progress);
            ADD_FAILURE() << "offers were imported while another workstation held the series";
        } catch (const UserError& e) {
            // The refusal must be a UserError; its text is checked only for how it starts and for
            // the ' (//' it contains.
            EXPECT_TRUE(e.message().contains(" (//")) << e.message().toStdString();
            EXPECT_TRUE(e.message().startsWith("Číseln")) << e.message().toStdString();
        }
        // Nothing happened before the refusal: no progress, no rows in any table, and Poradi still
        // at 1.
        EXPECT_TRUE(progress.offers.isEmpty());
        for (const QString& table : tables())
            EXPECT_EQ(rows(table), 0) << table.toStdString();
        EXPECT_EQ(series("Poradi"), "1");
    }
}
