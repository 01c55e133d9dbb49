/*
 * Drives the order-transfer window TForm_PrevDoProstr through its widgets in a scripted test
 * installation, then checks what it leaves behind: the source and target environments' tables,
 * their numbering-series files, photographs and the dialogs shown. A fixture builds an
 * installation on one engine or a pair of engines and seeds a source order in ZURUV1. It opens the
 * window with a launch triple of mode, order number and tab word. Tests then click a target radio
 * button, a numbering choice and the confirm button BitBtn1, with the scripted dialogs answering
 * questions in order. Several cases stage half-done transfers and check that the same command
 * again finishes them without a second copy or an extra step of the series: a series held
 * elsewhere, a table held by another program, or a transfer killed after one commit and recorded
 * through PendingFileWork.
 */
#include "EngineParam.h"
#include "OrderFixture.h"
#include "TestInstallation.h"

#include "PrevDoProstr_Form/PrevDoProstr_Form.h"
#include "orders/Numbering.h"
#include "orders/OrderLayouts.h"
#include "orders/OrderRecords.h"
#include "orders/PendingFileWork.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "platform/TextFile.h"
#include "store/server/Pg.h"
#include "store/sqlite/Sqlite.h"
#include "store/Table.h"
#include "store/Transaction.h"
#include "tools/Installation.h"

#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>
#include <thread>

using namespace vigilo;
using test::readRow;
using test::rowCount;

namespace {

// kAlias1 is the source environment, whose files lie under DATA; kAlias2 is the target under
// DATA2. The tests pair them the same way when they read series("DATA2") after moving into
// kAlias2, and likewise ZURUV3 with DATA3 and ZURUV4 with DATA4.
const QString kAlias1 = QStringLiteral("ZURUV1");
const QString kAlias2 = QStringLiteral("ZURUV2");
// These are the exact Czech dialog texts, including their spacing and the trailing space of
// kOverwrite. dialogs.texts() is compared whole, so any change in wording or spacing fails the
// tests.
const QString kDone = QStringLiteral("Přenos zakázky byl proveden.");
const QString kOverwrite = QStringLiteral("Pod uvedeným číslem zakázky již zakázka EXISTUJE. Chcete ji přepsat? ");
const QString kNoNumber = QStringLiteral("Nebylo zadáno nové číslo zakázky !   Převod nebude proveden.");
// The tests that check for this question set DALSI/Evidovat_Pokladnu and give the source order
// cash-book rows. Where that setting is absent, as in WithoutKeepingNoCashBookQuestionIsAsked, the
// question does not appear.
const QString kCashBook = QStringLiteral("Chcete odstranit informace o této zakázce i z pokladní knihy?");

// An installation with the window's helpers, on the engines of the case.
class TransferWindowFixture {
protected:
    // The installation is built on the engine (or engine pair) given here and is shared by every
    // helper below.
    explicit TransferWindowFixture(test::Engine engine) : inst(engine) {}

    test::TestInstallation inst;

    // The launch triple is written into inst.context before the form is constructed, because the
    // form is built from that context. show() is needed before any isVisible check. The unique_ptr
    // owns the window, so it goes away when the test drops it.
    std::unique_ptr<TForm_PrevDoProstr> open(const QString& number, const QString& page = "EXPORT")
    {
        inst.context.launch = {"PRESUN", number, page};
        auto form = std::make_unique<TForm_PrevDoProstr>(inst.context, *inst.data);
        form->show();
        return form;
    }

    // Uses the date 5.3.2024, which later checks expect to find in DATUM_PRIJETI of the copied
    // row. The Prehledy fields set afterwards are the ones the window shows in Label5 to Label9;
    // for example, PRODEJ_CENA 289000 appears as "289000,- Kč".
    void putSourceOrder(const QString& number, const QStringList& photos = {})
    {
        test::putOrder(inst.session, kAlias1, number, "src", QDate(2024, 3, 5), photos);
        store::Table prehledy(inst.session, kAlias1, "Prehledy.DB");
        prehledy.open();
        prehledy.locate("CIS_ZAK", number);
        prehledy.edit();
        prehledy.setText("ZNACKA_TYP", "Škoda Octavia");
        prehledy.setInteger("PRODEJ_CENA", 289000);
        prehledy.setText("SPZ", "1BA 2345");
        prehledy.setText("ROKVYR", "2018");
        prehledy.setText("BARVA", "šedá");
        prehledy.post();
    }

    // Reads one key of an environment's INI/cislovani.ini. Mediation orders use the default
    // section, and buyout orders use "Odkoupeni". Poradi "1" means no number was issued. In
    // ANewNumberFromTheTargetSeriesAdvancesIt, issuing 1/24 moves Poradi to "2" and Cislo to
    // "2/24".
    QString series(const QString& environment, const QString& key, const QString& section = "Zprostredkovani")
    {
        return platform::IniFile(inst.dataDirectory(environment) + "INI/cislovani.ini").text(section, key);
    }

    // Resolves a relative path below DATA (data1) or DATA2 (data2) through Paths::resolve, the
    // same way later checks look for photographs.
    QString data1(const QString& rel) { return platform::Paths::resolve(inst.dataDirectory("DATA"), rel); }
    QString data2(const QString& rel) { return platform::Paths::resolve(inst.dataDirectory("DATA2"), rel); }
};

// Runs on the Files engine only, for window behaviour whose checks do not depend on the engine.
class TransferWindowTest : public ::testing::Test, protected TransferWindowFixture {
protected:
    TransferWindowTest() : TransferWindowFixture(test::Engine::Files) {}
};

// The cases that move an order: on both engines, and from files to a server,
// from a server to files and between two servers, where nothing commits both
// sides together.
class TransferWindowOnEngines : public ::testing::TestWithParam<test::Engine>, protected TransferWindowFixture {
protected:
    // GetParam() supplies the engine before the fixture builds its installation.
    // VIGILO_SKIP_WITHOUT_SERVER is applied in SetUp, once that installation exists.
    TransferWindowOnEngines() : TransferWindowFixture(GetParam()) {}
    void SetUp() override { VIGILO_SKIP_WITHOUT_SERVER(inst); }
};

// Each parameterised test runs once for every entry of kEnginePairs and of kWorkstation, and
// engineName gives each run its name.
INSTANTIATE_TEST_SUITE_P(Engines, TransferWindowOnEngines, test::kEnginePairs, test::engineName);
INSTANTIATE_TEST_SUITE_P(Workstation, TransferWindowOnEngines, test::kWorkstation, test::engineName);

} // namespace

TEST_F(TransferWindowTest, ShowsTheTabOfTheSubFunction)
{
    // mode and page form the launch; tab indexes TabExport (0), TabImport (1) or TabNastaveni (2)
    // in the tabs array below.
    struct Case {
        QString mode;
        QString page;
        int tab;
    };
    const Case cases[] = {
        {"PRESUN", "", 0}, {"PRESUN", "EXPORT", 0}, {"PRESUN", "IMPORT", 1},
        // A word the records program never passes shows the Export tab, not an empty window.
        {"PRESUN", "NASTAVENI", 2}, {"PRESUN", "EXPORTX", 0}, {"PRESUN", "export", 0},
    };
    // A fresh form is built for every case, so one case's set of shown tabs cannot carry over into
    // the next.
    for (const Case& c : cases) {
        inst.context.launch = {c.mode, "", c.page};
        TForm_PrevDoProstr form(inst.context, *inst.data);
        form.show();
        QWidget* const tabs[] = {form.TabExport, form.TabImport, form.TabNastaveni};
        // Only the shown tab is in the row, where neither the mouse nor a screen reader reaches another.
        EXPECT_EQ(form.PageControl1->count(), 1) << c.page.toStdString();
        // Worked case: page "IMPORT" expects tab 1. So TabImport alone is in PageControl1 and
        // visible, while indexes 0 and 2 are neither in the row nor visible.
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(form.PageControl1->indexOf(tabs[i]) >= 0, i == c.tab) << c.page.toStdString() << " tab " << i;
            EXPECT_EQ(tabs[i]->isVisible(), i == c.tab) << c.page.toStdString() << " tab " << i;
        }
        EXPECT_TRUE(form.PageControl1->isVisible());
        EXPECT_EQ(form.windowTitle(), "Převod zakázky do jiného datového prostředí");
    }
}

TEST_F(TransferWindowTest, OffersTheShownEnvironmentsButNeverTheCurrentOne)
{
    // The file's lines are matched in order to B1, B2, B3, B4, Demo and Vyuka. The expected states
    // follow from them: B1 is "TRUE" but is the current environment, so it is disabled. B2's
    // "true" counts as shown, B3's "FALSE" and Demo's empty line do not, and B4 and Vyuka are
    // "TRUE".
    inst.writeFile("PRG/Route_Seznam_Zobraz.ddd", {"TRUE", "true", "FALSE", "TRUE", "", "TRUE"});
    auto form = open("124/24");
    const bool enabled[] = {false, true, false, true, false, true};
    const QRadioButton* buttons[] = {form->RB_B1, form->RB_B2, form->RB_B3, form->RB_B4, form->RB_Demo, form->RB_Vyuka};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(buttons[i]->isEnabled(), enabled[i]) << buttons[i]->objectName().toStdString();
    EXPECT_EQ(form->RB_B2->text(), "Firma 2");
    EXPECT_EQ(form->RB_Vyuka->text(), "Výuková data");
    EXPECT_EQ(form->Label3->text(), "z datového prostředí   Firma 1");
    EXPECT_EQ(form->SmazVoz_CBox->text(), "SMAZAT vozidlo po převodu");
    // The confirm button stays disabled until a target environment is chosen; the opening itself
    // shows no dialog.
    EXPECT_FALSE(form->BitBtn1->isEnabled());
    EXPECT_TRUE(inst.dialogs.shown.empty());
}

TEST_F(TransferWindowTest, ADamagedEnvironmentListIsReported)
{
    struct Case {
        const char* file;
        QString message;
        QString slovak;
    };
    // Each case deletes one of the two environment-list files. The message then names that file,
    // in Czech or, when the currency is Sk, in Slovak.
    const Case cases[] = {
        {"Route_Seznam.ddd", "Soubor \"Route_Seznam.ddd\" je porušen - kontaktujte autory programu !",
         "Súbor Route_Seznam.ddd je porušený - kontaktujte autorov programu!"},
        {"Route_Seznam_Zobraz.ddd", "Soubor \"Route_Seznam_Zobraz.ddd\" je porušen - kontaktujte autory programu !",
         "Súbor Route_Seznam_Zobraz.ddd je porušený - kontaktujte autorov programu!"},
    };
    for (const Case& c : cases) {
        // Each case gets its own installation, so a file deleted here never reaches the shared
        // inst or the next case.
        test::TestInstallation own;
        ASSERT_TRUE(QFile::remove(own.programDirectory() + c.file));
        // The Ostatni/Mena currency setting picks the language of both the text and the caption;
        // "Sk" gives Slovak and "Kč" gives Czech.
        for (const QString& currency : {QString("Kč"), QString("Sk")}) {
            own.setSetting("Ostatni", "Mena", currency);
            // The dialogs are cleared on every pass, because texts() must hold exactly the one
            // message of this opening.
            own.dialogs.clear();
            own.context.launch = {"PRESUN", "1/24", "EXPORT"};
            TForm_PrevDoProstr form(own.context, *own.data);
            form.show();
            const QString expected = currency == "Sk" ? c.slovak : c.message;
            ASSERT_EQ(own.dialogs.texts(), QStringList{expected});
            EXPECT_EQ(own.dialogs.shown[0].caption, currency == "Sk" ? "Upozornenie ..." : "Upozornění ...");
            // With the list damaged, no target is enabled, so the transfer cannot start.
            EXPECT_FALSE(form.RB_B2->isEnabled());
        }
    }
}

// A "V"-prefixed number is a buyout. The window shows the number without the prefix ("V124/24" as
// "124/24") and limits NoveCJ to 9 characters, where a mediation order gets 10.
TEST_P(TransferWindowOnEngines, ShowsABuyoutOrderAndKeepsItsNumberWhenAskedTo)
{
    putSourceOrder("V124/24");
    auto form = open("V124/24");
    EXPECT_EQ(form->CJ_Zak->text(), "124/24");
    EXPECT_EQ(form->GroupBox3->title(), "Vozidlo - VÝKUP");
    EXPECT_EQ(form->NoveCJ->maxLength(), 9);
    EXPECT_EQ(form->Label5->text(), "Škoda Octavia");
    EXPECT_EQ(form->Label8->text(), "289000,- Kč");
    EXPECT_EQ(form->Label6->text(), "1BA 2345");
    EXPECT_EQ(form->Label7->text(), "r.v. 2018");
    EXPECT_EQ(form->Label9->text(), "šedá");
    EXPECT_EQ(form->NoveCJ->accessibleName(), "Nové číslo zakázky");

    // Choosing DATA2 proposes the next number of DATA2's buyout series. StejneCJ_RB then replaces
    // it with the source's own number.
    form->RB_B2->click();
    EXPECT_TRUE(form->BitBtn1->isEnabled());
    EXPECT_EQ(form->NoveCJ->text(), "1/24"); // the buyout series of DATA2
    form->StejneCJ_RB->click();
    EXPECT_EQ(form->NoveCJ->text(), "124/24");
    form->BitBtn1->click();

    // The copy is stored as V124/24 in ZURUV2. SmazVoz_CBox was not ticked, so the source rows
    // remain. Using its own number leaves Poradi of the target's Odkoupeni section at 1. After
    // success, no IMPORT/Prenos.txt is left in the program directory.
    EXPECT_EQ(inst.dialogs.texts(), QStringList{kDone});
    EXPECT_EQ(form->result(), QDialog::Accepted);
    EXPECT_FALSE(readRow(inst.session, kAlias2, "Prijeti.DB", "V124/24").isEmpty());
    EXPECT_EQ(readRow(inst.session, kAlias2, "Prehledy.DB", "V124/24").value("ZNACKA_TYP").text, "Škoda Octavia");
    EXPECT_FALSE(readRow(inst.session, kAlias1, "Prijeti.DB", "V124/24").isEmpty()); // not deleted
    EXPECT_EQ(series("DATA2", "Poradi", "Odkoupeni"), "1"); // own number: the series stays
    EXPECT_FALSE(QFile::exists(inst.programDirectory() + "IMPORT/Prenos.txt"));
}

// Unlike a buyout, a mediation order gets the "ZPROSTŘEDKOVÁNÍ" frame and a 10-character limit on
// the new number. When the order exists, NotFound_Label stays hidden.
TEST_F(TransferWindowTest, AMediationOrderShowsItsFrame)
{
    putSourceOrder("124/24");
    auto form = open("124/24");
    EXPECT_EQ(form->CJ_Zak->text(), "124/24");
    EXPECT_EQ(form->GroupBox3->title(), "Vozidlo na ZPROSTŘEDKOVÁNÍ");
    EXPECT_EQ(form->NoveCJ->maxLength(), 10);
    EXPECT_FALSE(form->NotFound_Label->isVisible());
}

TEST_F(TransferWindowTest, AnOrderThatIsNotHereIsSaidAtOnceWithoutBlockingTheWindow)
{
    // Only 124/24 exists, so opening 404/24 reaches the missing-order path. Each currency gets its
    // own line, and both keep the two spaces around the number.
    putSourceOrder("124/24");
    const std::pair<const char*, const char*> cases[] = {
        {"Kč", "Zakázka číslo  404/24  v tomto datovém prostředí neexistuje."},
        {"Sk", "Zákazka číslo  404/24  v tomto dátovom prostredí neexistuje."},
    };
    for (const auto& [currency, line] : cases) {
        inst.setSetting("Ostatni", "Mena", currency);
        auto form = open("404/24");
        // The missing order is reported in NotFound_Label rather than in a dialog. The vehicle
        // labels stay empty and the targets stay enabled.
        EXPECT_TRUE(form->NotFound_Label->isVisible()) << currency;
        EXPECT_EQ(form->NotFound_Label->text(), QString::fromUtf8(line));
        EXPECT_EQ(form->CJ_Zak->text(), "404/24");
        EXPECT_TRUE(form->Label5->text().isEmpty());
        EXPECT_TRUE(form->RB_B2->isEnabled()); // the user may still go on
        EXPECT_TRUE(inst.dialogs.shown.empty());
    }
}

TEST_P(TransferWindowOnEngines, ANewNumberFromTheTargetSeriesAdvancesIt)
{
    putSourceOrder("55/24");
    auto form = open("55/24");
    // RB_B3 selects DATA3. Its mediation series proposes 1/24, and NoveCJ is read-only while the
    // number comes from a series.
    form->RB_B3->click();
    EXPECT_EQ(form->NoveCJ->text(), "1/24");
    EXPECT_TRUE(form->NoveCJ->isReadOnly());
    form->BitBtn1->click();

    EXPECT_EQ(inst.dialogs.texts(), QStringList{kDone});
    // The copied Prijeti row keeps the source's DATUM_PRIJETI. Only DATA3's series moves, to
    // Poradi 2 and Cislo 2/24, while the DATA and DATA2 series stay at Poradi 1.
    EXPECT_EQ(readRow(inst.session, "ZURUV3", "Prijeti.DB", "1/24").value("DATUM_PRIJETI").text, "5.3.2024");
    EXPECT_EQ(series("DATA3", "Poradi"), "2");
    EXPECT_EQ(series("DATA3", "Cislo"), "2/24");
    EXPECT_EQ(series("DATA", "Poradi"), "1");
    EXPECT_EQ(series("DATA2", "Poradi"), "1");
}

TEST_P(TransferWindowOnEngines, AnExistingNumberIsOverwrittenOnlyWhenTheUserSaysSo)
{
    putSourceOrder("55/24");
    // The target already holds an order under 1/24, which is the number DATA2's series proposes
    // next. Its row is kept in `before` for the comparisons below.
    test::putOrder(inst.session, kAlias2, "1/24", "old", QDate(2023, 1, 2));
    const test::RowValues before = readRow(inst.session, kAlias2, "Prijeti.DB", "1/24");

    auto form = open("55/24");
    form->RB_B2->click();
    ASSERT_EQ(form->NoveCJ->text(), "1/24");
    // Scripted answers are used in order by question dialogs; this false declines the overwrite
    // question.
    inst.dialogs.answers = {false};
    form->BitBtn1->click();
    EXPECT_EQ(inst.dialogs.texts(), QStringList{kOverwrite});
    EXPECT_EQ(inst.dialogs.shown[0].kind, test::ScriptedDialogs::Kind::Question);
    EXPECT_EQ(inst.dialogs.shown[0].caption, "Upozornění");
    EXPECT_NE(form->result(), QDialog::Accepted);
    // The declined overwrite leaves the target row equal field by field to the row read before it,
    // and leaves no staging Prenos.txt behind.
    EXPECT_EQ(readRow(inst.session, kAlias2, "Prijeti.DB", "1/24"), before);
    EXPECT_FALSE(QFile::exists(inst.programDirectory() + "IMPORT/Prenos.txt"));

    inst.dialogs.clear();
    inst.dialogs.answers = {true};
    form->BitBtn1->click();
    EXPECT_EQ(inst.dialogs.texts(), (QStringList{kOverwrite, kDone}));
    EXPECT_EQ(form->result(), QDialog::Accepted);
    // On overwrite, the target row keeps the PORADI of the row it replaced but takes the source's
    // date. Prehledy.DB still holds one row, so the order was overwritten rather than added.
    const test::RowValues after = readRow(inst.session, kAlias2, "Prijeti.DB", "1/24");
    EXPECT_EQ(after.value("PORADI"), before.value("PORADI"));
    EXPECT_EQ(after.value("DATUM_PRIJETI").text, "5.3.2024");
    EXPECT_EQ(rowCount(inst.session, kAlias2, "Prehledy.DB"), 1);
    EXPECT_EQ(series("DATA2", "Poradi"), "1"); // the number was taken already
}

TEST_P(TransferWindowOnEngines, ChoosingATargetEmptiesAnOwnNumber)
{
    putSourceOrder("55/24");
    auto form = open("55/24");
    // StejneCJ_RB first fills in the source number 55/24. Choosing a target afterwards empties it,
    // and confirming with an empty number gives kNoNumber and stores nothing.
    form->StejneCJ_RB->click();
    EXPECT_EQ(form->NoveCJ->text(), "55/24");
    form->RB_B2->click();
    EXPECT_EQ(form->NoveCJ->text(), "");
    form->BitBtn1->click();
    EXPECT_EQ(inst.dialogs.texts(), QStringList{kNoNumber});
    EXPECT_NE(form->result(), QDialog::Accepted);
    EXPECT_EQ(rowCount(inst.session, kAlias2, "Prijeti.DB"), 0);

    inst.dialogs.clear();
    // VlastniCJ_RB makes the field editable. Switching to RB_B4 empties the typed text again, so
    // the number is typed a second time. The typed "12 / 24" is stored as "12/24", and DATA4's
    // series is not advanced.
    form->VlastniCJ_RB->click();
    EXPECT_FALSE(form->NoveCJ->isReadOnly());
    QTest::keyClicks(form->NoveCJ, "12 / 24");
    form->RB_B4->click();
    EXPECT_EQ(form->NoveCJ->text(), "");
    QTest::keyClicks(form->NoveCJ, "12 / 24");
    form->BitBtn1->click();
    EXPECT_EQ(inst.dialogs.texts(), QStringList{kDone});
    EXPECT_FALSE(readRow(inst.session, "ZURUV4", "Prijeti.DB", "12/24").isEmpty());
    EXPECT_EQ(series("DATA4", "Poradi"), "1");
}

// The local transfer on both engines and between them.
class TransferOnEngines : public ::testing::TestWithParam<test::Engine> {
protected:
    // Only the installation is shared here. The test below builds its own installation for each
    // case, because every case deletes its source order.
    test::TestInstallation inst{GetParam()};

    void SetUp() override { VIGILO_SKIP_WITHOUT_SERVER(inst); }
};

INSTANTIATE_TEST_SUITE_P(Engines, TransferOnEngines, test::kEnginePairs, test::engineName);
INSTANTIATE_TEST_SUITE_P(Workstation, TransferOnEngines, test::kWorkstation, test::engineName);

TEST_P(TransferOnEngines, DeletionKeepsTheCashBookWhenAskedAndTheWagesNever)
{
    struct Case {
        bool cashBookAnswer;
        qint64 cashRowsLeft;
        bool marker;
    };
    // Case 1 answers no, which keeps both cash rows of 77/24 beside the one of 78/24 (3 rows) and
    // writes no marker file. Case 2 answers yes, which leaves only the 78/24 row and writes
    // Zprac_pokl.TXT holding "True".
    const Case cases[] = {{false, 3, false}, {true, 1, true}};
    for (const Case& c : cases) {
        test::TestInstallation own(GetParam());
        own.setSetting("DALSI", "Evidovat_Pokladnu", "1");
        own.setSetting("DALSI", "Evidovat_Mzdy", "1");
        test::putOrder(own.session, kAlias1, "77/24", "src", QDate(2024, 3, 5), {"FOTO\\FOTO2024\\77_24_1.JPG"});
        // The order lists only the first photograph. The _WEB file sits beside it in the same
        // directory.
        test::writeJpeg(own.dataDirectory("DATA") + "FOTO/FOTO2024/77_24_1.JPG", 1);
        test::writeJpeg(own.dataDirectory("DATA") + "FOTO/FOTO2024/77_24_1_WEB.JPG", 2);
        for (const char* number : {"77/24", "77/24", "78/24"})
            test::putSparseRow(own.session, kAlias1, "Pokladna.DB", number, {{"TEXT", "záloha"}});
        // Three wage rows of 77/24 and one of 78/24 are added. Whatever the cash-book answer, only
        // the 78/24 row may remain.
        for (const char* number : {"77/24", "77/24", "77/24", "78/24"})
            test::putSparseRow(own.session, kAlias1, "Mzdy.DB", number, {{"DALSI_NAKLADY", "500"}});

        own.context.launch = {"PRESUN", "77/24", "EXPORT"};
        TForm_PrevDoProstr form(own.context, *own.data);
        form.show();
        form.SmazVoz_CBox->click();
        form.RB_B2->click();
        own.dialogs.answers = {c.cashBookAnswer};
        form.BitBtn1->click();

        // The cash-book question comes before the final message and is captioned "Pozor". The
        // scripted answer decides what happens to Pokladna.DB.
        EXPECT_EQ(own.dialogs.texts(), (QStringList{kCashBook, kDone}));
        EXPECT_EQ(own.dialogs.shown[0].caption, "Pozor");
        // All four of the order's tables lose 77/24 in the source and gain 1/24, the first number
        // of DATA2's series, in the target.
        for (const char* table : {"Prijeti.DB", "Prehledy.DB", "TSvyb.DB", "TScheck.DB"}) {
            EXPECT_TRUE(readRow(own.session, kAlias1, table, "77/24").isEmpty()) << table;
            EXPECT_FALSE(readRow(own.session, kAlias2, table, "1/24").isEmpty()) << table;
        }
        EXPECT_EQ(test::rowCount(own.session, kAlias1, "Pokladna.DB"), c.cashRowsLeft);
        EXPECT_EQ(test::rowCount(own.session, kAlias1, "Mzdy.DB"), 1);
        EXPECT_EQ(readRow(own.session, kAlias1, "Mzdy.DB", "78/24").value("DALSI_NAKLADY").text, "500");
        const QString marker = platform::Paths::findExisting(own.dataDirectory("DATA"), "DataMenu\\Zprac_pokl.TXT");
        EXPECT_EQ(!marker.isEmpty(), c.marker);
        if (c.marker) {
            EXPECT_EQ(*platform::TextFile::readLines(marker), QStringList{"True"});
        }
        // The source photograph is gone from DATA, and DATA2 holds a _PREV file under the same
        // name.
        EXPECT_TRUE(platform::Paths::findExisting(own.dataDirectory("DATA"), "FOTO\\FOTO2024\\77_24_1.JPG").isEmpty());
        EXPECT_FALSE(platform::Paths::findExisting(own.dataDirectory("DATA2"), "FOTO\\FOTO2024\\77_24_1_PREV.JPG").isEmpty());
    }
}

namespace {

// Moves order 81/24 of ZURUV1 into ZURUV2 by its series and expects one
// warning holding the text, with nothing changed on either side.
void expectMoveRefused(test::TestInstallation& inst, const QString& text)
{
    // SmazVoz_CBox is ticked so that a transfer which went ahead would also delete the source. The
    // checks on kAlias1 then show that neither step happened.
    inst.context.launch = {"PRESUN", "81/24", "EXPORT"};
    TForm_PrevDoProstr form(inst.context, *inst.data);
    form.show();
    form.SmazVoz_CBox->click();
    form.RB_B2->click();
    ASSERT_EQ(form.NoveCJ->text(), "1/24");
    form.BitBtn1->click();

    // Exactly one dialog is shown, and it must contain the given text. All four source tables
    // still hold 81/24, the target tables are empty, and DATA2's series stays at Poradi 1.
    ASSERT_EQ(inst.dialogs.shown.size(), 1u);
    EXPECT_TRUE(inst.dialogs.shown[0].text.contains(text)) << inst.dialogs.shown[0].text.toStdString();
    EXPECT_NE(form.result(), QDialog::Accepted);
    for (const char* table : {"Prijeti.DB", "Prehledy.DB", "TSvyb.DB", "TScheck.DB"}) {
        EXPECT_FALSE(readRow(inst.session, kAlias1, table, "81/24").isEmpty()) << table;
        EXPECT_EQ(rowCount(inst.session, kAlias2, table), 0) << table;
    }
    EXPECT_EQ(platform::IniFile(inst.dataDirectory("DATA2") + "INI/cislovani.ini").text("Zprostredkovani", "Poradi"),
              "1");
}

} // namespace

// Another workstation holds the target's series on the server (its file lock
// over the share is no help): the transfer issues nothing and stores nothing.
TEST(TransferOnServer, WaitsForTheTargetSeriesHeldOnTheServer)
{
    // The server engine is required. The short busy timeout bounds how long the transfer waits for
    // the series before it gives up.
    test::TestInstallation inst(test::Engine::Server);
    VIGILO_SKIP_WITHOUT_SERVER(inst);
    inst.session.setBusyTimeout(200);
    test::putOrder(inst.session, kAlias1, "81/24", "src", QDate(2024, 3, 5));
    // A separate connection takes a session-level PostgreSQL advisory lock on the key made of
    // hashtext('cislovani.ini') and hashtext('ZURUV2'). It holds the lock as long as the
    // connection stays open, which here is until the test ends.
    const store::pg::Connection workstation = test::connectServer(inst.session, kAlias2);
    store::pg::exec(workstation.get(), "SELECT pg_advisory_lock(hashtext('cislovani.ini'), hashtext('ZURUV2'))",
                    "test");

    // The single warning opens with the text saying the series of orders cannot be locked.
    expectMoveRefused(inst, "Číselnou řadu zakázek nelze zamknout (//");
}

// A transfer killed after its source went, before the cash-book question was
// answered: the same command again offers the rows it left.
TEST_P(TransferWindowOnEngines, RepeatingAnInterruptedTransferOffersTheCashBookRowsItLeft)
{
    // No order 81/24 is put into ZURUV1; only cash rows for 81/24 and 82/24 exist, as a transfer
    // killed after deleting its source would leave them.
    inst.setSetting("DALSI", "Evidovat_Pokladnu", "1");
    test::putSparseRow(inst.session, kAlias1, "Pokladna.DB", "81/24", {});
    test::putSparseRow(inst.session, kAlias1, "Pokladna.DB", "82/24", {});
    // Without deletion, the missing order ends the transfer at once and both cash rows stay. With
    // SmazVoz_CBox ticked, the window reports that the order does not exist, then asks the
    // cash-book question. The scripted yes removes the 81/24 row and keeps 82/24.
    for (const bool deleteSource : {false, true}) {
        inst.dialogs.clear();
        // The dialogs are reset on every pass, so each pass's texts() holds only its own messages
        // and answers.
        inst.dialogs.answers = {true};
        auto form = open("81/24");
        if (deleteSource)
            form->SmazVoz_CBox->click();
        form->RB_B2->click();
        form->BitBtn1->click();
        if (deleteSource) {
            EXPECT_EQ(inst.dialogs.texts(),
                      (QStringList{"Zakázka číslo  81/24  v tomto datovém prostředí neexistuje.", kCashBook}));
            EXPECT_EQ(rowCount(inst.session, kAlias1, "Pokladna.DB"), 1);
        } else {
            EXPECT_EQ(inst.dialogs.texts(),
                      QStringList{"Zakázka číslo  81/24  nebyla nalezena.  Převod nebude proveden."});
            EXPECT_EQ(rowCount(inst.session, kAlias1, "Pokladna.DB"), 2);
        }
        EXPECT_FALSE(readRow(inst.session, kAlias1, "Pokladna.DB", "82/24").isEmpty());
        EXPECT_TRUE(readRow(inst.session, kAlias2, "Prijeti.DB", "1/24").isEmpty());
        EXPECT_NE(form->result(), QDialog::Accepted);
    }
}

// Neither Evidovat_Pokladnu nor Evidovat_Mzdy is set. The transfer with deletion shows only kDone
// and leaves the one cash row and the one wage row of 79/24 in place.
TEST_P(TransferWindowOnEngines, WithoutKeepingNoCashBookQuestionIsAsked)
{
    putSourceOrder("79/24");
    test::putSparseRow(inst.session, kAlias1, "Pokladna.DB", "79/24", {});
    test::putSparseRow(inst.session, kAlias1, "Mzdy.DB", "79/24", {});
    auto form = open("79/24");
    form->SmazVoz_CBox->click();
    form->RB_B2->click();
    form->BitBtn1->click();
    EXPECT_EQ(inst.dialogs.texts(), QStringList{kDone});
    EXPECT_EQ(rowCount(inst.session, kAlias1, "Pokladna.DB"), 1);
    EXPECT_EQ(rowCount(inst.session, kAlias1, "Mzdy.DB"), 1);
    EXPECT_TRUE(readRow(inst.session, kAlias1, "Prijeti.DB", "79/24").isEmpty());
}

TEST_P(TransferWindowOnEngines, AFailedTransferKeepsTheSourceAndTheWindow)
{
    putSourceOrder("80/24", {"FOTO\\FOTO2024\\80_24_1.JPG"});
    test::writeJpeg(data1("FOTO/FOTO2024/80_24_1.JPG"), 3);
    inst.setSetting("DALSI", "Evidovat_Pokladnu", "1");
    test::putSparseRow(inst.session, kAlias1, "Pokladna.DB", "80/24", {});
    // Dropping the target's TScheck.DB makes the copy fail partway through the order's tables.
    ASSERT_TRUE(inst.dropTable(kAlias2, "TScheck.DB"));
    auto form = open("80/24");
    form->SmazVoz_CBox->click();
    form->RB_B2->click();
    form->BitBtn1->click();
    // One warning is shown, and it is not kDone. The source order, its cash row and its photograph
    // all remain, the target has no 1/24, and DATA2's series is unchanged.
    ASSERT_EQ(inst.dialogs.shown.size(), 1u);
    EXPECT_EQ(inst.dialogs.shown[0].kind, test::ScriptedDialogs::Kind::Warning);
    EXPECT_NE(inst.dialogs.shown[0].text, kDone);
    EXPECT_NE(form->result(), QDialog::Accepted);
    EXPECT_FALSE(readRow(inst.session, kAlias1, "Prijeti.DB", "80/24").isEmpty());
    EXPECT_EQ(rowCount(inst.session, kAlias1, "Pokladna.DB"), 1);
    EXPECT_TRUE(QFile::exists(data1("FOTO/FOTO2024/80_24_1.JPG")));
    EXPECT_TRUE(readRow(inst.session, kAlias2, "Prijeti.DB", "1/24").isEmpty());
    EXPECT_EQ(series("DATA2", "Poradi"), "1");
}

// Another workstation deletes (or moves elsewhere) the order while this
// transfer waits for the target's series: the transfer must not bring a
// second copy of it to life in the target.
TEST_P(TransferWindowOnEngines, AnOrderGoneWhileTheTransferWaitedIsNotCopied)
{
    putSourceOrder("81/24");
    auto form = open("81/24");
    form->SmazVoz_CBox->click();
    form->RB_B2->click();
    ASSERT_EQ(form->NoveCJ->text(), "1/24");

    // Holding DATA2's series lock here makes the transfer wait. The other thread deletes the order
    // in that gap and then releases the lock with reset().
    auto seriesHeld = std::make_unique<orders::NumberingSeries::Lock>(
        inst.dataDirectory("DATA2") + "INI/cislovani.ini", environment::Language::Czech);
    std::thread other([&] {
        // Once this transfer has written its file it waits for the series.
        const QString staging = inst.programDirectory() + "IMPORT/";
        // The thread polls the program's IMPORT directory for a "Prenos-*" directory, up to 1000
        // times at 10 ms each (about 10 s). It then sleeps 50 ms more before deleting.
        for (int i = 0; i < 1000; ++i) {
            if (!QDir(staging).entryList({"Prenos-*"}, QDir::Dirs).isEmpty())
                break;
            QThread::msleep(10);
        }
        QThread::msleep(50);
        // The thread opens its own Session, loading aliases from the program directory, so it does
        // not use inst.session while the click runs on the test thread.
        store::Session session;
        session.loadAliases(inst.programDirectory());
        for (const char* table : {"Prijeti.DB", "Prehledy.DB", "TSvyb.DB", "TScheck.DB"}) {
            store::Table t(session, kAlias1, QString::fromLatin1(table));
            orders::OrderRecords::deleteRow(t, "81/24");
        }
        seriesHeld.reset();
    });
    // The click blocks while the lock is held and returns after the thread releases it. join()
    // then waits for the thread to finish.
    form->BitBtn1->click();
    other.join();

    // The transfer sees that the order is gone and reports it as not found. It stores nothing in
    // any of the target's tables and leaves DATA2's series at Poradi 1.
    EXPECT_EQ(inst.dialogs.texts(), QStringList{"Zakázka číslo  81/24  nebyla nalezena.  Převod nebude proveden."});
    EXPECT_NE(form->result(), QDialog::Accepted);
    for (const char* table : {"Prijeti.DB", "Prehledy.DB", "TSvyb.DB", "TScheck.DB"})
        EXPECT_EQ(rowCount(inst.session, kAlias2, table), 0) << table;
    EXPECT_EQ(series("DATA2", "Poradi"), "1");
}

// The wage rows go without a question, so they go with the order's rows:
// when they cannot (another program writes the wages), neither goes. Where
// the target is in another database its copy is committed by then.
TEST_P(TransferWindowOnEngines, WageRowsGoInTheOrdersOwnTransaction)
{
    // apart is true when the aliases lie in different databases. In that case one transaction
    // cannot cover both the target copy and the source deletion.
    const bool apart = !inst.session.sameDatabase(kAlias1, kAlias2);
    inst.setSetting("DALSI", "Evidovat_Mzdy", "1");
    putSourceOrder("82/24");
    test::putSparseRow(inst.session, kAlias1, "Mzdy.DB", "82/24", {{"DALSI_NAKLADY", "500"}});
    // The short busy timeout makes the held Mzdy.DB report busy promptly instead of waiting for
    // OtherProgramWrite to let go.
    inst.session.setBusyTimeout(50);
    auto other = std::make_unique<test::OtherProgramWrite>(inst.session, kAlias1, "Mzdy.DB");

    auto form = open("82/24");
    form->SmazVoz_CBox->click();
    form->RB_B2->click();
    form->BitBtn1->click();

    ASSERT_EQ(inst.dialogs.shown.size(), 1u);
    // the engine's busy message, in the user's language
    const QString busy = "Tabulku právě používá jiný program nebo uživatel.";
    const QString& text = inst.dialogs.shown[0].text;
    // In separate databases, the copy is already committed when the deletion fails. The message
    // then starts with "transferred under 1/24" and adds the busy text after a "\r". In one
    // database, the busy text alone is shown.
    if (apart) {
        EXPECT_TRUE(text.startsWith("Zakázka byla přenesena pod číslem  1/24 , v tomto datovém prostředí ji však "
                                    "nebylo možné smazat:\r" + busy))
            << text.toStdString();
    } else {
        EXPECT_TRUE(text.startsWith(busy)) << text.toStdString();
    }
    EXPECT_NE(form->result(), QDialog::Accepted);
    // The wage table is released before the checks. The source order and its wage row are both
    // still present, and the target has 1/24 only when apart.
    other.reset();
    EXPECT_FALSE(readRow(inst.session, kAlias1, "Prijeti.DB", "82/24").isEmpty());
    EXPECT_EQ(rowCount(inst.session, kAlias1, "Mzdy.DB"), 1);
    EXPECT_EQ(readRow(inst.session, kAlias2, "Prijeti.DB", "1/24").isEmpty(), !apart);

    // The same form is confirmed again. This time it completes with kDone, deletes the order and
    // its wages, and leaves exactly one Prijeti row in the target even when apart.
    inst.dialogs.clear();
    form->BitBtn1->click();
    EXPECT_EQ(inst.dialogs.texts(), QStringList{kDone});
    EXPECT_TRUE(readRow(inst.session, kAlias1, "Prijeti.DB", "82/24").isEmpty());
    EXPECT_EQ(rowCount(inst.session, kAlias1, "Mzdy.DB"), 0);
    EXPECT_FALSE(readRow(inst.session, kAlias2, "Prijeti.DB", "1/24").isEmpty());
    EXPECT_EQ(rowCount(inst.session, kAlias2, "Prijeti.DB"), 1);
}

// A failure after the copy was committed in another database (the source's
// tables held by another program) leaves the order whole in both places
// with a record of what is left; the same command again, in a new start,
// finishes it: no second copy, the series advanced once, the source's
// photographs gone. On one database nothing changed, and the command again
// does the whole transfer.
TEST_P(TransferWindowOnEngines, ACopyWhoseSourceCouldNotGoIsFinishedByTheSameCommand)
{
    const bool apart = !inst.session.sameDatabase(kAlias1, kAlias2);
    const char* const tables[] = {"Prijeti.DB", "Prehledy.DB", "TSvyb.DB", "TScheck.DB"};
    putSourceOrder("83/24", {"FOTO\\FOTO2024\\83_24_1.JPG"});
    test::writeJpeg(data1("FOTO/FOTO2024/83_24_1.JPG"), 3);
    inst.session.setBusyTimeout(50);
    {
        // The block holds the source's Prijeti.DB and owns the form. Leaving the block releases
        // the table and closes the window, so the repeat below starts from a new window.
        const test::OtherProgramWrite other(inst.session, kAlias1, "Prijeti.DB");
        auto form = open("83/24");
        form->SmazVoz_CBox->click();
        form->RB_B2->click();
        ASSERT_EQ(form->NoveCJ->text(), "1/24");
        form->BitBtn1->click();
        ASSERT_EQ(inst.dialogs.shown.size(), 1u);
        const QString& text = inst.dialogs.shown[0].text;
        EXPECT_TRUE(text.contains("Tabulku právě používá jiný program nebo uživatel.")) << text.toStdString();
        EXPECT_EQ(text.startsWith("Zakázka byla přenesena pod číslem  1/24 ,"), apart) << text.toStdString();
        EXPECT_NE(form->result(), QDialog::Accepted);
    }
    // When apart, each target table has one row and the series has moved to Poradi 2, while the
    // source still holds everything. In one database neither side changed. In both cases the
    // photograph is still in DATA.
    for (const char* table : tables) {
        EXPECT_FALSE(readRow(inst.session, kAlias1, table, "83/24").isEmpty()) << table;
        EXPECT_EQ(rowCount(inst.session, kAlias2, table), apart ? 1 : 0) << table;
    }
    EXPECT_EQ(series("DATA2", "Poradi"), apart ? "2" : "1");
    EXPECT_TRUE(QFile::exists(data1("FOTO/FOTO2024/83_24_1.JPG")));
    // Another operation's file work on the target leaves the record to the transfer.
    orders::PendingFileWork::finish(inst.session, kAlias2);
    // The record is found by target alias, source alias and source number. When apart, it holds
    // the target number 1/24 and the source photo paths the repeat must still remove.
    const auto left = orders::PendingFileWork::transferredOrder(inst.session, kAlias2, kAlias1, "83/24");
    ASSERT_EQ(left.has_value(), apart);
    if (apart) {
        EXPECT_EQ(left->number, "1/24");
        EXPECT_EQ(left->sourcePhotos, QStringList{"FOTO\\FOTO2024\\83_24_1.JPG"});
    }

    inst.dialogs.clear();
    // The repeat must reuse 1/24 rather than take a new number. Afterwards each target table still
    // holds one row, Poradi stays 2, the photograph has moved to a _PREV file in DATA2, and the
    // record is cleared.
    auto again = open("83/24");
    again->SmazVoz_CBox->click();
    again->RB_B2->click();
    again->BitBtn1->click();
    EXPECT_EQ(inst.dialogs.texts(), QStringList{kDone});
    EXPECT_EQ(again->result(), QDialog::Accepted);
    for (const char* table : tables) {
        EXPECT_TRUE(readRow(inst.session, kAlias1, table, "83/24").isEmpty()) << table;
        EXPECT_EQ(rowCount(inst.session, kAlias2, table), 1) << table;
        EXPECT_FALSE(readRow(inst.session, kAlias2, table, "1/24").isEmpty()) << table;
    }
    EXPECT_EQ(series("DATA2", "Poradi"), "2");
    EXPECT_FALSE(QFile::exists(data1("FOTO/FOTO2024/83_24_1.JPG")));
    EXPECT_FALSE(platform::Paths::findExisting(inst.dataDirectory("DATA2"), "FOTO\\FOTO2024\\83_24_1_PREV.JPG").isEmpty());
    EXPECT_FALSE(orders::PendingFileWork::transferredOrder(inst.session, kAlias2, kAlias1, "83/24").has_value());
}

// A transfer between two databases killed after the source's commit, before
// its file work: the same command again finishes it (photographs, record,
// the cash-book question) without a copy or a number of its own.
TEST_P(TransferWindowOnEngines, ATransferKilledAfterItsSourceWentIsFinishedByTheSameCommand)
{
    // Within one database the transfer commits both sides together, so there is no half-done state
    // to stage.
    if (inst.session.sameDatabase(kAlias1, kAlias2))
        GTEST_SKIP() << "one transaction: nothing is left to finish";
    const QString photo = "FOTO\\FOTO2024\\85_24_1.JPG";
    putSourceOrder("85/24", {photo});
    test::writeJpeg(data1("FOTO/FOTO2024/85_24_1.JPG"), 3);
    inst.setSetting("DALSI", "Evidovat_Pokladnu", "1");
    test::putSparseRow(inst.session, kAlias1, "Pokladna.DB", "85/24", {});
    // What the kill leaves: the copy with its record in the target, the
    // source's rows gone with their photograph's deletion recorded.
    test::putOrder(inst.session, kAlias2, "1/24", "src", QDate(2024, 3, 5));
    orders::PendingFileWork::prepare(inst.session, kAlias2);
    {
        store::Transaction target(inst.session, {orders::PendingFileWork::member(kAlias2)});
        orders::PendingFileWork::recordTransferredOrder(target, kAlias2, {kAlias1, "85/24", "1/24", {photo}, "digest"});
        target.commit();
    }
    orders::PendingFileWork::prepare(inst.session, kAlias1);
    {
        // The source transaction covers the order's tables plus the pending-file-work member. The
        // rows' deletion and the recorded photograph deletion therefore commit together.
        auto members = orders::orderTables(kAlias1);
        members.push_back(orders::PendingFileWork::member(kAlias1));
        store::Transaction source(inst.session, members);
        for (const auto& member : orders::orderTables(kAlias1)) {
            store::Table table(source, kAlias1, member.tableName);
            orders::OrderRecords::deleteRow(table, "85/24");
        }
        orders::PendingFileWork::recordPhotoDeletion(source, kAlias1, photo, "1/24");
        source.commit();
    }

    // The repeat asks the cash-book question and, answered yes, empties Pokladna.DB. It removes
    // the photograph and clears the record. It copies nothing and takes no number, so each target
    // table keeps one row and Poradi stays 1.
    auto form = open("85/24");
    form->SmazVoz_CBox->click();
    form->RB_B2->click();
    inst.dialogs.answers = {true};
    form->BitBtn1->click();
    EXPECT_EQ(inst.dialogs.texts(), (QStringList{kCashBook, kDone}));
    EXPECT_EQ(form->result(), QDialog::Accepted);
    for (const char* table : {"Prijeti.DB", "Prehledy.DB", "TSvyb.DB", "TScheck.DB"})
        EXPECT_EQ(rowCount(inst.session, kAlias2, table), 1) << table;
    EXPECT_EQ(rowCount(inst.session, kAlias1, "Pokladna.DB"), 0);
    EXPECT_FALSE(QFile::exists(data1("FOTO/FOTO2024/85_24_1.JPG")));
    EXPECT_FALSE(orders::PendingFileWork::transferredOrder(inst.session, kAlias2, kAlias1, "85/24").has_value());
    EXPECT_EQ(series("DATA2", "Poradi"), "1");
}

// The record of an unfinished transfer stands for the order as it was
// copied: changed in the source since, the order is copied again rather
// than deleted with the change lost. (The first copy stays in the target.)
TEST_P(TransferWindowOnEngines, ASourceOrderChangedSinceItsCopyIsCopiedAgain)
{
    if (inst.session.sameDatabase(kAlias1, kAlias2))
        GTEST_SKIP() << "one transaction: nothing is left to finish";
    putSourceOrder("84/24");
    inst.session.setBusyTimeout(50);
    {
        // Holding Prehledy.DB lets the copy commit as 1/24 in the other database while the source
        // deletion fails, which leaves a transfer record behind.
        const test::OtherProgramWrite other(inst.session, kAlias1, "Prehledy.DB");
        auto form = open("84/24");
        form->SmazVoz_CBox->click();
        form->RB_B2->click();
        form->BitBtn1->click();
        ASSERT_EQ(inst.dialogs.shown.size(), 1u);
        EXPECT_TRUE(inst.dialogs.shown[0].text.startsWith("Zakázka byla přenesena pod číslem  1/24 ,"));
    }
    // Changing ZNACKA_TYP after the copy means the source no longer matches the order as recorded.
    store::Table prehledy(inst.session, kAlias1, "Prehledy.DB");
    prehledy.open();
    ASSERT_TRUE(prehledy.locate("CIS_ZAK", "84/24"));
    prehledy.edit();
    prehledy.setText("ZNACKA_TYP", "Škoda Superb");
    prehledy.post();
    prehledy.close();

    inst.dialogs.clear();
    // Because the order changed, the repeat copies it again under the next number, 2/24, rather
    // than deleting it. 1/24 keeps the old value, Poradi moves to 3, and the record is cleared.
    auto again = open("84/24");
    again->SmazVoz_CBox->click();
    again->RB_B2->click();
    ASSERT_EQ(again->NoveCJ->text(), "2/24");
    again->BitBtn1->click();
    EXPECT_EQ(inst.dialogs.texts(), QStringList{kDone});
    EXPECT_TRUE(readRow(inst.session, kAlias1, "Prehledy.DB", "84/24").isEmpty());
    EXPECT_EQ(readRow(inst.session, kAlias2, "Prehledy.DB", "2/24").value("ZNACKA_TYP").text, "Škoda Superb");
    EXPECT_EQ(readRow(inst.session, kAlias2, "Prehledy.DB", "1/24").value("ZNACKA_TYP").text, "Škoda Octavia");
    EXPECT_EQ(series("DATA2", "Poradi"), "3");
    EXPECT_FALSE(orders::PendingFileWork::transferredOrder(inst.session, kAlias2, kAlias1, "84/24").has_value());
}

TEST_F(TransferWindowTest, TheInternetTransferNeedsAnOwnBranchName)
{
    putSourceOrder("90/24", {"FOTO\\FOTO2024\\90_24_1.JPG"});
    test::writeJpeg(data1("FOTO/FOTO2024/90_24_1.JPG"), 3);
    test::putSparseRow(inst.session, kAlias1, "Pokladna.DB", "90/24", {});
    QStringList sent;
    {
        // Without Ostatni/Prenos_Internet, both internet controls are disabled. This first form
        // lives in the inner block, so it is gone before the setting is written.
        inst.context.launch = {"PRESUN", "90/24", "EXPORT"};
        TForm_PrevDoProstr form(inst.context, *inst.data);
        // The outbox sender replaces the upload with a lambda that records the branch and reports
        // success, so `sent` shows which branch the window handed over.
        form.setOutboxSender([&sent](const QString& branch) { sent << branch; return true; });
        form.show();
        EXPECT_FALSE(form.PresNet_ChBox->isEnabled());
        EXPECT_FALSE(form.Nacist_z_Internetu->isEnabled());
    }
    inst.setSetting("Ostatni", "Prenos_Internet", "BRNO");
    inst.writeFile("DATA/Firmy_prenos.txt", {"PRAHA", "ZLIN"});
    inst.context.launch = {"PRESUN", "90/24", "EXPORT"};
    TForm_PrevDoProstr form(inst.context, *inst.data);
    form.setOutboxSender([&sent](const QString& branch) { sent << branch; return true; });
    form.show();
    // With an own branch set, User_FTP shows it and Firmy_LBox lists the two lines of
    // Firmy_prenos.txt.
    EXPECT_TRUE(form.PresNet_ChBox->isEnabled());
    EXPECT_EQ(form.User_FTP->text(), "BRNO");
    EXPECT_EQ(form.Firmy_LBox->count(), 2);

    form.SmazVoz_CBox->click();
    // Ticking the internet transfer shows the branch list and disables the local targets and
    // GroupBox5. NoveCJ keeps the source number, and confirm waits for a branch to be picked.
    form.PresNet_ChBox->click();
    EXPECT_TRUE(form.Adresar_FTP->isVisibleTo(&form));
    EXPECT_FALSE(form.RB_B2->isEnabled());
    EXPECT_FALSE(form.GroupBox5->isEnabled());
    EXPECT_EQ(form.NoveCJ->text(), "90/24");
    EXPECT_FALSE(form.BitBtn1->isEnabled());
    // Index 1 of Adresar_FTP is the second line of Firmy_prenos.txt, ZLIN, which is the branch the
    // sender receives.
    form.Adresar_FTP->setCurrentIndex(1);
    EXPECT_TRUE(form.BitBtn1->isEnabled());
    inst.dialogs.answers = {true};
    form.BitBtn1->click();

    EXPECT_EQ(sent, QStringList{"ZLIN"});
    // Only the vehicle-deletion question is asked, and it is answered yes. The order is written to
    // IMPORT/ZLIN/90_24.xxx and its rows deleted. The photograph and the cash row stay, and no
    // cash-book question appears even though a row exists.
    EXPECT_EQ(inst.dialogs.texts(), QStringList{"Chcete opravdu smazat informace o vozidle z evidence ? "});
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_TRUE(QFile::exists(inst.programDirectory() + "IMPORT/ZLIN/90_24.xxx"));
    EXPECT_TRUE(readRow(inst.session, kAlias1, "Prijeti.DB", "90/24").isEmpty());
    EXPECT_TRUE(QFile::exists(data1("FOTO/FOTO2024/90_24_1.JPG")));
    EXPECT_EQ(rowCount(inst.session, kAlias1, "Pokladna.DB"), 1);
}

TEST_F(TransferWindowTest, AnOrderThatDidNotReachTheServerIsNotDeleted)
{
    putSourceOrder("91/24");
    inst.setSetting("Ostatni", "Prenos_Internet", "BRNO");
    inst.writeFile("DATA/Firmy_prenos.txt", {"PRAHA"});
    inst.context.launch = {"PRESUN", "91/24", "EXPORT"};
    TForm_PrevDoProstr form(inst.context, *inst.data);
    // This sender reports failure. The window then shows no dialog and does not delete the source
    // order, even with deletion ticked and the scripted yes ready.
    form.setOutboxSender([](const QString&) { return false; });
    form.show();
    form.SmazVoz_CBox->click();
    form.PresNet_ChBox->click();
    form.Adresar_FTP->setCurrentIndex(0);
    inst.dialogs.answers = {true};
    form.BitBtn1->click();
    EXPECT_TRUE(inst.dialogs.texts().isEmpty());
    EXPECT_FALSE(readRow(inst.session, kAlias1, "Prijeti.DB", "91/24").isEmpty());

    // unticked again: the local choice is back
    TForm_PrevDoProstr again(inst.context, *inst.data);
    again.setOutboxSender([](const QString&) { return true; });
    again.show();
    // Ticking and unticking the internet transfer brings back the local state: the branch list is
    // hidden, the targets and GroupBox5 are enabled, and confirm waits for a target.
    again.PresNet_ChBox->click();
    again.PresNet_ChBox->click();
    EXPECT_FALSE(again.Adresar_FTP->isVisibleTo(&again));
    EXPECT_TRUE(again.RB_B2->isEnabled());
    EXPECT_TRUE(again.GroupBox5->isEnabled());
    EXPECT_FALSE(again.BitBtn1->isEnabled());
}

TEST_F(TransferWindowTest, EscapeMovesBackInsteadOfClosing)
{
    putSourceOrder("92/24");
    auto form = open("92/24");
    // Neither Escape nor Return closes the window.
    QTest::keyClick(form.get(), Qt::Key_Escape);
    EXPECT_TRUE(form->isVisible());
    QTest::keyClick(form.get(), Qt::Key_Return);
    EXPECT_TRUE(form->isVisible());
    // The deletion checkbox text turns red while ticked and back to black when unticked.
    form->SmazVoz_CBox->click();
    EXPECT_EQ(form->SmazVoz_CBox->palette().color(QPalette::WindowText), QColor(Qt::red));
    form->SmazVoz_CBox->click();
    EXPECT_EQ(form->SmazVoz_CBox->palette().color(QPalette::WindowText), QColor(Qt::black));
}

// A screen reader selects a choice without a mouse click; the window must
// react to it as to a click.
TEST_F(TransferWindowTest, ChoicesMadeThroughAssistiveTechnologyTakeEffect)
{
    // The button is pressed through the first action of its accessibility action interface instead
    // of a click. The lambda asserts that the interface exists and that the button ends up
    // checked.
    const auto select = [](QAbstractButton* button) {
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(button);
        ASSERT_NE(accessible, nullptr);
        ASSERT_NE(accessible->actionInterface(), nullptr);
        const QStringList actions = accessible->actionInterface()->actionNames();
        ASSERT_FALSE(actions.isEmpty()) << button->objectName().toStdString();
        accessible->actionInterface()->doAction(actions.first());
        ASSERT_TRUE(button->isChecked()) << button->objectName().toStdString();
    };
    // V95/24 is a buyout, so DATA2's buyout series supplies 1/24. StejneCJ_RB shows the number
    // without the V, and VlastniCJ_RB empties the field and makes it editable. CisDleZak_RB goes
    // back to the series number, read-only.
    putSourceOrder("V95/24");
    inst.setSetting("Ostatni", "Prenos_Internet", "BRNO");
    inst.writeFile("DATA/Firmy_prenos.txt", {"PRAHA"});
    inst.context.launch = {"PRESUN", "V95/24", "EXPORT"};
    TForm_PrevDoProstr form(inst.context, *inst.data);
    form.setOutboxSender([](const QString&) { return true; });
    form.show();

    select(form.RB_B2);
    EXPECT_TRUE(form.BitBtn1->isEnabled());
    EXPECT_EQ(form.NoveCJ->text(), "1/24"); // the buyout series of DATA2
    select(form.StejneCJ_RB);
    EXPECT_EQ(form.NoveCJ->text(), "95/24");
    select(form.VlastniCJ_RB);
    EXPECT_EQ(form.NoveCJ->text(), "");
    EXPECT_FALSE(form.NoveCJ->isReadOnly());
    select(form.CisDleZak_RB);
    EXPECT_EQ(form.NoveCJ->text(), "1/24");
    EXPECT_TRUE(form.NoveCJ->isReadOnly());

    // Accessibility selection of the internet checkbox hides the local choice just as a click
    // does. The branch list appears, RB_B3 is disabled, and confirm waits for a branch, with no
    // dialog shown.
    select(form.PresNet_ChBox);
    EXPECT_TRUE(form.Adresar_FTP->isVisibleTo(&form));
    EXPECT_FALSE(form.RB_B3->isEnabled());
    EXPECT_FALSE(form.BitBtn1->isEnabled());
    EXPECT_TRUE(inst.dialogs.shown.empty());
}

TEST_F(TransferWindowTest, AHiddenFieldLeavesNoCaptionBehind)
{
    struct Case {
        QString page;
        const char* field;
        QString caption;
    };
    const Case cases[] = {
        {"NASTAVENI", "Firmy_adr", "   Nastavte adresář "},
        {"EXPORT", "Adresar_FTP", "Zadejte adresář pro přesun "},
    };
    for (const Case& c : cases) {
        // Order 1/24 does not exist here. This test looks only at a field and the label whose
        // buddy it is, found by searching every QLabel of the form.
        auto form = open("1/24", c.page);
        auto* field = form->findChild<QWidget*>(c.field);
        ASSERT_NE(field, nullptr) << c.field;
        QLabel* caption = nullptr;
        for (QLabel* label : form->findChildren<QLabel*>()) {
            if (label->buddy() == field)
                caption = label;
        }
        ASSERT_NE(caption, nullptr) << c.field;
        EXPECT_EQ(caption->text(), c.caption);
        // The caption follows its field: hidden while the field is hidden, shown when the field is
        // shown, and hidden again with it.
        EXPECT_FALSE(field->isVisible()) << c.field;
        EXPECT_FALSE(caption->isVisible()) << c.field;
        field->show();
        EXPECT_TRUE(caption->isVisible()) << c.field;
        field->hide();
        EXPECT_FALSE(caption->isVisible()) << c.field;
    }
}

TEST(TransferTarget, IsOfferedWhenShownAndNotTheCurrentEnvironment)
{
    struct Case {
        QString shown;
        QString alias;
        QString directory;
        bool offered;
    };
    // The shown flag is compared without regard to case but must otherwise match exactly, so "TRUE
    // " with a space is refused. The current alias is refused in any case, and so are an empty
    // alias and an empty directory.
    const Case cases[] = {
        {"TRUE", "ZURUV2", "/lot/DATA2/", true},   {"true", "ZURUV2", "/lot/DATA2/", true},
        {"True", "ZURUV2", "/lot/DATA2/", true},   {"FALSE", "ZURUV2", "/lot/DATA2/", false},
        {"", "ZURUV2", "/lot/DATA2/", false},      {"TRUE ", "ZURUV2", "/lot/DATA2/", false},
        {"TRUE", "ZURUV1", "/lot/DATA/", false},   {"TRUE", "zuruv1", "/lot/DATA/", false},
        {"TRUE", "", "/lot/DATA2/", false},        {"TRUE", "ZURUV2", "", false},
    };
    for (const Case& c : cases) {
        // The fields are given in the order directory, alias, caption and shown flag, and each is
        // checked against ZURUV1 as the current environment.
        const transfer::TransferTarget target{c.directory, c.alias, "Firma", c.shown};
        EXPECT_EQ(target.offeredFrom("ZURUV1"), c.offered) << c.shown.toStdString() << " " << c.alias.toStdString();
    }
}

TEST_P(TransferWindowOnEngines, ASeriesTypedByHandLeavesTheNumberToTheUser)
{
    putSourceOrder("93/24");
    platform::IniFile ini(inst.dataDirectory("DATA2") + "INI/cislovani.ini");
    // Rucne set to 1 in the target's mediation section leaves the number to the user. No number is
    // proposed, the field is editable, and the series is not advanced.
    ini.setInteger("Zprostredkovani", "Rucne", 1);
    ini.save();
    auto form = open("93/24");
    form->RB_B2->click();
    EXPECT_EQ(form->NoveCJ->text(), "");
    EXPECT_FALSE(form->NoveCJ->isReadOnly());
    QTest::keyClicks(form->NoveCJ, "a7");
    form->BitBtn1->click();
    EXPECT_EQ(inst.dialogs.texts(), QStringList{kDone});
    // The typed "a7" is stored upper-cased as "A7".
    EXPECT_FALSE(readRow(inst.session, kAlias2, "Prijeti.DB", "A7").isEmpty());
    EXPECT_EQ(series("DATA2", "Poradi"), "1");
}

TEST_P(TransferWindowOnEngines, ASlovakLotGetsSlovakMessages)
{
    inst.setSetting("Ostatni", "Mena", "Sk");
    putSourceOrder("94/24");
    // The target already holds 94/24, so the own-number path below reaches the overwrite question.
    test::putOrder(inst.session, kAlias2, "94/24", "old", QDate(2023, 1, 2));
    auto form = open("94/24");
    form->RB_B2->click();
    // With VlastniCJ_RB and an empty field, the first confirm gives the Slovak no-number message.
    // The second confirm uses the source number and asks the Slovak overwrite question, which the
    // scripted yes answers. The two captions differ only by the trailing " ...".
    form->VlastniCJ_RB->click();
    form->BitBtn1->click();
    form->StejneCJ_RB->click();
    inst.dialogs.answers = {true};
    form->BitBtn1->click();
    EXPECT_EQ(inst.dialogs.texts(), (QStringList{"Nebolo zadané nové číslo zákazky!    Prevod nebude vykonaný.",
                                                 "Pod uvedeným číslom zákazky už zákazka EXISTUJE. Chcete ju prepísať? ",
                                                 "Prenos zákazky bol vykonaný."}));
    EXPECT_EQ(inst.dialogs.shown[0].caption, "Upozornenie ...");
    EXPECT_EQ(inst.dialogs.shown[1].caption, "Upozornenie");
}

TEST_F(TransferWindowTest, TheSettingsTabKeepsTheBranchesAndSavesOnClose)
{
    inst.writeFile("DATA/Firmy_prenos.txt", {"PRAHA"});
    auto form = open("", "NASTAVENI");
    // The branch field is hidden until Pridat is clicked. Calling Firmy_adrExit directly stands in
    // for the field losing focus.
    EXPECT_FALSE(form->Firmy_adr->isVisibleTo(form.get()));
    form->Pridat->click();
    EXPECT_TRUE(form->Firmy_adr->isVisibleTo(form.get()));
    QTest::keyClicks(form->Firmy_adr, "zlin");
    form->Firmy_adrExit(); // the field loses the focus
    // On leaving, the typed "zlin" is added upper-cased to Firmy_prenos.txt, after PRAHA. The
    // field is then cleared and hidden.
    EXPECT_EQ(form->Firmy_adr->text(), "");
    EXPECT_FALSE(form->Firmy_adr->isVisibleTo(form.get()));
    EXPECT_EQ(platform::TextFile::readLines(data1("Firmy_prenos.txt")).value(), QStringList({"PRAHA", "ZLIN"}));

    // a name that would reach outside its directory is refused
    form->Pridat->click();
    // "..\X" is refused with a message that quotes it, and the list keeps its two entries.
    form->Firmy_adr->setText("..\\X");
    form->Firmy_adrExit();
    ASSERT_EQ(inst.dialogs.texts().size(), 1);
    EXPECT_TRUE(inst.dialogs.texts()[0].startsWith("Název adresáře pro přenos \"..\\X\""));
    EXPECT_EQ(form->Firmy_LBox->count(), 2);
    form->Firmy_adr->clear();

    // Removing row 0, PRAHA, rewrites Firmy_prenos.txt with ZLIN alone.
    form->Firmy_LBox->setCurrentRow(0);
    form->Odstranit->click();
    EXPECT_EQ(platform::TextFile::readLines(data1("Firmy_prenos.txt")).value(), QStringList({"ZLIN"}));

    // BitBtn4 refuses an own branch of "../BRNO" with one message. The window stays open, and no
    // BRNO directory appears at the installation root.
    form->Vlastni_Adr->setText("../BRNO");
    inst.dialogs.clear();
    form->BitBtn4->click();
    EXPECT_EQ(inst.dialogs.texts().size(), 1);
    EXPECT_NE(form->result(), QDialog::Accepted);
    EXPECT_FALSE(QFile::exists(inst.root() + "BRNO"));

    form->Vlastni_Adr->clear();
    QTest::keyClicks(form->Vlastni_Adr, "brno");
    EXPECT_EQ(form->Vlastni_Adr->text(), "BRNO"); // one word in upper case
    form->OnlinePrenos->setChecked(true);
    // Saving writes Prenos_Internet and Prenos_online into DATA's INI/Parametry.ini and creates
    // IMPORT/BRNO in the program directory.
    form->BitBtn4->click();
    EXPECT_EQ(form->result(), QDialog::Accepted);
    const platform::IniFile ini(data1("INI/Parametry.ini"));
    EXPECT_EQ(ini.text("Ostatni", "Prenos_Internet"), "BRNO");
    EXPECT_TRUE(ini.flag("Ostatni", "Prenos_online", false));
    EXPECT_TRUE(QFileInfo(inst.programDirectory() + "IMPORT/BRNO").isDir());

    // the next start knows the own branch on the Import tab
    auto again = open("", "IMPORT");
    EXPECT_EQ(again->User_FTP->text(), "BRNO");
    EXPECT_TRUE(again->Nacist_z_Internetu->isEnabled());
    EXPECT_EQ(again->FileListBox1->count(), 0);
}

// The copy is stored under the number only when the series could move past
// it; otherwise the next transfer would be offered the same number.
TEST_P(TransferWindowOnEngines, ASeriesThatCannotBeAdvancedLeavesNoCopyBehind)
{
    putSourceOrder("81/24", {"FOTO\\FOTO2024\\81_24_1.JPG"});
    test::writeJpeg(data1("FOTO/FOTO2024/81_24_1.JPG"), 3);
    auto form = open("81/24");
    form->SmazVoz_CBox->click();
    // RB_B3 selects DATA3, whose series proposes 1/24.
    form->RB_B3->click();
    ASSERT_EQ(form->NoveCJ->text(), "1/24");
    // the settings file becomes something that cannot be written
    const QString settings = inst.dataDirectory("DATA3") + "INI/cislovani.ini";
    // Removing the series file and creating settings + "/x" puts a directory where the file was,
    // so the advanced series cannot be written back.
    ASSERT_TRUE(QFile::remove(settings));
    ASSERT_TRUE(QDir().mkpath(settings + "/x"));
    form->BitBtn1->click();
    // One message is shown, and it is not kDone. The copy is missing from ZURUV3's Prijeti and
    // Prehledy, every source table still holds 81/24, and the photograph remains.
    ASSERT_EQ(inst.dialogs.shown.size(), 1u);
    EXPECT_NE(inst.dialogs.shown[0].text, kDone);
    EXPECT_TRUE(readRow(inst.session, "ZURUV3", "Prijeti.DB", "1/24").isEmpty());
    EXPECT_TRUE(readRow(inst.session, "ZURUV3", "Prehledy.DB", "1/24").isEmpty());
    for (const char* table : {"Prijeti.DB", "Prehledy.DB", "TSvyb.DB", "TScheck.DB"})
        EXPECT_FALSE(readRow(inst.session, kAlias1, table, "81/24").isEmpty()) << table;
    EXPECT_TRUE(QFile::exists(data1("FOTO/FOTO2024/81_24_1.JPG")));
}
