/*
 * Drives the import windows end to end through test::ImportFixture. SetUp points the portal
 * addresses in Vigilo.ini at a local HttpPeer, each test puts a list and photos on it, and then it
 * opens a window by mode string. BitBtn1 fetches the list (or, for IMPORT_SAUTO, the list is read
 * from the program directory), counts offers and photos into Label4 and Label5 and enables
 * Import_Button. Import_Button asks a question, which inst.dialogs.answers answers, then writes
 * rows into the database and photos under FOTO, and shows a closing dialog. Results are read back
 * from widgets, inst.dialogs.shown and the fixture's field, rows and series helpers.
 */
#include "ImportFixture.h"

#include "Import_Form/ImportWindows.h"
#include "platform/Codec.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

using namespace vigilo;
using namespace vigilo::imports;
using test::Offer;
using Kind = test::ScriptedDialogs::Kind;

namespace {

// Dialog texts are compared whole, including their runs of spaces and the "\r\r" line breaks, so
// any change to the wording or spacing shows up here.
const QString kAutoViaQuestion = "Pridanie vozidiel do databázy Dorvane je nevratná funkcia!   \r\r"
                                 "               Naozaj chcete importovať vozidlá z AutoVia ?";
const QString kAutoViaDone = "     Prenos vozidiel do databázy Dorvane bol vykonaný.  \r\r"
                             "Vypnite program, znovu ho spustite a vykonajte kontrolu zapísaných dát!";
const QString kTipMotoQuestion = "Přidání vozidel do databáze evidence je nevratná funkce!   \r\r"
                                 "               Opravdu chcete importovat vozidla?";
const QString kTipMotoDone = "     Přenos vozidel do databáze evidence byl proveden.  \r\r"
                             "Vypněte program, znovu ho spusťte a vykonejte kontrolu zapsaných dat!";

// Lines joined with CRLF, ended by one more CRLF and encoded as CP1250, the form in which the peer
// serves the list.
QByteArray listBody(const QList<Offer>& offers)
{
    return platform::toCp1250(test::listLines(offers).join("\r\n") + "\r\n");
}

class ImportWindowTest : public test::ImportFixture {
protected:
    // Built before SetUp runs, so its URL is known when the ini file is written.
    test::HttpPeer peer;

    // Runs before each test opens a window. Both portal entries point at this peer, and the paths
    // each window requests are the ones the tests put.
    void SetUp() override
    {
        platform::IniFile ini(inst.programDirectory() + "Vigilo.ini");
        ini.setText("Portaly", "AutoVia", peer.url(""));
        ini.setText("Portaly", "TipMoto", peer.url("/"));
        ini.save();
    }

    // Fills the photo lines from Line::FirstPhoto onward. An empty path leaves its line empty, so
    // {"/f/a1.jpg", "", "/f/a3.jpg"} fills the first and third lines and leaves a gap at the
    // second.
    Offer withPhotos(PortalSource source, int index, const QStringList& paths)
    {
        Offer offer = test::sampleOffer(source, index);
        for (int k = 0; k < paths.size(); ++k)
            offer.set(Line::FirstPhoto + k, paths[k].isEmpty() ? QString() : peer.url(paths[k]));
        return offer;
    }

    // 800×600 JPEG whose colour changes with n, so two photos never share the same bytes.
    QByteArray photo(int n) { return test::jpegOf(800, 600, QColor(30 * n, 90, 120)); }
};

} // namespace

TEST_F(ImportWindowTest, AutoViaImportsADealersListWithItsPhotos)
{
    peer.put("import/import_install_data.asp",
             listBody({withPhotos(PortalSource::AutoVia, 1, {"/f/a1.jpg", "", "/f/a3.jpg"}),
                       withPhotos(PortalSource::AutoVia, 2, {"/f/b1.jpg"})}));
    // The third character of each name picks the colour: 'a' in "f/a1.jpg" gives photo(1), 'b' in
    // "f/b1.jpg" gives photo(2).
    for (const char* name : {"f/a1.jpg", "f/a3.jpg", "f/b1.jpg"})
        peer.put(name, photo(QByteArray(name).at(2) - 'a' + 1));
    auto form = openWindow<TForm_ImportAutoVia>("IMPORT_AUTOVIA");

    EXPECT_EQ(form->windowTitle(), "Importní modul ");
    EXPECT_EQ(form->Label95->text(), "Import dát z  AutoVia  do dátového prostredia  " + inst.context.environment.displayName());
    // The order counter starts at 1 and the prefix at 17. CJ joins them as counter/prefix.
    EXPECT_EQ(form->Nasledujici->text(), "1");
    EXPECT_EQ(form->Predcisli->text(), "17");
    EXPECT_EQ(form->CJ->text(), "1/17");
    EXPECT_FALSE(form->Import_Button->isEnabled());
    EXPECT_EQ(form->adr_prodejce->accessibleName(), "Zadejte název prodejce pro IMPORT");
    EXPECT_EQ(form->Nasledujici->accessibleName(), "Pořadové č.zakázky");
    EXPECT_EQ(form->CJ->accessibleName(), "Číslo smlouvy");

    form->adr_prodejce->setText("Auto Hlavák");
    form->BitBtn1->click();
    ASSERT_EQ(peer.requests().size(), 1);
    // The dealer name goes into the username query as percent-encoded UTF-8, so á becomes %C3%A1
    // and the space becomes %20.
    EXPECT_EQ(peer.targets()[0], "/import/import_install_data.asp?username=Auto%20Hlav%C3%A1k");
    // Two offers, and three photos: two for the first offer, because its empty middle line is not
    // a photo, and one for the second.
    EXPECT_EQ(form->Label4->text(), "2");
    EXPECT_EQ(form->Label5->text(), "3");
    EXPECT_TRUE(form->Import_Button->isEnabled());
    // The fetched list is saved under IMPORT/AUTOVIA byte for byte as it was served.
    EXPECT_EQ(platform::toCp1250(platform::TextFile::readLines(
                                     inst.programDirectory() + "IMPORT/AUTOVIA/Autovia_List.txt")->join("\r\n") + "\r\n"),
              listBody({withPhotos(PortalSource::AutoVia, 1, {"/f/a1.jpg", "", "/f/a3.jpg"}),
                        withPhotos(PortalSource::AutoVia, 2, {"/f/b1.jpg"})}));

    // One true answer confirms the question. The second dialog is the notice that the import
    // finished.
    inst.dialogs.answers = {true};
    form->Import_Button->click();
    ASSERT_EQ(inst.dialogs.shown.size(), 2u);
    EXPECT_EQ(inst.dialogs.shown[0].text, kAutoViaQuestion);
    EXPECT_EQ(inst.dialogs.shown[0].caption, "Upozornenie");
    EXPECT_EQ(inst.dialogs.shown[1].text, kAutoViaDone);
    EXPECT_EQ(inst.dialogs.shown[1].caption, "Upozornenie ...");
    EXPECT_FALSE(form->Import_Button->isEnabled());
    // Two offers took numbers 1 and 2, so the counter now stands at 3.
    EXPECT_EQ(form->CJ->text(), "3/17");
    EXPECT_EQ(form->Nasledujici->text(), "3");
    // The progress bar counts photos, and it ends full at 3.
    EXPECT_EQ(form->ProgressBar1->maximum(), 3);
    EXPECT_EQ(form->ProgressBar1->value(), 3);
    EXPECT_EQ(form->Label6->text(), "Přeneseno vozidel: 2");
    EXPECT_EQ(form->Label7->text(), "načítání foto 3/3");
    EXPECT_FALSE(form->Panel2->isVisible());

    EXPECT_EQ(field("Prijeti.DB", "1/17", "DRUH_VOZIDLA"), "osobný");
    EXPECT_EQ(field("Prehledy.DB", "2/17", "TACH_KM"), "120002");
    // Photo files are named order number, then the photo's position in the list, so the gap at
    // position 2 leaves 1_17_1 and 1_17_3.
    EXPECT_EQ(field("Prehledy.DB", "1/17", "FOTKY"), "FOTO\\FOTO2017\\1_17_1.JPG\r\nFOTO\\FOTO2017\\1_17_3.JPG");
    EXPECT_EQ(field("Prehledy.DB", "2/17", "FOTKY"), "FOTO\\FOTO2017\\2_17_1.JPG");
    // A stored 800×600 photo is scaled down to 270×202.
    EXPECT_EQ(test::jpegSizeOf(data("FOTO/FOTO2017/1_17_3.JPG")), QSize(270, 202));
    EXPECT_EQ(series("Cislo"), "3/17");

    // Confirming the name again reloads the list; a second import goes on numbering.
    form->BitBtn1->click();
    EXPECT_TRUE(form->Import_Button->isEnabled());
    inst.dialogs.answers = {true};
    form->Import_Button->click();
    // The second run numbers its two offers 3/17 and 4/17. The second sample offer's mileage
    // therefore appears under 4/17.
    EXPECT_EQ(field("Prehledy.DB", "4/17", "TACH_KM"), "120002");
    EXPECT_EQ(rows("Prijeti.DB"), 4);
    EXPECT_EQ(series("Poradi"), "5");
}

TEST_F(ImportWindowTest, AutoViaSaysWhenTheListIsEmptyOrCannotBeFetched)
{
    // An empty body leaves no offers, so the window warns and keeps Import_Button disabled.
    peer.put("import/import_install_data.asp", "");
    auto form = openWindow<TForm_ImportAutoVia>("IMPORT_AUTOVIA");
    form->BitBtn1->click();
    EXPECT_EQ(inst.dialogs.texts(Kind::Warning),
              QStringList{"Import z Autovia nemôže byť vykonaný! Databáza Autovia je prázdna!"});
    EXPECT_FALSE(form->Import_Button->isEnabled());

    // A failing request leaves the list and the counts as they were.
    peer.put("import/import_install_data.asp", listBody({test::sampleOffer(PortalSource::AutoVia, 1)}));
    form->BitBtn1->click();
    EXPECT_EQ(form->Label4->text(), "1");
    platform::IniFile ini(inst.programDirectory() + "Vigilo.ini");
    // The address is changed in the ini file while the window is open. The next click uses it, so
    // the address is read again on every fetch.
    ini.setText("Portaly", "AutoVia", peer.url("/status/503"));
    ini.save();
    inst.dialogs.clear();
    form->BitBtn1->click();
    ASSERT_EQ(inst.dialogs.shown.size(), 1u);
    EXPECT_EQ(inst.dialogs.shown[0].kind, Kind::Warning);
    EXPECT_EQ(inst.dialogs.shown[0].caption, "Upozornenie ...");
    // The failed fetch names its status, and the earlier count, the enabled button and the saved
    // list with its one offer all stay as they were.
    EXPECT_TRUE(inst.dialogs.shown[0].text.contains("503"));
    EXPECT_EQ(form->Label4->text(), "1");
    EXPECT_TRUE(form->Import_Button->isEnabled());
    EXPECT_EQ(PortalListFile::open(inst.programDirectory() + "IMPORT/AUTOVIA/Autovia_List.txt", PortalSource::AutoVia)
                  ->count()
                  .offers,
              1);
}

TEST_F(ImportWindowTest, AListOfOnlyOffersThatCannotBeTakenSaysWhyNotThatItIsEmpty)
{
    QStringList lines = test::listLines({test::sampleOffer(PortalSource::AutoVia, 1)});
    // An extra line at Line::Note makes the record one line too long, so it is misaligned and
    // cannot be imported.
    lines.insert(Line::Note, "pokračovanie poznámky");
    peer.put("import/import_install_data.asp", platform::toCp1250(lines.join("\r\n") + "\r\n"));
    auto form = openWindow<TForm_ImportAutoVia>("IMPORT_AUTOVIA");
    form->BitBtn1->click();
    const QStringList warnings = inst.dialogs.texts(Kind::Warning);
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_TRUE(warnings[0].startsWith("Tieto vozidlá zoznamu nebudú prenesené, ostatné áno:")) << warnings[0].toStdString();
    EXPECT_TRUE(warnings[0].contains("Vozidlo 1 zoznamu")) << warnings[0].toStdString();
    // No offer can be taken, so the count is 0 and importing stays off. The warning names the
    // vehicle rather than calling the list empty.
    EXPECT_EQ(form->Label4->text(), "0");
    EXPECT_FALSE(form->Import_Button->isEnabled());
}

TEST_F(ImportWindowTest, TipMotoLogsInAndImportsMotorcycles)
{
    Offer offer = withPhotos(PortalSource::TipMoto, 1, {"/m/1.jpg", "/m/2.jpg"});
    offer.set(Line::ConditionName, "nové").set(Line::Brand, "Harley-Davidson");
    peer.put("velmora/import.php", listBody({offer}));
    peer.put("m/1.jpg", photo(1));
    peer.put("m/2.jpg", photo(2));
    auto form = openWindow<TForm_ImportTipMoto>("IMPORT_TIPMOTO");

    EXPECT_EQ(form->Label95->text(), "Import dat z TipMoto do datového prostředí " + inst.context.environment.displayName());
    EXPECT_EQ(form->Import_Button->text(), "Import z TipMoto");
    EXPECT_EQ(form->Label8->text(), "TipMoto");
    EXPECT_EQ(form->Label9->text(), "Borvane");
    EXPECT_TRUE(form->Panel5->isVisible());
    EXPECT_EQ(form->CJ->accessibleName(), "Evidenční číslo");
    EXPECT_EQ(form->Heslo->accessibleName(), "Heslo");
    EXPECT_EQ(form->Heslo->echoMode(), QLineEdit::Password);

    // Typed rather than set, so the key handling of the field is exercised too.
    QTest::keyClicks(form->adr_prodejce, "moto&co");
    form->Heslo->setText("tajné heslo");
    form->BitBtn1->click();
    // & is encoded as %26 in the login, and é and the space as %C3%A9 and %20 in heslo.
    EXPECT_EQ(peer.targets().value(0), "/velmora/import.php?login=moto%26co&heslo=tajn%C3%A9%20heslo");
    EXPECT_EQ(form->Label5->text(), "2");

    inst.dialogs.answers = {true};
    form->Import_Button->click();
    EXPECT_EQ(inst.dialogs.texts(Kind::Question), QStringList{kTipMotoQuestion});
    EXPECT_EQ(inst.dialogs.texts(Kind::Warning), QStringList{kTipMotoDone});
    EXPECT_EQ(field("Prijeti.DB", "1/17", "DRUH_VOZIDLA"), "motocykl");
    // VYKUP_REZERVA1 joins the attributes with '*'. Only its start and its last attribute are
    // checked here.
    EXPECT_TRUE(field("Prijeti.DB", "1/17", "VYKUP_REZERVA1").startsWith("MJ*CBF*600 S*2009*3*"));
    EXPECT_TRUE(field("Prijeti.DB", "1/17", "VYKUP_REZERVA1").endsWith("*N"));
    EXPECT_EQ(field("Prehledy.DB", "1/17", "REZ_PREHL4"), "mil");
    EXPECT_EQ(field("Prehledy.DB", "1/17", "BARVA"), "modrá metalíza");
    EXPECT_EQ(field("Prehledy.DB", "1/17", "FOTKY"), "FOTO\\FOTO2017\\1_17_1.JPG\r\nFOTO\\FOTO2017\\1_17_2.JPG");
    // The photo URL is requested with a query appended, so only its path and the start of the
    // query are compared.
    EXPECT_TRUE(peer.targets().value(1).startsWith("/m/1.jpg?fl=res,1024,,3|wrm,"));
}

// The IMPORT_SAUTO mode reads PRG/Import_sAuto.txt without fetching anything, so the login panel
// is hidden and Import_Button is enabled as soon as the window opens.
TEST_F(ImportWindowTest, SautoImportsTheListOfTheProgramDirectory)
{
    peer.put("s/1.jpg", photo(1));
    peer.put("s/9.jpg", photo(9));
    peer.put("s/x.jpg", photo(4));
    // Nine photo lines with only the first and ninth filled. The extra-photos line adds one more
    // through its ";", giving the count of 3.
    QStringList nine(9, QString());
    nine[0] = "/s/1.jpg";
    nine[8] = "/s/9.jpg";
    Offer offer = withPhotos(PortalSource::Sauto, 1, nine);
    offer.set(Line::SautoExtraPhotos, peer.url("/s/x.jpg") + ";").set(Line::SautoVin, "VIN1234567890");
    inst.writeFile("PRG/Import_sAuto.txt", test::listLines({offer}));

    auto form = openWindow<TForm_ImportTipMoto>("IMPORT_SAUTO");
    EXPECT_FALSE(form->Panel5->isVisible());
    EXPECT_TRUE(form->Import_Button->isEnabled());
    EXPECT_EQ(form->Label4->text(), "1");
    EXPECT_EQ(form->Label5->text(), "3");
    EXPECT_EQ(form->Label95->text(), "Import dat z SAUTO do datového prostředí " + inst.context.environment.displayName());
    EXPECT_TRUE(form->Label1->text().startsWith("Při převodu dat  z   SAUTO   do evidence"));
    // Opening the window leaves an IMPORT\SAUTO directory in the program directory.
    EXPECT_TRUE(QFileInfo(platform::Paths::findExisting(inst.programDirectory(), "IMPORT\\SAUTO")).isDir());

    inst.dialogs.answers = {true};
    form->Import_Button->click();
    EXPECT_EQ(inst.dialogs.texts(Kind::Warning), QStringList{kTipMotoDone});
    EXPECT_EQ(field("Prijeti.DB", "1/17", "VIN_VOZIDLA"), "VIN1234567890");
    EXPECT_EQ(field("Prijeti.DB", "1/17", "PROVOZ_OD"), "5/2009");
    // The extra photo is numbered 10, after the nine fixed positions, even though only two of
    // those positions are filled.
    EXPECT_EQ(field("Prehledy.DB", "1/17", "FOTKY"),
              "FOTO\\FOTO2017\\1_17_1.JPG\r\nFOTO\\FOTO2017\\1_17_9.JPG\r\nFOTO\\FOTO2017\\1_17_10.JPG");
}

TEST_F(ImportWindowTest, AnEmptySautoListIsSaidAndImportsNothing)
{
    auto form = openWindow<TForm_ImportTipMoto>("IMPORT_SAUTO");
    // With no list file the warning comes as the window opens, yet importing stays possible. Such
    // an import then writes no row and leaves Poradi at 1.
    EXPECT_EQ(inst.dialogs.texts(Kind::Warning), QStringList{"Import nemůže být proveden! Databáze  je prázdná!"});
    EXPECT_TRUE(form->Import_Button->isEnabled());
    inst.dialogs.clear();
    inst.dialogs.answers = {true};
    form->Import_Button->click();
    EXPECT_EQ(inst.dialogs.texts(Kind::Warning), QStringList{kTipMotoDone});
    EXPECT_EQ(rows("Prijeti.DB"), 0);
    EXPECT_EQ(series("Poradi"), "1");
}

TEST_F(ImportWindowTest, TheDemoEnvironmentIsRefused)
{
    // Route.ddd switches the context to the demo data directory. The reload makes the windows see
    // it.
    inst.writeFile("PRG/Route.ddd", {inst.dataDirectory("DATA_DEMO"), "ZURUV_DEMO", "Demo"});
    inst.reloadContext();
    inst.writeFile("PRG/Import_sAuto.txt", test::listLines({test::sampleOffer(PortalSource::Sauto, 1)}));
    struct Case {
        const char* mode;
        QString message;
    };
    const Case cases[] = {
        {"IMPORT_AUTOVIA", "Import dát z Autovia do dátového prostredia ZEVUZIDEV DEMO nemôže byť vykonaný. \r\r"
                           "Prepnite si do iného dátového prostredia napr. Vašej firmy.  "},
        {"IMPORT_TIPMOTO", "Import dat z TipMoto do datového prostředí RURAVUVAZ DEMO nemůže být proveden. \r\r"
                           "Přepněte se do jiného datového prostředí např. Vaší firmy.  "},
        {"IMPORT_SAUTO", "Import dat z TipMoto do datového prostředí RURAVUVAZ DEMO nemůže být proveden. \r\r"
                         "Přepněte se do jiného datového prostředí např. Vaší firmy.  "},
    };
    for (const Case& c : cases) {
        inst.dialogs.clear();
        // Either window type is held through the base PortalImportWindow, so the checks below
        // serve every mode.
        std::unique_ptr<PortalImportWindow> form;
        if (QByteArray(c.mode) == "IMPORT_AUTOVIA")
            form = openWindow<TForm_ImportAutoVia>(c.mode);
        else
            form = openWindow<TForm_ImportTipMoto>(c.mode);
        EXPECT_EQ(inst.dialogs.texts(Kind::Warning).value(0), c.message) << c.mode;
        EXPECT_FALSE(form->adr_prodejce->isEnabled()) << c.mode;
        EXPECT_FALSE(form->BitBtn1->isEnabled()) << c.mode;
        EXPECT_FALSE(form->Import_Button->isEnabled()) << c.mode;
    }
}

TEST_F(ImportWindowTest, PrerusitCanBePressedWhileAPhotoIsComing)
{
    const QByteArray big = test::jpegOf(2000, 1500, Qt::darkBlue, Qt::white, 100);
    peer.put("import/import_install_data.asp",
             listBody({withPhotos(PortalSource::AutoVia, 1, {"/slow/f/big.jpg", "/f/next.jpg"})}));
    peer.put("f/big.jpg", big);
    peer.put("f/next.jpg", photo(2));
    auto form = openWindow<TForm_ImportAutoVia>("IMPORT_AUTOVIA");
    form->BitBtn1->click();

    // Pressed by the user once the photo has started to come.
    QString photoText;
    int announced = 0;
    bool panelShown = false;
    // Re-arms itself every 50 ms until Gauge1 shows bytes of the slow photo. Then it records the
    // photo label, the announced size and the panel's visibility, and presses the button. The
    // timer can fire only because the event loop keeps turning while Import_Button's click is busy
    // with the transfer.
    std::function<void()> pressWhenComing = [&] {
        if (form->Gauge1->value() == 0) {
            QTimer::singleShot(50, form.get(), pressWhenComing);
            return;
        }
        photoText = form->Label7->text();
        announced = form->Gauge1->maximum();
        panelShown = form->Panel2->isVisible();
        QTest::mouseClick(form->SpeedButton1, Qt::LeftButton);
    };
    QTimer::singleShot(50, form.get(), pressWhenComing);
    inst.dialogs.answers = {true};
    form->Import_Button->click();

    EXPECT_EQ(photoText, "načítání foto 1/2");
    // Gauge1's maximum is the size announced for the photo.
    EXPECT_EQ(announced, big.size());
    EXPECT_TRUE(panelShown);
    EXPECT_EQ(inst.dialogs.texts(Kind::Warning),
              QStringList{"     Prenos vozidiel do databázy Dorvane bol prerušený užívateľom."});
    // Only two requests reached the peer, so the second photo was never asked for.
    EXPECT_EQ(peer.targets().size(), 2) << "the list and the photo that was coming";
    // The interrupted offer keeps no photo, and no partial file is left under IMPORT/AUTOVIA.
    EXPECT_EQ(field("Prehledy.DB", "1/17", "FOTKY"), "");
    EXPECT_FALSE(QFile::exists(inst.programDirectory() + "IMPORT/AUTOVIA/big.jpg"));
    EXPECT_FALSE(form->BitBtn1->isEnabled());
}

TEST_F(ImportWindowTest, EnterAndEscapeMoveTheFocusAndTheButtonCloses)
{
    auto form = openWindow<TForm_ImportAutoVia>("IMPORT_AUTOVIA");
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    form->Nasledujici->setFocus();
    // Return moves the focus on to another widget, and Escape then moves it back instead of
    // closing the window.
    QTest::keyClick(form->Nasledujici, Qt::Key_Return);
    EXPECT_NE(QApplication::focusWidget(), form->Nasledujici);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_EQ(QApplication::focusWidget(), form->Nasledujici);
    EXPECT_TRUE(form->isVisible()) << "Escape does not close the window";

    // The counter recomposes the number at once; typed it takes four digits.
    form->Nasledujici->clear();
    // The x is refused and typing stops at four digits, so "25x1234" becomes "2512" and CJ follows
    // at once as "2512/17".
    QTest::keyClicks(form->Nasledujici, "25x1234");
    EXPECT_EQ(form->Nasledujici->text(), "2512");
    EXPECT_EQ(form->CJ->text(), "2512/17");

    form->BitBtn2->click();
    EXPECT_FALSE(form->isVisible()) << "the window closes by its button";
}

TEST_F(ImportWindowTest, TheCounterGoesOnPastFourDigits)
{
    peer.put("import/import_install_data.asp",
             listBody({test::sampleOffer(PortalSource::AutoVia, 1), test::sampleOffer(PortalSource::AutoVia, 2)}));
    auto form = openWindow<TForm_ImportAutoVia>("IMPORT_AUTOVIA");
    // Starting at the four-digit limit, the two offers take 9999/17 and 10000/17, and the counter
    // ends at 10001. The limit binds only typing, not numbering.
    form->Nasledujici->setText("9999");
    form->BitBtn1->click();
    inst.dialogs.answers = {true};
    form->Import_Button->click();
    EXPECT_EQ(field("Prehledy.DB", "9999/17", "CIS_ZAK"), "9999/17");
    EXPECT_EQ(field("Prehledy.DB", "10000/17", "CIS_ZAK"), "10000/17");
    EXPECT_EQ(form->Nasledujici->text(), "10001");
    EXPECT_EQ(form->CJ->text(), "10001/17");
    EXPECT_EQ(series("Poradi"), "10001");
}
