/*
 * Drives the order-conversion maintenance operations against a TestInstallation set to kToday. It
 * checks what each operation leaves behind: the rows of TablePrijeti, TablePrehledy and
 * TableTSvyb, the photo and Info files under the data directory, the cislovani.ini number series,
 * and the warnings recorded by the scripted dialogs. ConversionFixture seeds orders and files and
 * builds requests. ConversionTest runs once per engine parameter, while ConversionFileTest is
 * fixed to the Files engine so it can replay recorded PendingFileWork steps directly. Each test
 * seeds its data, runs one operation, then reads tables back through close-and-reopen helpers.
 */
#include "EngineParam.h"
#include "TestInstallation.h"

#include "orders/PendingFileWork.h"
#include "orders/maintenance/OrderConversion.h"
#include "orders/maintenance/OrderFiles.h"
#include "platform/Error.h"
#include "platform/IniFile.h"
#include "store/OrderRecords.h"
#include "store/Transaction.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <functional>

using namespace vigilo;
using namespace vigilo::maintenance;
using store::Table;

namespace {

// Day passed to every installation; converted buyouts are expected to take it as their intake
// date, and its year names the current Info directory (Info/2024).
const QDate kToday(2024, 3, 14);

// Holds the helpers shared by both suites; it has no gtest base of its own, so it can be mixed
// into both a parameterised fixture and a plain one.
class ConversionFixture {
protected:
    // The engine comes from the test parameter or is fixed by the subclass; inst is built before
    // any helper can run.
    explicit ConversionFixture(test::Engine engine) : inst(kToday, engine) {}

    test::TestInstallation inst;

    // Joins without inserting a separator, so callers pass paths such as "INI/cislovani.ini" with
    // no leading slash.
    QString data(const QString& relative = {}) const { return inst.dataDirectory() + relative; }

    void touch(const QString& relative, const QByteArray& content = "x")
    {
        const QString path = data(relative);
        // Missing parent directories are created first, so a test can drop a file into any year
        // directory without setting that directory up.
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        // ASSERT_TRUE inside a void helper returns only from touch, not from the calling test,
        // which then goes on without the file.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    bool exists(const QString& relative) const { return QFileInfo::exists(data(relative)); }

    // An order in the three tables: intake, overview, free-text technical state.
    void addOrder(const QString& number, const QString& contract, const QDate& intake, const QString& invoice = {},
                  const QString& photos = {})
    {
        // Each table is opened before append and closed after post; the row and hasRow helpers
        // later reopen it to find the row.
        Table& prijeti = inst.data->TablePrijeti;
        prijeti.open();
        prijeti.append();
        prijeti.setText("CIS_ZAK", number);
        prijeti.setText("TYP_SMLOUVY", contract);
        prijeti.setDate("DATUM_PRIJETI", intake);
        prijeti.setText("TYP_FAKTURY", invoice);
        // Both price fields are filled so the tests can see which one a conversion clears: buyout
        // empties PRODEJNI_CENA and keeps VYKUP_PRODEJNI_CENA, mediation empties
        // VYKUP_PRODEJNI_CENA.
        prijeti.setText("PRODEJNI_CENA", "150000");
        prijeti.setText("VYKUP_PRODEJNI_CENA", "120000");
        prijeti.setText("ZNACKA_VOZIDLA", "Škoda");
        // A discount is set so a conversion to buyout can be seen resetting SLEVA and DATUM_SLEVY.
        prijeti.setBoolean("SLEVA", true);
        prijeti.setDate("DATUM_SLEVY", intake.addDays(30));
        prijeti.post();
        prijeti.close();
        Table& prehledy = inst.data->TablePrehledy;
        // PORADI is requested from nextPoradi before the new row is appended.
        const qint64 poradi = store::OrderRecords::nextPoradi(prehledy);
        prehledy.append();
        prehledy.setInteger("PORADI", poradi);
        prehledy.setText("CIS_ZAK", number);
        prehledy.setText("TYP_SMLOUVY", contract);
        prehledy.setDate("DAT_PRIJETI", intake);
        prehledy.setText("STAV_ZAKAZKY", "nabízeno");
        prehledy.setInteger("PRODEJ_CENA", 150000);
        // SLEVA_CENA, DAT_SLEVY and JIZ_SLEVENO are given values that a buyout conversion is
        // expected to reset (to 0, a cleared date and true).
        prehledy.setInteger("SLEVA_CENA", 140000);
        prehledy.setDate("DAT_SLEVY", intake.addDays(30));
        prehledy.setBoolean("JIZ_SLEVENO", false);
        prehledy.setText("REZ_JMENO", "Jan Novák");
        prehledy.setText("TYP_FAKTURY", invoice);
        // photos is a CRLF-separated list of backslash paths, the form a conversion rewrites to
        // the new number.
        prehledy.setText("FOTKY", photos);
        prehledy.post();
        prehledy.close();
        Table& ts = inst.data->TableTSvyb;
        ts.open();
        ts.append();
        ts.setText("CIS_ZAK", number);
        // One field is enough; tests only check that this row follows the order to its new number.
        ts.setText("LAK", "zachovalý");
        ts.post();
        ts.close();
    }

    // Writes the same four keys into both series sections; with these settings, prefix "24" and
    // counter 310 are expected to yield 310/24, or V310/24 as a buyout.
    void setBuyoutSeries(const QString& prefixYear, int counter)
    {
        platform::IniFile ini(data("INI/cislovani.ini"));
        for (const QString& section : {QStringLiteral("Odkoupeni"), QStringLiteral("Zprostredkovani")}) {
            ini.setText(section, "Predcisli", prefixYear);
            ini.setText(section, "Poradi", QString::number(counter));
            ini.setText(section, "Lomitko", "1");
            ini.setText(section, "Doplnit_Rok", "1");
        }
        // The file must be saved before the operation runs, because the operation reads the series
        // from disk.
        ini.save();
    }

    MaintenanceRequest request(const QString& mode, const QString& typed, bool buyoutChosen = false)
    {
        MaintenanceRequest r;
        r.mode = mode;
        r.order.typedNumber = typed;
        // With buyoutChosen the number gets a V prefix, e.g. typed "20/23" becomes "V20/23", while
        // typedNumber keeps the text as typed.
        r.order.number = buyoutChosen ? "V" + typed : typed;
        r.order.buyoutChosen = buyoutChosen;
        return r;
    }

    // Positions the table on the order, or fails the test.
    Table& row(Table& table, const QString& number)
    {
        // Closing and reopening makes rows posted by the operation under test visible; EXPECT
        // rather than ASSERT lets the test go on after reporting the table and number.
        table.close();
        table.open();
        EXPECT_TRUE(table.locate("CIS_ZAK", number)) << table.tableName().toStdString() << " " << number.toStdString();
        return table;
    }
    bool hasRow(Table& table, const QString& number)
    {
        table.close();
        table.open();
        return table.locate("CIS_ZAK", number);
    }
    // Only Warning texts are compared; manual-number prompts are recorded under a different kind.
    QStringList messages() const { return inst.dialogs.texts(test::ScriptedDialogs::Kind::Warning); }
};

// The conversions on either engine.
class ConversionTest : public ::testing::TestWithParam<test::Engine>, protected ConversionFixture {
protected:
    // GetParam is valid in the constructor of a TestWithParam fixture, so the engine is known
    // before inst is built.
    ConversionTest() : ConversionFixture(GetParam()) {}
    // SetUp runs after construction, so the check sees the installation built for this engine.
    void SetUp() override { VIGILO_SKIP_WITHOUT_SERVER(inst); }
};

// Where the table files themselves matter.
class ConversionFileTest : public ::testing::Test, protected ConversionFixture {
protected:
    // Fixed to the Files engine because its test compares the table file Prijeti.DB byte for byte.
    ConversionFileTest() : ConversionFixture(test::Engine::Files) {}
};

} // namespace

// Each ConversionTest runs for every engine in kBothEngines and again under the kWorkstation set,
// named by engineName.
INSTANTIATE_TEST_SUITE_P(Engines, ConversionTest, test::kBothEngines, test::engineName);
INSTANTIATE_TEST_SUITE_P(Workstation, ConversionTest, test::kWorkstation, test::engineName);

TEST_P(ConversionTest, MediationToBuyoutInPlaceMovesRowsAndFiles)
{
    // The intake year (2023) differs from kToday's, so the order's notes must be renamed in
    // Info/2023 and also copied to Info/2024.
    addOrder("124/24", "ZPROSTREDKOVANI", QDate(2023, 11, 2), {},
             "FOTO\\FOTO2023\\124_24_1.JPG\r\nFOTO\\FOTO2023\\124_24_2.JPG");
    // The _MAX and _WEB variants are not listed in FOTKY, but they are expected to be renamed
    // together with their base photo.
    for (const char* f : {"124_24_1.JPG", "124_24_1_MAX.JPG", "124_24_1_WEB.JPG", "124_24_2.JPG"})
        touch(QStringLiteral("FOTO/FOTO2023/") + f);
    touch("Info/2023/Pozn_124_24.txt", "note");
    // The scan list alternates lines of file name and description; the named document is expected
    // to follow the list into the current year.
    touch("Info/2023/Scan_124_24.txt", "smlouva.pdf\r\nkupní smlouva\r\n");
    touch("Info/2023/smlouva.pdf", "pdf");
    setBuyoutSeries("24", 310);

    // A mediation order is typed without a V, so buyoutChosen stays false.
    ToBuyoutOperation(inst.context, *inst.data).run(request("ZPR-VYK", "124/24"));

    // The double spaces around the numbers are part of the expected text.
    EXPECT_EQ(messages(), QStringList{"Zakázka číslo  124/24  byla převedena do vykoupených vozidel pod číslem  310/24."});
    // The row is renamed in place, not duplicated, so the old number disappears.
    EXPECT_FALSE(hasRow(inst.data->TablePrijeti, "124/24"));
    Table& prijeti = row(inst.data->TablePrijeti, "V310/24");
    EXPECT_EQ(prijeti.text("TYP_SMLOUVY"), "VYKUP");
    EXPECT_EQ(prijeti.date("DATUM_PRIJETI"), kToday);
    EXPECT_EQ(prijeti.text("PRODEJNI_CENA"), "");
    EXPECT_EQ(prijeti.text("VYKUP_PRODEJNI_CENA"), "120000");
    EXPECT_FALSE(prijeti.boolean("SLEVA"));
    // The discount date must no longer hold intake plus 30 days; it reads back as the fixed text
    // shown.
    EXPECT_EQ(prijeti.text("DATUM_SLEVY"), "30.12.1899");
    Table& prehledy = row(inst.data->TablePrehledy, "V310/24");
    EXPECT_EQ(prehledy.text("TYP_SMLOUVY"), "VYKUP");
    EXPECT_EQ(prehledy.date("DAT_PRIJETI"), kToday);
    EXPECT_EQ(prehledy.integer("SLEVA_CENA"), 0);
    EXPECT_TRUE(prehledy.boolean("JIZ_SLEVENO"));
    EXPECT_EQ(prehledy.text("DAT_SLEVY"), "30.12.1899");
    // Each file name is rewritten from 124_24 to V310_24, and the FOTO2023 directory is kept.
    EXPECT_EQ(prehledy.text("FOTKY"), "FOTO\\FOTO2023\\V310_24_1.JPG\r\nFOTO\\FOTO2023\\V310_24_2.JPG");
    EXPECT_TRUE(hasRow(inst.data->TableTSvyb, "V310/24"));
    for (const char* f : {"V310_24_1.JPG", "V310_24_1_MAX.JPG", "V310_24_1_WEB.JPG", "V310_24_2.JPG"})
        EXPECT_TRUE(exists(QStringLiteral("FOTO/FOTO2023/") + f)) << f;
    // The originals are moved because no other order shows them; compare
    // PhotographsSharedWithACopyAreCopiedNotMoved.
    EXPECT_FALSE(exists("FOTO/FOTO2023/124_24_1.JPG"));
    // renamed in the intake year, copied to the current one with the documents
    EXPECT_TRUE(exists("Info/2023/Pozn_V310_24.txt"));
    EXPECT_FALSE(exists("Info/2023/Pozn_124_24.txt"));
    EXPECT_TRUE(exists("Info/2024/Pozn_V310_24.txt"));
    EXPECT_TRUE(exists("Info/2024/Scan_V310_24.txt"));
    EXPECT_TRUE(exists("Info/2024/smlouva.pdf"));
    // The document is copied, not moved, so the intake year keeps its own copy.
    EXPECT_TRUE(exists("Info/2023/smlouva.pdf"));
}

TEST_P(ConversionTest, RefusalsChangeNothing)
{
    struct Case {
        const char* mode;
        QString number;
        QString contract;
        QString invoice;
        QString message;
    };
    // Each order's contract or invoice rules out its mode: an invoiced (HOTOVE) mediation or an
    // existing VYKUP order for ZPR-VYK, a VYKUP order for ZPR-VYK_PRODANE, and a mediation or an
    // invoiced buyout for VYK-ZPR.
    const Case cases[] = {
        {"ZPR-VYK", "7/24", "ZPROSTREDKOVANI", "HOTOVE",
         "Převod není logický!  Zakázka číslo  7/24  je buď evidována ve vykoupených vozidlech, nebo již byla prodána. "},
        {"ZPR-VYK", "V8/24", "VYKUP", "",
         "Převod není logický!  Zakázka číslo  V8/24  je buď evidována ve vykoupených vozidlech, nebo již byla prodána. "},
        {"ZPR-VYK_PRODANE", "V9/24", "VYKUP", "",
         "Převod není logický!  Zakázka číslo  V9/24  je buď evidována ve vykoupených vozidlech, nebo již byla prodána. "},
        {"VYK-ZPR", "10/24", "ZPROSTREDKOVANI", "",
         "Převod není logický!  Zakázka číslo  10/24  je buď evidována ve zprostředkovaných vozidlech, nebo již byla prodána. "},
        {"VYK-ZPR", "V11/24", "VYKUP", "HOTOVE",
         "Převod není logický!  Zakázka číslo  V11/24  je buď evidována ve zprostředkovaných vozidlech, nebo již byla prodána. "},
    };
    setBuyoutSeries("24", 300);
    // The series file is captured byte for byte, so the test can show that no refused conversion
    // issued a number.
    const QByteArray seriesBefore = [&] { QFile f(data("INI/cislovani.ini")); f.open(QIODevice::ReadOnly); return f.readAll(); }();
    for (const Case& c : cases) {
        // Cleared on every pass so messages() holds only this case's warning.
        inst.dialogs.clear();
        addOrder(c.number, c.contract, QDate(2024, 1, 5), c.invoice);
        MaintenanceRequest r = request(c.mode, c.number);
        // The mode picks the operation; every case that is neither ZPR-VYK nor VYK-ZPR goes to
        // SoldToBuyoutOperation.
        if (QString(c.mode) == "ZPR-VYK")
            ToBuyoutOperation(inst.context, *inst.data).run(r);
        else if (QString(c.mode) == "VYK-ZPR")
            ToMediationOperation(inst.context, *inst.data).run(r);
        else
            SoldToBuyoutOperation(inst.context, *inst.data).run(r);
        EXPECT_EQ(messages(), QStringList{c.message}) << c.mode;
        EXPECT_TRUE(hasRow(inst.data->TablePrijeti, c.number)) << c.mode;
        // The contract is read from TablePrehledy as well, proving neither table was converted.
        EXPECT_EQ(row(inst.data->TablePrehledy, c.number).text("TYP_SMLOUVY"), c.contract);
    }
    QFile f(data("INI/cislovani.ini"));
    f.open(QIODevice::ReadOnly);
    EXPECT_EQ(f.readAll(), seriesBefore); // no number was issued
    // an order that does not exist: nothing, not even a message
    inst.dialogs.clear();
    ToBuyoutOperation(inst.context, *inst.data).run(request("ZPR-VYK", "999/24"));
    // newNumber is empty here too; since no missing-number warning appears, the missing-order
    // check must run before the number check seen at the end of the renumbering test.
    RenumberOperation(inst.context, *inst.data).run(request("PREC-ZAK", "999/24"));
    EXPECT_TRUE(inst.dialogs.shown.empty());
}

TEST_P(ConversionTest, SoldMediationBecomesBuyoutUnderItsOwnNumber)
{
    addOrder("55", "ZPROSTREDKOVANI", QDate(2024, 2, 1), "HOTOVE");
    // V55 already exists; the expected VV55 shows the conversion avoids that number and leaves V55
    // alone.
    addOrder("V55", "VYKUP", QDate(2024, 2, 2));
    touch("Info/2024/Pozn_55.txt");
    SoldToBuyoutOperation(inst.context, *inst.data).run(request("ZPR-VYK_PRODANE", "55"));
    EXPECT_EQ(messages(), QStringList{"Zakázka číslo  55  byla převedena do vykoupených vozidel pod číslem  VV55."});
    Table& prijeti = row(inst.data->TablePrijeti, "VV55");
    EXPECT_EQ(prijeti.text("TYP_SMLOUVY"), "VYKUP");
    // A sold order's price is expected as "0", not the empty text the unsold conversion leaves.
    EXPECT_EQ(prijeti.text("PRODEJNI_CENA"), "0");
    EXPECT_EQ(prijeti.text("TYP_FAKTURY"), "HOTOVE"); // the sale is kept
    // The sold order keeps its own intake date, unlike the unsold conversion, which takes kToday.
    EXPECT_EQ(prijeti.date("DATUM_PRIJETI"), QDate(2024, 2, 1));
    EXPECT_TRUE(hasRow(inst.data->TablePrijeti, "V55")); // the other order is untouched
    EXPECT_TRUE(hasRow(inst.data->TableTSvyb, "VV55"));
    EXPECT_TRUE(exists("Info/2024/Pozn_VV55.txt"));
}

TEST_P(ConversionTest, BuyoutToMediationTakesAMediationNumber)
{
    // Intake and photo directory are both in kToday's year, so nothing needs copying to another
    // year.
    addOrder("V20/23", "VYKUP", QDate(2024, 1, 10), {}, "FOTO\\FOTO2024\\V20_23_1.JPG");
    touch("FOTO/FOTO2024/V20_23_1.JPG");
    touch("FOTO/FOTO2024/V20_23_1_WEB.JPG");
    // The same settings feed the Zprostredkovani section used here, so counter 41 with prefix 24
    // yields 41/24.
    setBuyoutSeries("24", 41);
    // buyoutChosen turns typed 20/23 into V20/23, the row that addOrder created.
    ToMediationOperation(inst.context, *inst.data).run(request("VYK-ZPR", "20/23", true));
    EXPECT_EQ(messages(),
              QStringList{"Zakázka číslo  V20/23  byla převedena na zprostředkování prodeje pod číslem  41/24."});
    Table& prijeti = row(inst.data->TablePrijeti, "41/24");
    EXPECT_EQ(prijeti.text("TYP_SMLOUVY"), "ZPROSTREDKOVANI");
    EXPECT_EQ(prijeti.text("VYKUP_PRODEJNI_CENA"), "");
    // The V is dropped as well as the number changed: V20_23 becomes 41_24 in the path.
    EXPECT_EQ(row(inst.data->TablePrehledy, "41/24").text("FOTKY"), "FOTO\\FOTO2024\\41_24_1.JPG");
    EXPECT_TRUE(exists("FOTO/FOTO2024/41_24_1.JPG"));
    EXPECT_TRUE(exists("FOTO/FOTO2024/41_24_1_WEB.JPG"));
    // same year: nothing is copied anywhere else
    EXPECT_EQ(QDir(data("Info")).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList());
}

TEST_P(ConversionTest, RenumberingKeepsTheContractAndRefusesAUsedNumber)
{
    addOrder("V55", "VYKUP", QDate(2022, 6, 1));
    // V61 exists so that the first attempt collides.
    addOrder("V61", "VYKUP", QDate(2024, 1, 1));
    touch("Info/2022/Pozn_V55.txt");
    // With buyoutChosen, both the source and the new number get the V, so "61" is checked as V61.
    MaintenanceRequest r = request("PREC-ZAK", "55", true);
    r.newNumber = "61";
    RenumberOperation(inst.context, *inst.data).run(r);
    EXPECT_EQ(messages(), QStringList{"Zakázka číslo  V61  již v evidenci existuje !  Převod nebude proveden."});
    // The refusal leaves both the row and its note as they were.
    EXPECT_TRUE(hasRow(inst.data->TablePrijeti, "V55"));
    EXPECT_TRUE(exists("Info/2022/Pozn_V55.txt"));

    inst.dialogs.clear();
    r.newNumber = "60";
    RenumberOperation(inst.context, *inst.data).run(r);
    // The message shows the bare new number while the row becomes V60, so a buyout keeps its V
    // when renumbered.
    EXPECT_EQ(messages(), QStringList{"Zakázka číslo  V55  byla převedena na číslo  60."});
    EXPECT_EQ(row(inst.data->TablePrijeti, "V60").text("TYP_SMLOUVY"), "VYKUP");
    EXPECT_TRUE(hasRow(inst.data->TablePrehledy, "V60"));
    // an earlier intake year: renamed there and copied to this year
    EXPECT_TRUE(exists("Info/2022/Pozn_V60.txt"));
    EXPECT_TRUE(exists("Info/2024/Pozn_V60.txt"));

    inst.dialogs.clear();
    // request leaves newNumber empty, which is refused with a missing-number warning.
    r = request("PREC-ZAK", "60", true);
    RenumberOperation(inst.context, *inst.data).run(r);
    EXPECT_EQ(messages(), QStringList{"Nebylo zadáno číslo zakázky !  Převod nebude proveden."});
}

TEST_P(ConversionTest, RenamesNeverReplaceAnExistingFile)
{
    addOrder("5/24", "ZPROSTREDKOVANI", QDate(2024, 1, 3), {}, "FOTO\\FOTO2024\\5_24_1.JPG");
    touch("FOTO/FOTO2024/5_24_1.JPG", "mine");
    // A file already named for the target number holds different content.
    touch("FOTO/FOTO2024/6_24_1.JPG", "someone else's");
    MaintenanceRequest r = request("PREC-ZAK", "5/24");
    r.newNumber = "6/24";
    RenumberOperation(inst.context, *inst.data).run(r);
    QFile kept(data("FOTO/FOTO2024/6_24_1.JPG"));
    kept.open(QIODevice::ReadOnly);
    // The existing file keeps its bytes, and the source photo stays in place rather than being
    // lost.
    EXPECT_EQ(kept.readAll(), "someone else's");
    EXPECT_TRUE(exists("FOTO/FOTO2024/5_24_1.JPG"));
}

TEST_P(ConversionTest, NoNumberGivenChangesNothingInBothLanguages)
{
    addOrder("3/24", "ZPROSTREDKOVANI", QDate(2024, 1, 3));
    platform::IniFile ini(data("INI/cislovani.ini"));
    // Rucne=1 makes the buyout conversion ask for the number; with no manual numbers scripted,
    // each prompt yields none.
    ini.setText("Odkoupeni", "Rucne", "1");
    ini.save();
    ToBuyoutOperation(inst.context, *inst.data).run(request("ZPR-VYK", "3/24"));
    // Mena=Sk switches the warning text and its caption to the second set, as the expected lists
    // show.
    inst.setSetting("Ostatni", "Mena", "Sk");
    ToBuyoutOperation(inst.context, *inst.data).run(request("ZPR-VYK", "3/24"));
    EXPECT_EQ(messages(), (QStringList{"Nebylo zadáno číslo zakázky !  Převod nebude proveden.",
                                       "Nebolo zadané číslo zákazky!   Prevod nebude vykonaný."}));
    QStringList captions;
    for (const auto& shown : inst.dialogs.shown) {
        if (shown.kind == test::ScriptedDialogs::Kind::Warning)
            captions << shown.caption;
    }
    EXPECT_EQ(captions, (QStringList{"Upozornění ...", "Upozornenie ..."}));
    // Both runs reached the manual-number prompt before refusing.
    EXPECT_EQ(inst.dialogs.texts(test::ScriptedDialogs::Kind::ManualNumber).size(), 2);
    EXPECT_TRUE(hasRow(inst.data->TablePrijeti, "3/24"));
}

TEST_P(ConversionTest, HostileScanListNamesStayInTheYearDirectory)
{
    addOrder("4/24", "ZPROSTREDKOVANI", QDate(2023, 5, 5));
    // The list names a parent-directory path, an absolute path and one plain file, each followed
    // by a description line.
    touch("Info/2023/Scan_4_24.txt", "..\\..\\PRG\\Vigilo.ini\r\nx\r\n/etc/passwd\r\nx\r\nok.pdf\r\nx\r\n");
    touch("Info/2023/ok.pdf");
    MaintenanceRequest r = request("PREC-ZAK", "4/24");
    r.newNumber = "44/24";
    RenumberOperation(inst.context, *inst.data).run(r);
    EXPECT_TRUE(exists("Info/2024/ok.pdf"));
    // Only two files reach Info/2024, so neither out-of-directory name was copied.
    EXPECT_EQ(QDir(data("Info/2024")).entryList(QDir::Files).size(), 2); // the list and ok.pdf
    // Also checks that no file was created in an Info/PRG directory.
    EXPECT_FALSE(QFileInfo::exists(inst.root() + "DATA/Info/PRG/Vigilo.ini"));
}

// A number the order tables cannot hold whole, or one that names a path, is
// refused before any row, file or series changes.
TEST_P(ConversionTest, NumbersThatCannotBeStoredAreRefusedBeforeAnythingIsWritten)
{
    {
        // The scope destroys ini right after save. Predcisli 2024, counter 10000 and Doplnit_Rok 0
        // are expected to make the next buyout number V2024/10000: eleven characters, one more
        // than the message allows.
        platform::IniFile ini(data("INI/cislovani.ini"));
        ini.setText("Odkoupeni", "Predcisli", "2024");
        ini.setText("Odkoupeni", "Poradi", "10000");
        ini.setText("Odkoupeni", "Lomitko", "1");
        ini.setText("Odkoupeni", "Doplnit_Rok", "0");
        ini.save();
    }
    // Rereads the file on each call, so every case is compared with the state before any case ran.
    const auto seriesText = [&] {
        QFile f(data("INI/cislovani.ini"));
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    };
    const QByteArray seriesBefore = seriesText();
    addOrder("5/24", "ZPROSTREDKOVANI", QDate(2024, 1, 3), {}, "FOTO\\FOTO2024\\5_24_1.JPG");
    touch("FOTO/FOTO2024/5_24_1.JPG");

    struct Case {
        const char* mode;
        QString newNumber;
        QString message;
    };
    const Case cases[] = {
        {"ZPR-VYK", {}, "Číslo zakázky  V2024/10000  je delší než 10 znaků a nelze je uložit.  Nic nebylo změněno."},
        {"PREC-ZAK", "12345678901",
         "Číslo zakázky  12345678901  je delší než 10 znaků a nelze je uložit.  Nic nebylo změněno."},
        {"PREC-ZAK", "..\\..\\..\\",
         "Číslo zakázky  ..\\..\\..\\  obsahuje nepřípustné znaky (\\ : * ? \" < > | nebo ..).  Nic nebylo změněno."},
        {"PREC-ZAK", "5:24", "Číslo zakázky  5:24  obsahuje nepřípustné znaky (\\ : * ? \" < > | nebo ..).  Nic nebylo změněno."},
        {"PREC-ZAK", ".5", "Číslo zakázky  .5  začíná tečkou a soubory zakázky podle něj pojmenovat nelze.  Nic nebylo změněno."},
    };
    for (const Case& c : cases) {
        // Every case starts from the same order 5/24, which each refusal must leave unchanged.
        MaintenanceRequest r = request(c.mode, "5/24");
        r.newNumber = c.newNumber;
        // Refusals arrive as a thrown UserError rather than a warning dialog; reaching ADD_FAILURE
        // means the number was accepted.
        try {
            if (QString(c.mode) == "ZPR-VYK")
                ToBuyoutOperation(inst.context, *inst.data).run(r);
            else
                RenumberOperation(inst.context, *inst.data).run(r);
            ADD_FAILURE() << "accepted " << c.mode << " " << c.newNumber.toStdString();
        } catch (const UserError& e) {
            EXPECT_EQ(e.message(), c.message);
        }
        EXPECT_EQ(row(inst.data->TablePrijeti, "5/24").text("TYP_SMLOUVY"), "ZPROSTREDKOVANI") << c.mode;
        EXPECT_EQ(row(inst.data->TablePrehledy, "5/24").text("FOTKY"), "FOTO\\FOTO2024\\5_24_1.JPG");
        EXPECT_TRUE(exists("FOTO/FOTO2024/5_24_1.JPG"));
        // A refused ZPR-VYK must not advance the counter, even though the number was drawn from
        // it.
        EXPECT_EQ(seriesText(), seriesBefore); // the number was not issued either
    }
    // Checks that no photo was written into the installation root either.
    EXPECT_EQ(QDir(inst.root()).entryList(QStringList{"*.JPG"}, QDir::Files), QStringList());
}

// The copy to buyout shows its original's photograph files; converting the
// original afterwards must not take them away from the copy.
TEST_P(ConversionTest, PhotographsSharedWithACopyAreCopiedNotMoved)
{
    setBuyoutSeries("24", 300);
    addOrder("5/24", "ZPROSTREDKOVANI", QDate(2024, 1, 3), {}, "FOTO\\FOTO2024\\5_24_1.JPG");
    // V70/24 lists the very same photo path as 5/24.
    addOrder("V70/24", "VYKUP", QDate(2024, 1, 3), {}, "FOTO\\FOTO2024\\5_24_1.JPG");
    touch("FOTO/FOTO2024/5_24_1.JPG", "photo");
    touch("FOTO/FOTO2024/5_24_1_MAX.JPG", "large");
    MaintenanceRequest r = request("PREC-ZAK", "5/24");
    r.newNumber = "6/24";
    RenumberOperation(inst.context, *inst.data).run(r);
    EXPECT_EQ(row(inst.data->TablePrehledy, "6/24").text("FOTKY"), "FOTO\\FOTO2024\\6_24_1.JPG");
    EXPECT_TRUE(exists("FOTO/FOTO2024/6_24_1.JPG"));
    // The _MAX variant is copied along with its base, so both orders keep it.
    EXPECT_TRUE(exists("FOTO/FOTO2024/6_24_1_MAX.JPG"));
    EXPECT_TRUE(exists("FOTO/FOTO2024/5_24_1.JPG")); // V70/24 still shows it
    EXPECT_TRUE(exists("FOTO/FOTO2024/5_24_1_MAX.JPG"));
}

// Two workstations convert one order: the second one's user is still typing
// the new number when the first one's conversion commits. The second must
// neither convert anything nor take the order's note to its own number.
TEST_P(ConversionTest, AnOrderConvertedMeanwhileByAnotherProgramIsLeftToIt)
{
    addOrder("124/24", "ZPROSTREDKOVANI", QDate(2024, 1, 5));
    touch("Info/2024/Pozn_124_24.txt", "note");
    {
        platform::IniFile ini(data("INI/cislovani.ini"));
        // Manual numbering makes the operation call manualOrderNumber, which this test uses to
        // inject the other program's change.
        ini.setText("Odkoupeni", "Rucne", "1");
        ini.save();
    }
    // The other program's rows are committed; its note rename comes after.
    struct TypingWhileAnotherConverts : test::ScriptedDialogs {
        // Runs inside the prompt, before the scripted answer is returned, so the other change
        // lands after the operation has found the order but before it writes.
        std::function<void()> meanwhile;
        QString manualOrderNumber(const QString& heading) override
        {
            meanwhile();
            return ScriptedDialogs::manualOrderNumber(heading);
        }
    } dialogs;
    // The number the prompt answers with.
    dialogs.manualNumbers = {"311/24"};
    dialogs.meanwhile = [&] {
        // Renames the order's rows in all three tables to V310/24 and closes each, as the other
        // workstation's committed conversion would.
        for (Table* table : {&inst.data->TablePrijeti, &inst.data->TablePrehledy, &inst.data->TableTSvyb}) {
            row(*table, "124/24").edit();
            table->setText("CIS_ZAK", "V310/24");
            table->post();
            table->close();
        }
    };
    // Built on the custom dialogs; the directory, environment and settings are copied from
    // inst.context so only the dialogs differ.
    environment::Context context(inst.session, dialogs, inst.clock);
    context.programDirectory = inst.context.programDirectory;
    context.environment = inst.context.environment;
    context.settings = inst.context.settings;

    try {
        // Expected to throw once it finds the order gone, before issuing V311/24 or touching the
        // note.
        ToBuyoutOperation(context, *inst.data).run(request("ZPR-VYK", "124/24"));
        ADD_FAILURE() << "converted an order that was gone";
    } catch (const UserError& e) {
        EXPECT_EQ(e.message(), "Zakázka pod uvedeným číslem neexistuje !");
    }
    EXPECT_FALSE(hasRow(inst.data->TablePrijeti, "V311/24"));
    EXPECT_TRUE(hasRow(inst.data->TablePrijeti, "V310/24"));
    EXPECT_TRUE(exists("Info/2024/Pozn_124_24.txt")); // for the other program to rename
    EXPECT_FALSE(exists("Info/2024/Pozn_V311_24.txt"));
}

// A conversion killed after its commit owes the move of its note and scans;
// the next run does it, and such a step touches nothing but files of a
// year directory, never replacing one.
TEST_F(ConversionFileTest, NoteMovesLeftByAKillAreDoneByTheNextRunInsideYearDirectoriesOnly)
{
    touch("Info/2023/Pozn_124_24.txt", "note");
    touch("Info/2023/Scan_124_24.txt", "smlouva.pdf\r\nkupní smlouva\r\n");
    touch("Info/2023/smlouva.pdf", "pdf");
    // Info/2024 already holds a smlouva.pdf with other content, which the copy must not replace.
    touch("Info/2024/smlouva.pdf", "another year's own");
    const QByteArray intake = [&] {
        QFile f(data("Prijeti.DB"));
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    using orders::PendingFileWork::InfoStep;
    // Derives the note and scan steps from the two file-name forms and the intake and current
    // years.
    const auto steps = OrderFiles(data()).noteAndScanMoves("124_24", "V310_24", "2023", "2024");
    // Prepared before the transaction below, which lists the ZURUV1 member.
    orders::PendingFileWork::prepare(inst.session, "ZURUV1");
    {
        store::Transaction tx(inst.session, {orders::PendingFileWork::member("ZURUV1")});
        for (const auto& step : steps)
            orders::PendingFileWork::recordInfoStep(tx, "ZURUV1", step.kind, step.from, step.to, "V310/24");
        // Two extra steps leave the year directories: a rename of the table file itself, and a
        // copy that climbs out of Info\2023 with ..; finish must skip both.
        orders::PendingFileWork::recordInfoStep(tx, "ZURUV1", InfoStep::Rename, "Prijeti.DB", "Info\\2024\\x.DB", "V310/24");
        orders::PendingFileWork::recordInfoStep(tx, "ZURUV1", InfoStep::Copy, "Info\\2023\\..\\..\\Prijeti.DB",
                                                "Info\\2024\\y.DB", "V310/24");
        // Committing without running any step leaves them recorded, as a conversion killed after
        // its commit would.
        tx.commit();
    }

    // Replays the recorded steps; the last check shows it also empties the pending table.
    orders::PendingFileWork::finish(inst.session, "ZURUV1");

    EXPECT_FALSE(exists("Info/2023/Pozn_124_24.txt"));
    EXPECT_TRUE(exists("Info/2023/Pozn_V310_24.txt"));
    EXPECT_TRUE(exists("Info/2024/Pozn_V310_24.txt"));
    EXPECT_TRUE(exists("Info/2024/Scan_V310_24.txt"));
    QFile document(data("Info/2024/smlouva.pdf"));
    ASSERT_TRUE(document.open(QIODevice::ReadOnly));
    EXPECT_EQ(document.readAll(), "another year's own");
    QFile table(data("Prijeti.DB"));
    ASSERT_TRUE(table.open(QIODevice::ReadOnly));
    // The table file is byte-identical, so neither stray step touched it.
    EXPECT_EQ(table.readAll(), intake);
    EXPECT_FALSE(exists("Info/2024/x.DB"));
    EXPECT_FALSE(exists("Info/2024/y.DB"));
    // Opens the pending table under member ZURUV1 to see what is left.
    store::Table pending(inst.session, "ZURUV1", orders::PendingFileWork::kTableName);
    pending.open();
    EXPECT_TRUE(pending.isEmpty());
}
