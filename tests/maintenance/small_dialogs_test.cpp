/*
 * Tests two small modal dialogs. The first is the manual order-number form, whose ask returns the
 * typed number in upper case however the window closes. The second is the vehicle chooser, whose
 * choose returns 1 for the mediation vehicle or 2 for the buyout one and colours the checked row.
 * Every interaction is scheduled with a zero-delay timer, so it runs inside the dialog's own event
 * loop after the dialog is shown.
 */
#include "ui/CisloZak_Form.h"
#include "ui/VyberVozidla_Form.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

using namespace vigilo::ui;

TEST(ManualNumberDialog, AnswersTheFieldHoweverItCloses)
{
    struct Case {
        const char* name;
        std::function<void(TForm_CisloZak&)> close;
    };
    const Case cases[] = {
        {"Potvrdit", [](TForm_CisloZak& f) { QTest::mouseClick(f.PotvrditBtn, Qt::LeftButton); }},
        {"Enter", [](TForm_CisloZak& f) { QTest::keyClick(f.Cis_ZakRucne, Qt::Key_Return); }},
        {"Esc", [](TForm_CisloZak& f) { QTest::keyClick(f.Cis_ZakRucne, Qt::Key_Escape); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TForm_CisloZak form;
        // The zero-delay timer fires only once ask has entered its modal loop, so the typing and
        // closing reach the shown form.
        QTimer::singleShot(0, &form, [&] {
            QTest::keyClicks(form.Cis_ZakRucne, "v55a");
            c.close(form);
        });
        // Every way of closing, Esc included, returns the text: "v55a" becomes "V55A".
        EXPECT_EQ(form.ask("Výkup vozidla"), QStringLiteral("V55A")); // forced to upper case
        EXPECT_FALSE(form.isVisible());
        EXPECT_EQ(form.Nadpis->text(), QStringLiteral("Výkup vozidla"));
    }
    TForm_CisloZak form;
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Zadání čísla zakázky "));
    EXPECT_EQ(form.Cis_ZakRucne->accessibleName(), QStringLiteral("Zakázka číslo"));
    EXPECT_EQ(form.PotvrditBtn->text(), QStringLiteral("Potvrdit"));
}

TEST(VehicleChooser, StartsOnTheMediationOrderAndColoursTheChoice)
{
    TForm_vybervozu form;
    EXPECT_EQ(form.windowTitle(), QStringLiteral("  Pod zadaným číslem zakázky jsou  evidovány dvě vozidla"));
    // With no close button and Esc ignored, OK is the only way out.
    EXPECT_FALSE(form.windowFlags() & Qt::WindowCloseButtonHint);
    const VehicleChoice mediation{"Skoda Fabia", "1AB 2345", "2015", "89000,- Kč", "modrá"};
    const VehicleChoice buyout{"Audi A4", "2CD 3456", "2018", "250000,- Kč", "černá metal."};
    auto colourOf = [](QWidget* w) { return w->palette().color(QPalette::Window); };

    QTimer::singleShot(0, &form, [&] {
        EXPECT_TRUE(form.VyberVozuRadGr1->isChecked());
        EXPECT_EQ(colourOf(form.VyberVozuRadGr1), TForm_vybervozu::kSelected);
        EXPECT_EQ(colourOf(form.VyberVozuRadGr2), TForm_vybervozu::kOther);
        EXPECT_EQ(form.VyberVozuRadGr2->text(), QStringLiteral("Audi A4"));
        // Esc is sent while the dialog is open, and it must still be visible afterwards.
        QTest::keyClick(&form, Qt::Key_Escape); // no way out but a choice
        EXPECT_TRUE(form.isVisible());
        form.VyberVozuRadGr2->click();
        EXPECT_EQ(colourOf(form.VyberVozuRadGr2), TForm_vybervozu::kSelected);
        EXPECT_EQ(colourOf(form.VyberVozuRadGr1), TForm_vybervozu::kOther);
        QTest::mouseClick(form.OKBtn, Qt::LeftButton);
    });
    // The second row was chosen before OK, so choose returns 2.
    EXPECT_EQ(form.choose(mediation, buyout), 2);
    QStringList shown;
    for (QLabel* label : form.findChildren<QLabel*>())
        shown << label->text();
    // Plate, year, price and colour of both vehicles appear as label texts; the model names are
    // the radio buttons' texts instead.
    for (const QString text : {"1AB 2345", "2015", "89000,- Kč", "modrá", "2CD 3456", "černá metal.", "(zprostředk)",
                                "(výkup)", "Zvolte vozidlo :"})
        EXPECT_TRUE(shown.contains(text)) << text.toStdString();

    QTimer::singleShot(0, &form, [&] { QTest::mouseClick(form.OKBtn, Qt::LeftButton); });
    // A second call starts again on row 1, even though row 2 was picked last time.
    EXPECT_EQ(form.choose(mediation, buyout), 1); // opens on the first row again
}
