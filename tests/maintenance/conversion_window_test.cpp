// Conversions driven through the maintenance window, from the command
// line's preset number to the closed window.
#include "MaintenanceFixture.h"

#include "Prevody_Form/Prevody_Form.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace vigilo;
using Kind = test::ScriptedDialogs::Kind;

namespace {

class ConversionWindowTest : public test::MaintenanceFixture {
protected:
    std::unique_ptr<TForm_Prevody> form;

    void open(const QString& argument)
    {
        inst.context.launch = environment::LaunchRequest::parse(argument);
        form = std::make_unique<TForm_Prevody>(inst.context, *inst.data);
        form->show();
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }
    void execute()
    {
        QTest::mouseClick(form->OK_BitBtn, Qt::LeftButton);
        QCoreApplication::processEvents();
    }
    QString field(const QString& table, const QString& number, const QString& name)
    {
        store::Table t(inst.session, "ZURUV1", table);
        t.open();
        return t.locate("CIS_ZAK", number) ? t.text(name) : QStringLiteral("<no row>");
    }
    void buyoutSeries(int counter)
    {
        platform::IniFile ini(data() + "INI/cislovani.ini");
        ini.setText("Odkoupeni", "Predcisli", "24");
        ini.setText("Odkoupeni", "Poradi", QString::number(counter));
        ini.setText("Odkoupeni", "Lomitko", "1");
        ini.save();
    }
};

} // namespace

// Ticking both boxes makes a buyout copy of 124/24 and returns the source to its owner in one run.
// With the series counter at 310 and Lomitko "1", the copy gets the number V310/24.
TEST_F(ConversionWindowTest, CopyToBuyoutWithTheSourceReturnedToItsOwner)
{
    addOrder("124/24",
             {{"TYP_SMLOUVY", "ZPROSTREDKOVANI"}, {"DATUM_PRIJETI", QDate(2023, 10, 1)}, {"PRODEJNI_CENA", "99000"},
              {"VIN_VOZIDLA", "TMBJJ7NE8F0123456"}},
             {{"TYP_SMLOUVY", "ZPROSTREDKOVANI"}, {"DAT_PRIJETI", QDate(2023, 10, 1)}, {"STAV_ZAKAZKY", "nabízeno"},
              {"REZ_JMENO", "Eva Malá"}, {"FOTKY", "FOTO\\FOTO2023\\124_24_1.JPG"}, {"PRODEJ_CENA", 99000}});
    // Both files are dated 2023, so the test can see that the copy's note is written under the
    // copy's own year while the source keeps its files.
    touch("FOTO\\FOTO2023\\124_24_1.JPG");
    touch("Info\\2023\\Pozn_124_24.txt");
    buyoutSeries(310);

    open("ZPR-VYK*124/24");
    form->Vytvor_kopii->setChecked(true);
    form->Prevest_vracena->setChecked(true);
    execute();

    // A successful conversion closes the window. A refused one leaves it open, as the last test
    // checks.
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(inst.dialogs.texts(Kind::Warning),
              QStringList{"Zakázka číslo  124/24  byla převedena do vykoupených vozidel pod číslem  310/24."});
    // the copy: a buyout order of today with the source's photographs and state
    EXPECT_EQ(field("Prijeti.DB", "V310/24", "TYP_SMLOUVY"), "VYKUP");
    // The copy's intake date is the day of the run, not the source's 1.10.2023.
    EXPECT_EQ(field("Prijeti.DB", "V310/24", "DATUM_PRIJETI"), "9.12.2024");
    // The selling price and the reservation name are not carried over to the copy. The VIN, state
    // and photograph list are.
    EXPECT_EQ(field("Prijeti.DB", "V310/24", "PRODEJNI_CENA"), "");
    EXPECT_EQ(field("Prijeti.DB", "V310/24", "VIN_VOZIDLA"), "TMBJJ7NE8F0123456");
    EXPECT_EQ(field("Prehledy.DB", "V310/24", "STAV_ZAKAZKY"), "nabízeno");
    EXPECT_EQ(field("Prehledy.DB", "V310/24", "REZ_JMENO"), "");
    EXPECT_EQ(field("Prehledy.DB", "V310/24", "FOTKY"), "FOTO\\FOTO2023\\124_24_1.JPG");
    EXPECT_EQ(field("Prehledy.DB", "V310/24", "JIZ_SLEVENO"), "True");
    EXPECT_EQ(field("TSvyb.DB", "V310/24", "CIS_ZAK"), "V310/24");
    // The note is copied under the copy's year, and its file name takes the copy's number with the
    // slash replaced by an underscore.
    EXPECT_TRUE(exists("Info\\2024\\Pozn_V310_24.txt"));
    // the source stays, returned to its owner
    EXPECT_EQ(field("Prijeti.DB", "124/24", "TYP_FAKTURY"), "BEZ_POPLATKU");
    // Returning the source bills it at zero on the day of the run and sets its state to
    // "vráceno-bez".
    EXPECT_EQ(field("Prijeti.DB", "124/24", "DATUM_FAKTURACE"), "9.12.2024");
    EXPECT_EQ(field("Prehledy.DB", "124/24", "STAV_ZAKAZKY"), "vráceno-bez");
    EXPECT_EQ(field("Prehledy.DB", "124/24", "FAKTUROVANA_CENA"), "0");
    EXPECT_EQ(field("Prehledy.DB", "124/24", "REZ_JMENO"), "");
    // The photograph stays on disk because the copy's FOTKY list still names it.
    EXPECT_TRUE(exists("FOTO\\FOTO2023\\124_24_1.JPG"));
    EXPECT_TRUE(exists("Info\\2023\\Pozn_124_24.txt"));
}

// The number the series would give, V310/24, is already taken, so nothing happens. The existing
// row keeps its seller, and the source is not returned even though that box is ticked.
TEST_F(ConversionWindowTest, CopyToANumberInUseIsRefused)
{
    addOrder("5/24", {{"TYP_SMLOUVY", "ZPROSTREDKOVANI"}, {"DATUM_PRIJETI", QDate(2024, 1, 1)}},
             {{"STAV_ZAKAZKY", "nabízeno"}});
    addOrder("V310/24", {{"TYP_SMLOUVY", "VYKUP"}, {"JMENO_PRODAVAJICIHO", "Jiný"}}, {{"STAV_ZAKAZKY", "nabízeno"}});
    buyoutSeries(310);
    open("ZPR-VYK*5/24");
    form->Vytvor_kopii->setChecked(true);
    form->Prevest_vracena->setChecked(true);
    execute();
    EXPECT_EQ(inst.dialogs.texts(Kind::Warning),
              QStringList{"Zakázka číslo  V310/24  již v evidenci existuje !  Převod nebude proveden."});
    EXPECT_EQ(field("Prijeti.DB", "V310/24", "JMENO_PRODAVAJICIHO"), "Jiný");
    EXPECT_EQ(field("Prehledy.DB", "5/24", "STAV_ZAKAZKY"), "nabízeno"); // not returned either
}

// Typing "1 2" gives the number 12, because blanks are dropped. The photograph is renamed both in
// FOTKY and on disk, and no row is left under 55.
TEST_F(ConversionWindowTest, RenumberingTakesTheTypedNumberWithoutBlanks)
{
    addOrder("55", {{"TYP_SMLOUVY", "ZPROSTREDKOVANI"}, {"DATUM_PRIJETI", QDate(2024, 2, 1)}},
             {{"FOTKY", "FOTO\\FOTO2024\\55_1.JPG"}});
    touch("FOTO\\FOTO2024\\55_1.JPG");
    open("PREC-ZAK*55");
    form->nove_cis_zak->setFocus();
    QTest::keyClicks(form->nove_cis_zak, "1 2");
    // Tab moves the focus out of the field, so the typed number is taken before OK is pressed.
    QTest::keyClick(form->nove_cis_zak, Qt::Key_Tab);
    execute();
    EXPECT_EQ(inst.dialogs.texts(Kind::Warning), QStringList{"Zakázka číslo  55  byla převedena na číslo  12."});
    EXPECT_EQ(field("Prehledy.DB", "12", "FOTKY"), "FOTO\\FOTO2024\\12_1.JPG");
    EXPECT_TRUE(exists("FOTO\\FOTO2024\\12_1.JPG"));
    EXPECT_EQ(field("Prijeti.DB", "55", "CIS_ZAK"), "<no row>");
}

// With no intake date on the source, the copy's overview date stays empty while its intake row
// still gets the day of the run.
TEST_F(ConversionWindowTest, ACopyOfAnOrderWithoutIntakeDateGetsNone)
{
    addOrder("8/24", {{"TYP_SMLOUVY", "ZPROSTREDKOVANI"}}, {{"STAV_ZAKAZKY", "nabízeno"}});
    buyoutSeries(12);
    open("ZPR-VYK*8/24");
    form->Vytvor_kopii->setChecked(true);
    execute();
    EXPECT_EQ(field("Prehledy.DB", "V12/24", "DAT_PRIJETI"), "");
    EXPECT_EQ(field("Prijeti.DB", "V12/24", "DATUM_PRIJETI"), "9.12.2024"); // the intake row always
    EXPECT_EQ(field("Prehledy.DB", "8/24", "STAV_ZAKAZKY"), "nabízeno"); // the box was not ticked
}

TEST_F(ConversionWindowTest, ANumberTheSeriesCannotGiveIsRefusedUnderTheLotsCaption)
{
    addOrder("5/24", {{"TYP_SMLOUVY", "ZPROSTREDKOVANI"}, {"DATUM_PRIJETI", QDate(2024, 1, 1)}},
             {{"STAV_ZAKAZKY", "nabízeno"}});
    struct Case {
        QString currency;
        QString predcisli;
        QString poradi;
        QString caption;
        QString message;
    };
    // In the first two cases the prefix and counter make a number longer than ten characters, and
    // the currency Kč or Sk picks the Czech or Slovak wording and caption. In the third case the
    // counter "X1" is not an integer.
    const Case cases[] = {
        {"Kč", "ABCDEFGHIJ", "1234567", "Upozornění ...",
         "Číslo zakázky  VABCDEFGHIJ/1234  je delší než 10 znaků a nelze je uložit.  Nic nebylo změněno."},
        {"Sk", "ABCDEFGHIJ", "1234567", "Upozornenie ...",
         "Číslo zákazky  VABCDEFGHIJ/1234  je dlhšie ako 10 znakov a nedá sa uložiť.  Nič nebolo zmenené."},
        {"Kč", "24", "X1", "Upozornění ...",
         "Číselná řada zakázek (oddíl Odkoupeni souboru INI\\cislovani.ini) má pořadí \"X1\", které není celé "
         "číslo. Číslo zakázky nebylo přiděleno a řada zůstala beze změny."},
    };
    for (const Case& c : cases) {
        inst.setSetting("Ostatni", "Mena", c.currency);
        platform::IniFile ini(data() + "INI/cislovani.ini");
        ini.setText("Odkoupeni", "Predcisli", c.predcisli);
        ini.setText("Odkoupeni", "Poradi", c.poradi);
        ini.setText("Odkoupeni", "Lomitko", "1");
        // Doplnit_Rok "0" keeps the year out of the number, so the length comes only from the
        // prefix and the counter.
        ini.setText("Odkoupeni", "Doplnit_Rok", "0");
        ini.save();
        // Clearing the dialogs makes shown.back() the warning of this case alone.
        inst.dialogs.clear();
        open("ZPR-VYK*5/24");
        form->Vytvor_kopii->setChecked(true);
        execute();
        ASSERT_FALSE(inst.dialogs.shown.empty()) << c.message.toStdString();
        const auto& said = inst.dialogs.shown.back();
        EXPECT_EQ(said.kind, Kind::Warning) << said.text.toStdString();
        EXPECT_EQ(said.caption, c.caption) << said.text.toStdString();
        EXPECT_EQ(said.text, c.message);
        // After a refusal the window stays open and the source order is unchanged.
        EXPECT_TRUE(form->isVisible());
        EXPECT_EQ(field("Prehledy.DB", "5/24", "STAV_ZAKAZKY"), "nabízeno");
        // The window is destroyed before the next case, so each case opens a fresh one with its
        // own settings.
        form.reset();
    }
}
