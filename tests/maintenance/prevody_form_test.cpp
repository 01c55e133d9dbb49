/*
 * Drives the TForm_Prevody dialog through its mode words. Each test stores orders in the fixture's
 * tables and starts the form from a launch argument such as SMAZAT*55. It then acts on the form
 * with keys and clicks, while scripted dialogs record every message and supply the answers. The
 * tests check the texts and widgets each mode sets up and the lookup of a typed number. They also
 * cover complete deletions and stornos with their protocol print, log line and removed files, and
 * the handling of empty, unknown or locked input.
 */
#include "../watch/PrintProgramStandIn.h"
#include "MaintenanceFixture.h"

#include "Prevody_Form/Prevody_Form.h"
#include "platform/TextFile.h"
#include "store/EngineError.h"

#include <QAccessible>
#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

using namespace vigilo;
using Kind = test::ScriptedDialogs::Kind;

namespace {

class PrevodyFormTest : public test::MaintenanceFixture {
protected:
    // The part after * presets the typed number. The launch request is set before the form is
    // built, because the form takes its mode from the context; each call replaces the previous
    // form.
    void start(const QString& argument)
    {
        inst.context.launch = environment::LaunchRequest::parse(argument);
        form = std::make_unique<TForm_Prevody>(inst.context, *inst.data);
    }
    // Shows the window as the dispatch does and lets it settle: set-up, hint, preset lookup.
    void showForm()
    {
        form->show();
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }
    // Types a number into CJ and leaves it with Enter, as the user does.
    void typeNumber(const QString& number)
    {
        form->CJ->setFocus();
        QCoreApplication::processEvents();
        form->CJ->clear();
        QTest::keyClicks(form->CJ, number);
        QTest::keyClick(form->CJ, Qt::Key_Return);
        QCoreApplication::processEvents();
    }
    // The first map goes to Prijeti.DB and the second to Prehledy.DB, as the later field checks
    // read them. The order is sold, with a buyer and a cash invoice, which a storno must undo.
    void addVehicle(const QString& number, const QString& make, qint64 price, const QString& photos = {})
    {
        addOrder(number, {{"ZNACKA_VOZIDLA", make}, {"TYP_VOZIDLA", "Octavia"}, {"AKTUAL_CENA", QString::number(price)},
                          {"TYP_FAKTURY", "HOTOVE"}, {"KUPNI_CENA", "99000"}},
                 {{"ZNACKA_TYP", make + " Octavia"}, {"PRODEJ_CENA", price}, {"FOTKY", photos},
                  {"STAV_ZAKAZKY", "prodáno"}, {"KUPUJICI", "Petr Malý"}});
    }
    // Tests the widget's own hidden flag, so it also works on a form set up by FormShow but never
    // shown, where every child would report not visible.
    bool shown(QWidget* w) const { return !w->isHidden(); }

    std::unique_ptr<TForm_Prevody> form;
};

} // namespace

TEST_F(PrevodyFormTest, SetsItselfUpForEveryModeWord)
{
    struct Case {
        const char* mode;
        const char* currency;
        QString title, execute, cancel;
        // Which of the print button, reason panel, copy and return boxes and new-number field the
        // mode shows.
        bool print, reason, copy, newNumber;
        QString reasonLabel;
    };
    const QString smazCs = "Zde můžete zapsat a po-té vytisknout důvod výmazu vozidla z evidence.";
    const QString smazSk = "Tu môžete zapísať a potom vytlačiť dôvod výmaza vozidla z evidencie.";
    const QString stornoCs = "Zde můžete zapsat a po-té vytisknout důvod STORNA prodeje vozidla.";
    const QString stornoSk = "Tu môžete zapísať a potom vytlačiť dôvod STORNA predaja vozidla.";
    // Kč picks the Czech texts and Sk the Slovak ones. Some modes differ by more than wording: the
    // copy box shows for ZPR-VYK only in Czech, PREC-ZAK keeps its Czech title, and lowercase
    // smazat falls back to texts with extra blanks and shows nothing.
    const Case cases[] = {
        {"SMAZAT", "Kč", "Výmaz vozidla z evidence", "Smazat", "Nemazat", true, true, false, false, smazCs},
        {"SMAZAT", "Sk", "Výmaz vozidla z evidencie", "Smazať", "Zrušiť", true, true, false, false, smazSk},
        {"STORNO", "Kč", "Storno prodeje vozidla", "Provést", "Neprovádět", true, true, false, false, stornoCs},
        {"STORNO", "Sk", "Storno prodaja vozidla", "Previesť", "Zrušiť", true, true, false, false, stornoSk},
        {"ZPR-VYK", "Kč", "Převod zprostředkování na výkup vozidla", "Provést", "Neprovádět", false, false, true, false, {}},
        {"ZPR-VYK", "Sk", "Prevod sprostredkovania na výkup vozidla", "Previesť", "Zrušiť", false, false, false, false, {}},
        {"ZPR-VYK_PRODANE", "Kč", "Převod zprostředkování na výkup vozidla", "Provést", "Neprovádět", false, false, false,
         false, {}},
        {"ZPR-VYK_PRODANE", "Sk", "Prevod sprostredkovania na výkup vozidla", "Previesť", "Zrušiť", false, false, false,
         false, {}},
        {"VYK-ZPR", "Kč", "Převod vykoupeného vozidla na zprostředkování", "Provést", "Neprovádět", false, false, false,
         false, {}},
        {"VYK-ZPR", "Sk", "Prevod vykúpeného vozidla na sprostredkovanie.", "Previesť", "Zrušiť", false, false, false,
         false, {}},
        {"PREC-ZAK", "Kč", "Přečíslování zakázky", "Provést", "Neprovádět", false, false, false, true, {}},
        {"PREC-ZAK", "Sk", "Přečíslování zakázky", "Previesť", "Zrušiť", false, false, false, true, {}},
        {"smazat", "Kč", "Výmaz  vozidla z evidence", " Smazat", " Zavřít", false, false, false, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + " " + c.currency);
        inst.setSetting("Ostatni", "Mena", c.currency);
        inst.dialogs.clear();
        start(c.mode);
        // FormShow runs the set-up without show, which is why visibility is checked through the
        // hidden flag.
        form->FormShow();
        QCoreApplication::processEvents();
        EXPECT_EQ(form->Nadpis_Label->text(), c.title);
        EXPECT_EQ(form->OK_BitBtn->text(), c.execute);
        EXPECT_EQ(form->NO_BitBtn->text(), c.cancel);
        EXPECT_EQ(shown(form->Tisk_smaz), c.print);
        EXPECT_EQ(shown(form->Panel_Duvod), c.reason);
        EXPECT_EQ(shown(form->Vytvor_kopii), c.copy);
        EXPECT_EQ(shown(form->Prevest_vracena), c.copy);
        // The return box starts disabled in every mode and is enabled only by the copy box.
        EXPECT_FALSE(form->Prevest_vracena->isEnabled());
        EXPECT_EQ(shown(form->nove_cis_zak), c.newNumber);
        EXPECT_FALSE(shown(form->Memo_FOTO));
        if (!c.reasonLabel.isEmpty()) {
            EXPECT_EQ(form->Label_duvod->text(), c.reasonLabel);
            // The reason memo is announced with the same text as its label.
            EXPECT_EQ(form->Memo_Duvod->accessibleName(), c.reasonLabel);
        }
        // The storno hint, in Czech whatever the language.
        if (QString(c.mode) == "STORNO") {
            ASSERT_EQ(inst.dialogs.shown.size(), 1u);
            EXPECT_TRUE(inst.dialogs.shown[0].text.startsWith("Pokud chcete vytisknout PROTOKOL O STORNU"));
            EXPECT_EQ(inst.dialogs.shown[0].caption, "Upozornění ...");
        } else {
            EXPECT_TRUE(inst.dialogs.shown.empty());
        }
    }
    // Checked on the last form built, the lowercase smazat one.
    EXPECT_EQ(form->CJ->accessibleName(), "Zadejte číslo smlouvy a stiskněte ENTER");
    EXPECT_EQ(form->nove_cis_zak->accessibleName(), "Zadejte NOVÉ číslo zakázky");
}

TEST_F(PrevodyFormTest, AWholeDeletionFromThePresetNumberToTheClosedWindow)
{
    // The photo list is stored with CRLF, and the memo shows it with LF.
    const QString photos = "FOTO\\FOTO2024\\V55_1.JPG\r\nFOTO\\FOTO2024\\V55_2.JPG";
    addVehicle("55", "Skoda", 89000);
    addVehicle("V55", "Audi", 250000, photos);
    // The _MAX and _WEB files must go with their photos, while the Info note must survive the
    // deletion.
    for (const QString f : {"FOTO\\FOTO2024\\V55_1.JPG", "FOTO\\FOTO2024\\V55_1_MAX.JPG", "FOTO\\FOTO2024\\V55_2.JPG",
                             "FOTO\\FOTO2024\\V55_2_WEB.JPG", "Info\\2024\\Pozn_V55.txt"})
        touch(f);
    addRow("Pokladna.DB", "V55", {});
    addRow("Mzdy.DB", "V55", {{"DALSI_NAKLADY", "700"}});
    setSetting("DALSI", "Evidovat_Pokladnu", "1");
    setSetting("DALSI", "Evidovat_Mzdy", "1");
    signIn("uzivatel a", "JN", "KLICOVAC");
    // Choice 2 picks the second order that number 55 finds, V55. The two answers say yes to the
    // cash-book and wage questions.
    inst.dialogs.choices = {2};
    inst.dialogs.answers = {true, true};
    const test::PrintProgramStandIn printProgram(inst.context.programDirectory);

    // The preset 55 fills the number field before the window is shown; the lookup runs once it is
    // shown.
    start("SMAZAT*55");
    EXPECT_EQ(form->CJ->text(), "55");
    showForm();

    // The lookup ran for the preset number and the buyout order was chosen.
    ASSERT_TRUE(form->chosenOrder());
    EXPECT_EQ(form->chosenOrder()->number, "V55");
    EXPECT_EQ(inst.dialogs.texts(Kind::ChooseVehicle), QStringList{"Skoda Octavia"});
    EXPECT_FALSE(form->CJ->hasFocus());
    EXPECT_EQ(form->Znacka_Label->text(), "Audi Octavia");
    EXPECT_EQ(form->Cena_Label->text(), "250000,- Kč");
    EXPECT_EQ(form->Memo_FOTO->toPlainText(), QString(photos).replace("\r\n", "\n"));
    // A screen reader reads the values shown, each with its caption.
    const std::pair<QLabel*, QString> values[] = {{form->Znacka_Label, "Značka, typ"}, {form->SPZ_Label, "SPZ"},
                                                  {form->Rok_Label, "Rok výr."}, {form->Barva_Label, "Barva"},
                                                  {form->Cena_Label, "Cena"}};
    for (const auto& [label, caption] : values) {
        QAccessibleInterface* read = QAccessible::queryAccessibleInterface(label);
        ASSERT_TRUE(read);
        EXPECT_EQ(read->text(QAccessible::Name), label->text()) << caption.toStdString();
        EXPECT_EQ(read->text(QAccessible::Description), caption);
    }
    EXPECT_EQ(QAccessible::queryAccessibleInterface(form->Cena_Label)->text(QAccessible::Name), "250000,- Kč");

    // The protocol first: the typed number with the buyout order's data.
    form->Memo_Duvod->insertPlainText("Vozidlo zničeno.");
    // The protocol row carries the typed 55 but V55's make, the reason text, and the 700 from
    // V55's Mzdy row.
    QTest::mouseClick(form->Tisk_smaz, Qt::LeftButton);
    {
        store::Table scratch(inst.session, "ZURUV1", "TiskPrehledy.DB");
        scratch.open();
        ASSERT_EQ(scratch.recordCount(), 1);
        EXPECT_EQ(scratch.text("CIS_ZAK"), "55");
        EXPECT_EQ(scratch.text("ZNACKA_TYP"), "Audi Octavia");
        EXPECT_EQ(scratch.text("DUVOD_STORNO_VYMAZ"), "Vozidlo zničeno.");
        EXPECT_EQ(scratch.text("DOPROVODNE_NAKLADY"), "700");
    }
    EXPECT_EQ(printProgram.parameterText(), "TiskPrehledy.DB#Smaz*.pts#M#VymazZak#1##");

    // OK deletes V55 only: its rows in all six tables and its photos go, and order 55 keeps its
    // rows.
    QTest::mouseClick(form->OK_BitBtn, Qt::LeftButton);
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(form->result(), QDialog::Accepted);
    // Closing clears the typed number.
    EXPECT_TRUE(form->CJ->text().isEmpty());

    for (const QString table : {"Prijeti.DB", "Prehledy.DB", "TSvyb.DB", "TScheck.DB", "Pokladna.DB", "Mzdy.DB"})
        EXPECT_EQ(rows(table, "V55"), 0) << table.toStdString();
    for (const QString table : {"Prijeti.DB", "Prehledy.DB", "TSvyb.DB", "TScheck.DB"})
        EXPECT_EQ(rows(table, "55"), 1) << table.toStdString();
    for (const QString f : {"FOTO\\FOTO2024\\V55_1.JPG", "FOTO\\FOTO2024\\V55_1_MAX.JPG", "FOTO\\FOTO2024\\V55_2.JPG",
                             "FOTO\\FOTO2024\\V55_2_WEB.JPG"})
        EXPECT_FALSE(exists(f)) << f.toStdString();
    EXPECT_TRUE(exists("Info\\2024\\Pozn_V55.txt"));
    // Messages in order: the vehicle choice, the deletion notice and the two questions.
    EXPECT_EQ(inst.dialogs.texts(), QStringList({"Skoda Octavia", "Zakázka číslo  V55  byla vymazána.",
                                                 "Chcete odstranit informace o této zakázce i z pokladní knihy?",
                                                 "Chcete odstranit informace o této zakázce i z evidence mezd?"}));
    const auto log = platform::TextFile::readLines(data() + "DataMenu/stor_24.txt");
    ASSERT_TRUE(log);
    ASSERT_EQ(log->size(), 1);
    EXPECT_TRUE(log->at(0).startsWith("SMAZAT    9.12.2024-9:00:00   Audi Octavia")) << log->at(0).toStdString();
    EXPECT_TRUE(log->at(0).contains(" 55          ")) << log->at(0).toStdString(); // as typed
    EXPECT_TRUE(log->at(0).endsWith("250000,- Kč   JN")) << log->at(0).toStdString();
}

TEST_F(PrevodyFormTest, AWholeStornoFromThePresetNumberToTheClosedWindow)
{
    // Mzdy has a row, but Evidovat_Mzdy is not set, so the storno must not ask about it or touch
    // it.
    addVehicle("56", "Skoda", 89000);
    addRow("Mzdy.DB", "56", {{"DALSI_NAKLADY", "700"}});
    start("STORNO*56");
    showForm();
    ASSERT_TRUE(form->chosenOrder());
    EXPECT_EQ(form->chosenOrder()->number, "56");
    EXPECT_EQ(form->Znacka_Label->text(), "Skoda Octavia");

    QTest::mouseClick(form->OK_BitBtn, Qt::LeftButton);
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(form->result(), QDialog::Accepted);
    // The storno reverts the sale: STAV_ZAKAZKY goes back to nabízeno, and KUPUJICI, TYP_FAKTURY
    // and KUPNI_CENA are cleared.
    EXPECT_EQ(field("Prehledy.DB", "56", "STAV_ZAKAZKY"), "nabízeno");
    EXPECT_EQ(field("Prehledy.DB", "56", "KUPUJICI"), "");
    EXPECT_EQ(field("Prijeti.DB", "56", "TYP_FAKTURY"), "");
    EXPECT_EQ(field("Prijeti.DB", "56", "KUPNI_CENA"), "");
    EXPECT_EQ(rows("Mzdy.DB", "56"), 1); // wages not kept: no question, no change
    EXPECT_EQ(inst.dialogs.texts(Kind::Question), QStringList{});
    // Only the hint and the completion message appear.
    ASSERT_EQ(inst.dialogs.shown.size(), 2u);
    EXPECT_TRUE(inst.dialogs.shown[0].text.startsWith("Pokud chcete vytisknout PROTOKOL O STORNU"));
    EXPECT_EQ(inst.dialogs.shown[1].text, "Zakázka číslo  56  byla převedena zpět do nabízených vozidel.");
    EXPECT_TRUE(QFileInfo::exists(data() + "DataMenu/stor_24.txt"));
}

TEST_F(PrevodyFormTest, ExecutesOnlyTheOrderFoundForTheNumberInCJ)
{
    addVehicle("55", "Skoda", 89000);
    start("SMAZAT");
    showForm();
    EXPECT_FALSE(form->chosenOrder()); // no preset, no lookup

    QTest::mouseClick(form->OK_BitBtn, Qt::LeftButton); // nothing typed
    EXPECT_EQ(inst.dialogs.texts(), QStringList{"Nebylo zadáno číslo zakázky !"});
    EXPECT_TRUE(form->isVisible());

    typeNumber("55");
    ASSERT_TRUE(form->chosenOrder());
    // OK goes by what was typed, 99, not by the order still on screen, so nothing is deleted.
    typeNumber("99"); // not found: the earlier order stays on screen
    EXPECT_EQ(form->Znacka_Label->text(), "Skoda Octavia");
    inst.dialogs.clear();
    QTest::mouseClick(form->OK_BitBtn, Qt::LeftButton);
    EXPECT_EQ(inst.dialogs.texts(), QStringList{"Zakázka pod uvedeným číslem neexistuje !"});
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(rows("Prijeti.DB", "55"), 1);
    // No log file appears when nothing was executed.
    EXPECT_FALSE(QFileInfo::exists(data() + "DataMenu/stor_24.txt"));

    form->CJ->setFocus();
    // The typed text is now 997 with no Enter. Cancel must not look it up, and it closes with
    // Rejected and an empty field.
    QTest::keyClicks(form->CJ, "7");
    inst.dialogs.clear();
    QTest::mouseClick(form->NO_BitBtn, Qt::LeftButton);
    EXPECT_TRUE(inst.dialogs.shown.empty()); // cancelling looks nothing up
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(form->result(), QDialog::Rejected);
    EXPECT_TRUE(form->CJ->text().isEmpty());
    EXPECT_EQ(rows("Prehledy.DB", "55"), 1);
}

// A deletion killed after its order went, before the cash-book and wage
// questions were answered: executing it again offers what is left of it.
TEST_F(PrevodyFormTest, ExecutingAnInterruptedDeletionAgainOffersItsCashBookAndWageRows)
{
    // No order exists for 55, only leftover cash-book and wage rows under V55, plus one cash-book
    // row under 56 that must not be touched.
    addRow("Pokladna.DB", "V55", {});
    addRow("Mzdy.DB", "V55", {});
    addRow("Pokladna.DB", "56", {});
    setSetting("DALSI", "Evidovat_Pokladnu", "1");
    setSetting("DALSI", "Evidovat_Mzdy", "1");
    start("SMAZAT");
    showForm();
    typeNumber("55");
    inst.dialogs.clear();
    // Yes to the cash-book, No to the wages.
    inst.dialogs.answers = {true, false};
    QTest::mouseClick(form->OK_BitBtn, Qt::LeftButton);
    EXPECT_EQ(inst.dialogs.texts(), QStringList({"Zakázka pod uvedeným číslem neexistuje !",
                                                 "Chcete odstranit informace o této zakázce i z pokladní knihy?",
                                                 "Chcete odstranit informace o této zakázce i z evidence mezd?"}));
    // The V55 cash-book leftover goes even though no order was found.
    EXPECT_EQ(rows("Pokladna.DB", "V55"), 0);
    EXPECT_EQ(rows("Mzdy.DB", "V55"), 1); // answered No
    EXPECT_EQ(rows("Pokladna.DB", "56"), 1);
    EXPECT_TRUE(form->isVisible());

    // Nothing left of a deletion: the number is only not found.
    typeNumber("57");
    inst.dialogs.clear();
    QTest::mouseClick(form->OK_BitBtn, Qt::LeftButton);
    EXPECT_EQ(inst.dialogs.texts(), QStringList{"Zakázka pod uvedeným číslem neexistuje !"});
    EXPECT_EQ(rows("Pokladna.DB", "56"), 1);
}

TEST_F(PrevodyFormTest, ALockedTableShowsTheEnginesMessageAndKeepsTheWindow)
{
    addVehicle("55", "Skoda", 89000);
    start("SMAZAT*55");
    showForm();
    // Another holder keeps TSvyb.DB open exclusively while OK runs. The click completes before the
    // table is closed.
    store::Table holder(inst.session, "ZURUV1", "TSvyb.DB");
    holder.openExclusive();
    inst.dialogs.clear();
    QTest::mouseClick(form->OK_BitBtn, Qt::LeftButton);
    holder.close();
    ASSERT_EQ(inst.dialogs.shown.size(), 1u);
    EXPECT_EQ(inst.dialogs.shown[0].kind, Kind::Warning);
    EXPECT_EQ(inst.dialogs.shown[0].caption, "Upozornění ...");
    EXPECT_TRUE(inst.dialogs.shown[0].text.startsWith("Tabulku právě používá jiný program nebo uživatel."))
        << inst.dialogs.shown[0].text.toStdString();
    // The message names the locked table on a line of its own.
    EXPECT_TRUE(inst.dialogs.shown[0].text.contains("\nTabulka: TSvyb.DB\n")) << inst.dialogs.shown[0].text.toStdString();
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(inst.dialogs.shown[0].text.contains("TSvyb.DB")) << inst.dialogs.shown[0].text.toStdString();
    // All four order tables are checked, because the deletion touches more than the locked one.
    for (const QString table : {"Prijeti.DB", "Prehledy.DB", "TSvyb.DB", "TScheck.DB"})
        EXPECT_EQ(rows(table, "55"), 1) << table.toStdString(); // the order stays whole
}

TEST_F(PrevodyFormTest, OtherModeWordsOnlyClose)
{
    addVehicle("55", "Skoda", 89000);
    // Neither word matches a mode exactly. OK just accepts and closes, with no change to the order
    // and no log.
    for (const char* argument : {"hlidani*55", "SMAZAT_X*55"}) {
        SCOPED_TRACE(argument);
        inst.dialogs.clear();
        start(argument);
        showForm();
        QTest::mouseClick(form->OK_BitBtn, Qt::LeftButton);
        EXPECT_FALSE(form->isVisible());
        EXPECT_EQ(form->result(), QDialog::Accepted);
        EXPECT_EQ(field("Prijeti.DB", "55", "TYP_FAKTURY"), "HOTOVE");
        EXPECT_EQ(rows("Prehledy.DB", "55"), 1);
        EXPECT_FALSE(QFileInfo::exists(data() + "DataMenu/stor_24.txt"));
    }
}

TEST_F(PrevodyFormTest, RenumberingFieldFollowsTheLookupAndLosesItsBlanks)
{
    addVehicle("55", "Skoda", 89000);
    start("PREC-ZAK");
    showForm();
    // After an unknown number the new-number field stays hidden. It appears only once 55 is found.
    typeNumber("99");
    EXPECT_FALSE(shown(form->nove_cis_zak));
    typeNumber("55");
    EXPECT_TRUE(shown(form->nove_cis_zak));
    form->nove_cis_zak->setFocus();
    // Enter strips the blank from the typed 1 2/24.
    QTest::keyClicks(form->nove_cis_zak, "1 2/24");
    QTest::keyClick(form->nove_cis_zak, Qt::Key_Return);
    EXPECT_EQ(form->nove_cis_zak->text(), "12/24");
}

TEST_F(PrevodyFormTest, TheReturnBoxFollowsTheCopyBox)
{
    start("ZPR-VYK");
    form->FormShow();
    // Only FormShow has run, so the box dependency works without the window being shown.
    form->Vytvor_kopii->setChecked(true);
    EXPECT_TRUE(form->Prevest_vracena->isEnabled());
    form->Vytvor_kopii->setChecked(false);
    EXPECT_FALSE(form->Prevest_vracena->isEnabled());
}
