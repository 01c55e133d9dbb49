/*
 * Drives TForm_Vigilo through app::Startup, as the program starts it, for the discount, STK and
 * insurance watches. It checks the window's texts, sizes, colours, grid, list and buttons, and
 * what each button does to the order rows. start() builds the form and its Startup, and shows the
 * form only when prepare and dispatch both succeed; ran records every mode the Startup callback
 * receives. Rows are added through OrderRows before each start. Results are read back from the
 * overview and intake rows, from the scripted dialogs, or from the ZURUV1 scratch table after
 * printing.
 */
#include "PrintProgramStandIn.h"
#include "TestInstallation.h"
#include "WatchRows.h"

#include "Vigilo_Form/Vigilo_Form.h"
#include "app/Startup.h"
#include "store/Table.h"

#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace vigilo;
using test::ScriptedDialogs;

namespace {

// The installation's clock reads this day; every due and not-due date below is set relative to it.
const QDate kToday(2024, 12, 9);
// The order state of the vehicles the watches list; ExpiryWatchWithNothingDueEndsSilently adds a
// sold row to show that other states are left out.
const QString kOnOffer = QStringLiteral("nabízeno");

class WatchWindowTest : public ::testing::Test {
protected:
    test::TestInstallation inst{kToday};
    test::OrderRows rows{inst.session};
    // Modes the Startup callback was called with; the discount watch tests expect it to stay
    // empty.
    std::vector<environment::Mode> ran;
    // Kept as members, so that the window and its Startup outlive start() and the tests can click
    // on them; each start() replaces both.
    std::unique_ptr<TForm_Vigilo> form;
    std::unique_ptr<app::Startup> startup;

    void SetUp() override
    {
        // Set to 0 for every test here; with it, the STK watch on kToday lists an STK_DO of
        // 12/2024 but not one of 01/2025.
        inst.setSetting("DALSI", "STK_Mes_dopredu", "0");
    }

    // Starts the window as the program does; true when it is shown.
    bool start(const QString& argument)
    {
        form = std::make_unique<TForm_Vigilo>(inst.context, *inst.data);
        startup = std::make_unique<app::Startup>(inst.context, *inst.data, *form,
                                                 [this](environment::Mode mode) { ran.push_back(mode); });
        // A failing prepare, or a dispatch that returns false because nothing is due, leaves the
        // form hidden, and the tests then check the dialogs and the exit code instead.
        if (!startup->prepare(argument) || !startup->dispatch())
            return false;
        form->show();
        return true;
    }

    // Asks whether the widget would be visible within the form, which answers the same whether or
    // not the form itself is on screen.
    bool shown(const QWidget* widget) const { return widget->isVisibleTo(form.get()); }

    // Adds a vehicle on offer whose cut falls on datSlevy, with both the overview row and the
    // intake row that a cut updates: applying it moves PRODEJ_CENA from 1234567 to the SLEVA_CENA
    // of 1190000, and AKTUAL_CENA to the text "1190000".
    void dueVehicle(const QString& number, const QString& contract, const QDate& datSlevy)
    {
        rows.overview({{"CIS_ZAK", number},
                       {"ZNACKA_TYP", "Škoda Octavia 1.9 TDI"},
                       {"SPZ", "1B2 3456"},
                       {"ROKVYR", "2008"},
                       {"PRODEJ_CENA", qint64(1234567)},
                       {"SLEVA_CENA", qint64(1190000)},
                       {"DAT_SLEVY", datSlevy},
                       {"DAT_PRIJETI", QDate(2024, 9, 2)},
                       {"TACH_KM", "125000"},
                       {"TYP_SMLOUVY", contract},
                       {"STAV_ZAKAZKY", kOnOffer},
                       {"PRODAVAJICI", "Novák Jan"}});
        rows.intake({{"CIS_ZAK", number}, {"AKTUAL_CENA", "1234567"}});
    }

    // Adds a vehicle on offer with an STK_DO month/year text and an insurance date; the date is
    // stored in REZ_PREHL5 after the fixed run of '#' characters.
    void offeredVehicle(const QString& number, const QString& stkDo, const QString& insurance)
    {
        rows.overview({{"CIS_ZAK", number},
                       {"ZNACKA_TYP", "Ford Focus 1.6"},
                       {"SPZ", "7B1 2222"},
                       {"STAV_ZAKAZKY", kOnOffer},
                       {"STK_DO", stkDo},
                       {"PRODAVAJICI", "Svoboda Karel"},
                       {"REZ_PREHL5", "##############" + insurance}});
    }

    // Reads the STK_ListBox items in display order.
    QStringList listLines() const
    {
        QStringList lines;
        for (int i = 0; i < form->STK_ListBox->count(); ++i)
            lines << form->STK_ListBox->item(i)->text();
        return lines;
    }
};

// The panel's background, taken from the palette's Window role.
QColor panelColour(const QWidget* panel)
{
    return panel->palette().color(QPalette::Window);
}

} // namespace

TEST_F(WatchWindowTest, DiscountWatchShowsTheDueVehiclesInTheGrid)
{
    // 1/24 was due three days ago and 2/24 is due today; both are listed, and 2/24, with the later
    // date, comes first.
    dueVehicle("1/24", "ZPROSTREDKOVANI", kToday.addDays(-3));
    dueVehicle("2/24", "VYKUP", kToday);
    ASSERT_TRUE(start("HLIDANI"));
    // The Startup callback is never called for HLIDANI.
    EXPECT_TRUE(ran.empty());

    EXPECT_EQ(form->windowTitle(), "Hlídání slev vozidel  -  " + inst.context.identity.tradeName);
    EXPECT_EQ(form->size(), QSize(812, 357));
    EXPECT_EQ(panelColour(form->Panel4), QColor(255, 244, 217));
    EXPECT_EQ(panelColour(form->Panel5), QColor(255, 244, 217));
    EXPECT_EQ(form->Nadpis_Label->text(), "Dnes dochází ke slevě uvedených vozidel");
    EXPECT_TRUE(shown(form->DbGridTaliso1));
    EXPECT_TRUE(shown(form->Panel5));
    EXPECT_FALSE(shown(form->STK_ListBox));
    EXPECT_FALSE(shown(form->Zavrit_STK));
    EXPECT_FALSE(shown(form->BitBtn1));

    QTableWidget* grid = form->DbGridTaliso1;
    QStringList titles;
    for (int c = 0; c < grid->columnCount(); ++c)
        titles << grid->horizontalHeaderItem(c)->text();
    EXPECT_EQ(titles, QStringList({"Dat.slevy", "č.zak.", "Značka a typ vozidla", "Registr.zn.", "Rok výr.",
                                   "Původní cena", "Sleva na ", "Barva", "Přijato dne", "Provozu od", "Stav tach.",
                                   "Palivo", "STK do", "Obsah", "Výkon kW", "VIN", "Prodávající"}));
    for (int c = 0; c < grid->columnCount(); ++c) // no heading cut short
        EXPECT_GE(grid->columnWidth(c), grid->horizontalHeader()->sectionSizeHint(c)) << titles[c].toStdString();
    EXPECT_EQ(grid->editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_EQ(grid->selectionBehavior(), QAbstractItemView::SelectRows);
    ASSERT_EQ(grid->rowCount(), 2);
    // Latest planned date first.
    EXPECT_EQ(grid->item(0, 1)->text(), "2/24");
    // Dates appear without zero padding, as in 9.12.2024 and 2.9.2024.
    EXPECT_EQ(grid->item(0, 0)->text(), "9.12.2024");
    // The default currency here is Kč; prices are grouped in threes, and the odometer text 125000
    // is grouped too, as "125 000 km".
    EXPECT_EQ(grid->item(0, 5)->text(), "1 234 567 Kč");
    EXPECT_EQ(grid->item(0, 6)->text(), "1 190 000 Kč");
    EXPECT_EQ(grid->item(0, 8)->text(), "2.9.2024");
    EXPECT_EQ(grid->item(0, 10)->text(), "125 000 km");
    // Money columns are right-aligned, while text columns such as the make and type are not.
    EXPECT_TRUE(grid->item(0, 5)->textAlignment() & Qt::AlignRight);
    EXPECT_FALSE(grid->item(0, 2)->textAlignment() & Qt::AlignRight);
    EXPECT_EQ(grid->item(1, 1)->text(), "1/24");

    struct Button {
        QPushButton* button;
        const char* name;
        QString caption;
        QString hint;
    } buttons[] = {
        {form->TiskBtn, "TiskBtn", " Ukázka  / Tisk  slev", "Ukázka +tisk zobrazených slev na tiskárně "},
        {form->Slev_vozyBtn, "Slev_vozyBtn", "Slevit vozidla v programu",
         "Provede slevu a vymaže zobrazená vozidla z tabulky"},
        {form->Vymaz_slevyBtn, "Vymaz_slevyBtn", "Vymazat bez provedení slevy",
         "Vymaže zobrazená vozidla z tabulky bez provedení slev v programu"},
        {form->ZavritBtn, "ZavritBtn", "Zavřít - zobrazit příště", "Vozidla zůstavají v tabulce i při dalším zobrazení"},
    };
    // Each button must also be found under its object name, and carries its caption and tooltip
    // exactly, including leading and trailing spaces.
    for (const Button& b : buttons) {
        EXPECT_EQ(form->findChild<QPushButton*>(b.name), b.button);
        EXPECT_EQ(b.button->text(), b.caption);
        EXPECT_EQ(b.button->toolTip(), b.hint);
    }
    // With ZavritBtn as the default button, Return closes the window without changes, as
    // ClosingChangesNothing checks.
    EXPECT_TRUE(form->ZavritBtn->isDefault());
}

TEST_F(WatchWindowTest, NothingDueEndsSilentlyOrWithTheMessage)
{
    // The cut falls tomorrow, so nothing is due today.
    dueVehicle("1/24", "ZPROSTREDKOVANI", kToday.addDays(1));
    struct Case {
        const char* mode;
        const char* currency;
        QStringList texts;
        QStringList captions;
    } cases[] = {
        {"HLIDANI", "Kč", {}, {}},
        {"HLIDANI_ZPRG", "Kč", {"Ke dnešnímu dni nejsou žádná vozidla ke slevení."}, {"Upozornění ..."}},
        {"HLIDANI_ZPRG", "Sk", {"K dnešnému dňu nie sú žiadne vozidlá na zlacnenie."}, {"Upozornenie ..."}},
    };
    // HLIDANI ends without a message, while HLIDANI_ZPRG warns in the language the Mena setting
    // picks; in both cases the exit code is 0 and the window is not shown.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        inst.setSetting("Ostatni", "Mena", c.currency);
        inst.dialogs.clear();
        EXPECT_FALSE(start(c.mode));
        EXPECT_EQ(startup->exitCode(), 0);
        EXPECT_EQ(inst.dialogs.texts(ScriptedDialogs::Kind::Warning), c.texts);
        QStringList captions;
        for (const auto& s : inst.dialogs.shown)
            captions << s.caption;
        EXPECT_EQ(captions, c.captions);
        // The window is never shown, so its widgets are never made.
        EXPECT_TRUE(form->findChildren<QWidget*>().isEmpty());
    }
    EXPECT_TRUE(ran.empty());
}

TEST_F(WatchWindowTest, TheWindowShownWithoutAListHasItsButtonsAndClosesOnEscape)
{
    // Built and shown directly, without Startup or any list; the close button still exists, and
    // Escape hides the window.
    TForm_Vigilo window(inst.context, *inst.data);
    window.show();
    ASSERT_TRUE(window.isVisible());
    EXPECT_NE(window.findChild<QPushButton*>("ZavritBtn"), nullptr);
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_FALSE(window.isVisible());
}

TEST_F(WatchWindowTest, ApplyingTheCutsChangesThePricesAndCloses)
{
    dueVehicle("1/24", "ZPROSTREDKOVANI", kToday);
    ASSERT_TRUE(start("HLIDANI"));
    // Applying the cut moves the price to the cut price, sets JIZ_SLEVENO, updates AKTUAL_CENA in
    // the intake row, and closes the window without a dialog.
    QTest::mouseClick(form->Slev_vozyBtn, Qt::LeftButton);
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(rows.overviewOf("1/24").integer("PRODEJ_CENA"), 1190000);
    EXPECT_TRUE(rows.overviewOf("1/24").boolean("JIZ_SLEVENO"));
    EXPECT_EQ(rows.intakeOf("1/24").text("AKTUAL_CENA"), "1190000");
    EXPECT_TRUE(inst.dialogs.shown.empty());
}

TEST_F(WatchWindowTest, MarkingWithoutCutsCloses)
{
    dueVehicle("1/24", "ZPROSTREDKOVANI", kToday);
    ASSERT_TRUE(start("HLIDANI_ZPRG"));
    // This button sets JIZ_SLEVENO but keeps the original price.
    QTest::mouseClick(form->Vymaz_slevyBtn, Qt::LeftButton);
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(rows.overviewOf("1/24").integer("PRODEJ_CENA"), 1234567);
    EXPECT_TRUE(rows.overviewOf("1/24").boolean("JIZ_SLEVENO"));
}

TEST_F(WatchWindowTest, ClosingChangesNothing)
{
    dueVehicle("1/24", "ZPROSTREDKOVANI", kToday);
    // Three ways to close: the close button, then Escape in the grid, then Return in the grid.
    // Each start() makes a fresh form, and none of the three marks or changes the row.
    for (int way = 0; way < 3; ++way) {
        ASSERT_TRUE(start("HLIDANI"));
        if (way == 0)
            QTest::mouseClick(form->ZavritBtn, Qt::LeftButton);
        else
            QTest::keyClick(form->DbGridTaliso1, way == 1 ? Qt::Key_Escape : Qt::Key_Return);
        EXPECT_FALSE(form->isVisible()) << way;
        EXPECT_FALSE(rows.overviewOf("1/24").boolean("JIZ_SLEVENO"));
        EXPECT_EQ(rows.overviewOf("1/24").integer("PRODEJ_CENA"), 1234567);
    }
}

TEST_F(WatchWindowTest, PrintingTheDiscountListKeepsTheWindowOpen)
{
    const test::PrintProgramStandIn program(inst.context.programDirectory);
    dueVehicle("1/24", "ZPROSTREDKOVANI", kToday);
    dueVehicle("2/24", "ZPROSTREDKOVANI", kToday);
    ASSERT_TRUE(start("HLIDANI"));
    // Printing writes both rows to ZURUV1 with the Kč price format, starts the Hlid_Slev report,
    // and leaves the window open and the rows unmarked.
    QTest::mouseClick(form->TiskBtn, Qt::LeftButton);
    EXPECT_EQ(program.parameterText(), "TiskPrehledy.DB#Hl*.pts#M#Hlid_Slev#1##");
    EXPECT_TRUE(form->isVisible());
    store::Table scratch(inst.session, "ZURUV1", "TiskPrehledy.DB");
    scratch.open();
    EXPECT_EQ(scratch.recordCount(), 2);
    EXPECT_EQ(scratch.text("PUVODNI_CENA"), "1 234 567 Kč");
    EXPECT_FALSE(rows.overviewOf("1/24").boolean("JIZ_SLEVENO"));
}

TEST_F(WatchWindowTest, ALockedTableShowsTheEnginesMessageAndListsWhatIsStillDue)
{
    // A VYKUP row due today and a ZPROSTREDKOVANI row due yesterday, so that the two rows are
    // applied in one click.
    dueVehicle("V1/24", "VYKUP", kToday);
    dueVehicle("2/24", "ZPROSTREDKOVANI", kToday.addDays(-1));
    ASSERT_TRUE(start("HLIDANI"));
    store::Table holder(inst.session, "ZURUV1", "Prijeti.DB");
    // Holding Prijeti.DB exclusively through a second Table makes the cut hit a locked table.
    holder.openExclusive();
    QTest::mouseClick(form->Slev_vozyBtn, Qt::LeftButton);
    holder.close();

    ASSERT_EQ(inst.dialogs.texts().size(), 1);
    // The engine's message in the lot's language, with the table and where it lies.
    EXPECT_EQ(inst.dialogs.texts().first(),
              "Tabulku právě používá jiný program nebo uživatel. Zkuste to znovu, až ji uvolní.\nTabulka: Prijeti.DB\n"
              "Adresář: " + inst.dataDirectory().chopped(1));
    EXPECT_EQ(inst.dialogs.captions(ScriptedDialogs::Kind::Warning), QStringList{"Upozornění ..."});
    // After the failure, the window stays open with only 2/24 in the grid, while V1/24 is already
    // marked as cut.
    EXPECT_TRUE(form->isVisible());
    ASSERT_EQ(form->DbGridTaliso1->rowCount(), 1);
    EXPECT_EQ(form->DbGridTaliso1->item(0, 1)->text(), "2/24");
    EXPECT_TRUE(rows.overviewOf("V1/24").boolean("JIZ_SLEVENO"));

    // Once the table is free the rest is applied.
    QTest::mouseClick(form->Slev_vozyBtn, Qt::LeftButton);
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(rows.overviewOf("2/24").integer("PRODEJ_CENA"), 1190000);
    // Once the lock is released, a second click applies the rest, closes the window and fills
    // PRIJ_REZERVA2 in the intake row.
    EXPECT_EQ(rows.intakeOf("2/24").text("PRIJ_REZERVA2"), "9122024900001");
}

TEST_F(WatchWindowTest, StkWatchShowsTheListAndPrintsIt)
{
    const test::PrintProgramStandIn program(inst.context.programDirectory);
    // On kToday an STK ending 12/2024 is listed and one ending 01/2025 is not, so the count shown
    // is 1.
    offeredVehicle("1/24", "12/2024", "");
    offeredVehicle("2/24", "01/2025", "");
    ASSERT_TRUE(start("HLIDANI_STK"));

    EXPECT_EQ(form->windowTitle(), "Hlídání platnosti STK");
    EXPECT_EQ(form->Nadpis_Label->text(),
              "POZOR!  U UVEDENÝCH VOZIDEL JIŽ KONČÍ STK, SKONČILA PLATNOST, NEBO NEBYLA ZADÁNA.");
    EXPECT_EQ(panelColour(form->Panel4), QColor(192, 220, 192));
    EXPECT_FALSE(shown(form->DbGridTaliso1));
    EXPECT_FALSE(shown(form->Panel5));
    EXPECT_TRUE(shown(form->STK_ListBox));
    EXPECT_TRUE(shown(form->Label1));
    EXPECT_TRUE(shown(form->BitBtn1));
    EXPECT_TRUE(shown(form->Zavrit_STK));
    EXPECT_EQ(form->Label1->text(), "Počet vozidel: 1");
    EXPECT_EQ(form->BitBtn1->text(), " Ukázka  / Tisk  ");
    EXPECT_EQ(form->Zavrit_STK->text(), "Zavřít");
    EXPECT_TRUE(form->Zavrit_STK->font().bold());
    EXPECT_TRUE(form->Zavrit_STK->isDefault());
    // The list uses a fixed-pitch font, so that its space-padded columns line up.
    EXPECT_TRUE(QFontInfo(form->STK_ListBox->font()).fixedPitch());

    const QStringList lines = listLines();
    // A blank line, a heading, a 96-dash rule, then one line per listed vehicle, with columns
    // padded by spaces to fixed widths.
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[0], "");
    EXPECT_TRUE(lines[1].startsWith("Čís.zak.  Značka, typ"));
    EXPECT_EQ(lines[2], QString(96, '-'));
    EXPECT_EQ(lines[3], "1/24      Ford Focus 1.6            12/2024   7B1 2222    Svoboda Karel");

    QTest::mouseClick(form->BitBtn1, Qt::LeftButton);
    // Printing writes the list's lines, in order, as RADEK rows, starts the Hlid_STK report, and
    // keeps the window open.
    EXPECT_EQ(program.parameterText(), "TiskPrehledy.DB#Hl*.pts#M#Hlid_STK#1##");
    store::Table scratch(inst.session, "ZURUV1", "TiskPrehledy.DB");
    scratch.open();
    QStringList printed;
    for (; !scratch.eof(); scratch.next())
        printed << scratch.text("RADEK");
    EXPECT_EQ(printed, lines);
    EXPECT_TRUE(form->isVisible());

    QTest::mouseClick(form->Zavrit_STK, Qt::LeftButton);
    EXPECT_FALSE(form->isVisible());
}

TEST_F(WatchWindowTest, InsuranceWatchInSlovak)
{
    // Sk switches the window's title and heading to Slovak.
    inst.setSetting("Ostatni", "Mena", "Sk");
    // The insurance ending on kToday is listed and the one ending tomorrow is not, so the count is
    // 1.
    offeredVehicle("1/24", "", "9.12.2024");
    offeredVehicle("2/24", "", "10.12.2024");
    ASSERT_TRUE(start("HLIDANI_RUCENI"));
    EXPECT_EQ(form->windowTitle(), "Stráženie platnosti povinného ručenia");
    EXPECT_EQ(form->Nadpis_Label->text(), "NA UVEDENÝCH VOZIDLÁCH KONČÍ, ALEBO SKONČILA PLATNOSŤ POVINNÉHO RUČENIA.");
    EXPECT_EQ(panelColour(form->Panel4), QColor(166, 202, 240));
    EXPECT_EQ(form->Label1->text(), "Počet vozidel: 1");
    const QStringList lines = listLines();
    ASSERT_EQ(lines.size(), 4);
    EXPECT_TRUE(lines[1].contains("Ručenie_DO"));
    EXPECT_EQ(lines[3], "1/24      Ford Focus 1.6             9.12.2024     7B1 2222    Svoboda Karel");
}

TEST_F(WatchWindowTest, ExpiryWatchWithNothingDueEndsSilently)
{
    struct Case {
        const char* name;
        const char* mode;
        bool anyOffered;
    } cases[] = {
        {"no STK due", "HLIDANI_STK", true},
        {"no insurance due", "HLIDANI_RUCENI", true},
        {"nothing on offer", "HLIDANI_STK", false},
        {"nothing on offer, insurance", "HLIDANI_RUCENI", false},
    };
    // Covers nothing due, and nothing on offer at all; in both, the sold row 2/24 with
    // long-expired dates is not listed. The window must not be shown, no dialog may appear and no
    // widgets may be made.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh installation for each case, so that rows from one case never reach the next.
        test::TestInstallation fresh{kToday};
        fresh.setSetting("DALSI", "STK_Mes_dopredu", "0");
        test::OrderRows freshRows{fresh.session};
        if (c.anyOffered) {
            freshRows.overview({{"CIS_ZAK", "1/24"}, {"STAV_ZAKAZKY", kOnOffer}, {"STK_DO", "05/2025"},
                                {"REZ_PREHL5", "##############1.5.2025"}});
        }
        freshRows.overview({{"CIS_ZAK", "2/24"}, {"STAV_ZAKAZKY", "prodáno"}, {"STK_DO", "01/2020"},
                            {"REZ_PREHL5", "##############1.1.2020"}});
        TForm_Vigilo window(fresh.context, *fresh.data);
        app::Startup startup(fresh.context, *fresh.data, window, [](environment::Mode) {});
        // prepare must succeed, and only dispatch reports that there is nothing to show.
        ASSERT_TRUE(startup.prepare(c.mode));
        EXPECT_FALSE(startup.dispatch());
        EXPECT_TRUE(fresh.dialogs.shown.empty());
        EXPECT_TRUE(window.findChildren<QWidget*>().isEmpty());
    }
}

TEST_F(WatchWindowTest, AnUnreadableInsuranceDateIsReportedAndTheListStays)
{
    offeredVehicle("1/24", "", "1.12.2024");
    // An insurance date that cannot be read; it must raise a single warning that quotes the text,
    // while the window still shows its list.
    offeredVehicle("2/24", "", "1.1.24x");
    offeredVehicle("3/24", "", "1.12.2024");
    ASSERT_TRUE(start("HLIDANI_RUCENI"));
    ASSERT_EQ(inst.dialogs.texts(ScriptedDialogs::Kind::Warning).size(), 1);
    EXPECT_TRUE(inst.dialogs.texts().first().contains("1.1.24x"));
    const QStringList lines = listLines();
    ASSERT_EQ(lines.size(), 4);
    // Only 1/24 makes the list and the count; 3/24, with the same date as 1/24, does not.
    EXPECT_TRUE(lines[3].startsWith("1/24"));
    EXPECT_EQ(form->Label1->text(), "Počet vozidel: 1");
}
