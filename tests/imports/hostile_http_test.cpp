/*
 * Checks that misbehaving HTTP servers end each download with the right kind of HttpError within a
 * deadline. The servers are the helper's trickling, stalling, silent, endless, huge and steadily
 * slow paths. They are reached through the HTTP client directly, through the connection
 * information source and through the portal import windows. testLimits shrinks the limits so every
 * case fails within seconds. A Watch observer records the largest body seen and can ask for a stop
 * after a set time. The window tests arm a timer that presses a button while a list or photo is
 * still arriving, then check the message shown and whether the window can load again or closes.
 */
#include "ImportFixture.h"

#include "Import_Form/ImportWindows.h"
#include "PrevDoProstr_Form/PrevDoProstr_Form.h"
#include "environment/ConnectionInfo.h"
#include "environment/EngineMessages.h"
#include "platform/Codec.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace vigilo;
using platform::HttpError;
using Kind = test::ScriptedDialogs::Kind;

namespace {

// Limits short enough for tests to run in seconds; the kinds of failure are
// the same as with the production values.
platform::HttpLimits testLimits()
{
    platform::HttpLimits limits;
    // A 1 MB cap makes the endless and huge bodies fail in moments. Less than 1024 bytes/s for 2 s
    // counts as too slow, and 4 s caps any transfer.
    limits.maxBodyBytes = 1024 * 1024;
    limits.connectTimeoutMs = 2000;
    limits.lowSpeedBytesPerSecond = 1024;
    limits.lowSpeedSeconds = 2;
    limits.totalTimeoutMs = 4000;
    return limits;
}

// Generous for a loaded 2-core machine, far below what an unbounded wait takes.
constexpr qint64 kDeadlineMs = 15000;

// Remembers the largest body seen and stops when told to.
class Watch : public platform::TransferObserver {
public:
    void received(qint64 bytes) override { most = qMax(most, bytes); }
    // Before stopAfter the timer is invalid, so the transfer always goes on; after stopAfter(500),
    // keepGoing turns false once 500 ms have passed.
    bool keepGoing() override { return !stopAt.isValid() || !stopAt.hasExpired(stopAfterMs); }
    void stopAfter(int ms)
    {
        stopAfterMs = ms;
        stopAt.start();
    }
    qint64 most = 0;
    QElapsedTimer stopAt;
    int stopAfterMs = 0;
};

// One misbehaviour: the special path, the expected failure kind and the start of its Czech
// message, whose numbers are the ones set in testLimits.
struct HostileCase {
    const char* path;
    HttpError::Kind kind;
    const char* czech; // the start of the user's message
};

const HostileCase kHostileCases[] = {
    {"/trickle/list.txt", HttpError::Kind::TooSlow, "Server neodpovídá nebo posílá data příliš pomalu (2 s"},
    {"/stall/list.txt", HttpError::Kind::TooSlow, "Server neodpovídá nebo posílá data příliš pomalu (2 s"},
    {"/silent/list.txt", HttpError::Kind::TooSlow, "Server neodpovídá nebo posílá data příliš pomalu (2 s"},
    {"/endless/list.txt", HttpError::Kind::TooLarge, "Odpověď serveru je větší než 1 MB, a proto nebyla přijata."},
    {"/huge/268435456/list.txt", HttpError::Kind::TooLarge,
     "Odpověď serveru je větší než 1 MB, a proto nebyla přijata."},
    // Steady, but slower than the whole transfer may last.
    {"/slow/big.txt", HttpError::Kind::TimedOut, "Přenos trval déle než 4 s a byl ukončen."},
};

} // namespace

TEST(HostileHttp, EveryMisbehavingServerEndsWithItsReasonWithinTheDeadline)
{
    test::HttpPeer peer;
    // Forty pieces 0.3 s apart take about 12 s at roughly 6.7 KB/s. That is above the 1 KB/s
    // floor, so only the 4 s total limit can end the transfer.
    peer.put("big.txt", QByteArray(80000, 'b')); // 40 pieces of 2000 bytes, 0.3 s apart
    // One client serves every case in turn, so each later case runs on a client that has already
    // failed.
    platform::CurlHttpClient client(imports::portalClientSettings(), testLimits());
    for (const HostileCase& c : kHostileCases) {
        Watch watch;
        QElapsedTimer clock;
        clock.start();
        try {
            client.get(peer.url(c.path), &watch);
            // A successful get means no limit fired, which is a failure of its own. Otherwise the
            // error's kind, its Czech text and the address line appended to it are checked.
            ADD_FAILURE() << c.path << " gave an answer";
        } catch (const HttpError& error) {
            EXPECT_EQ(error.kind(), c.kind) << c.path << ": " << error.message().toStdString();
            const QString shown = environment::userMessage(error, environment::Language::Czech);
            EXPECT_TRUE(shown.startsWith(QString::fromUtf8(c.czech))) << c.path << ": " << shown.toStdString();
            EXPECT_TRUE(shown.contains("\nAdresa: " + peer.url(c.path))) << shown.toStdString();
        }
        EXPECT_LT(clock.elapsed(), kDeadlineMs) << c.path;
        // This shows that the client stopped reading at the cap rather than taking in the whole
        // endless or 256 MB body.
        EXPECT_LE(watch.most, testLimits().maxBodyBytes) << c.path << ": the body outgrew its limit";
    }
}

TEST(HostileHttp, TheObserverStopsATricklingTransferWithinASecond)
{
    test::HttpPeer peer;
    platform::HttpLimits patient = testLimits();
    // The low-speed and total limits are raised to 60 s so only the observer can end these
    // transfers. The observer must make get throw TransferAborted within a second of its 500 ms
    // stop.
    patient.lowSpeedSeconds = 60;
    patient.totalTimeoutMs = 60000;
    platform::CurlHttpClient client(imports::portalClientSettings(), patient);
    for (const char* path : {"/trickle/list.txt", "/silent/list.txt"}) {
        Watch watch;
        watch.stopAfter(500);
        EXPECT_THROW(client.get(peer.url(path), &watch), platform::TransferAborted) << path;
        EXPECT_LT(watch.stopAt.elapsed(), 500 + 1000) << path;
    }
}

TEST(HostileHttp, MessagesSpeakTheWindowsLanguageAndKeepNoPassword)
{
    // No server is needed here. The Slovak text gives the size in MB from the error's number
    // (33554432 bytes is 32 MB), and the shown address is cut before its query, so the login
    // fields stay out.
    const HttpError large(HttpError::Kind::TooLarge, "http://portal.sk/import.php?login=jan&heslo=tajne",
                          "The answer is larger than 33554432 bytes.", 32 * 1024 * 1024);
    EXPECT_EQ(environment::userMessage(large, environment::Language::Slovak),
              "Odpoveď servera je väčšia ako 32 MB, a preto nebola prijatá.\nAdresa: http://portal.sk/import.php");
    // For a status error, the server's own detail follows after "Podrobnosti:".
    const HttpError refused(HttpError::Kind::Status, "http://portal.cz/f/a.jpg",
                            "The requested URL returned error: 503", 503);
    EXPECT_EQ(environment::userMessage(refused, environment::Language::Czech),
              "Server požadavek odmítl (chyba 503).\nAdresa: http://portal.cz/f/a.jpg\n"
              "Podrobnosti: The requested URL returned error: 503");
}

// ---------------------------------------------------------------- connection information

namespace {

transfer::ExchangeConfig exchangeConfig(const QString& url)
{
    // Every config has the same keys and differs only in infoUrl.
    transfer::ExchangeConfig config;
    config.infoUrl = url;
    config.serverKey = "4721";
    config.userKey = "385";
    config.passwordKey = "90416";
    return config;
}

} // namespace

TEST(ConnectionInformation, AHostileServerEndsTheFetchAndTheEarlierValuesStay)
{
    test::HttpPeer peer;
    const transfer::ExchangeConfig good = exchangeConfig(peer.url("/config/Vymena.txt"));
    peer.put("config/Vymena.txt", transfer::makeInformationFile({"ftp.vymena.cz", "pobocka", "heslo", true}, good));
    peer.put("big.txt", QByteArray(80000, 'b'));
    for (const HostileCase& c : kHostileCases) {
        // First a source on the good address must load the server name without a failure. Then a
        // separate source on the hostile path must fail with the case's kind within the deadline
        // and show no server.
        transfer::ConnectionInfoSource info(good, testLimits());
        info.refresh();
        ASSERT_EQ(info.current().server, "ftp.vymena.cz");
        ASSERT_FALSE(info.lastFailure());

        transfer::ConnectionInfoSource hostile(exchangeConfig(peer.url(c.path)), testLimits());
        QElapsedTimer clock;
        clock.start();
        hostile.refresh();
        EXPECT_LT(clock.elapsed(), kDeadlineMs) << c.path;
        ASSERT_TRUE(hostile.lastFailure()) << c.path;
        EXPECT_EQ(hostile.lastFailure()->kind(), c.kind) << c.path;
        EXPECT_EQ(hostile.current().server, "") << c.path;
    }
    // The production limits: a 256 MB file is refused, not read.
    transfer::ConnectionInfoSource info(exchangeConfig(peer.url("/huge/268435456/Vymena.txt")));
    info.refresh();
    ASSERT_TRUE(info.lastFailure());
    EXPECT_EQ(info.lastFailure()->kind(), HttpError::Kind::TooLarge);
    EXPECT_EQ(info.lastFailure()->number(), 1024 * 1024);
}

TEST(ConnectionInformation, TheFetchCanBeStopped)
{
    test::HttpPeer peer;
    transfer::ConnectionInfoSource info(exchangeConfig(peer.url("/trickle/Vymena.txt")));
    Watch watch;
    watch.stopAfter(300);
    // refresh does not throw when stopped; the abort shows up as lastFailure, within a second of
    // the 300 ms stop.
    info.refresh(&watch);
    EXPECT_LT(watch.stopAt.elapsed(), 300 + 1000);
    ASSERT_TRUE(info.lastFailure());
}

class TransferWindowInformation : public test::ImportFixture {
};

TEST_F(TransferWindowInformation, ALocalTransferWindowOpensAtOnceWhileTheInformationServerTrickles)
{
    test::HttpPeer peer;
    platform::IniFile ini(inst.programDirectory() + "Vigilo.ini");
    ini.setText("Vymena", "AdresaInfo", peer.url("/trickle/Vymena.txt"));
    ini.save();
    // A PRESUN launch with EXPORT is a local transfer. The window must appear within 3 s although
    // the information address trickles, and the empty request log shows that no request was made.
    inst.context.launch = {"PRESUN", "31/17", "EXPORT"};
    QElapsedTimer clock;
    clock.start();
    TForm_PrevDoProstr form(inst.context, *inst.data);
    form.show();
    // One round of events lets the window finish showing before the time and visibility are
    // checked.
    QCoreApplication::processEvents();
    EXPECT_LT(clock.elapsed(), 3000) << "the window waited for the information server";
    EXPECT_TRUE(form.isVisible());
    EXPECT_TRUE(peer.targets().isEmpty()) << "a local transfer needs no connection information";
}

// ---------------------------------------------------------------- the portal windows

namespace {

// Each test gets its own HTTP peer. portalAt points a portal key in Vigilo.ini at a path on it,
// and an empty path points at the peer's root, where the answering list is put.
class HostilePortalWindow : public test::ImportFixture {
protected:
    test::HttpPeer peer;

    void portalAt(const QString& key, const QString& path)
    {
        platform::IniFile ini(inst.programDirectory() + "Vigilo.ini");
        ini.setText("Portaly", key, peer.url(path));
        ini.save();
    }

    QString listPath() const { return inst.programDirectory() + "IMPORT/AUTOVIA/Autovia_List.txt"; }
};

// Presses the button once the list has been coming for a while, and notes
// whether the window answered meanwhile.
struct PressWhileLoading {
    explicit PressWhileLoading(QPushButton* b) : button(b) {}
    QPushButton* button;
    QElapsedTimer pressed;
    bool panelShown = false;
    bool buttonEnabled = false;

    void arm(QWidget* panel)
    {
        // The click comes from a single-shot timer 800 ms after arming, so it can fire only if the
        // window keeps the event loop running during the load. The panel and button states are
        // taken just before the click, and pressed starts then, so its elapsed time shows how long
        // the load took to stop.
        QTimer::singleShot(800, button, [this, panel] {
            panelShown = panel->isVisible();
            buttonEnabled = button->isEnabled();
            pressed.start();
            QTest::mouseClick(button, Qt::LeftButton);
        });
    }
};

} // namespace

TEST_F(HostilePortalWindow, PrerusitStopsATricklingListAndTheWindowCanLoadAgain)
{
    // With the "/trickle" base, the list request goes to
    // "/trickle/import/import_install_data.asp", as the endless test's message shows for its own
    // base.
    portalAt("AutoVia", "/trickle");
    auto form = openWindow<TForm_ImportAutoVia>("IMPORT_AUTOVIA");
    form->adr_prodejce->setText("prodejce");
    PressWhileLoading press(form->SpeedButton1);
    press.arm(form->Panel2);
    // The click returns only after the load has ended, which is why the timer's results are
    // checked afterwards.
    form->BitBtn1->click();

    ASSERT_TRUE(press.pressed.isValid()) << "the window did not answer while the list came";
    EXPECT_LT(press.pressed.elapsed(), 1500) << "the load went on after Přerušit";
    EXPECT_TRUE(press.panelShown);
    EXPECT_TRUE(press.buttonEnabled);
    EXPECT_EQ(inst.dialogs.texts(Kind::Warning),
              QStringList{"Načítanie zoznamu vozidiel bolo prerušené. Zoznam zostal, ako bol."});
    EXPECT_EQ(inst.dialogs.captions(Kind::Warning), QStringList{"Upozornenie ..."});
    EXPECT_FALSE(QFile::exists(listPath()));
    EXPECT_FALSE(form->Import_Button->isEnabled());
    EXPECT_TRUE(form->BitBtn1->isEnabled()) << "a stopped list can be loaded again";

    // Loaded again, from a portal that answers, it imports as ever.
    portalAt("AutoVia", "");
    // The list is put where an empty base sends the request, encoded as CP1250 with CRLF line
    // ends.
    peer.put("import/import_install_data.asp",
             platform::toCp1250(test::listLines({test::sampleOffer(imports::PortalSource::AutoVia, 1)}).join("\r\n")
                                + "\r\n"));
    inst.dialogs.clear();
    form->BitBtn1->click();
    EXPECT_EQ(form->Label4->text(), "1");
    inst.dialogs.answers = {true};
    form->Import_Button->click();
    // The first order of 2017 gets number 1/17, which must appear as CIS_ZAK in its Prehledy.DB
    // row.
    EXPECT_EQ(field("Prehledy.DB", "1/17", "CIS_ZAK"), "1/17");
    EXPECT_EQ(inst.dialogs.texts(Kind::Warning).value(0).trimmed().left(25), "Prenos vozidiel do databá");
    EXPECT_FALSE(inst.dialogs.texts(Kind::Warning).value(0).contains("prerušený"));
}

TEST_F(HostilePortalWindow, ZavritStopsATricklingListAndClosesTheWindow)
{
    portalAt("TipMoto", "/trickle/");
    auto form = openWindow<TForm_ImportTipMoto>("IMPORT_TIPMOTO");
    PressWhileLoading press(form->BitBtn2);
    press.arm(form->Panel2);
    form->BitBtn1->click();

    ASSERT_TRUE(press.pressed.isValid());
    EXPECT_LT(press.pressed.elapsed(), 1500);
    EXPECT_TRUE(press.buttonEnabled) << "Zavřít takes a click while the list comes";
    EXPECT_EQ(inst.dialogs.texts(Kind::Warning),
              QStringList{"Načítání seznamu vozidel bylo přerušeno. Seznam zůstal, jak byl."});
    EXPECT_EQ(inst.dialogs.captions(Kind::Warning), QStringList{"Upozornění ..."});
    QTRY_VERIFY_WITH_TIMEOUT(!form->isVisible(), 2000);
}

TEST_F(HostilePortalWindow, AListTooLargeIsRefusedInTheWindowsLanguage)
{
    portalAt("AutoVia", "/endless");
    auto form = openWindow<TForm_ImportAutoVia>("IMPORT_AUTOVIA");
    // The window's own client gets the test limits so the endless list passes 1 MB in moments. The
    // message must name the full list address.
    form->httpClient().setLimits(testLimits());
    form->BitBtn1->click();
    EXPECT_EQ(inst.dialogs.captions(Kind::Warning), QStringList{"Upozornenie ..."});
    ASSERT_EQ(inst.dialogs.texts(Kind::Warning).size(), 1);
    EXPECT_EQ(inst.dialogs.texts(Kind::Warning)[0],
              "Odpoveď servera je väčšia ako 1 MB, a preto nebola prijatá.\nAdresa: "
                  + peer.url("/endless/import/import_install_data.asp"));
    EXPECT_FALSE(QFile::exists(listPath()));
    EXPECT_FALSE(form->Import_Button->isEnabled());
}

TEST_F(HostilePortalWindow, ZavritDuringThePhotoPassStopsItAndClosesAfterTheFinalMessage)
{
    test::Offer offer = test::sampleOffer(imports::PortalSource::AutoVia, 1);
    // The first photo trickles while the second would be served normally. Since the log later
    // shows no request for b.jpg, the photo pass ended before reaching it.
    offer.set(imports::Line::FirstPhoto, peer.url("/trickle/f/a.jpg"));
    offer.set(imports::Line::FirstPhoto + 1, peer.url("/f/b.jpg"));
    peer.put("import/import_install_data.asp", platform::toCp1250(test::listLines({offer}).join("\r\n") + "\r\n"));
    portalAt("AutoVia", "");
    auto form = openWindow<TForm_ImportAutoVia>("IMPORT_AUTOVIA");
    form->BitBtn1->click();
    ASSERT_TRUE(form->Import_Button->isEnabled());

    PressWhileLoading press(form->BitBtn2);
    press.arm(form->Panel2);
    inst.dialogs.answers = {true};
    form->Import_Button->click();

    ASSERT_TRUE(press.pressed.isValid());
    EXPECT_LT(press.pressed.elapsed(), 1500) << "the photo went on coming after Zavřít";
    EXPECT_EQ(inst.dialogs.texts(Kind::Warning),
              QStringList{"     Prenos vozidiel do databázy Dorvane bol prerušený užívateľom."});
    // The data pass runs before the photos, so the order row exists although the photo pass was
    // stopped.
    EXPECT_EQ(field("Prehledy.DB", "1/17", "CIS_ZAK"), "1/17") << "the data pass is whole";
    EXPECT_EQ(peer.targets().filter("/f/b.jpg").size(), 0) << "no photo after Zavřít";
    QTRY_VERIFY_WITH_TIMEOUT(!form->isVisible(), 2000);
}
