/*
 * Tests the import window in its two launch modes, "IMPORT_TIP" and "IMPORT", through its widgets
 * and the scripted dialogs. open() sets the launch mode in the context, builds the form, and shows
 * it only when started() reports that it started. The checks read label texts, the Prehledy tables
 * under a given alias, the ini files and the photo directory. useEnvironment rewrites Route.ddd
 * and reloads the context, so that a case can switch data environment before the form opens.
 */
#include "TipCarsFixture.h"

#include "Import_Form/ImportFormTexts.h"
#include "Import_Form/ImportTPC_Form.h"
#include "platform/IniFile.h"
#include "platform/TextFile.h"
#include "store/OrderRecords.h"
#include "store/Table.h"

#include <QAccessible>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace vigilo;
using namespace vigilo::imports;
using Kind = test::ScriptedDialogs::Kind;

namespace {

// Not parameterised: every test uses the default engine with an installation dated 15 June 2017.
class TpcWindowTest : public ::testing::Test {
protected:
    test::TestInstallation inst{QDate(2017, 6, 15)};

    // A form that did not start is never shown, so visibility checks are meaningful only after
    // started() is true.
    std::unique_ptr<TForm_ImportTPC> open(const QString& mode)
    {
        inst.context.launch = {mode, "", ""};
        auto form = std::make_unique<TForm_ImportTPC>(inst.context, *inst.data);
        if (form->started())
            form->show();
        return form;
    }

    // Reads order numbers under any alias, because the external mode writes into the alias the
    // user chooses.
    QStringList numbers(const QString& alias)
    {
        store::Table t(inst.session, alias, "Prehledy.DB");
        t.open();
        QStringList out;
        for (t.first(); !t.eof(); t.next())
            out << t.text("CIS_ZAK");
        return out;
    }

    void useEnvironment(const QString& directory, const QString& alias, const QString& name)
    {
        // Route.ddd takes three lines in this order: the data directory, the alias and the display
        // name. The reload makes the next open() use them.
        inst.writeFile("PRG/Route.ddd", {inst.dataDirectory(directory), alias, name});
        inst.reloadContext();
    }
};

} // namespace

TEST_F(TpcWindowTest, TheTipCarsModeEndsAtOnceWithoutItsPlaceOrInTheDemo)
{
    struct Case {
        const char* what;
        std::function<void()> arrange;
        QString message;
    };
    // A fresh setup is made for each case before its arrange runs. The lambdas capture by
    // reference, so the caalcars case deletes from the current setup's directory.
    std::unique_ptr<test::TipCarsSetup> tipCars;
    const Case cases[] = {
        {"no TipCars.ddd", [&] { QFile::remove(inst.programDirectory() + "TipCars.ddd"); }, tpc::kLocationMissing},
        {"no caccars.dbf", [&] { QFile::remove(tipCars->directory() + "caccars.dbf"); }, tpc::kLocationMissing},
        {"demo", [&] { useEnvironment("DATA_DEMO", "ZURUV_DEMO", "Demo"); }, tpc::kDemoRefused},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tipCars = std::make_unique<test::TipCarsSetup>(inst);
        tipCars->writeOffers({test::TipCarsSetup::octavia()});
        c.arrange();
        inst.dialogs.clear();
        auto form = open("IMPORT_TIP");
        // In each case the form refuses to start and shows exactly one warning under the warning
        // caption.
        EXPECT_FALSE(form->started());
        EXPECT_EQ(inst.dialogs.texts(), QStringList({c.message}));
        EXPECT_EQ(inst.dialogs.shown.front().caption, tpc::kWarningCaption);
    }
}

TEST_F(TpcWindowTest, TipCarsOffersAndTheArchiveComeInThroughTheImportButton)
{
    test::TipCarsSetup tipCars(inst);
    QVariantMap archived = test::TipCarsSetup::octavia("201");
    archived["ARCHIV"] = "A";
    QVariantMap other = test::TipCarsSetup::octavia("202");
    other["FOTOM"] = "abc";
    // File order 200, 201, 202 numbers them 1/17, 2/17 (archived) and 3/17 once the archive is
    // checked.
    tipCars.writeOffers({test::TipCarsSetup::octavia("200"), archived, other});
    for (const char* name : {"DEALER0001202.jpg", "DEALER0001202.jp1", "DEALER0001202.jp2"})
        tipCars.writePhoto(name, test::jpegPicture(640, 480, Qt::darkGreen));

    auto form = open("IMPORT_TIP");
    ASSERT_TRUE(form->started());
    EXPECT_EQ(form->windowTitle(), "Importní modul ");
    EXPECT_EQ(form->Label95->text(), "Import dat z  TipCars  do datového prostředí  " + inst.context.environment.displayName());
    // The count excludes the archived offer. Checking the box adds it back and unchecking removes
    // it again.
    EXPECT_EQ(form->Label4->text(), "2");
    EXPECT_TRUE(form->Archiv_do_Prodanych->isVisible());
    EXPECT_EQ(form->Archiv_do_Prodanych->text(),
              "Importovat i vozidla z archivu TipCars do prodaných vozidel Dorvane (1 vozidel).");
    EXPECT_FALSE(form->Panel_Externi->isVisible());
    EXPECT_EQ(form->CJ->text(), "1/17");
    form->Archiv_do_Prodanych->setChecked(true);
    EXPECT_EQ(form->Label4->text(), "3");
    form->Archiv_do_Prodanych->setChecked(false);
    EXPECT_EQ(form->Label4->text(), "2");
    form->Archiv_do_Prodanych->setChecked(true);
    ASSERT_TRUE(form->Import_Button->isEnabled());
    // No dialog may appear before the button is pressed.
    EXPECT_TRUE(inst.dialogs.shown.empty());

    inst.dialogs.answers = {true};
    QTest::mouseClick(form->Import_Button, Qt::LeftButton);

    EXPECT_EQ(inst.dialogs.texts(), QStringList({tpc::kQuestion, tpc::kTipCarsDone}));
    EXPECT_EQ(numbers("ZURUV1"), QStringList({"1/17", "2/17", "3/17"}));
    EXPECT_EQ(form->Label10->text(), "3");
    // All three offers are written, the archived one included.
    EXPECT_EQ(form->Label6->text(), "Přeneseno vozidel: 3 z 3");
    // The label keeps the last photo progress: the third photo of the third offer.
    EXPECT_EQ(form->Label5->text(), "fotky: 3/3");
    EXPECT_FALSE(form->Import_Button->isEnabled());
    // Three numbers were issued, so the next is 4 and the full number is 4/17.
    EXPECT_EQ(form->Nasledujici->text(), "4");
    EXPECT_EQ(form->CJ->text(), "4/17");
    EXPECT_TRUE(QFileInfo::exists(inst.dataDirectory() + "FOTO/FOTO2017/3_17_3.JPG"));
    EXPECT_TRUE(QFileInfo::exists(inst.dataDirectory() + "DataMenu/Zal_Dat.TXT"));
    store::Table prehledy(inst.session, "ZURUV1", "Prehledy.DB");
    prehledy.open();
    // The archived offer came in as 2/17 and is marked sold.
    ASSERT_TRUE(store::OrderRecords::find(prehledy, "2/17"));
    EXPECT_EQ(prehledy.text("STAV_ZAKAZKY"), "prodáno-KS");
}

TEST_F(TpcWindowTest, AScreenReaderReadsTheCountAndTheStatesWithWhatTheyMean)
{
    test::TipCarsSetup tipCars(inst);
    QVariantMap archived = test::TipCarsSetup::octavia("201");
    archived["ARCHIV"] = "A";
    tipCars.writeOffers({test::TipCarsSetup::octavia("200"), test::TipCarsSetup::octavia("202"), archived});
    auto form = open("IMPORT_TIP");
    ASSERT_TRUE(form->started());
    const std::pair<QLabel*, QString> values[] = {{form->Label4, "Vozidel k přenosu"},
                                                  {form->Label10, "Zápis přenosového souboru"},
                                                  {form->Label5, "Fotografie vozidla"}};
    // Arbitrary texts show that the accessible name follows whatever the label currently shows.
    form->Label10->setText("Zápis vozidla 1");
    form->Label5->setText("Fotografie 2 z 3");
    for (const auto& [label, meaning] : values) {
        QAccessibleInterface* read = QAccessible::queryAccessibleInterface(label);
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->text(QAccessible::Name), label->text()) << meaning.toStdString();
        EXPECT_EQ(read->text(QAccessible::Description), meaning);
    }
    // The count read is the count shown, also after it changes.
    EXPECT_EQ(QAccessible::queryAccessibleInterface(form->Label4)->text(QAccessible::Name), "2");
    form->Archiv_do_Prodanych->setChecked(true);
    // Checking the archive raises the shown count from 2 to 3, and the accessible name follows it.
    EXPECT_EQ(QAccessible::queryAccessibleInterface(form->Label4)->text(QAccessible::Name), "3");
}

TEST_F(TpcWindowTest, ACounterPastFourDigitsShowsWhole)
{
    // Four digits are typed at most; what the run counts on to is shown as it is.
    platform::IniFile series(inst.dataDirectory() + "INI/cislovani.ini");
    series.setText("Zprostredkovani", "Predcisli", "17");
    // The series starts at 9999, one short of five digits.
    series.setText("Zprostredkovani", "Poradi", "9999");
    series.save();
    test::TipCarsSetup tipCars(inst);
    tipCars.writeOffers({test::TipCarsSetup::octavia("200"), test::TipCarsSetup::octavia("202")});
    auto form = open("IMPORT_TIP");
    ASSERT_TRUE(form->started());
    EXPECT_EQ(form->Nasledujici->text(), "9999");
    inst.dialogs.answers = {true};
    QTest::mouseClick(form->Import_Button, Qt::LeftButton);
    // The second number crosses into five digits, so the next is 10001.
    EXPECT_EQ(numbers("ZURUV1"), QStringList({"9999/17", "10000/17"}));
    EXPECT_EQ(form->Nasledujici->text(), "10001");
    EXPECT_EQ(form->CJ->text(), "10001/17");

    form->Nasledujici->selectAll();
    // Typing six digits keeps only the first four, so "123456" becomes "1234".
    QTest::keyClicks(form->Nasledujici, "123456");
    EXPECT_EQ(form->Nasledujici->text(), "1234");
}

TEST_F(TpcWindowTest, AnEmptyTipCarsTableLeavesTheButtonOff)
{
    test::TipCarsSetup tipCars(inst);
    // An empty offer table: the form still starts, but it warns with kEmpty and leaves nothing to
    // import.
    tipCars.writeOffers({});
    auto form = open("IMPORT_TIP");
    EXPECT_TRUE(form->started());
    EXPECT_EQ(inst.dialogs.texts(), QStringList({tpc::kEmpty}));
    EXPECT_FALSE(form->Import_Button->isEnabled());
    EXPECT_EQ(form->Label4->text(), "0");
}

TEST_F(TpcWindowTest, TheExternalModeTakesItsFileFromTheDialogAndImportsIntoTheChosenAlias)
{
    const QString file = inst.root() + "export/vozy.txt";
    QStringList lines;
    for (const char* id : {"X-1", "X-2"}) {
        // Two offers of 57 fields each. Field 54 holds the id that later becomes the order number.
        QStringList offer(57);
        offer[0] = "OA";
        offer[2] = "Škoda";
        offer[3] = "Fabia";
        offer[54] = id;
        offer[56] = "----------";
        lines << offer;
    }
    QDir().mkpath(inst.root() + "export");
    platform::TextFile::writeLines(file, lines);

    auto form = open("IMPORT");
    ASSERT_TRUE(form->started());
    // The TipCars-only widgets are hidden and the external panel is shown.
    EXPECT_FALSE(form->Panel1->isVisible());
    for (QWidget* w : std::initializer_list<QWidget*>{form->Label10, form->Label5, form->Label7, form->ProgressBar1,
                                                      form->Gauge1, form->Archiv_do_Prodanych})
        EXPECT_FALSE(w->isVisible()) << w->objectName().toStdString();
    EXPECT_TRUE(form->Panel_Externi->isVisible());
    EXPECT_TRUE(form->Kontrola_Foto->isChecked());
    EXPECT_EQ(form->Label95->text(), "Import dat z externího systému");
    EXPECT_EQ(form->Label8->text(), "externí systém");
    EXPECT_EQ(form->Label2->text(), "     Nabídka obsahuje celkem");
    EXPECT_EQ(form->Import_Button->text(), "Importovat z externího systému");
    EXPECT_EQ(form->ALIAS_IMPORT->text(), "ZURUV1");
    EXPECT_EQ(form->ALIAS_IMPORT->accessibleName(), "Zadejte databázový ALIAS");
    EXPECT_EQ(form->Label4->text(), "0");
    EXPECT_FALSE(form->Import_Button->isEnabled());

    // The scripted file dialog returns the file. The chosen path is stored in parametry.ini and
    // the file is counted at once: 2 offers.
    inst.dialogs.fileNames = {file};
    QTest::mouseClick(form->Button_Cesta, Qt::LeftButton);
    EXPECT_EQ(form->Cesta_Import->text(), file);
    const platform::IniFile settings(inst.dataDirectory() + "INI/parametry.ini");
    EXPECT_EQ(settings.text("Ostatni", "Cesta_Import"), file);
    EXPECT_EQ(form->Label4->text(), "2");
    EXPECT_TRUE(form->Import_Button->isEnabled());

    // The window must be active for the typed keys to reach the alias field.
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    form->ALIAS_IMPORT->setFocus();
    form->ALIAS_IMPORT->selectAll();
    QTest::keyClicks(form->ALIAS_IMPORT, "zuruv3"); // upper case as it is typed
    form->Kontrola_Foto->setFocus(); // leaving the field stores it
    EXPECT_EQ(platform::IniFile(inst.dataDirectory() + "INI/parametry.ini").text("Ostatni", "Alias_Import"), "ZURUV3");

    inst.dialogs.clear();
    // Two yes answers for the two questions. With the closing message that makes three dialogs.
    inst.dialogs.answers = {true, true};
    QTest::mouseClick(form->Import_Button, Qt::LeftButton);
    EXPECT_EQ(numbers("ZURUV3"), QStringList({"X-1", "X-2"}));
    EXPECT_EQ(form->Label6->text(), "naimportováno vozidel: 2");
    EXPECT_FALSE(form->Import_Button->isEnabled());
    ASSERT_EQ(inst.dialogs.texts().size(), 3);
    EXPECT_TRUE(inst.dialogs.texts().last().startsWith(tpc::kDone + kBreak)) << inst.dialogs.texts().last().toStdString();
}

TEST_F(TpcWindowTest, TheExternalModeWarnsWhenTheRecordsProgramHoldsTheTables)
{
    store::Table held(inst.session, "ZURUV1", "Prehledy.DB");
    // An exclusive hold on Prehledy makes the external mode warn once at opening.
    held.openExclusive();
    auto form = open("IMPORT");
    ASSERT_EQ(inst.dialogs.shown.size(), 1u);
    EXPECT_EQ(inst.dialogs.shown[0].text, tpc::kCloseRecordsProgram);
    EXPECT_EQ(inst.dialogs.shown[0].caption, "Varování ...");
    // Once the hold is released, opening again shows no dialog.
    held.close();
    inst.dialogs.clear();
    auto again = open("IMPORT");
    EXPECT_TRUE(inst.dialogs.shown.empty());
}
