/*
 * Tests the import of offer records and their photographs into the order tables, once for each
 * engine in the test parameter. Each test writes offers and photos through the TipCarsSetup
 * fixture and builds a prepared import with started(). It then runs either run(), which asks the
 * scripted question and shows the closing warning, or importOffers(), which writes the transfer
 * file and imports with no questions. Results are read back by order number from the ZURUV1
 * tables, from the numbering ini file and from the photo directory. The expected numbers carry
 * "/17" and photos are looked for under FOTO2017, which matches the installation's 2017 date.
 */
#include "EngineParam.h"
#include "TipCarsFixture.h"

#include "imports/TipCarsImport.h"
#include "imports/TpcTexts.h"
#include "platform/IniFile.h"
#include "store/OrderRecords.h"
#include "store/Table.h"

#include <QFileInfo>
#include <QImage>

#include "../transfer/OrderFixture.h"

#include <QCryptographicHash>

#include <gtest/gtest.h>

using namespace vigilo;
using namespace vigilo::imports;
using Kind = test::ScriptedDialogs::Kind;

namespace {

// Reduces bytes to a SHA-1 hex string, so a photo mismatch fails with two short strings rather
// than two whole file dumps.
std::string digest(const QByteArray& bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex().toStdString();
}

// Keeps every progress callback as a "position/total" string, with offers and photos in separate
// lists, so a test can compare the whole call sequence at once.
struct RecordedProgress : TpcProgress {
    void offerStarted(int position, int total) override { offers << QStringLiteral("%1/%2").arg(position).arg(total); }
    void photoStarted(int handled, int total) override { photos << QStringLiteral("%1/%2").arg(handled).arg(total); }
    QStringList offers;
    QStringList photos;
};

// Each test gets a fresh installation dated 15 June 2017 on the engine from GetParam().
class TipCarsImportTest : public ::testing::TestWithParam<test::Engine> {
protected:
    // inst must stay declared before tipCars, because members are initialised in declaration order
    // and tipCars is built from inst.
    test::TestInstallation inst{QDate(2017, 6, 15), GetParam()};
    test::TipCarsSetup tipCars{inst};
    RecordedProgress progress;

    // Runs before every test body, so a skipped engine never reaches the tables.
    void SetUp() override { VIGILO_SKIP_WITHOUT_SERVER(inst); }

    // The calls keep the import's order: locate() first, then count(), then loadSettings(). Tests
    // read counts() only after this returns.
    std::unique_ptr<TipCarsImport> started()
    {
        auto import = std::make_unique<TipCarsImport>(*inst.data, inst.dialogs, inst.clock,
                                                      inst.context.programDirectory, inst.context.environment);
        // EXPECT rather than ASSERT: a failed locate is reported, but the import is still returned
        // and the test goes on.
        EXPECT_TRUE(import->locate());
        import->count();
        import->loadSettings();
        return import;
    }

    // The data pass as the import button runs it, without the questions.
    int importOffers(TipCarsImport& import, bool withArchive, TpcProgress& progress)
    {
        import.writeTransferFile(progress);
        // The returned value is the number of offers written: 1 for the lone truck with the
        // archive, and 2 for two offers when one is archived.
        return import.importOffers(withArchive, progress);
    }

    // "(none)" marks a missing order, so a missing record fails differently from a field that is
    // present but empty.
    QString field(const QString& table, const QString& number, const QString& name)
    {
        store::Table t(inst.session, QStringLiteral("ZURUV1"), table);
        t.open();
        if (!store::OrderRecords::find(t, number))
            return QStringLiteral("(none)");
        return t.text(name);
    }

    // Lists CIS_ZAK in table order. Tests rely on this to see orders that already existed ahead of
    // the imported ones.
    QStringList numbers(const QString& table = QStringLiteral("Prijeti.DB"))
    {
        store::Table t(inst.session, QStringLiteral("ZURUV1"), table);
        t.open();
        QStringList out;
        for (t.first(); !t.eof(); t.next())
            out << t.text("CIS_ZAK");
        return out;
    }

    // Reads the numbering state from the Zprostredkovani section of cislovani.ini, which the
    // import advances, for example Cislo "3/17" and Poradi "3" after two numbers have been issued.
    QString series(const QString& key) const
    {
        return platform::IniFile(inst.dataDirectory() + "INI/cislovani.ini").text("Zprostredkovani", key);
    }

    // Full path of a stored photo, such as 1_17_1_MAX.JPG for the first photo of order 1/17.
    QString photo(const QString& name) const { return inst.dataDirectory() + "FOTO/FOTO2017/" + name; }

    // An order of the records program that is there before the import.
    void putExistingOrder(const QString& number)
    {
        // Puts one row with the number into each of the four tables the import writes. PORADI 7 in
        // Prehledy is why the first imported order later expects PORADI 8.
        for (const char* name : {"Prijeti.DB", "Prehledy.DB", "TSvyb.DB", "TScheck.DB"}) {
            store::Table t(inst.session, "ZURUV1", name);
            t.open();
            t.append();
            if (QLatin1String(name) == QLatin1String("Prehledy.DB"))
                t.setInteger("PORADI", 7);
            t.setText("CIS_ZAK", number);
            t.post();
        }
    }

    // An archived offer (ARCHIV "A"). It is left out unless the archive is taken. Its price of
    // 85000 is given without VAT and comes in as 85000 × 1.21 = 102850.
    static QVariantMap truck()
    {
        return {{"KLIC", "NA"},   {"MODEL", "Avia A31"}, {"ROKVYR", "1995"},  {"ROK", "R"},
                {"Dveri", 2},     {"PALIVO", "D"},       {"STAV", "K"},       {"CENA", 85000},
                {"BEZDPH", "A"},  {"DATUM", test::dbaseDate(2016, 11, 2)},  {"PRIZ", "D"},
                {"JN", "B"},      {"UKLIC", "102"},      {"ARCHIV", "A"}};
    }

    // Its FOTOM has three letters, so photo progress runs to 3 even though only DEALER0001103.jpg
    // exists for UKLIC 103. VYBAVA2 holds a single byte that must give no equipment.
    static QVariantMap wheels()
    {
        return {{"KLIC", "OZ"},  {"MODEL", "Ostatní"}, {"POPIS", "Alu kola"}, {"KAROSD", "Z"}, {"STAV", "N"},
                {"CENA", 12000}, {"VYBAVA2", "\x01"},  {"FOTOM", "abc"},      {"UKLIC", "103"}};
    }
};

} // namespace

// Each test runs once for every engine in kBothEngines and again for every engine in kWorkstation.
INSTANTIATE_TEST_SUITE_P(Engines, TipCarsImportTest, test::kBothEngines, test::engineName);
INSTANTIATE_TEST_SUITE_P(Workstation, TipCarsImportTest, test::kWorkstation, test::engineName);

TEST_P(TipCarsImportTest, OffersBecomeOrdersWithTheirPhotosAndTheSeriesMovesOn)
{
    // Only two of the three offers are offered: the truck is archived.
    tipCars.writeOffers({test::TipCarsSetup::octavia(), truck(), wheels()});
    const QByteArray first = test::jpegPicture(1024, 768, Qt::red);
    const QByteArray second = test::jpegPicture(800, 600, Qt::blue);
    tipCars.writePhoto("DEALER0001101.jpg", first);
    // A lower-case name, a JP1 extension and a leading "X" byte. The import must still find this
    // photo and store it without the extra byte.
    tipCars.writePhoto("dealer0001101.JP1", "X" + second); // kept scrambled by TipCars; found whatever the case
    tipCars.writePhoto("DEALER0001103.jpg", first);
    // The order that was already there must survive and stay first in every table.
    putExistingOrder("40/16");
    auto import = started();
    EXPECT_EQ(import->counts().offered, 2);
    EXPECT_EQ(import->counts().archived, 1);
    // A single yes, for the kQuestion dialog that run() asks.
    inst.dialogs.answers = {true};

    // false leaves the archive out.
    ASSERT_TRUE(import->run(false, progress));

    EXPECT_EQ(inst.dialogs.texts(), QStringList({tpc::kQuestion, tpc::kTipCarsDone}));
    EXPECT_EQ(inst.dialogs.shown[0].caption, tpc::kQuestionCaption);
    EXPECT_EQ(inst.dialogs.shown[1].caption, tpc::kWarningCaption);
    // The archived truck is left out and takes no number.
    EXPECT_EQ(numbers(), QStringList({"40/16", "1/17", "2/17"}));
    for (const char* table : {"Prehledy.DB", "TSvyb.DB", "TScheck.DB"})
        EXPECT_EQ(numbers(table), QStringList({"40/16", "1/17", "2/17"})) << table;
    // Two offers, so the offer progress runs "1/2", "2/2".
    EXPECT_EQ(progress.offers, QStringList({"1/2", "2/2"}));
    // Photo progress starts again for each offer: two for the car, then three for the wheels.
    EXPECT_EQ(progress.photos, QStringList({"1/2", "2/2", "1/3", "2/3", "3/3"}));
    // Two numbers, 1/17 and 2/17, were issued, so the series now stands at the third.
    EXPECT_EQ(series("Cislo"), "3/17");
    EXPECT_EQ(series("Poradi"), "3");

    // Expected fields of the car imported as 1/17, across all four tables.
    const struct {
        const char* table;
        const char* field;
        QString value;
    } octavia[] = {
        {"Prijeti.DB", "TYP_SMLOUVY", "ZPROSTREDKOVANI"},
        {"Prijeti.DB", "DATUM_PRIJETI", "12.3.2017"},
        {"Prijeti.DB", "DRUH_VOZIDLA", "osobní"},
        {"Prijeti.DB", "ZNACKA_VOZIDLA", "Škoda"},
        {"Prijeti.DB", "TYP_VOZIDLA", "Octavia 1.9 TDI -Elegance-"},
        {"Prijeti.DB", "PROVOZ_OD", "01/05/2009"},
        {"Prijeti.DB", "MESIC_VYROBY", "05"},
        {"Prijeti.DB", "ROK_VYROBY", "2009"},
        {"Prijeti.DB", "OBSAH_MOTORU", "1896"},
        {"Prijeti.DB", "STAV_TACHOM", "120000"},
        {"Prijeti.DB", "BARVA_VOZIDLA", "stříbrná"},
        {"Prijeti.DB", "METALIZA", "True"},
        {"Prijeti.DB", "PALIVO", "nafta"},
        {"Prijeti.DB", "STK_DO", "03/2018"},
        {"Prijeti.DB", "PRODEJNI_CENA", "189000"},
        {"Prijeti.DB", "AKTUAL_CENA", "189000"},
        {"Prijeti.DB", "POCET_MAJITELU", "1"},
        {"Prijeti.DB", "VIN_VOZIDLA", "TMBCE21Z092000001"},
        {"Prijeti.DB", "VYKUP_REZERVA1",
         "OA*Octavia*1.9 TDI -Elegance-*200905*B*5*D*12**U*201803**A*A*X*A*N*A*A*5*0*0*P*N*kombi*ojetý*"
         "servisní knížka*U*A**"},
        {"Prijeti.DB", "VYKUP_REZERVA2", "Garážované. Servisní knížka."},
        {"Prijeti.DB", "VYKUP_REZERVA5", "KL|ABS|XX|RAD|"},
        {"Prijeti.DB", "VYKUP_REZERVA7", "Top stav. Nové pneu."},
        {"Prijeti.DB", "TYP_FAKTURY", ""},
        {"Prehledy.DB", "PORADI", "8"},
        {"Prehledy.DB", "ZNACKA_TYP", "Škoda Octavia 1.9 TDI -Eleganc"}, // 30 characters
        {"Prehledy.DB", "ROKVYR", "05.2009"},
        {"Prehledy.DB", "PROVOZ_OD", "01/05/2009"},
        {"Prehledy.DB", "PRODEJ_CENA", "189000"},
        {"Prehledy.DB", "DAT_PRIJETI", "12.3.2017"},
        {"Prehledy.DB", "BARVA", "stříbrná metalíza"},
        {"Prehledy.DB", "STAV_ZAKAZKY", "nabízeno"},
        {"Prehledy.DB", "REZ_PREHL3", "S-1234"},
        {"Prehledy.DB", "REZ_PREHL4", "km"},
        {"Prehledy.DB", "REZ_PREHL5", "osobní*kombi#########ojeté########A###"},
        {"Prehledy.DB", "REZ_PREHL6", "A##CB123"},
        {"Prehledy.DB", "VYKON", "77"},
        {"Prehledy.DB", "VIN", "TMBCE21Z092000001"},
        {"Prehledy.DB", "FOTKY", "FOTO\\FOTO2017\\1_17_1.JPG\r\nFOTO\\FOTO2017\\1_17_2.JPG"},
        {"TSvyb.DB", "POCET_DVERI", "5"},
        {"TSvyb.DB", "Vybava", "Klimatizace; ABS; Rádio; "},
        {"TSvyb.DB", "TSV_REZERVA1", "km"},
        {"TScheck.DB", "KAROS_POCET_DVERI", "5"},
        {"TScheck.DB", "Vybava", "Klimatizace; ABS; Rádio; "},
    };
    // The streamed table and field name show which row of the table failed.
    for (const auto& c : octavia)
        EXPECT_EQ(field(c.table, "1/17", c.field), c.value) << c.table << " " << c.field;

    // Photos are byte copies beside the reduced picture; the scrambled one loses its marker.
    EXPECT_EQ(test::readFile(photo("1_17_1_MAX.JPG")), first);
    // The WEB copy is also a byte copy. Only the plain name holds a reduced picture.
    EXPECT_EQ(test::readFile(photo("1_17_1_WEB.JPG")), first);
    // The reduced picture is 270 wide with its aspect kept: 1024×768 becomes 270 × 768/1024 =
    // 202.5, stored as 202 high.
    EXPECT_EQ(QImage(photo("1_17_1.JPG")).size(), QSize(270, 202));
    // The second photo's bytes, stored without the leading "X".
    EXPECT_EQ(test::readFile(photo("1_17_2_MAX.JPG")), second);
    // Only the photo that is there is listed.
    EXPECT_EQ(field("Prehledy.DB", "2/17", "FOTKY"), "FOTO\\FOTO2017\\2_17_1.JPG");
    EXPECT_EQ(field("Prijeti.DB", "2/17", "DRUH_VOZIDLA"), "osobní"); // OZ is no machine here
    EXPECT_EQ(field("Prijeti.DB", "2/17", "VYKUP_REZERVA5"), ""); // a lone 01 hex is no equipment
    EXPECT_EQ(field("Prehledy.DB", "2/17", "REZ_PREHL5"), "osobní*disky a pneu#########ND Ostatní příslušenství###########");

    // The tables as they were before the import are in the alias's backup
    // directory; a server's tables have no files to copy, and the backup does
    // not keep the offers out.
    store::Session backup;
    // A separate session reads the backup directory through its own alias, ZALOHA.
    backup.setAlias("ZALOHA", inst.dataDirectory() + "Zaloha");
    for (const char* name : {"Prijeti.DB", "Prehledy.DB", "TSvyb.DB", "TScheck.DB"}) {
        store::Table t(backup, "ZALOHA", name);
        // Non-file engines have no table files, so no backup table exists for them.
        if (GetParam() != test::Engine::Files) {
            EXPECT_FALSE(t.exists()) << name;
            continue;
        }
        t.open();
        // One row: the order that was there before the import. None of the imported offers.
        EXPECT_EQ(t.recordCount(), 1) << name;
    }
}

// With the archive taken, the archived truck becomes a sold order. Its DATUM becomes both the
// invoice date and the sale date.
TEST_P(TipCarsImportTest, TheArchiveComesInAsSoldVehicles)
{
    tipCars.writeOffers({truck()});
    auto import = started();
    // The truck is the only offer, so one order is written and the progress shows "1/1".
    EXPECT_EQ(importOffers(*import, true, progress), 1);
    EXPECT_EQ(progress.offers, QStringList({"1/1"}));
    const struct {
        const char* table;
        const char* field;
        QString value;
    } cases[] = {
        {"Prijeti.DB", "DRUH_VOZIDLA", "nákladní"},
        {"Prijeti.DB", "ZNACKA_VOZIDLA", "Avia A31"},
        {"Prijeti.DB", "ROK_VYROBY", "1995"},
        {"Prijeti.DB", "PROVOZ_OD", ""},
        {"Prijeti.DB", "PRODEJNI_CENA", "102850"}, // 85000 without VAT, 21 %
        {"Prijeti.DB", "TYP_FAKTURY", "KUPNI_SMLOUVA"},
        {"Prijeti.DB", "DATUM_FAKTURACE", "2.11.2016"},
        {"Prijeti.DB", "KUPNI_CENA", "102850"},
        {"Prehledy.DB", "ROKVYR", "1995"},
        {"Prehledy.DB", "STAV_ZAKAZKY", "prodáno-KS"},
        {"Prehledy.DB", "TYP_FAKTURY", "KUPNI_SMLOUVA"},
        {"Prehledy.DB", "DAT_PRODEJE", "2.11.2016"},
        {"Prehledy.DB", "FAKTUROVANA_CENA", "102850"},
        {"Prehledy.DB", "REZ_PREHL4", "mil"},
        {"Prehledy.DB", "FOTKY", ""},
        {"TSvyb.DB", "POCET_DVERI", ""},      // a truck's doors
        {"TScheck.DB", "KAROS_POCET_DVERI", "2"}, // the check list compares with "Nákladní"
    };
    for (const auto& c : cases)
        EXPECT_EQ(field(c.table, "1/17", c.field), c.value) << c.table << " " << c.field;
}

// Rucne = 1 switches numbering to manual. Each order is then numbered from the value passed to
// octavia, and the archived truck is skipped.
TEST_P(TipCarsImportTest, ManualNumberingCountsTheRunAndLeavesTheSeries)
{
    platform::IniFile ini(inst.dataDirectory() + "INI/cislovani.ini");
    ini.setText("Zprostredkovani", "Rucne", "1");
    ini.save();
    tipCars.writeOffers({test::TipCarsSetup::octavia("1"), truck(), test::TipCarsSetup::octavia("2")});
    auto import = started();
    EXPECT_EQ(importOffers(*import, false, progress), 2);
    EXPECT_EQ(numbers(), QStringList({"1", "2"}));
    // Poradi still reads 1, the value the first test's series starts from: manual runs do not
    // advance the counter.
    EXPECT_EQ(series("Poradi"), "1");
}

TEST_P(TipCarsImportTest, ANumberAlreadyInTheTablesStopsTheRunWithTheOffersBeforeItKept)
{
    // The value passed to octavia also follows the DEALER0001 prefix in photo names, so
    // DEALER00012.jpg belongs to the second offer.
    tipCars.writeOffers({test::TipCarsSetup::octavia("1"), test::TipCarsSetup::octavia("2"),
                         test::TipCarsSetup::octavia("3")});
    tipCars.writePhoto("DEALER00012.jpg", test::jpegPicture(300, 200, Qt::green));
    // The second offer would take 2/17, which this order already holds.
    putExistingOrder("2/17");
    const QByteArray theirs = test::jpegPicture(100, 100, Qt::yellow);
    // This photo belongs to the existing order. The stopped offer must not overwrite it.
    test::writeFile(photo("2_17_1_MAX.JPG"), theirs);
    auto import = started();
    inst.dialogs.answers = {true};
    import->run(false, progress);

    EXPECT_EQ(inst.dialogs.texts(Kind::Warning), QStringList({tpc::kNumberTaken.arg("2/17")}));
    // The first offer is kept as 1/17. The third is never reached.
    EXPECT_EQ(numbers(), QStringList({"2/17", "1/17"}));
    EXPECT_EQ(test::readFile(photo("2_17_1_MAX.JPG")), theirs); // the other order's photo stays
    // Only one number was issued before the stop.
    EXPECT_EQ(series("Poradi"), "2");
}

// The portal lists' rule for what a vehicle can have holds here too; the
// TipCars run stops at the offer, as for a value that is no number.
TEST_P(TipCarsImportTest, AValueNoVehicleCanHaveStopsTheRunAtItsOffer)
{
    // A negative price and, in the next offer, a negative mileage. Each is a second offer that
    // must stop the run after the first offer is written.
    QVariantMap negative = test::TipCarsSetup::octavia("2");
    negative["CENA"] = -85000;
    QVariantMap worn = test::TipCarsSetup::octavia("3");
    worn["NAJETO"] = -1;
    // Tables are not reset between the two cases, so the count before each run is taken again
    // inside the loop.
    for (const QVariantMap& bad : {negative, worn}) {
        // The trace tells the cases apart by CENA: -85000 for the first, the car's normal price
        // for the second.
        SCOPED_TRACE(bad.value("CENA").toString().toStdString());
        tipCars.writeOffers({test::TipCarsSetup::octavia("1"), bad});
        auto import = started();
        // Clears earlier dialogs so that only this run's warnings are counted.
        inst.dialogs.clear();
        inst.dialogs.answers = {true};
        const qint64 before = numbers().size();
        import->run(false, progress);
        const QStringList warnings = inst.dialogs.texts(Kind::Warning);
        ASSERT_EQ(warnings.size(), 1);
        EXPECT_TRUE(warnings[0].startsWith("Vozidlo 2 seznamu má ")) << warnings[0].toStdString();
        EXPECT_TRUE(warnings[0].endsWith("Import byl u tohoto vozidla zastaven; vozidla před ním zůstala zapsána."));
        EXPECT_EQ(numbers().size(), before + 1);
    }

    // Line 7 holds TipCars' year and month of manufacture ("200905") when
    // the registration is not given: no year of the portal lists.
    QVariantMap made = test::TipCarsSetup::octavia("4");
    // An empty ROK must not stop the run: the closing warning is the only warning.
    made["ROK"] = "";
    tipCars.writeOffers({made});
    auto import = started();
    inst.dialogs.clear();
    inst.dialogs.answers = {true};
    import->run(false, progress);
    EXPECT_EQ(inst.dialogs.texts(Kind::Warning), QStringList{tpc::kTipCarsDone});
}

TEST_P(TipCarsImportTest, PhotoNamesFromTheTablesNeverLeaveTheTipCarsDirectory)
{
    // The value passed to octavia ends up in the photo name as DEALER0001/../../x.jpg.
    QVariantMap offer = test::TipCarsSetup::octavia("/../../x");
    offer["FOTOM"] = "a";
    tipCars.writeOffers({offer});
    // A real x.jpg waits at the place the name points to, so the refusal comes from the name and
    // not from a missing file.
    test::writeFile(inst.root() + "x.jpg", test::jpegPicture(300, 200, Qt::green));
    auto import = started();
    importOffers(*import, false, progress);
    EXPECT_EQ(inst.dialogs.texts(Kind::Warning), QStringList({tpc::kPhotoNameRefused.arg("DEALER0001/../../x.jpg")}));
    // The order is still written, but with no photo listed and no file stored.
    EXPECT_EQ(field("Prehledy.DB", "1/17", "FOTKY"), "");
    EXPECT_FALSE(QFileInfo::exists(photo("1_17_1_MAX.JPG")));
}

TEST_P(TipCarsImportTest, APhotoAboveAMegabyteIsStoredWhole)
{
    QVariantMap offer = test::TipCarsSetup::octavia();
    offer["FOTOM"] = "a";
    tipCars.writeOffers({offer});
    // 1.2 million zero bytes follow the picture, pushing the file above a megabyte.
    const QByteArray large = test::jpegPicture(640, 480, Qt::red) + QByteArray(1'200'000, '\0'); // after its end mark
    tipCars.writePhoto("DEALER0001101.jpg", large);
    auto import = started();
    importOffers(*import, false, progress);
    // The MAX copy keeps every byte, including the trailing padding.
    EXPECT_EQ(test::readFile(photo("1_17_1_MAX.JPG")), large);
    EXPECT_EQ(QImage(photo("1_17_1.JPG")).width(), 270);
}

// The number an import issues may be one whose photographs another order
// still lists (a copy to buyout shares them), or whose files are there
// listed by nobody: the import's photos then go under free names.
TEST_P(TipCarsImportTest, PhotosNeverReplaceFilesTheNewOrderDoesNotOwn)
{
    // Two letters in FOTOM, so two photos: the jpg and the jp1.
    QVariantMap offer = test::TipCarsSetup::octavia();
    offer["FOTOM"] = "ab";
    tipCars.writeOffers({offer});
    tipCars.writePhoto("DEALER0001101.jpg", test::jpegPicture(640, 480, Qt::red));
    tipCars.writePhoto("DEALER0001101.jp1", test::jpegPicture(640, 480, Qt::blue));
    // Another order, V1/17, lists 1_17_1.JPG. The files of the second slot lie there listed by
    // nobody.
    test::putSparseRow(inst.session, "ZURUV1", "Prehledy.DB", "V1/17", {{"FOTKY", "FOTO\\FOTO2017\\1_17_1.JPG"}});
    const QByteArray theirs = test::jpegPicture(100, 100, Qt::yellow);
    for (const char* name : {"1_17_1.JPG", "1_17_1_MAX.JPG", "1_17_1_WEB.JPG", "1_17_2_WEB.JPG"})
        test::writeFile(photo(name), theirs);

    auto import = started();
    importOffers(*import, false, progress);

    // Both photos take the "_2" free names because each natural name is already in use.
    EXPECT_EQ(field("Prehledy.DB", "1/17", "FOTKY"), "FOTO\\FOTO2017\\1_17_1_2.JPG\r\nFOTO\\FOTO2017\\1_17_2_2.JPG");
    // Each file that was there before keeps its exact bytes.
    for (const char* name : {"1_17_1.JPG", "1_17_1_MAX.JPG", "1_17_1_WEB.JPG", "1_17_2_WEB.JPG"})
        EXPECT_EQ(digest(test::readFile(photo(name))), digest(theirs)) << name;
    EXPECT_EQ(digest(test::readFile(photo("1_17_1_2_MAX.JPG"))), digest(test::jpegPicture(640, 480, Qt::red)));
    EXPECT_EQ(digest(test::readFile(photo("1_17_2_2_WEB.JPG"))), digest(test::jpegPicture(640, 480, Qt::blue)));
    EXPECT_EQ(QImage(photo("1_17_2_2.JPG")).width(), 270);
    // The second slot is only partly taken, through its WEB file, but the plain name is still not
    // used.
    EXPECT_FALSE(QFileInfo::exists(photo("1_17_2.JPG")));
}
