/*
 * Tests how TipCarsImport writes the transfer file, and how the free functions transferLines and
 * tipCarsPhotos turn one offer record into its 67 lines. The fixture builds a test installation
 * and a TipCarsSetup that writes offer tables into it. tipCarsImport() then makes an import over
 * that installation and expects locate() to succeed before anything is written. One test compares
 * a three-offer file with a stored golden file. Another checks how a newer version's photo
 * characters become numbered file names. The third feeds a hand-built catalogue of codes through
 * transferLines, one case at a time.
 */
#include "TipCarsFixture.h"

#include "imports/TipCarsImport.h"
#include "imports/TipCarsTables.h"
#include "imports/TipCarsTransferFile.h"
#include "platform/Codec.h"
#include "platform/TextFile.h"

#include <gtest/gtest.h>

using namespace vigilo;
using namespace vigilo::imports;

namespace {

class TransferFileTest : public ::testing::Test {
protected:
    // inst is declared before tipCars, and tipCars is constructed from it, so this order must
    // stay: members are initialised in declaration order.
    test::TestInstallation inst{QDate(2017, 6, 15)};
    test::TipCarsSetup tipCars{inst};

    // The import is built from the installation's data, dialogs, clock, program directory and
    // environment. EXPECT_TRUE only records a failed locate(); the import is still returned and
    // the test goes on.
    TipCarsImport tipCarsImport()
    {
        TipCarsImport import(*inst.data, inst.dialogs, inst.clock, inst.context.programDirectory,
                             inst.context.environment);
        EXPECT_TRUE(import.locate());
        return import;
    }

    // An archived truck whose colour and note TipCars keeps scrambled.
    static QVariantMap truck()
    {
        // Field values as the offer table holds them. KLIC, KAROS, STAV and LEAS are codes that
        // the catalogue turns into texts. POZN ends in the \x19 marker, which transferLines drops,
        // as the last case of the codes test shows. ARCHIV "A" puts the offer among the archived
        // ones.
        return {
            {"KLIC", "NA"},        {"MODEL", "Avia A31"},      {"POPIS", "valník"},     {"ROKVYR", "1995"},
            {"ROK", "R"},          {"KAROS", "V"},             {"Dveri", 2},            {"OBSAH", 3596},
            {"PALIVO", "D"},       {"BARVA", "bílá metalíza\x19"}, {"STAV", "K"},       {"NAJETO", 310500},
            {"CENA", 85000},       {"LEAS", "AC"},             {"POZN", "Po STK.\x19"}, {"DATUM", test::dbaseDate(2016, 11, 2)},
            {"PRIZ", "D"},         {"JN", "B"},                {"VYKON", 85},           {"BEZDPH", "A"},
            {"EVIDC", "_interní"}, {"UKLIC", "102"},           {"VIN", "AVIA31NA000000123"}, {"ARCHIV", "A"},
        };
    }

    // A set of wheels sold as a spare part by a newer TipCars.
    static QVariantMap wheels()
    {
        return {
            {"KLIC", "OZ"},   {"MODEL", "Ostatní"}, {"POPIS", "Alu kola 16\""}, {"KAROSD", "Z"},
            {"BARVA", "*77"}, {"STAV", "N"},        {"CENA", 12000},            {"LEAS", "1"},
            {"VYBAVA2", "\x01"}, {"FOTOM", "abc"}, {"UKLIC", "103"},          {"POZNMF", "Sada 4 ks."},
        };
    }
};

} // namespace

// Three offers go through writeTransferFile with a progress object that records its callbacks. The
// file is then checked line by line, decoded from Windows-1250 so that a mismatch names its offer
// and line, and finally byte for byte.
TEST_F(TransferFileTest, SixtySevenLinesPerOfferAsTheGoldenFileHasThem)
{
    tipCars.writeOffers({test::TipCarsSetup::octavia(), truck(), wheels()});
    TipCarsImport import = tipCarsImport();
    QList<int> positions;
    // Recorded holds a reference to the test's list, so the positions are still there after
    // writeTransferFile returns. The test expects them 1-based, one per offer, in the order the
    // offers were written.
    struct Recorded : TpcProgress {
        QList<int>& positions;
        bool started = false;
        explicit Recorded(QList<int>& p) : positions(p) {}
        void transferFileStarted() override { started = true; }
        void transferFileOffer(int position) override { positions << position; }
    } progress(positions);
    import.writeTransferFile(progress);

    EXPECT_TRUE(progress.started);
    EXPECT_EQ(positions, QList<int>({1, 2, 3}));
    EXPECT_EQ(import.transferFilePath(), inst.dataDirectory() + "DataMenu/Zal_Dat.TXT");
    const QByteArray written = test::readFile(import.transferFilePath());
    const QByteArray golden = test::readFile(QStringLiteral(TIPCARS_TEST_DIR "/golden/Zal_Dat.TXT"));
    ASSERT_FALSE(golden.isEmpty());
    const QList<QByteArray> writtenLines = written.split('\n');
    const QList<QByteArray> goldenLines = golden.split('\n');
    ASSERT_EQ(writtenLines.size(), goldenLines.size());
    // The file ends with a line break, so splitting on '\n' gives one piece more than there are
    // lines: 3 offers × 67 lines + 1 empty tail = 202.
    ASSERT_EQ(writtenLines.size(), 3 * 67 + 1);
    for (int i = 0; i < goldenLines.size(); ++i) {
        EXPECT_EQ(platform::fromCp1250(writtenLines[i]), platform::fromCp1250(goldenLines[i]))
            << "offer " << i / 67 + 1 << ", line " << i % 67 + 1;
    }
    EXPECT_EQ(written, golden); // Windows-1250, CR LF, byte for byte
}

TEST_F(TransferFileTest, NewerTipCarsReferToPhotosByNumberCharacters)
{
    tipCars.markNewerVersion();
    QVariantMap offer = test::TipCarsSetup::octavia(QStringLiteral("555"));
    offer["FOTOM"] = QStringLiteral("!#\x01");
    tipCars.writeOffers({offer});
    TipCarsImport import = tipCarsImport();
    TpcProgress progress;
    import.writeTransferFile(progress);
    const QStringList lines = *platform::TextFile::readLines(import.transferFilePath());
    ASSERT_EQ(lines.size(), 67);
    EXPECT_EQ(lines.mid(47, 9), QStringList({"!#", "DEALER0001555", "555", "", "", "", "", "", ""}));

    const std::vector<TipCarsPhoto> photos = tipCarsPhotos(lines.mid(47, 9), true);
    ASSERT_EQ(photos.size(), 2u);
    EXPECT_EQ(photos[0].number, 1);
    EXPECT_EQ(photos[0].fileName, "DEALER0001555_1.jpg");
    EXPECT_EQ(photos[1].number, 3);
    EXPECT_EQ(photos[1].fileName, "DEALER0001555_3.jpg");
}

// Builds a catalogue by hand, then runs one offer per case through transferLines and checks a
// single 1-based line of the 67. Model rows are keyed by KLIC, and code rows by DRUH together with
// KLIC.
TEST(TransferLinesTest, CodesBecomeTextsAsTheTipCarsListsSay)
{
    TipCarsCatalogue catalogue;
    // row turns field/value pairs into a DbaseRecord and leaves every unnamed field out. That is
    // how the case "blank number is 0" gets an offer with no fields at all.
    auto row = [](std::initializer_list<std::pair<const char*, QString>> values) {
        formats::DbaseRecord r;
        for (const auto& [field, value] : values)
            r.set(QString::fromLatin1(field), value);
        return r;
    };
    for (const auto& r : {row({{"KLIC", ""}, {"TEXT", "Osobní"}}), row({{"KLIC", "OA"}, {"TEXT", "Octavia"}}),
                          row({{"KLIC", "OF"}, {"TEXT", "Fabia"}, {"NAHR", "1"}}),
                          row({{"KLIC", "OC"}, {"TEXT", "Zetor"}})})
        catalogue.models.add(r);
    // DRUH picks the list: S for conditions, L for leasing. The J row shows that the list can be
    // overruled, because STAV J still comes out as "nový".
    for (const auto& r : {row({{"DRUH", "S"}, {"KLIC", "U"}, {"TEXT", "ojetý"}}),
                          row({{"DRUH", "S"}, {"KLIC", "J"}, {"TEXT", "jiný text"}}),
                          row({{"DRUH", "L"}, {"KLIC", "1"}, {"TEXT", "bez leasingu"}})})
        catalogue.codes.add(r);
    catalogue.dealerCode = QStringLiteral("D1");

    struct Case {
        const char* what;
        std::initializer_list<std::pair<const char*, QString>> offer;
        int line;
        QString expected;
    };
    const Case cases[] = {
        {"brand without the model", {{"KLIC", "OA"}, {"MODEL", "Škoda Octavia"}}, 3, "Škoda"},
        {"model name", {{"KLIC", "OA"}, {"MODEL", "Škoda Octavia"}}, 4, "Octavia"},
        {"brand when the model is not named", {{"KLIC", "OA"}, {"MODEL", "Škoda"}}, 3, "Škoda"},
        {"Ostatní has no brand", {{"KLIC", "OA"}, {"MODEL", "Ostatní"}}, 3, ""},
        {"NAHR 1 names no model", {{"KLIC", "OF"}, {"MODEL", "Škoda Fabia"}}, 4, ""},
        {"machine kind", {{"KLIC", "OC"}, {"MODEL", "Zetor 7211"}}, 2, "zemědělský stroj"},
        {"machine has no model", {{"KLIC", "OC"}, {"MODEL", "Zetor 7211"}}, 4, ""},
        {"kind of an unknown model", {{"KLIC", "QQ"}}, 2, ""},
        {"condition from the list", {{"STAV", "U"}}, 19, "ojetý"},
        {"J is new whatever the list says", {{"STAV", "J"}}, 19, "nový"},
        {"R is used", {{"STAV", "R"}}, 19, "použitý"},
        {"S is refurbished", {{"STAV", "S"}}, 19, "repasovaný"},
        {"unknown condition stays", {{"STAV", "Q"}}, 19, "Q"},
        {"leasing 1 is not looked up", {{"LEAS", "1"}}, 26, "1"},
        {"leasing AC", {{"LEAS", "AC"}}, 26, "leasing i spotřebitelský úvěr"},
        {"colour code without its star", {{"BARVA", "*12"}}, 15, "12"},
        {"colour code not in the list", {{"BARVA", "*12"}}, 16, "12"},
        {"metallic word taken off", {{"BARVA", "modrá metalíza"}}, 16, "modrá"},
        {"metallic word", {{"BARVA", "modrá metalíza"}}, 17, "metalíza"},
        {"new vehicle", {{"STAV", "N"}}, 63, "nové"},
        {"used vehicle", {{"STAV", "U"}}, 63, "ojeté"},
        {"spare part category", {{"KAROSD", "G"}, {"STAV", "N"}}, 63, "ND Interiér"},
        {"spare part body", {{"KAROSD", "H"}, {"KAROS", "B"}}, 9, "klimatizace"},
        {"spare part body code", {{"KAROSD", "H"}, {"KAROS", "B"}}, 8, "H"},
        {"doors as a number", {{"Dveri", "5.00"}}, 10, "5"},
        {"blank number is 0", {}, 12, "0"},
        {"stock number of TipCars' own", {{"EVIDC", "_12"}}, 47, ""},
        {"description without stars", {{"POPIS", "1.6 *MPI*"}}, 5, "1.6 -MPI-"},
        {"line breaks never split a line", {{"POZNMF", "a\r\nb\nc"}}, 60, "a b c"},
        {"older photos by extension", {{"FOTOM", "xyz"}, {"UKLIC", "7"}}, 50, "D17.jp2"},
        {"no photo beyond FOTOM", {{"FOTOM", "x"}, {"UKLIC", "7"}}, 49, ""},
        {"archived", {{"ARCHIV", "A"}}, 66, "ARCHIV"},
        {"offered", {{"ARCHIV", "N"}}, 66, "NABIZENE"},
        {"scrambled note without its marker", {{"POZN", "text\x19"}}, 45, "text"},
    };
    // Every case runs the same loop body, so SCOPED_TRACE tags each failure with the case's
    // description.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QStringList lines = transferLines(row(c.offer), catalogue);
        // ASSERT_EQ returns from the whole test if the line count is wrong, so lines[c.line - 1]
        // is never indexed out of range.
        ASSERT_EQ(lines.size(), 67);
        EXPECT_EQ(lines[c.line - 1], c.expected);
    }
}
