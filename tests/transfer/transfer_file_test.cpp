/*
 * Tests the order transfer. WriteOrderTransfer stages one order's four table rows, its
 * photographs, note and scans as a fixed-layout text file. ReadOrderTransfer then installs them
 * under a receiving number in a second data environment. The fixture places alias ZURUV1 over DATA
 * and ZURUV2 over DATA2, and it builds write and read requests either for a local transfer, which
 * checks the number, or for the import of a branch file, which does not. The tests cover the line
 * layout, the parsing and escaping of values, round trips that compare every field, and refusals
 * that must leave both environments unchanged.
 */
#include "OrderFixture.h"
#include "TestInstallation.h"

#include "orders/OrderLayouts.h"
#include "orders/OrderRecords.h"
#include "orders/OrderTransferFile.h"
#include "orders/PendingFileWork.h"
#include "platform/Codec.h"
#include "platform/Error.h"
#include "platform/Paths.h"
#include "platform/TextFile.h"
#include "store/Table.h"
#include "store/Transaction.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

using namespace vigilo;
using namespace vigilo::orders;
using environment::Language;
using test::readRow;
using test::rowCount;
using test::RowValues;

namespace {

// Two aliases over separate data directories stand for the sending and receiving environments.
// Every read and write in these tests names one of them.
const QString kAlias1 = QStringLiteral("ZURUV1");
const QString kAlias2 = QStringLiteral("ZURUV2");
const QDate kIntake(2024, 3, 5);

class TransferFileTest : public ::testing::Test {
protected:
    test::TestInstallation inst;

    // A TransferPlace pairs an alias with its data directory: the source is ZURUV1 over DATA, and
    // the target is ZURUV2 over DATA2.
    TransferPlace place(const QString& alias, const QString& dir) { return {alias, inst.dataDirectory(dir)}; }
    TransferPlace source() { return place(kAlias1, "DATA"); }
    TransferPlace target() { return place(kAlias2, "DATA2"); }
    // Files of an environment, found without regard to case as the program finds them.
    QString data1(const QString& rel) { return platform::Paths::resolve(inst.dataDirectory("DATA"), rel); }
    QString data2(const QString& rel) { return platform::Paths::resolve(inst.dataDirectory("DATA2"), rel); }
    // This is the staging root under the program directory. A local write makes its own
    // subdirectory beneath it, and a branch write uses a folder named after the branch.
    QString staging(const QString& rel = {}) { return inst.programDirectory() + "IMPORT/" + rel; }

    // Unlike writeToBranch, no mode is set here, so the request's default applies; the local tests
    // read the result with localRead. Photos are on unless the caller turns them off, and scans
    // stay unset.
    WrittenTransfer writeLocal(const QString& number, const QString& targetNumber, bool photos = true)
    {
        WriteTransferRequest request;
        request.programDirectory = inst.programDirectory();
        request.source = source();
        request.sourceNumber = number;
        request.targetNumber = targetNumber;
        request.photos = photos;
        return WriteOrderTransfer(inst.session, request);
    }

    // The order into a branch outbox, as a send would stage it.
    WrittenTransfer writeToBranch(const QString& number, const QString& branch, bool scans = false)
    {
        WriteTransferRequest write;
        write.mode = WriteTransferRequest::Mode::Internet;
        write.programDirectory = inst.programDirectory();
        write.source = source();
        write.sourceNumber = number;
        write.targetNumber = number;
        // branchDirectory names the folder under the staging root. The file then appears there
        // under the order number, with '/' turned into '_' and the extension .xxx: V12/24 becomes
        // POBOCKA2/V12_24.xxx.
        write.branchDirectory = branch;
        write.scans = scans;
        return WriteOrderTransfer(inst.session, write);
    }

    // Mirrors writeLocal: the file and staging directory come from the written result, the target
    // is DATA2, and the receiving number is the one the writer recorded. The source is given as
    // well, and deleteSourcePhotos decides whether the source's photographs may go.
    ReadTransferRequest localRead(const WrittenTransfer& written, bool deleteSource = false)
    {
        ReadTransferRequest request;
        request.filePath = written.filePath;
        request.stagingDirectory = written.stagingDirectory;
        request.target = target();
        request.receivingNumber = written.targetNumber;
        request.deleteSourcePhotos = deleteSource;
        request.source = source();
        return request;
    }

    // A file read the way an import reads a received one (no number check).
    ReadTransferRequest importRead(const QString& file, const QString& number)
    {
        ReadTransferRequest request;
        request.mode = ReadTransferRequest::Mode::Import;
        request.filePath = file;
        // The staged companions are expected in the folder that holds the file. The path ends with
        // '/', as the writer's staging directories do, because the tests append names straight
        // onto it.
        request.stagingDirectory = QFileInfo(file).absolutePath() + "/";
        request.target = target();
        request.receivingNumber = number;
        return request;
    }

    // Replaces lines (1-based) of a written file, as a hand edit or another branch would.
    static void editLines(const QString& file, const QMap<int, QString>& changes)
    {
        // The file is dereferenced without a check, so it must exist. Keys are 1-based transfer
        // lines: key 224 replaces lines[223], the overview photo line.
        QStringList lines = *platform::TextFile::readLines(file);
        for (auto it = changes.begin(); it != changes.end(); ++it)
            lines[it.key() - 1] = it.value();
        platform::TextFile::writeLines(file, lines);
    }

    // Writes the base photo into FOTO/FOTO2024 and, on request, its _MAX and _WEB companions. They
    // use seed, seed+1 and seed+2, so their bytes differ and a test can tell which file was copied
    // where.
    void putPhotos(const QString& dataDir, const QString& stem, bool max, bool web, int seed)
    {
        test::writeJpeg(dataDir + "FOTO/FOTO2024/" + stem + ".JPG", seed);
        if (max)
            test::writeJpeg(dataDir + "FOTO/FOTO2024/" + stem + "_MAX.JPG", seed + 1);
        if (web)
            test::writeJpeg(dataDir + "FOTO/FOTO2024/" + stem + "_WEB.JPG", seed + 2);
    }

    // True if any of the four order tables has a row with this number. The failure tests use it to
    // show that not even the first table was written.
    bool hasOrderRows(const QString& alias, const QString& number)
    {
        for (const store::TableLayout* layout : {&orders::layouts::prijeti(), &orders::layouts::prehledy(),
                                                 &orders::layouts::tsVyb(), &orders::layouts::tsCheck()}) {
            if (!readRow(inst.session, alias, layout->tableName, number).isEmpty())
                return true;
        }
        return false;
    }

    // Every field of the four rows equal, but for PORADI, CIS_ZAK and what the caller names.
    void expectSameOrder(const QString& sourceNumber, const QString& targetNumber,
                         const QMap<QString, QString>& expectedInTarget)
    {
        // Both sides must have the row in each table. An ASSERT inside this helper returns only
        // from the helper, so the remaining tables are skipped but the test goes on.
        for (const store::TableLayout* layout : {&orders::layouts::prijeti(), &orders::layouts::prehledy(),
                                                 &orders::layouts::tsVyb(), &orders::layouts::tsCheck()}) {
            const RowValues from = readRow(inst.session, kAlias1, layout->tableName, sourceNumber);
            const RowValues to = readRow(inst.session, kAlias2, layout->tableName, targetNumber);
            ASSERT_FALSE(from.isEmpty()) << layout->tableName.toStdString();
            ASSERT_FALSE(to.isEmpty()) << layout->tableName.toStdString();
            EXPECT_EQ(to.value("CIS_ZAK").text, targetNumber);
            for (const store::FieldDef& def : layout->fields) {
                if (def.name == "PORADI" || def.name == "CIS_ZAK")
                    continue;
                // Keys are written as "table.field", e.g. "Prehledy.DB.FOTKY", because the same
                // field name, such as FOTKY, occurs in more than one table.
                const QString key = layout->tableName + "." + def.name;
                if (expectedInTarget.contains(key)) {
                    EXPECT_EQ(to.value(def.name).text, expectedInTarget.value(key)) << key.toStdString();
                    continue;
                }
                // Equality covers both the text and the null flag. The next check adds that the
                // field was filled, so a field that stays null on both sides is still caught.
                EXPECT_EQ(to.value(def.name), from.value(def.name)) << key.toStdString();
                EXPECT_FALSE(to.value(def.name).null) << key.toStdString() << " is not filled";
            }
        }
    }
};

} // namespace

// The Transfer layout has 409 lines and the Maintenance layout 408. Maintenance has no overview
// FOTKY line, so every line after it moves up by one and photoLine() reports 0.
TEST(OrderTransferLayout, PutsEveryFieldOnItsLine)
{
    OrderTransferFile transfer(TransferLayout::Transfer);
    OrderTransferFile maintenance(TransferLayout::Maintenance);
    EXPECT_EQ(OrderTransferFile::lineCount(TransferLayout::Transfer), 409);
    EXPECT_EQ(OrderTransferFile::lineCount(TransferLayout::Maintenance), 408);
    EXPECT_EQ(transfer.lines().size(), 409);
    EXPECT_EQ(maintenance.lines().size(), 408);
    struct Case {
        TransferBlock block;
        const char* field;
        int line;
        int maintenanceLine;
    };
    const Case cases[] = {
        {TransferBlock::Prijeti, "TYP_SMLOUVY", 2, 2},
        {TransferBlock::Prijeti, "DATUM_PRIJETI", 4, 4},
        {TransferBlock::Prijeti, "VARIANTA_TS", 65, 65},
        {TransferBlock::Prijeti, "FOTKY", 148, 148},
        {TransferBlock::Prijeti, "FAKTURA_REZERVA10", 187, 187},
        {TransferBlock::Prehledy, "ZNACKA_TYP", 190, 190},
        {TransferBlock::Prehledy, "PRODEJ_CENA", 193, 193},
        {TransferBlock::Prehledy, "POZNAMKA", 223, 223},
        {TransferBlock::Prehledy, "FOTKY", 224, 0},
        {TransferBlock::Prehledy, "SLEVY", 225, 224},
        {TransferBlock::Prehledy, "REZ_PREHL10", 239, 238},
        {TransferBlock::TSvyb, "TSv_MOTOR", 242, 241},
        {TransferBlock::TSvyb, "KAROSERIE", 264, 263},
        {TransferBlock::TSvyb, "Vybava", 270, 269},
        {TransferBlock::TSvyb, "TSV_REZERVA10", 283, 282},
        {TransferBlock::TScheck, "MOTOR_PUVODNI", 286, 285},
        {TransferBlock::TScheck, "KOLA_REZERVO", 395, 394},
        {TransferBlock::TScheck, "Vybava", 396, 395},
        {TransferBlock::TScheck, "TSX_REZERVA10", 409, 408},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(transfer.lineOf(c.block, c.field), c.line) << c.field;
        EXPECT_EQ(maintenance.lineOf(c.block, c.field), c.maintenanceLine) << c.field;
    }
    EXPECT_EQ(transfer.photoLine(), 224);
    EXPECT_EQ(maintenance.photoLine(), 0);
    // Each block starts with a line holding the order number: 1, 189, 241 and 285. The lines just
    // before the last three (188, 240 and 284, at indexes 187, 239 and 283) hold the block name
    // followed by 60 stars.
    const int numberLines[] = {1, 189, 241, 285};
    const TransferBlock blocks[] = {TransferBlock::Prijeti, TransferBlock::Prehledy, TransferBlock::TSvyb,
                                    TransferBlock::TScheck};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(transfer.numberLineOf(blocks[i]), numberLines[i]);
    // setNumber writes the one number onto all four number lines.
    transfer.setNumber("V124/24");
    const QStringList lines = transfer.lines();
    const QString stars(60, '*');
    EXPECT_EQ(lines[187], "Prehledy" + stars);
    EXPECT_EQ(lines[239], "TS_V" + stars);
    EXPECT_EQ(lines[283], "TS_X" + stars);
    for (int n : numberLines)
        EXPECT_EQ(lines[n - 1], "V124/24");
}

// TransferValue::stored parses one line for a field and returns one of three effects: store the
// value, keep the receiving value, or mark the file invalid.
TEST(OrderTransferValues, ReadEveryWrittenForm)
{
    using TransferValue::LineEffect;
    const store::FieldDef flag = store::logical("SLEVA");
    const store::FieldDef date = store::date("DATUM_SLEVY");
    const store::FieldDef number = store::integer("PRODEJ_CENA");
    const store::FieldDef text = store::alpha("SPZ", 12);
    struct Case {
        store::FieldDef def;
        QString line;
        LineEffect effect;
        QString stored; // as the field reads afterwards
    };
    // A logical accepts integers (−1, 1 and 2 all give True) and TRUE or FALSE in any letter case,
    // but neither "ano" nor an empty line. A date may have leading zeros; the marker 30.12.1899
    // gives Keep, while an impossible day or an empty line is invalid. An 18-character text for
    // the 12-wide SPZ keeps its first 12 characters.
    const Case cases[] = {
        {flag, "-1", LineEffect::Store, "True"},
        {flag, "0", LineEffect::Store, "False"},
        {flag, "1", LineEffect::Store, "True"},
        {flag, "2", LineEffect::Store, "True"},
        {flag, "TRUE", LineEffect::Store, "True"},
        {flag, "true", LineEffect::Store, "True"},
        {flag, "False", LineEffect::Store, "False"},
        {flag, "FALSE", LineEffect::Store, "False"},
        {flag, "ano", LineEffect::Invalid, ""},
        {flag, "", LineEffect::Invalid, ""},
        {date, "5.3.2008", LineEffect::Store, "5.3.2008"},
        {date, "05.03.2008", LineEffect::Store, "5.3.2008"},
        {date, "30.12.1899", LineEffect::Keep, ""},
        {date, "31.2.2024", LineEffect::Invalid, ""},
        {date, "", LineEffect::Invalid, ""},
        {number, "150000", LineEffect::Store, "150000"},
        {number, "-25", LineEffect::Store, "-25"},
        {number, "12a", LineEffect::Invalid, ""},
        {text, "1AB 2345 CZ-LONGER", LineEffect::Store, "1AB 2345 CZ-"},
        {text, "", LineEffect::Store, ""},
    };
    for (const Case& c : cases) {
        store::Value value;
        EXPECT_EQ(TransferValue::stored(c.def, c.line, value), c.effect) << c.def.name.toStdString() << " " << c.line.toStdString();
        // Only a Store effect leaves a value to read back; the Keep and Invalid cases check the
        // effect alone.
        if (c.effect == LineEffect::Store) {
            EXPECT_EQ(store::Convert::toText(c.def, value), c.stored) << c.line.toStdString();
        }
    }
}

// Only CR and LF are escaped, each as DLE (0x10) followed by r or n. A DLE already in the value is
// doubled. Backslashes, '*' and the literal text \n pass through unchanged.
TEST(OrderTransferValues, LineBreaksAreEscapedAndNothingElse)
{
    const QChar dle(0x10);
    struct Case {
        QString value;
        QString line;
    };
    const Case cases[] = {
        {"FOTO\\FOTO2024\\124_24_1_PREV.JPG*", "FOTO\\FOTO2024\\124_24_1_PREV.JPG*"},
        {"Příliš žluťoučký kůň \\n \\r", "Příliš žluťoučký kůň \\n \\r"},
        {"", ""},
        {"a\r\nb", QString("a") + dle + "r" + dle + "nb"},
        {"a\nb\rc", QString("a") + dle + "nb" + dle + "rc"},
        {QString("x") + dle + "n", QString("x") + dle + dle + "n"},
        {"\r\n", QString(dle) + "r" + dle + "n"},
    };
    for (const Case& c : cases) {
        // Each case is checked in both directions, so escapeValue and unescapeValue stay inverse
        // to each other.
        EXPECT_EQ(OrderTransferFile::escapeValue(c.value), c.line);
        EXPECT_EQ(OrderTransferFile::unescapeValue(c.line), c.value);
    }
    // a DLE that is not one of ours is kept as it stands
    EXPECT_EQ(OrderTransferFile::unescapeValue(QString("a") + dle + "x" + dle), QString("a") + dle + "x" + dle);
}

TEST_F(TransferFileTest, LocalRoundTripCarriesEveryFieldAndThePhotographs)
{
    // Photos are listed with backslashes, relative to the data directory, as FOTKY stores them;
    // putOrder joins them with CR LF.
    const QStringList photos{"FOTO\\FOTO2024\\V124_24_1.JPG", "FOTO\\FOTO2024\\V124_24_2.JPG"};
    test::putOrder(inst.session, kAlias1, "V124/24", "src", kIntake, photos);
    putPhotos(inst.dataDirectory("DATA"), "V124_24_1", true, true, 1);
    putPhotos(inst.dataDirectory("DATA"), "V124_24_2", false, false, 5);

    const WrittenTransfer written = writeLocal("V124/24", "V124/24");
    // a directory of this run's own, so that no other program reads the file
    EXPECT_TRUE(QDir(written.stagingDirectory).dirName().startsWith("Prenos-"));
    EXPECT_EQ(QFileInfo(QDir::cleanPath(written.stagingDirectory)).absolutePath() + "/", staging());
    EXPECT_EQ(written.filePath, written.stagingDirectory + "Prenos.txt");
    // A second write of the same order gets a different staging directory from the first.
    EXPECT_NE(writeLocal("V124/24", "V124/24").stagingDirectory, written.stagingDirectory);
    const auto staging = [&](const QString& name) { return written.stagingDirectory + name; };
    const QStringList lines = *platform::TextFile::readLines(written.filePath);
    ASSERT_EQ(lines.size(), 409);
    // Staged names add _PREV before the extension. The photo line lists them in FOTKY's order,
    // each followed by '*'.
    EXPECT_EQ(lines[223], "FOTO\\FOTO2024\\V124_24_1_PREV.JPG*FOTO\\FOTO2024\\V124_24_2_PREV.JPG*");
    EXPECT_EQ(test::fileBytes(staging("V124_24_1_PREV.JPG")), test::fileBytes(data1("FOTO/FOTO2024/V124_24_1.JPG")));
    // The staged _MAX companion is copied from the source's _WEB file, not from its _MAX. A photo
    // without companions, such as V124_24_2, stages no _MAX.
    EXPECT_EQ(test::fileBytes(staging("V124_24_1_PREV_MAX.JPG")),
              test::fileBytes(data1("FOTO/FOTO2024/V124_24_1_WEB.JPG")));
    EXPECT_FALSE(QFile::exists(staging("V124_24_2_PREV_MAX.JPG")));

    ReadOrderTransfer(inst.session, localRead(written));

    // Only the overview FOTKY differs between the two orders: it lists the _PREV names, joined
    // again by CR LF inside the row.
    expectSameOrder("V124/24", "V124/24",
                    {{"Prehledy.DB.FOTKY", "FOTO\\FOTO2024\\V124_24_1_PREV.JPG\r\nFOTO\\FOTO2024\\V124_24_2_PREV.JPG"}});
    const QByteArray base = test::fileBytes(data1("FOTO/FOTO2024/V124_24_1.JPG"));
    const QByteArray web = test::fileBytes(data1("FOTO/FOTO2024/V124_24_1_WEB.JPG"));
    ASSERT_FALSE(base.isEmpty());
    // In the target, the base photo keeps its bytes, and both _PREV_WEB and _PREV_MAX hold the
    // source's _WEB bytes.
    EXPECT_EQ(test::fileBytes(data2("FOTO/FOTO2024/V124_24_1_PREV.JPG")), base);
    EXPECT_EQ(test::fileBytes(data2("FOTO/FOTO2024/V124_24_1_PREV_WEB.JPG")), web);
    EXPECT_EQ(test::fileBytes(data2("FOTO/FOTO2024/V124_24_1_PREV_MAX.JPG")), web);
    EXPECT_EQ(test::fileBytes(data2("FOTO/FOTO2024/V124_24_2_PREV.JPG")),
              test::fileBytes(data1("FOTO/FOTO2024/V124_24_2.JPG")));
    EXPECT_FALSE(QFile::exists(data2("FOTO/FOTO2024/V124_24_2_PREV_MAX.JPG")));
    // staged photographs are used up; the source keeps its own without deletion
    EXPECT_FALSE(QFile::exists(staging("V124_24_1_PREV.JPG")));
    EXPECT_FALSE(QFile::exists(staging("V124_24_1_PREV_MAX.JPG")));
    EXPECT_TRUE(QFile::exists(data1("FOTO/FOTO2024/V124_24_1_MAX.JPG")));
}

TEST_F(TransferFileTest, InternetRoundTripCarriesNoteAndScansUnderTheReceivingNumber)
{
    // Sends note and scans in Internet mode to branch folder POBOCKA2, then imports the file under
    // another number, V7/24.
    test::putOrder(inst.session, kAlias1, "V12/24", "net", kIntake, {"FOTO\\FOTO2024\\V12_24_1.JPG"});
    putPhotos(inst.dataDirectory("DATA"), "V12_24_1", true, true, 3);
    inst.writeFile("DATA/Info/2024/Pozn_V12_24.txt", {"Poznámka k vozu", "druhý řádek"});
    // The scan list alternates a file name and its description.
    inst.writeFile("DATA/Info/2024/Scan_V12_24.txt", {"doklad1.pdf", "Technický průkaz", "doklad2.jpg", "smlouva"});
    test::writeBytes(data1("Info/2024/doklad1.pdf"), "%PDF-1.4 doklad");
    test::writeJpeg(data1("Info/2024/doklad2.jpg"), 9);

    WriteTransferRequest request;
    request.mode = WriteTransferRequest::Mode::Internet;
    request.programDirectory = inst.programDirectory();
    request.source = source();
    request.sourceNumber = "V12/24";
    request.targetNumber = "V12/24";
    request.branchDirectory = "POBOCKA2";
    request.photos = true;
    request.scans = true;
    const WrittenTransfer written = WriteOrderTransfer(inst.session, request);
    EXPECT_EQ(written.filePath, staging("POBOCKA2/V12_24.xxx"));
    // Everything the transfer file refers to is staged beside it in the branch folder.
    for (const char* staged : {"Pozn_V12_24.txt", "Scan_V12_24.txt", "doklad1.pdf", "doklad2.jpg",
                               "V12_24_1_PREV.JPG", "V12_24_1_PREV_MAX.JPG"})
        EXPECT_TRUE(QFile::exists(staging("POBOCKA2/") + staged)) << staged;

    // importRead uses the file's own folder as staging, so the companions staged beside the file
    // are found there.
    ReadOrderTransfer(inst.session, importRead(written.filePath, "V7/24"));

    expectSameOrder("V12/24", "V7/24", {{"Prehledy.DB.FOTKY", "FOTO\\FOTO2024\\V12_24_1_PREV.JPG"}});
    // The note and scan-list files are renamed from V12_24 to V7_24, while the scanned documents
    // keep their own names.
    EXPECT_EQ(test::fileBytes(data2("Info/2024/Pozn_V7_24.txt")), test::fileBytes(data1("Info/2024/Pozn_V12_24.txt")));
    EXPECT_EQ(test::fileBytes(data2("Info/2024/Scan_V7_24.txt")), test::fileBytes(data1("Info/2024/Scan_V12_24.txt")));
    EXPECT_EQ(test::fileBytes(data2("Info/2024/doklad1.pdf")), QByteArray("%PDF-1.4 doklad"));
    EXPECT_EQ(test::fileBytes(data2("Info/2024/doklad2.jpg")), test::fileBytes(data1("Info/2024/doklad2.jpg")));
    // the inbox keeps only the transfer file itself
    EXPECT_EQ(QDir(staging("POBOCKA2")).entryList(QDir::Files), QStringList{"V12_24.xxx"});
}

TEST_F(TransferFileTest, SingleLineValuesAreWrittenByteForByte)
{
    // Rows with chosen overrides, including nulls, written from 55 to 60. The checks cover the
    // exact bytes: every value on a single line, no DLE because no value here holds a break, and
    // 409 CR LF pairs.
    test::putRow(inst.session, kAlias1, orders::layouts::prijeti(), "55", "a",
                 {{"DATUM_PRIJETI", "5.3.2024"}, {"OBCAN", "True"}, {"METALIZA", "False"}, {"FOTKY", "f"},
                  {"TITUL_PRODAVAJICIHO", ""}, {"DATUM_SLEVY", ""}});
    test::putRow(inst.session, kAlias1, orders::layouts::prehledy(), "55", "b",
                 {{"PRODEJ_CENA", "-150"}, {"SLEVA_CENA", ""}, {"FOTKY", ""}, {"SLEVY", "1.1.2024 sleva*"}});
    test::putRow(inst.session, kAlias1, orders::layouts::tsVyb(), "55", "c",
                 {{"TSv_MOTOR", "m"}, {"KAROSERIE", "k"}, {"Vybava", "v"}});
    test::putRow(inst.session, kAlias1, orders::layouts::tsCheck(), "55", "d", {{"Vybava", "w"}});

    const WrittenTransfer written = writeLocal("55", "60");
    const QByteArray bytes = test::fileBytes(written.filePath);
    EXPECT_FALSE(bytes.contains('\x10'));
    EXPECT_TRUE(bytes.endsWith("\r\n"));
    // The CR LF count equals the LF count, so every LF in the file belongs to a CR LF pair.
    EXPECT_EQ(bytes.count("\r\n"), 409);
    EXPECT_EQ(bytes.count('\n'), 409);
    const QStringList lines = QString(platform::fromCp1250(bytes)).split("\r\n");
    struct Case {
        int line;
        QString text;
    };
    // Each number line holds the target number 60, not the source's 55. In these cases a null date
    // is written as 30.12.1899, a null integer as 0 and a null text as an empty line, while True
    // is written as −1 and False as 0.
    const Case cases[] = {
        {1, "60"},          {7, ""},    {3, "-1"},  {4, "5.3.2024"}, {46, "0"},  {59, "30.12.1899"}, {148, "f"},
        {189, "60"},        {193, "-150"}, {196, "0"},   {224, ""},  {225, "1.1.2024 sleva*"},
        {241, "60"},        {242, "m"}, {264, "k"},      {270, "v"}, {285, "60"},        {396, "w"},
        {51, test::valueFor(store::alpha("REGISTR_ZNACKA", 12), 51, "a")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(lines[c.line - 1], c.text) << "line " << c.line;
    // texts at full width, Czech letters in Windows-1250
    const QString name = test::fullWidthText("aPRIJM_PRODAVAJICIHO", 40);
    EXPECT_EQ(lines[8], name);
    EXPECT_TRUE(bytes.contains(platform::toCp1250(name) + "\r\n"));
}

TEST_F(TransferFileTest, MultiLineMemosKeepTheFollowingLinesInPlace)
{
    test::putOrder(inst.session, kAlias1, "7/24", "m", kIntake);
    store::Table tsVyb(inst.session, kAlias1, "TSvyb.DB");
    tsVyb.open();
    ASSERT_TRUE(tsVyb.locate("CIS_ZAK", "7/24"));
    tsVyb.edit();
    // A memo holding CR LF, a bare LF and a trailing break is set directly on the row after
    // putOrder.
    tsVyb.setText("Vybava", "ABS\r\nklimatizace\nESP\r\n");
    tsVyb.setText("TSTAV_POZNAMKA", "po servisu");
    tsVyb.post();
    tsVyb.close();

    const WrittenTransfer written = writeLocal("7/24", "7/24");
    const QStringList lines = *platform::TextFile::readLines(written.filePath);
    ASSERT_EQ(lines.size(), 409);
    EXPECT_EQ(lines[270], "po servisu");
    ReadOrderTransfer(inst.session, localRead(written));
    EXPECT_EQ(readRow(inst.session, kAlias2, "TSvyb.DB", "7/24").value("Vybava").text, "ABS\r\nklimatizace\nESP\r\n");
    EXPECT_EQ(readRow(inst.session, kAlias2, "TSvyb.DB", "7/24").value("TSTAV_POZNAMKA").text, "po servisu");
}

TEST_F(TransferFileTest, BodyMemoOfABareLineBreakArrivesEmpty)
{
    test::putOrder(inst.session, kAlias1, "8/24", "k", kIntake);
    store::Table tsVyb(inst.session, kAlias1, "TSvyb.DB");
    tsVyb.open();
    ASSERT_TRUE(tsVyb.locate("CIS_ZAK", "8/24"));
    tsVyb.edit();
    tsVyb.setText("KAROSERIE", "\r\n");
    tsVyb.post();
    tsVyb.close();
    const WrittenTransfer written = writeLocal("8/24", "8/24");
    EXPECT_EQ(platform::TextFile::readLines(written.filePath)->at(263), "");
    ReadOrderTransfer(inst.session, localRead(written));
    EXPECT_EQ(readRow(inst.session, kAlias2, "TSvyb.DB", "8/24").value("KAROSERIE").text, "");
}

TEST_F(TransferFileTest, PhotographsOffLeaveTheReceivingListAlone)
{
    // With photographs off, the photo line is empty. A new order then gets an empty FOTKY, an
    // existing order keeps its list, no photo is copied, and the source keeps its photo even
    // though deleteSourcePhotos is set.
    test::putOrder(inst.session, kAlias1, "9/24", "p", kIntake, {"FOTO\\FOTO2024\\9_24_1.JPG"});
    putPhotos(inst.dataDirectory("DATA"), "9_24_1", true, true, 2);
    struct Case {
        const char* name;
        QString existingList; // null: no order in the target
        QString expected;
    };
    const Case cases[] = {
        {"new order", QString(), ""},
        {"overwritten order", "FOTO\\FOTO2023\\9_24_1.JPG", "FOTO\\FOTO2023\\9_24_1.JPG"},
    };
    // Each case first deletes 9/24 from all four target tables, so one case never sees the rows of
    // another.
    for (const Case& c : cases) {
        for (const char* tableName : {"Prijeti.DB", "Prehledy.DB", "TSvyb.DB", "TScheck.DB"}) {
            store::Table table(inst.session, kAlias2, tableName);
            orders::OrderRecords::deleteRow(table, "9/24");
        }
        if (!c.existingList.isNull())
            test::putRow(inst.session, kAlias2, orders::layouts::prehledy(), "9/24", "old", {{"FOTKY", c.existingList}});
        const WrittenTransfer written = writeLocal("9/24", "9/24", false);
        EXPECT_EQ(platform::TextFile::readLines(written.filePath)->at(223), "") << c.name;
        ReadOrderTransfer(inst.session, localRead(written, true));
        EXPECT_EQ(readRow(inst.session, kAlias2, "Prehledy.DB", "9/24").value("FOTKY").text, c.expected) << c.name;
        EXPECT_FALSE(QFile::exists(data2("FOTO/FOTO2024/9_24_1_PREV.JPG"))) << c.name;
        EXPECT_TRUE(QFile::exists(data1("FOTO/FOTO2024/9_24_1.JPG"))) << c.name;
    }
}

TEST_F(TransferFileTest, OverwritingKeepsPoradiAndEmptyDatesKeepTheReceivingDate)
{
    // Overwrites an existing target order and then edits the file by hand. Each table's PORADI
    // must stay, no row may be added, the date marker must keep the old DATUM_SLEVY, "1" and
    // "TRUE" must set logicals True, and "False" must set one False.
    test::putOrder(inst.session, kAlias1, "10/24", "new", kIntake);
    // the target: other rows around, then an older version of the order
    test::putRow(inst.session, kAlias2, orders::layouts::prehledy(), "1/24", "x", {}, 40);
    test::putOrder(inst.session, kAlias2, "10/24", "old", QDate(2023, 6, 1));
    test::putRow(inst.session, kAlias2, orders::layouts::prehledy(), "2/24", "y", {}, 50);
    std::map<QString, QString> poradiBefore;
    for (const char* table : {"Prijeti.DB", "Prehledy.DB", "TSvyb.DB", "TScheck.DB"})
        poradiBefore[table] = readRow(inst.session, kAlias2, table, "10/24").value("PORADI").text;
    const QString oldDiscountDate = readRow(inst.session, kAlias2, "Prijeti.DB", "10/24").value("DATUM_SLEVY").text;

    const WrittenTransfer written = writeLocal("10/24", "10/24");
    editLines(written.filePath, {{59, "30.12.1899"}, {3, "1"}, {46, "TRUE"}, {138, "False"}});
    ReadOrderTransfer(inst.session, localRead(written));

    for (const char* table : {"Prijeti.DB", "Prehledy.DB", "TSvyb.DB", "TScheck.DB"})
        EXPECT_EQ(readRow(inst.session, kAlias2, table, "10/24").value("PORADI").text, poradiBefore[table]) << table;
    // There are three overview rows, 1/24, 10/24 and 2/24: the overwrite replaced 10/24 in place.
    EXPECT_EQ(rowCount(inst.session, kAlias2, "Prehledy.DB"), 3);
    const RowValues intake = readRow(inst.session, kAlias2, "Prijeti.DB", "10/24");
    EXPECT_EQ(intake.value("DATUM_SLEVY").text, oldDiscountDate);
    EXPECT_EQ(intake.value("DATUM_PRIJETI").text, "5.3.2024");
    EXPECT_EQ(intake.value("OBCAN").text, "True");
    EXPECT_EQ(intake.value("METALIZA").text, "True");
    EXPECT_EQ(intake.value("DPH_KOEFICIENTEM").text, "False");
    EXPECT_EQ(intake.value("PRIJM_PRODAVAJICIHO").text,
              readRow(inst.session, kAlias1, "Prijeti.DB", "10/24").value("PRIJM_PRODAVAJICIHO").text);

    // a new row: the empty date leaves no date at all
    editLines(written.filePath, {{1, "11/24"}, {189, "11/24"}, {241, "11/24"}, {285, "11/24"}});
    // All four number lines were changed to 11/24 so that the file matches the receiving number; a
    // local read refuses a file whose number differs, as the stale-file test shows.
    ReadTransferRequest request = localRead(written);
    request.receivingNumber = "11/24";
    ReadOrderTransfer(inst.session, request);
    const RowValues fresh = readRow(inst.session, kAlias2, "Prijeti.DB", "11/24");
    EXPECT_TRUE(fresh.value("DATUM_SLEVY").null);
    // The new row gets 51, one past the highest PORADI of 50, not the row count of 3.
    EXPECT_EQ(readRow(inst.session, kAlias2, "Prehledy.DB", "11/24").value("PORADI").text, "51");
}

TEST_F(TransferFileTest, ANewOverviewRowInAnEmptyTableGetsPoradiOne)
{
    // With no row in the overview table, the first new row's PORADI starts at 1.
    test::putOrder(inst.session, kAlias1, "3/24", "e", kIntake);
    ASSERT_EQ(rowCount(inst.session, kAlias2, "Prehledy.DB"), 0);
    ReadOrderTransfer(inst.session, localRead(writeLocal("3/24", "3/24")));
    EXPECT_EQ(readRow(inst.session, kAlias2, "Prehledy.DB", "3/24").value("PORADI").text, "1");
}

TEST_F(TransferFileTest, AStaleFileIsNeverReadForThisTransfer)
{
    // the writer fails for an order that is not there
    try {
        // The not-found message shows the number between double spaces, and no file is written for
        // the order.
        writeLocal("404/24", "404/24");
        FAIL() << "a missing order was written";
    } catch (const UserError& error) {
        EXPECT_EQ(error.message(), "Zakázka číslo  404/24  nebyla nalezena.  Převod nebude proveden.");
    }
    test::putOrder(inst.session, kAlias1, "999", "old", kIntake);

    // a file that carries another number is refused by the local reader
    const WrittenTransfer other = writeLocal("999", "999");
    ReadTransferRequest request = localRead(other);
    request.receivingNumber = "5/24";
    // The file carries 999 but the read expects 5/24, so it is refused before any row goes in
    // under either number.
    EXPECT_THROW(ReadOrderTransfer(inst.session, request), UserError);
    EXPECT_FALSE(hasOrderRows(kAlias2, "5/24"));
    EXPECT_FALSE(hasOrderRows(kAlias2, "999"));

    // a writer that cannot write says so
    discardStaging(other);
    EXPECT_FALSE(QFileInfo::exists(other.stagingDirectory));
    EXPECT_EQ(QDir(staging()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList()); // nothing left over
    QDir(staging()).removeRecursively();
    ASSERT_TRUE(QFile(staging().chopped(1)).open(QIODevice::WriteOnly)); // IMPORT is a file: nothing can be staged
    test::putOrder(inst.session, kAlias1, "6/24", "b", kIntake);
    try {
        writeLocal("6/24", "6/24");
        FAIL() << "an unwritable transfer file was reported as written";
    } catch (const UserError& error) {
        // Only the start and end of the message are fixed; the file path stands between them.
        EXPECT_TRUE(error.message().startsWith("Soubor přenosu zakázky")) << error.message().toStdString();
        EXPECT_TRUE(error.message().endsWith("Převod nebude proveden.")) << error.message().toStdString();
    }
}

TEST_F(TransferFileTest, AFailureHalfWayLeavesSourceAndTargetAsTheyWere)
{
    // The target's TScheck.DB is removed after the write, so the read fails on that table while
    // deleteSourcePhotos is set.
    test::putOrder(inst.session, kAlias1, "20/24", "src", kIntake, {"FOTO\\FOTO2024\\20_24_1.JPG"});
    putPhotos(inst.dataDirectory("DATA"), "20_24_1", true, true, 4);
    test::putRow(inst.session, kAlias2, orders::layouts::prijeti(), "20/24", "old");
    const RowValues before = readRow(inst.session, kAlias2, "Prijeti.DB", "20/24");
    const WrittenTransfer written = writeLocal("20/24", "20/24");
    // the target's checklist table is gone: its row cannot be written
    ASSERT_TRUE(QFile::remove(data2("TScheck.DB")));

    EXPECT_THROW(ReadOrderTransfer(inst.session, localRead(written, true)), UserError);

    // The existing Prijeti row equals its earlier state field for field, null flags included. The
    // Prehledy and TSvyb rows were not left behind, and the source keeps its rows and all three
    // photo files.
    EXPECT_EQ(readRow(inst.session, kAlias2, "Prijeti.DB", "20/24"), before);
    EXPECT_TRUE(readRow(inst.session, kAlias2, "Prehledy.DB", "20/24").isEmpty());
    EXPECT_TRUE(readRow(inst.session, kAlias2, "TSvyb.DB", "20/24").isEmpty());
    for (const char* photo : {"20_24_1.JPG", "20_24_1_MAX.JPG", "20_24_1_WEB.JPG"})
        EXPECT_TRUE(QFile::exists(data1(QString("FOTO/FOTO2024/") + photo))) << photo;
    EXPECT_FALSE(readRow(inst.session, kAlias1, "Prehledy.DB", "20/24").isEmpty());
}

TEST_F(TransferFileTest, SourcePhotographsGoOnlyOnceTheCopyIsCompleteAndNoOrderListsThem)
{
    test::putOrder(inst.session, kAlias1, "21/24", "src", kIntake, {"FOTO\\FOTO2024\\21_24_1.JPG"});
    test::putOrder(inst.session, kAlias1, "22/24", "src", kIntake, {"FOTO\\FOTO2024\\22_24_1.JPG"});
    putPhotos(inst.dataDirectory("DATA"), "21_24_1", true, true, 6);
    putPhotos(inst.dataDirectory("DATA"), "22_24_1", true, true, 7);
    // the source order still lists its photographs: they stay
    ReadOrderTransfer(inst.session, localRead(writeLocal("22/24", "22/24"), true));
    for (const char* photo : {"22_24_1.JPG", "22_24_1_MAX.JPG", "22_24_1_WEB.JPG"})
        EXPECT_TRUE(QFile::exists(data1(QString("FOTO/FOTO2024/") + photo))) << photo;
    // the source's rows go in the transaction of the copy, as a transfer with deletion does
    const WrittenTransfer written = writeLocal("21/24", "21/24");
    {
        // One transaction spans the target's and the source's order tables, plus the source's
        // pending-file-work member, which is prepared first.
        auto members = orders::orderTables(kAlias2);
        for (const auto& m : orders::orderTables(kAlias1))
            members.push_back(m);
        PendingFileWork::prepare(inst.session, kAlias1);
        members.push_back(PendingFileWork::member(kAlias1));
        store::Transaction transaction(inst.session, members);
        ReadTransferRequest request = localRead(written, true);
        request.transaction = &transaction;
        // The read is handed the caller's transaction, so its rows and the source deletions that
        // follow are committed together.
        ReadOrderTransfer(inst.session, request);
        for (const auto& m : orders::orderTables(kAlias1)) {
            store::Table table(transaction, kAlias1, m.tableName);
            orders::OrderRecords::deleteRow(table, "21/24");
        }
        for (const char* photo : {"21_24_1.JPG", "21_24_1_MAX.JPG", "21_24_1_WEB.JPG"})
            EXPECT_TRUE(QFile::exists(data1(QString("FOTO/FOTO2024/") + photo))) << photo; // not before the commit
        transaction.commit();
    }
    // The photos go only when finish() runs after the commit; the check inside the block shows
    // they were still there before it.
    PendingFileWork::finish(inst.session, kAlias1);
    for (const char* photo : {"21_24_1.JPG", "21_24_1_MAX.JPG", "21_24_1_WEB.JPG"})
        EXPECT_FALSE(QFile::exists(data1(QString("FOTO/FOTO2024/") + photo))) << photo;
    for (const char* photo : {"21_24_1_PREV.JPG", "21_24_1_PREV_MAX.JPG", "21_24_1_PREV_WEB.JPG"})
        EXPECT_TRUE(QFile::exists(data2(QString("FOTO/FOTO2024/") + photo))) << photo;
}

TEST_F(TransferFileTest, NamesReachingOutsideAreRefusedBeforeAnythingIsWritten)
{
    // Photo lines and scan lists that name something outside the data directory (.., drive
    // letters, roots), or a file that is not a photograph (tables, settings), must be refused with
    // the file-name message. Nothing may be written: no row, no file outside, no scan.
    test::putOrder(inst.session, kAlias1, "30/24", "h", kIntake);
    QDir().mkpath(staging("X"));
    struct Case {
        QString photoLine;
        QStringList scanList;
    };
    const Case cases[] = {
        {"..\\..\\evil.JPG*", {}},
        {"FOTO\\..\\..\\..\\evil.JPG*", {}},
        {"C:\\evil.JPG*", {}},
        {"c:evil.JPG*", {}},
        {"\\evil.JPG*", {}},
        {"/tmp/evil.JPG*", {}},
        {"FOTO\\FOTO2024\\ok_PREV.JPG*FOTO\\..*", {}},
        // inside the data directory, but no photograph: a table or a setting would be replaced
        {"Prijeti.DB*", {}},
        {"INI\\cislovani_PREV.ini*", {}},
        {"FOTO\\FOTO2024\\Prehledy.DB*", {}},
        {"", {"..\\evil.pdf", "x"}},
        {"", {"ok.pdf", "x", "Info\\..\\..\\evil.pdf", "y"}},
        {"", {"/etc/evil", "x"}},
        {"", {"C:evil.pdf", "x"}},
    };
    for (const Case& c : cases) {
        const WrittenTransfer written = writeToBranch("30/24", "X");
        editLines(written.filePath, {{224, c.photoLine}});
        // what the other branch staged beside it
        test::writeJpeg(staging("X/evil.JPG"), 1);
        test::writeBytes(staging("X/evil.pdf"), "evil");
        test::writeBytes(staging("X/ok.pdf"), "ok");
        // Each case starts without a scan list and writes one only if it has one, so the photo
        // cases and the scan cases stay apart.
        QFile::remove(staging("X/Scan_30_24.txt"));
        if (!c.scanList.isEmpty())
            platform::TextFile::writeLines(staging("X/Scan_30_24.txt"), c.scanList);

        try {
            ReadOrderTransfer(inst.session, importRead(written.filePath, "30/24"));
            FAIL() << "accepted " << c.photoLine.toStdString() << c.scanList.join('|').toStdString();
        } catch (const UserError& error) {
            EXPECT_TRUE(error.message().contains("nepřípustný název souboru")) << error.message().toStdString();
        }
        EXPECT_FALSE(hasOrderRows(kAlias2, "30/24"));
        // root() lies above both data directories, so a file there would mean a name reached
        // outside.
        EXPECT_FALSE(QFile::exists(inst.root() + "evil.JPG"));
        EXPECT_FALSE(QFile::exists(inst.root() + "evil.pdf"));
        EXPECT_FALSE(QFile::exists(data2("Info/2024/ok.pdf")));
        EXPECT_FALSE(QFile::exists(data2("Info/2024/Scan_30_24.txt")));
    }
}

TEST_F(TransferFileTest, DamagedFilesChangeNothing)
{
    // Each damaged copy is written over the good file and must be refused with a message that
    // names the file. For a bad value, the message also names its line, field and text, and no row
    // may reach the target.
    test::putOrder(inst.session, kAlias1, "40/24", "d", kIntake);
    const WrittenTransfer written = writeLocal("40/24", "40/24");
    const QStringList good = *platform::TextFile::readLines(written.filePath);
    struct Case {
        const char* name;
        std::function<QStringList(QStringList)> damage;
        QString message;
    };
    const QString file = QDir::toNativeSeparators(written.filePath);
    const Case cases[] = {
        {"unescaped memo of an older branch",
         [](QStringList l) { l.insert(270, "druhý řádek výbavy"); return l; },
         "Soubor přenosu zakázky \"" + file + "\" je poškozen: má 410 řádků místo 409.  Převod nebude proveden."},
        {"cut short", [](QStringList l) { return l.mid(0, 300); },
         "Soubor přenosu zakázky \"" + file + "\" je poškozen: má 300 řádků místo 409.  Převod nebude proveden."},
        {"flag", [](QStringList l) { l[2] = "ano"; return l; },
         "Soubor přenosu zakázky \"" + file + "\" je poškozen: řádek 3 (OBCAN) obsahuje neplatnou hodnotu \"ano\".  "
                                             "Převod nebude proveden."},
        {"date in the last table", [](QStringList l) { l[196] = "32.1.2024"; return l; },
         "Soubor přenosu zakázky \"" + file + "\" je poškozen: řádek 197 (DAT_SLEVY) obsahuje neplatnou hodnotu "
                                             "\"32.1.2024\".  Převod nebude proveden."},
        {"integer", [](QStringList l) { l[192] = "150 000"; return l; },
         "Soubor přenosu zakázky \"" + file + "\" je poškozen: řádek 193 (PRODEJ_CENA) obsahuje neplatnou hodnotu "
                                             "\"150 000\".  Převod nebude proveden."},
    };
    for (const Case& c : cases) {
        platform::TextFile::writeLines(written.filePath, c.damage(good));
        try {
            ReadOrderTransfer(inst.session, localRead(written));
            FAIL() << c.name;
        } catch (const UserError& error) {
            EXPECT_EQ(error.message(), c.message) << c.name;
        }
        EXPECT_FALSE(hasOrderRows(kAlias2, "40/24")) << c.name;
    }
    // blank lines after the last one are no damage
    platform::TextFile::writeLines(written.filePath, good + QStringList{"", ""});
    // Trailing empty lines are ignored, so the read goes through and the order's rows appear.
    ReadOrderTransfer(inst.session, localRead(written));
    EXPECT_TRUE(hasOrderRows(kAlias2, "40/24"));
}

TEST_F(TransferFileTest, MessagesAreSlovakForASlovakLot)
{
    // The request's language chooses the message text. The Slovak not-found message follows the
    // same pattern as the Czech one.
    WriteTransferRequest request;
    request.programDirectory = inst.programDirectory();
    request.source = source();
    request.sourceNumber = "1/24";
    request.targetNumber = "1/24";
    request.language = Language::Slovak;
    try {
        WriteOrderTransfer(inst.session, request);
        FAIL();
    } catch (const UserError& error) {
        EXPECT_EQ(error.message(), "Zákazka číslo  1/24  nebola nájdená.  Prevod nebude vykonaný.");
    }
}

// A staged file that is a link would copy any file of the machine into the photographs.
TEST_F(TransferFileTest, AStagedLinkIsRefusedNotFollowed)
{
    // The staged photo is a symbolic link to a file outside the data directories. The read must
    // refuse it with the file-name message rather than copy the file the link points to.
    test::putOrder(inst.session, kAlias1, "31/24", "h", kIntake);
    const WrittenTransfer written = writeToBranch("31/24", "Y");
    editLines(written.filePath, {{224, "FOTO\\FOTO2024\\31_24_1_PREV.JPG*"}});
    test::writeBytes(inst.root() + "secret.txt", "secret");
    ASSERT_TRUE(QFile::link(inst.root() + "secret.txt", staging("Y/31_24_1_PREV.JPG")));
    try {
        ReadOrderTransfer(inst.session, importRead(written.filePath, "31/24"));
        FAIL() << "a staged link was followed";
    } catch (const UserError& error) {
        EXPECT_TRUE(error.message().contains("nepřípustný název souboru")) << error.message().toStdString();
    }
    EXPECT_FALSE(hasOrderRows(kAlias2, "31/24"));
    EXPECT_FALSE(QFileInfo::exists(data2("FOTO/FOTO2024/31_24_1_PREV.JPG")));
}

namespace {

// A file's bytes as a test prints them.
std::string digest(const QByteArray& bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex().toStdString();
}

// Every file under a directory with its bytes' digest, by path relative to it.
std::map<QString, std::string> filesUnder(const QString& directory)
{
    std::map<QString, std::string> files;
    const QDir dir(directory);
    // Hidden files and subdirectories are included, and paths are relative to the directory, so
    // "before" and "after" maps of the same directory compare entry by entry.
    QDirIterator it(directory, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files[dir.relativeFilePath(path)] = digest(test::fileBytes(path));
    }
    return files;
}

// What a received order carries for one photograph: the staged base and "_MAX" files.
struct StagedPhoto {
    QByteArray base;
    // large holds the staged _MAX file, which the receiver installs as both the _WEB and the _MAX
    // companion.
    QByteArray large;
};

class ReceivedFilesTest : public TransferFileTest {
protected:
    void SetUp() override
    {
        // Every case starts from the same target. It holds its own 55/24 with three photo files,
        // and 61/24 imported from the branch's 31/24, so the 31_24_1_PREV files belong to 61/24.
        // It also holds unlisted files: 77_24_1_PREV.JPG, a lone 78_24_1_PREV_WEB.JPG and
        // 56_24_1_MAX.JPG.
        test::putOrder(inst.session, kAlias1, "31/24", "branch", kIntake, {"FOTO\\FOTO2024\\31_24_1.JPG"});
        putPhotos(inst.dataDirectory("DATA"), "31_24_1", true, true, 20);
        // the receiving lot: its own order 55/24, and 61/24 received from a branch's 31/24
        test::putOrder(inst.session, kAlias2, "55/24", "own", kIntake, {"FOTO\\FOTO2024\\55_24_1.JPG"});
        putPhotos(inst.dataDirectory("DATA2"), "55_24_1", true, true, 30);
        // The import is made under 61/24. 61/24 lists the sender's name 31_24_1_PREV.JPG, as the
        // last case of the next test relies on.
        ReadOrderTransfer(inst.session, importRead(writeToBranch("31/24", "X").filePath, "61/24"));
        // files nobody lists: a leftover photograph, and a lone "_WEB" companion
        putPhotos(inst.dataDirectory("DATA2"), "77_24_1_PREV", false, false, 40);
        test::writeJpeg(data2("FOTO/FOTO2024/78_24_1_PREV_WEB.JPG"), 41);
        // This file makes the free name 56_24_1.JPG unusable for 56/24, whose photo then goes to
        // 56_24_1_2.JPG.
        test::writeJpeg(data2("FOTO/FOTO2024/56_24_1_MAX.JPG"), 42);
    }

    // The branch's 31/24 sent again with the photo line given and a staged
    // pair of files for each of its entries; answers what was staged.
    std::vector<StagedPhoto> receive(const QString& photoLine, int seed)
    {
        const WrittenTransfer written = writeToBranch("31/24", "X");
        editLines(written.filePath, {{224, photoLine}});
        std::vector<StagedPhoto> staged;
        for (const QString& entry : TransferNames::splitPhotoLine(photoLine)) {
            const QString name = TransferNames::fileNameOf(entry);
            test::writeJpeg(staging("X/") + name, seed);
            // chopped(4) drops the four-character extension before "_MAX.JPG" is added.
            test::writeJpeg(staging("X/") + name.chopped(4) + "_MAX.JPG", seed + 1);
            staged.push_back({test::fileBytes(staging("X/") + name),
                              test::fileBytes(staging("X/") + name.chopped(4) + "_MAX.JPG")});
            ++seed;
        }
        m_received = written.filePath;
        return staged;
    }

    QStringList photosOf(const QString& alias, const QString& number)
    {
        return orders::OrderRecords::photoEntries(readRow(inst.session, alias, "Prehledy.DB", number).value("FOTKY").text);
    }

    // The order lists exactly the expected names, each with the received content.
    void expectInstalled(const QString& number, const QStringList& expected, const std::vector<StagedPhoto>& staged)
    {
        const QStringList listed = photosOf(kAlias2, number);
        EXPECT_EQ(listed.join('|').toStdString(), expected.join('|').toStdString()) << number.toStdString();
        // Only as many entries as were staged are compared. Both the _WEB and the _MAX companion
        // must hold the staged _MAX bytes.
        for (qsizetype i = 0; i < listed.size() && i < static_cast<qsizetype>(staged.size()); ++i) {
            const QString& entry = listed[i];
            EXPECT_EQ(digest(test::fileBytes(data2(entry))), digest(staged[i].base)) << entry.toStdString();
            EXPECT_EQ(digest(test::fileBytes(data2(orders::OrderRecords::webCompanion(entry)))), digest(staged[i].large))
                << entry.toStdString();
            EXPECT_EQ(digest(test::fileBytes(data2(orders::OrderRecords::maxCompanion(entry)))), digest(staged[i].large))
                << entry.toStdString();
        }
    }

    QString m_received;
};

} // namespace

// Numbers repeat between branches, and a photo line may name anything shaped
// as a photograph: a received photograph goes under a free name made from
// the receiving number unless the order itself owns the sender's name.
TEST_F(ReceivedFilesTest, AReceivedPhotographNeverReplacesAFileTheOrderDoesNotOwn)
{
    struct Case {
        const char* what;
        QString photoLine;
        QString number;
        QStringList expected;
    };
    // A free name is the receiving number with '/' turned into '_', then _1, _2 by place in the
    // list, so 63/24 gets 63_24_1.JPG. The folder part keeps the sender's letter case. A name used
    // by another order or by an unlisted file is never taken. A name repeated in one list goes in
    // once under the sender's name, and the second copy becomes 68_24_2.JPG.
    const Case cases[] = {
        {"a second branch's 31/24: its transfer name is 61/24's photograph", "FOTO\\FOTO2024\\31_24_1_PREV.JPG*",
         "62/24", {"FOTO\\FOTO2024\\62_24_1.JPG"}},
        {"a photo line naming the local 55/24's photograph", "FOTO\\FOTO2024\\55_24_1.JPG*", "63/24",
         {"FOTO\\FOTO2024\\63_24_1.JPG"}},
        {"the same in other letter case", "foto\\foto2024\\55_24_1.jpg*", "64/24", {"foto\\foto2024\\64_24_1.JPG"}},
        {"a name that is 55/24's \"_MAX\" companion", "FOTO\\FOTO2024\\55_24_1_MAX.JPG*", "65/24",
         {"FOTO\\FOTO2024\\65_24_1.JPG"}},
        {"a file nobody lists", "FOTO\\FOTO2024\\77_24_1_PREV.JPG*", "66/24", {"FOTO\\FOTO2024\\66_24_1.JPG"}},
        {"a companion nobody lists", "FOTO\\FOTO2024\\78_24_1_PREV.JPG*", "67/24", {"FOTO\\FOTO2024\\67_24_1.JPG"}},
        {"one name twice in a list", "FOTO\\FOTO2024\\12_24_1_PREV.JPG*FOTO\\FOTO2024\\12_24_1_prev.jpg*", "68/24",
         {"FOTO\\FOTO2024\\12_24_1_PREV.JPG", "FOTO\\FOTO2024\\68_24_2.JPG"}},
        {"a free name whose companion is taken", "FOTO\\FOTO2024\\55_24_1.JPG*", "56/24",
         {"FOTO\\FOTO2024\\56_24_1_2.JPG"}},
        {"61/24 received again: its own files are updated", "FOTO\\FOTO2024\\31_24_1_PREV.JPG*", "61/24",
         {"FOTO\\FOTO2024\\31_24_1_PREV.JPG"}},
    };
    int seed = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto staged = receive(c.photoLine, seed);
        seed += 10;
        // The photo tree is recorded before each read, so the read can be shown to change only the
        // order's own names.
        auto before = filesUnder(inst.dataDirectory("DATA2") + "FOTO");
        ReadOrderTransfer(inst.session, importRead(m_received, c.number));
        expectInstalled(c.number, c.expected, staged);
        // no other file changed: only the order's own names are new or replaced
        const auto after = filesUnder(inst.dataDirectory("DATA2") + "FOTO");
        // Every file present before must still exist. Unless it is an expected name or one of its
        // _MAX/_WEB companions, its digest must also be unchanged.
        for (const auto& [path, bytes] : before) {
            const bool own = std::any_of(c.expected.begin(), c.expected.end(), [&](const QString& entry) {
                const QString key = orders::OrderRecords::photoKey(entry);
                const QString file = orders::OrderRecords::photoKey("FOTO\\" + path);
                return file == key || file == orders::OrderRecords::maxCompanion(key)
                    || file == orders::OrderRecords::webCompanion(key);
            });
            ASSERT_TRUE(after.count(path)) << path.toStdString();
            if (!own) {
                EXPECT_EQ(after.at(path), bytes) << path.toStdString();
            }
        }
    }
    // After all cases, 55/24 still lists only its own photo.
    EXPECT_EQ(photosOf(kAlias2, "55/24"), QStringList{"FOTO\\FOTO2024\\55_24_1.JPG"});
}

// A read killed after its files went in but before its rows were committed
// leaves them listed by nobody; read again it finds them, as they hold what
// it brings, and the order ends as an undisturbed read leaves it.
TEST_F(ReceivedFilesTest, AReadRepeatedAfterACrashBeforeItsCommitKeepsTheSendersNames)
{
    // Stands for a crash between installing the files and committing the rows. The first photo's
    // three files and the second photo's base already sit under the sender's names and hold the
    // staged bytes.
    const auto staged = receive("FOTO\\FOTO2024\\91_24_1_PREV.JPG*FOTO\\FOTO2024\\92_24_1_PREV.JPG*", 500);
    // the first photograph went in whole, of the second only its base
    test::writeBytes(data2("FOTO/FOTO2024/91_24_1_PREV.JPG"), staged[0].base);
    test::writeBytes(data2("FOTO/FOTO2024/91_24_1_PREV_WEB.JPG"), staged[0].large);
    test::writeBytes(data2("FOTO/FOTO2024/91_24_1_PREV_MAX.JPG"), staged[0].large);
    test::writeBytes(data2("FOTO/FOTO2024/92_24_1_PREV.JPG"), staged[1].base);

    ReadOrderTransfer(inst.session, importRead(m_received, "69/24"));

    // Those files hold exactly what this transfer brings, so the read keeps the sender's names
    // instead of choosing free 69/24 names.
    expectInstalled("69/24", {"FOTO\\FOTO2024\\91_24_1_PREV.JPG", "FOTO\\FOTO2024\\92_24_1_PREV.JPG"}, staged);
}

// The receiving lot's own 31/24 keeps its scanned documents when another
// branch's 31/24 arrives: scans not the order's own go under free names, and
// the order's scan list names them.
TEST_F(TransferFileTest, ReceivedScansNeverReplaceAnotherOrdersDocuments)
{
    // The target's own 31/24 has scans with the same names as the branch's, plus a note and an
    // unlisted leftover.pdf. Importing the branch order as 61/24 renames every received scan, so
    // none of those files changes.
    test::putOrder(inst.session, kAlias1, "31/24", "branch", kIntake);
    inst.writeFile("DATA/Info/2024/Scan_31_24.txt", {"31_24_sken1.jpg", "TP", "31_24_sken2.jpg", "smlouva"});
    test::writeBytes(data1("Info/2024/31_24_sken1.jpg"), "branch TP");
    test::writeBytes(data1("Info/2024/31_24_sken2.jpg"), "branch contract");
    test::putOrder(inst.session, kAlias2, "31/24", "own", kIntake);
    inst.writeFile("DATA2/Info/2024/Scan_31_24.txt", {"31_24_sken1.jpg", "TP", "31_24_sken2.jpg", "smlouva"});
    inst.writeFile("DATA2/Info/2024/Pozn_31_24.txt", {"own note"});
    test::writeBytes(data2("Info/2024/31_24_sken1.jpg"), "own TP");
    test::writeBytes(data2("Info/2024/31_24_sken2.jpg"), "own contract");
    test::writeBytes(data2("Info/2024/leftover.pdf"), "nobody's");

    const auto send = [&](const QByteArray& mark) {
        const WrittenTransfer written = writeToBranch("31/24", "X", true);
        // a list may name anything plain: the receiving order's note and
        // list, a file nobody lists
        platform::TextFile::writeLines(staging("X/Scan_31_24.txt"),
                                       {"31_24_sken1.jpg", "TP", "31_24_sken2.jpg", "smlouva", "Pozn_31_24.txt",
                                        "poznámka", "SCAN_31_24.TXT", "seznam", "leftover.pdf", "zbytek"});
        for (const char* name : {"31_24_sken1.jpg", "31_24_sken2.jpg", "Pozn_31_24.txt", "SCAN_31_24.TXT", "leftover.pdf"})
            test::writeBytes(staging("X/") + name, mark + " " + name);
        return written.filePath;
    };
    const auto before = filesUnder(inst.dataDirectory("DATA2") + "Info");
    // The file entries are numbered 1 to 5 in list order. Each keeps its extension as sent,
    // including the upper-case .TXT, and the descriptions stay unchanged.
    const QStringList expected{"61_24_1.jpg", "TP", "61_24_2.jpg", "smlouva", "61_24_3.txt", "poznámka",
                               "61_24_4.TXT", "seznam", "61_24_5.pdf", "zbytek"};
    const char* sent[] = {"31_24_sken1.jpg", "31_24_sken2.jpg", "Pozn_31_24.txt", "SCAN_31_24.TXT", "leftover.pdf"};

    // On the second pass the same names arrive again. They now belong to 61/24, so they are
    // overwritten in place: the list stays the same and only the contents change to "again".
    for (const QByteArray& mark : {QByteArray("first"), QByteArray("again")}) {
        SCOPED_TRACE(mark.toStdString());
        ReadOrderTransfer(inst.session, importRead(send(mark), "61/24"));
        // received again: the order's own names are updated in place
        const QStringList list =
            platform::TextFile::readLines(data2("Info/2024/Scan_61_24.txt")).value_or(QStringList());
        EXPECT_EQ(list.join('|').toStdString(), expected.join('|').toStdString());
        // expected[i * 2] is the i-th file name, because the list alternates names and
        // descriptions.
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(test::fileBytes(data2("Info/2024/" + expected[i * 2])).toStdString(),
                      (mark + " " + sent[i]).toStdString());
        }
        const auto after = filesUnder(inst.dataDirectory("DATA2") + "Info");
        // Files present before the first pass, including the receiving 31/24's scans, its note and
        // leftover.pdf, keep their bytes through both passes.
        for (const auto& [path, bytes] : before) {
            ASSERT_TRUE(after.count(path)) << path.toStdString();
            EXPECT_EQ(after.at(path), bytes) << path.toStdString();
        }
    }
}

// The local transfer installs by the same rule: the target's order received
// from a branch keeps its photograph.
TEST_F(TransferFileTest, ALocalTransferNeverReplacesTheTargetsPhotographs)
{
    // The target's 61/24 lists 31_24_1_PREV.JPG with both companions. Transferring the local 31/24
    // as 70/24 must install under 70_24_1 names and leave those files alone.
    test::putOrder(inst.session, kAlias2, "61/24", "received", kIntake, {"FOTO\\FOTO2024\\31_24_1_PREV.JPG"});
    putPhotos(inst.dataDirectory("DATA2"), "31_24_1_PREV", true, true, 50);
    const auto before = filesUnder(inst.dataDirectory("DATA2") + "FOTO");
    test::putOrder(inst.session, kAlias1, "31/24", "src", kIntake, {"FOTO\\FOTO2024\\31_24_1.JPG"});
    putPhotos(inst.dataDirectory("DATA"), "31_24_1", true, true, 60);

    ReadOrderTransfer(inst.session, localRead(writeLocal("31/24", "70/24")));

    for (const auto& [path, bytes] : before)
        EXPECT_EQ(digest(test::fileBytes(inst.dataDirectory("DATA2") + "FOTO/" + path)), bytes) << path.toStdString();
    const QString listed = readRow(inst.session, kAlias2, "Prehledy.DB", "70/24").value("FOTKY").text;
    EXPECT_EQ(listed, "FOTO\\FOTO2024\\70_24_1.JPG");
    const auto same = [&](const char* target, const char* source) {
        EXPECT_EQ(digest(test::fileBytes(data2(target))), digest(test::fileBytes(data1(source)))) << target;
    };
    // As in the other local copies, both the _MAX and the _WEB companion come from the source's
    // _WEB file.
    same("FOTO/FOTO2024/70_24_1.JPG", "FOTO/FOTO2024/31_24_1.JPG");
    same("FOTO/FOTO2024/70_24_1_MAX.JPG", "FOTO/FOTO2024/31_24_1_WEB.JPG");
    same("FOTO/FOTO2024/70_24_1_WEB.JPG", "FOTO/FOTO2024/31_24_1_WEB.JPG");
}
