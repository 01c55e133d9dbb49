/*
 * Tests the exchange of orders between branches end to end: sending an order's files to a partner
 * branch's FTP inbox, receiving a branch's own inbox into IMPORT/<branch>, and importing a
 * received order into the database. Branch turns a TestInstallation into a configured branch whose
 * information file is served by the fixture's HttpFileServer. Tests then either click through
 * TForm_PrevDoProstr or call BranchExchange and BranchImport directly, with a RecordedProgress in
 * place of the window's bar. Servers are a real ProFtpd or hostile_ftp.py driven by HostilePeer,
 * whose command log shows which files were fetched or deleted. ScriptedDialogs records every
 * message and supplies prepared answers, so tests clear it and set answers before the step they
 * check.
 */
#include "../transfer/OrderFixture.h"
#include "EngineParam.h"
#include "ExchangeServers.h"
#include "TestInstallation.h"

#include "PrevDoProstr_Form/PrevDoProstr_Form.h"
#include "orders/exchange/BranchExchange.h"
#include "orders/exchange/BranchImport.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "platform/SafeFiles.h"
#include "platform/TextFile.h"
#include "store/Table.h"
#include "store/server/Pg.h"

#include <QComboBox>
#include <QDateTime>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QPushButton>
#include <QRadioButton>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <sys/stat.h>

using namespace vigilo;
using test::ScriptedDialogs;

namespace {

// Dialog texts are compared exactly, so these must match the program's wording byte for byte;
// kNotAllSent and kNotAllReceived differ only in "přeneseny" against "přenešeny". The received
// warning gets per-file reasons appended after a blank line, which is why tests match it with
// startsWith while the other texts are compared whole.
const QString kSent = QStringLiteral("Informace o vozidle byly odeslány");
const QString kReceived = QStringLiteral("Informace o vozidle byly přijaty");
const QString kLoginFailed =
    QStringLiteral("Nepodařilo se připojit k serveru, zkontrolujte připojení k internetu a znovu vyzkoušejte");
const QString kNotAllSent = QStringLiteral("POZOR - nebyly přeneseny všechny soubory, přenos opakujte");
const QString kNotAllReceived = QStringLiteral("POZOR - nebyly přenešeny všechny soubory, přenos opakujte");
const QString kNothingWaiting = QStringLiteral("Žádná data nejsou připravena k přenosu");
const QString kNoOrder = QStringLiteral("Žádné vozidlo pro přenos není k dispozici.");
const QString kDone = QStringLiteral("Přenos zakázky byl proveden.");

// A branch: an installation whose Vigilo.ini points at the test's information file.
struct Branch {
    // Each Branch owns a whole installation; a sender and a receiver in one test share only the
    // fixture's HTTP server and the FTP server passed in.
    test::TestInstallation inst;

    // Takes the FTP port from the running ProFtpd; the other constructor lets a test point the
    // branch at any port, such as a HostilePeer's or one where nothing listens.
    Branch(const test::HttpFileServer& http, const test::ProFtpd& ftp, const QString& own)
        : Branch(http, ftp.port(), own)
    {
    }

    Branch(const test::HttpFileServer& http, int port, const QString& own)
    {
        // The Vymena section goes into Vigilo.ini in the program directory: both information-file
        // addresses point at the fixture's HTTP server, Port at the FTP server and CaSoubor at the
        // test certificate authority, so a TLS server built from the same test certificates can be
        // verified.
        platform::IniFile ini(inst.programDirectory() + "Vigilo.ini");
        ini.setText("Vymena", "AdresaInfo", http.url("config/Vymena.txt"));
        // AdresaInfoTest is fetched instead of AdresaInfo once the FTP_Test.txt marker lies in
        // PRG, as the test about a failed fetch and the marker expects.
        ini.setText("Vymena", "AdresaInfoTest", http.url("config/Vymena_test.txt"));
        ini.setText("Vymena", "KlicServer", "4721");
        ini.setText("Vymena", "KlicUzivatel", "385");
        ini.setText("Vymena", "KlicHeslo", "90416");
        ini.setText("Vymena", "Port", QString::number(port));
        ini.setText("Vymena", "CaSoubor", test::TestCertificates::get().caFile);
        ini.save();
        // Prenos_Internet holds the branch's own name: a receiver named ZLIN is expected to
        // download WWW/ZLIN/Data/Imp into IMPORT/ZLIN of its program directory.
        inst.setSetting("Ostatni", "Prenos_Internet", own);
    }

    // programDirectory() already ends in a separator, since it is joined directly with names like
    // "Vigilo.ini"; pd("IMPORT/ZLIN") thus gives the receiving inbox.
    QString pd(const QString& rel) const { return inst.programDirectory() + rel; }
    // Paths::resolve places a forward-slash relative path under the DATA data directory, where the
    // order photographs and Info files of these tests live.
    QString dd(const QString& rel) const { return platform::Paths::resolve(inst.dataDirectory("DATA"), rel); }

    // launch is set before the form is built from inst.context: "PRESUN" with an empty number and
    // page "IMPORT" opens the receiving side, an order number with "EXPORT" the sending side. The
    // caller owns the shown window and keeps it alive while its buttons are clicked.
    std::unique_ptr<TForm_PrevDoProstr> open(const QString& number, const QString& page)
    {
        inst.context.launch = {"PRESUN", number, page};
        auto form = std::make_unique<TForm_PrevDoProstr>(inst.context, *inst.data);
        form->show();
        return form;
    }

    // Reads back what the constructor wrote, so publish can build an information file that agrees
    // with this branch's configuration.
    transfer::ExchangeConfig config() const { return transfer::ExchangeConfig::read(inst.programDirectory()); }
};

// Records what the window would show, without a window.
struct RecordedProgress : transfer::ExchangeProgress {
    // Called with the bytes moved so far on each progress report; a test uses it to act in the
    // middle of a transfer, such as killing the FTP sessions once a file is on its way.
    std::function<void(qint64)> onMoving;
    // setBusy(true) adds one and setBusy(false) subtracts one, so 0 after a transfer means every
    // busy state was ended again, even when they nested or a failure ended the transfer.
    int busyDepth = 0;
    int maximum = -1;
    int value = -1;
    void setBusy(bool busy) override { busyDepth += busy ? 1 : -1; }
    void start(int max) override { maximum = max; value = 0; }
    void setMaximum(int max) override { maximum = max; }
    void setValue(int v) override { value = v; }
    // Returning false asks the transfer to stop. With no stop function it always returns true;
    // with one it returns the negation of stop(), so a stop that turns true after 1.5 seconds ends
    // the transfer at the next report. The total argument is ignored.
    bool moving(qint64 done, qint64) override
    {
        if (onMoving)
            onMoving(done);
        return !stop || !stop();
    }
    std::function<bool()> stop;
};

// A file the hostile peer serves, and how it misbehaves with it.
struct HostileFile {
    QString name;
    QByteArray content;
    // The size the listing and SIZE tell: -1 the true one, -2 none at all.
    qint64 listedSize = -1;
    QString retrieve = "normal"; // normal, trickle, stall, endless, silent
};

// tests/exchange/hostile_ftp.py serving the own inbox of branch ZLIN.
class HostilePeer {
public:
    // Each content goes to its own file in the temporary directory, and behaviour.json names the
    // served directory, the listing and quit modes and every file; python3 then runs
    // hostile_ftp.py with the command log path and that JSON. The script's first stdout line is
    // its port, read within 15 s; if none comes, m_port stays 0, which tests assert against before
    // using the peer.
    HostilePeer(const std::vector<HostileFile>& files, const QString& listing = "normal", const QString& quit = "normal")
    {
        QJsonArray list;
        for (const HostileFile& f : files) {
            QJsonObject o;
            o["name"] = f.name;
            // The index is taken before the append, so the files are content0, content1 and so on
            // in list order.
            const QString content = m_dir.filePath(QString("content%1").arg(list.size()));
            test::writeBytes(content, f.content);
            o["content_file"] = content;
            // -1 leaves listed_size out of the JSON so the true size is told; -2 writes null so
            // none is; any other negative value also leaves the key out, like -1.
            if (f.listedSize >= 0)
                o["listed_size"] = f.listedSize;
            else if (f.listedSize == -2)
                o["listed_size"] = QJsonValue::Null;
            o["retrieve"] = f.retrieve;
            list.append(o);
        }
        // The directory is fixed to branch ZLIN's inbox, so every download from a HostilePeer is
        // made as "ZLIN".
        QJsonObject behaviour{{"directory", "WWW/ZLIN/Data/Imp"}, {"listing", listing}, {"quit", quit}, {"files", list}};
        test::writeBytes(m_dir.filePath("behaviour.json"), QJsonDocument(behaviour).toJson());
        m_process.start("python3", {EXCHANGE_TEST_DIR "/hostile_ftp.py", log(), "--behaviour", m_dir.filePath("behaviour.json")});
        if (m_process.waitForReadyRead(15000))
            m_port = m_process.readLine().trimmed().toInt();
    }
    // The script is killed and reaped in the destructor body, before m_dir, declared earlier and
    // so destroyed later, removes the files the script reads and writes.
    ~HostilePeer()
    {
        m_process.kill();
        m_process.waitForFinished();
    }
    int port() const { return m_port; }
    QString log() const { return m_dir.filePath("commands.log"); }
    // Read anew on each call; a test that needs a command the script may log after the download
    // returned polls this.
    QString commands() const { return QString::fromUtf8(test::fileBytes(log())); }

    // Connection information for this peer: plain FTP, any password.
    std::unique_ptr<transfer::ConnectionInfoSource> info() const
    {
        transfer::ExchangeConfig config;
        config.port = m_port;
        auto source = std::make_unique<transfer::ConnectionInfoSource>(config);
        source->apply(transfer::makeInformationFile({"127.0.0.1", "pobocka", "heslo", false}, config));
        return source;
    }

private:
    QTemporaryDir m_dir;
    QProcess m_process;
    int m_port = 0;
};

// The HTTP server lives as long as one test; each test publishes its information file before the
// window or exchange fetches it.
class BranchExchangeTest : public ::testing::Test {
protected:
    test::HttpFileServer http;

    void publish(const transfer::ExchangeConfig& config, bool tls = true,
                 const QString& password = test::ProFtpd::password(), const QString& name = "config/Vymena.txt")
    {
        transfer::ConnectionInfo info{"127.0.0.1", test::ProFtpd::user(), password, tls};
        http.putFile(name, transfer::makeInformationFile(info, config));
    }

    // V124/24 with two photographs (the first with its web image), a note and two scans.
    static void putSentOrder(Branch& b)
    {
        const QStringList photos = {"FOTO\\FOTO2024\\V124_24_1.JPG", "FOTO\\FOTO2024\\V124_24_2.JPG"};
        test::putOrder(b.inst.session, "ZURUV1", "V124/24", "odeslana", QDate(2024, 3, 5), photos);
        store::Table prehledy(b.inst.session, "ZURUV1", "Prehledy.DB");
        prehledy.open();
        prehledy.locate("CIS_ZAK", "V124/24");
        prehledy.edit();
        prehledy.setText("ZNACKA_TYP", "Škoda Octavia");
        prehledy.setInteger("PRODEJ_CENA", 289000);
        prehledy.setText("SPZ", "1BA 2345");
        prehledy.setText("ROKVYR", "2018");
        prehledy.setText("BARVA", "šedá");
        prehledy.post();
        test::writeJpeg(b.dd("FOTO/FOTO2024/V124_24_1.JPG"), 1);
        test::writeJpeg(b.dd("FOTO/FOTO2024/V124_24_1_WEB.JPG"), 2);
        test::writeJpeg(b.dd("FOTO/FOTO2024/V124_24_2.JPG"), 3);
        // The note is named after the order number with "/" turned into "_"; the scan list holds
        // file name and title on alternate lines, and both listed PDFs are written beside it so
        // the transfer finds them.
        b.inst.writeFile("DATA/Info/2024/Pozn_V124_24.txt", {"Poznámka k vozu"});
        b.inst.writeFile("DATA/Info/2024/Scan_V124_24.txt", {"tp.pdf", "Technický průkaz", "smlouva.pdf", "Smlouva"});
        test::writeBytes(b.dd("Info/2024/tp.pdf"), "%PDF tp");
        test::writeBytes(b.dd("Info/2024/smlouva.pdf"), "%PDF smlouva");
    }

    // The Export tab's internet transfer to a partner branch.
    static void sendByWindow(Branch& b, const QString& number, const QString& partner, bool scans = true)
    {
        b.inst.writeFile("DATA/Firmy_prenos.txt", {partner});
        auto form = b.open(number, "EXPORT");
        form->PresNet_ChBox->click();
        form->Adresar_FTP->setCurrentIndex(0);
        form->Prenest_SCAN->setChecked(scans);
        form->BitBtn1->click();
    }
};

} // namespace

TEST_F(BranchExchangeTest, SendsAnOrderWithPhotographsNoteAndScans)
{
    test::ProFtpd ftp;
    Branch sender(http, ftp, "BRNO");
    publish(sender.config());
    ftp.makeDirectory("WWW/PRAHA/Data/Imp");
    // one file is there already, in another letter case: it is not sent again
    ftp.putFile("WWW/PRAHA/Data/Imp/POZN_V124_24.TXT", "starsi");
    putSentOrder(sender);

    sendByWindow(sender, "V124/24", "PRAHA");

    // ftp.files lists names in byte order, capitals first. The upper-case POZN name stands for the
    // note: Pozn_V124_24.txt is not stored again under its own case. Photographs arrive renamed
    // with _PREV and the first one's web image as _PREV_MAX; the order itself goes as V124_24.xxx.
    EXPECT_EQ(ftp.files("WWW/PRAHA/Data/Imp"),
              QStringList({"POZN_V124_24.TXT", "Scan_V124_24.txt", "V124_24.xxx", "V124_24_1_PREV.JPG",
                           "V124_24_1_PREV_MAX.JPG", "V124_24_2_PREV.JPG", "smlouva.pdf", "tp.pdf"}));
    // "starsi" still there shows the existing copy was neither overwritten nor replaced.
    EXPECT_EQ(test::fileBytes(ftp.path("WWW/PRAHA/Data/Imp/POZN_V124_24.TXT")), "starsi");
    EXPECT_EQ(test::fileBytes(ftp.path("WWW/PRAHA/Data/Imp/V124_24_1_PREV.JPG")),
              test::fileBytes(sender.dd("FOTO/FOTO2024/V124_24_1.JPG")));
    EXPECT_TRUE(QDir(sender.pd("IMPORT/PRAHA")).entryList(QDir::Files).isEmpty()); // the outbox is empty
    // Exactly one dialog: the sent message under "Informace ...", with no question or warning.
    ASSERT_EQ(sender.inst.dialogs.shown.size(), 1u);
    EXPECT_EQ(sender.inst.dialogs.shown[0].text, kSent);
    EXPECT_EQ(sender.inst.dialogs.shown[0].caption, "Informace ...");
    // the listing of the connection, one name a line
    EXPECT_EQ(platform::TextFile::readLines(sender.pd("Obr_FTP_List_IMP.txt")).value_or(QStringList()),
              QStringList{"POZN_V124_24.TXT"});
}

TEST_F(BranchExchangeTest, AStoreThatFailsKeepsTheOutboxAndTheOrder)
{
    test::ProFtpd ftp;
    Branch sender(http, ftp, "BRNO");
    publish(sender.config());
    ftp.makeDirectory("WWW/PRAHA/Data/Imp");
    // Mode 0555 makes the partner's inbox read-only on disk, so the FTP server refuses each store
    // while log-in and listing still work.
    ASSERT_EQ(::chmod(QFile::encodeName(ftp.path("WWW/PRAHA/Data/Imp")).constData(), 0555), 0);
    putSentOrder(sender);
    sender.inst.writeFile("DATA/Firmy_prenos.txt", {"PRAHA"});
    auto form = sender.open("V124/24", "EXPORT");
    // SmazVoz_CBox asks for the order's deletion after sending; the prepared answer true would
    // confirm that question, yet the failed store must keep it from being asked at all.
    form->SmazVoz_CBox->click();
    form->PresNet_ChBox->click();
    form->Adresar_FTP->setCurrentIndex(0);
    sender.inst.dialogs.answers = {true};
    form->BitBtn1->click();

    EXPECT_EQ(sender.inst.dialogs.texts(), QStringList{kNotAllSent}); // no deletion question, no sent message
    EXPECT_EQ(sender.inst.dialogs.shown[0].caption, "Varování ...");
    // The order's Prijeti.DB row and the staged outbox file both stay, so the user can repeat the
    // transfer.
    EXPECT_FALSE(test::readRow(sender.inst.session, "ZURUV1", "Prijeti.DB", "V124/24").isEmpty());
    EXPECT_TRUE(QFile::exists(sender.pd("IMPORT/PRAHA/V124_24.xxx")));
    EXPECT_TRUE(ftp.files("WWW/PRAHA/Data/Imp").isEmpty());
}

TEST_F(BranchExchangeTest, ReceivesTheInboxAndLeavesHostileNamesOnTheServer)
{
    test::ProFtpd ftp;
    Branch receiver(http, ftp, "ZLIN");
    publish(receiver.config());
    // A subdirectory in the inbox is neither fetched nor counted; the listing file later holds
    // seven names without it.
    ftp.makeDirectory("WWW/ZLIN/Data/Imp/adresar");
    ftp.putFile("WWW/ZLIN/Data/Imp/V7_24.xxx", "objednavka");
    ftp.putFile("WWW/ZLIN/Data/Imp/7_24_1_PREV.jpg", "foto");
    // left by a download whose deletion failed: the same file is not kept twice
    ftp.putFile("WWW/ZLIN/Data/Imp/uz_mam.txt", "mistni\r\n");
    // Four names no plain inbox file may take: a backslash climb, a drive-prefixed name, one with
    // the control byte 0x01 and the shape of a store still in progress. The literal is split after
    // \x01 because the hex escape would otherwise take the following "b" as another digit.
    const QStringList hostile = {"..\\x.xxx", "C:x.xxx", "a\x01" "b.xxx", "V9_24.xxx.1a2b.part"};
    for (const QString& name : hostile)
        ftp.putFile("WWW/ZLIN/Data/Imp/" + name, "cizi");
    // The local UZ_MAM.TXT matches the server's uz_mam.txt byte for byte, so it counts as already
    // received and the inbox still holds a single copy.
    receiver.inst.writeFile("PRG/IMPORT/ZLIN/UZ_MAM.TXT", {"mistni"});

    auto form = receiver.open("", "IMPORT");
    EXPECT_TRUE(form->Nacist_z_Internetu->isEnabled());
    form->Nacist_z_Internetu->click();

    const QString inbox = receiver.pd("IMPORT/ZLIN");
    // Received names are stored upper-cased; only the three plain files arrive.
    EXPECT_EQ(QDir(inbox).entryList(QDir::Files, QDir::Name), QStringList({"7_24_1_PREV.JPG", "UZ_MAM.TXT", "V7_24.XXX"}));
    EXPECT_EQ(test::fileBytes(inbox + "/V7_24.XXX"), "objednavka");
    EXPECT_EQ(test::fileBytes(inbox + "/UZ_MAM.TXT"), "mistni\r\n");
    QStringList left = hostile;
    left.sort();
    // Every plain file was deleted on the server and only the four unusable names remain, sorted
    // to match the server's listing order.
    EXPECT_EQ(ftp.files("WWW/ZLIN/Data/Imp"), left); // the rest went, these stay
    // IMPORT holds only ZLIN and the program directory holds no x.xxx, so the backslash name
    // reached neither.
    EXPECT_EQ(QDir(receiver.pd("IMPORT")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"ZLIN"});
    EXPECT_FALSE(QFile::exists(receiver.pd("x.xxx")));
    // each name that stayed is reported, the piece of a store in progress is not
    ASSERT_EQ(receiver.inst.dialogs.shown.size(), 1u);
    const QString message = receiver.inst.dialogs.shown[0].text;
    EXPECT_TRUE(message.startsWith(kNotAllReceived)) << message.toStdString();
    // The control byte is expected shown as "?" in the report.
    for (const char* named : {"..\\x.xxx", "C:x.xxx", "a?b.xxx"})
        EXPECT_TRUE(message.contains(named)) << named << " in " << message.toStdString();
    EXPECT_FALSE(message.contains("part")) << message.toStdString();
    EXPECT_EQ(receiver.inst.dialogs.shown[0].caption, "Varování ...");
    EXPECT_TRUE(receiver.inst.dialogs.shown[0].rightAligned);
    // The list box offers only order files, so the photograph and the text file are not among its
    // items.
    EXPECT_EQ(form->FileListBox1->count(), 1);
    EXPECT_EQ(form->FileListBox1->item(0)->text(), "V7_24.XXX");
    // The bar counts the seven listed files, three received and four left, the same seven that the
    // listing file holds.
    EXPECT_EQ(form->ProgressBar2->value(), 7);
    EXPECT_EQ(form->ProgressBar2->maximum(), 7);
    const auto listing = platform::TextFile::readLines(receiver.pd("Obr_FTP_List_IMP.txt")).value_or(QStringList());
    EXPECT_EQ(listing.size(), 7);
    EXPECT_FALSE(listing.contains("adresar"));
}

TEST_F(BranchExchangeTest, AnEmptyInboxSaysSoTwice)
{
    test::ProFtpd ftp;
    Branch receiver(http, ftp, "ZLIN");
    publish(receiver.config());
    ftp.makeDirectory("WWW/ZLIN/Data/Imp");
    auto form = receiver.open("", "IMPORT");
    form->Nacist_z_Internetu->click();
    EXPECT_EQ(receiver.inst.dialogs.texts(), QStringList({kNothingWaiting, kNoOrder}));
    // The first message, nothing waiting, is a right-aligned warning; the second, no order to
    // transfer, a left-aligned notice, in this order.
    EXPECT_TRUE(receiver.inst.dialogs.shown[0].rightAligned);
    EXPECT_EQ(receiver.inst.dialogs.shown[0].caption, "Varování ...");
    EXPECT_FALSE(receiver.inst.dialogs.shown[1].rightAligned);
    EXPECT_EQ(receiver.inst.dialogs.shown[1].caption, "Upozornění ...");

    // a Slovak lot reads them in Slovak
    receiver.inst.setSetting("Ostatni", "Mena", "Sk");
    receiver.inst.dialogs.clear();
    auto slovak = receiver.open("", "IMPORT");
    slovak->Nacist_z_Internetu->click();
    EXPECT_EQ(receiver.inst.dialogs.texts(), QStringList({"Žiadne dáta nie sú pripravené na prenos",
                                                          "Žiadne vozidlo na prenos nie je k dispozícií."}));
    EXPECT_EQ(receiver.inst.dialogs.shown[0].caption, "Varovanie ...");
    EXPECT_EQ(receiver.inst.dialogs.shown[1].caption, "Upozornenie ...");
}

TEST_F(BranchExchangeTest, ConnectionsThatCannotBeTrustedEndWithTheConnectionMessage)
{
    // what names the case in failure output; server holds the ProFtpd options it runs with,
    // infoTls and password go into the published information, and rawInfo, when not empty, is
    // served in place of a built information file.
    struct Case {
        const char* what;
        test::ProFtpd::Options server;
        bool infoTls;
        QString password;
        QByteArray rawInfo; // instead of a proper file
    };
    const Case cases[] = {
        {"refused log-in", {true, false, 0}, true, "spatne", {}},
        {"certificate for another host", {true, true, 0}, true, test::ProFtpd::password(), {}},
        {"TLS asked, server without it", {false, false, 0}, true, test::ProFtpd::password(), {}},
        {"information file not valid", {true, false, 0}, true, {}, "0\r\nabc\r\nabc\r\nabc\r\n1\r\n0\r\n"},
    };
    // Each case starts its own server and branch; only the fixture's HTTP server carries over, and
    // each case overwrites its config/Vymena.txt.
    for (const Case& c : cases) {
        test::ProFtpd ftp(c.server);
        ftp.makeDirectory("WWW/ZLIN/Data/Imp");
        ftp.putFile("WWW/ZLIN/Data/Imp/V7_24.xxx", "objednavka");
        Branch receiver(http, ftp, "ZLIN");
        if (c.rawInfo.isEmpty())
            publish(receiver.config(), c.infoTls, c.password);
        else
            http.putFile("config/Vymena.txt", c.rawInfo);
        auto form = receiver.open("", "IMPORT");
        form->Nacist_z_Internetu->click();
        // ASSERT ends the loop at the first case showing anything else, since the checks after it
        // read the first dialog.
        ASSERT_EQ(receiver.inst.dialogs.texts(), QStringList{kLoginFailed}) << c.what;
        EXPECT_EQ(receiver.inst.dialogs.shown[0].caption, "Varování ...");
        EXPECT_TRUE(receiver.inst.dialogs.shown[0].rightAligned);
        // The server's file and the missing inbox file show that nothing was fetched or deleted.
        EXPECT_EQ(ftp.files("WWW/ZLIN/Data/Imp"), QStringList{"V7_24.xxx"}) << c.what;
        EXPECT_FALSE(QFile::exists(receiver.pd("IMPORT/ZLIN/V7_24.XXX"))) << c.what;
    }
}

TEST_F(BranchExchangeTest, AFailedFetchKeepsTheEarlierInformationAndTheMarkerPicksTheTestVariant)
{
    test::ProFtpd ftp;
    ftp.makeDirectory("WWW/ZLIN/Data/Imp");
    ftp.putFile("WWW/ZLIN/Data/Imp/V7_24.xxx", "objednavka");
    Branch receiver(http, ftp, "ZLIN");
    publish(receiver.config());
    auto form = receiver.open("", "IMPORT");
    // Opening the window needs no connection information; the download fetches it.
    EXPECT_EQ(form->connectionInfo().current().server, "");
    form->Nacist_z_Internetu->click();
    // After the first download the source holds the published server, password and TLS flag.
    EXPECT_EQ(form->connectionInfo().current().server, "127.0.0.1");
    EXPECT_EQ(form->connectionInfo().current().password, test::ProFtpd::password());
    EXPECT_TRUE(form->connectionInfo().current().tls);
    EXPECT_TRUE(QFile::exists(receiver.pd("IMPORT/ZLIN/V7_24.XXX")));
    // With the information file gone, the next download must fall back on what the first fetch
    // gave, so V9_24 still arrives and the only message is the received one.
    http.remove("config/Vymena.txt");
    ftp.putFile("WWW/ZLIN/Data/Imp/V9_24.xxx", "treti");
    receiver.inst.dialogs.clear();
    form->Nacist_z_Internetu->click();
    EXPECT_EQ(receiver.inst.dialogs.texts(), QStringList{kReceived});
    EXPECT_TRUE(QFile::exists(receiver.pd("IMPORT/ZLIN/V9_24.XXX")));

    // With the marker the test variant is fetched: here one with a wrong password.
    receiver.inst.writeFile("PRG/FTP_Test.txt", {""});
    // The test variant carries a wrong password: were the earlier information still used, the
    // download would succeed, so the log-in failure shows the variant was fetched and applied.
    publish(receiver.config(), true, "spatne", "config/Vymena_test.txt");
    ftp.putFile("WWW/ZLIN/Data/Imp/V8_24.xxx", "dalsi");
    receiver.inst.dialogs.clear();
    form->Nacist_z_Internetu->click();
    EXPECT_EQ(receiver.inst.dialogs.texts(), QStringList{kLoginFailed});
}

TEST_F(BranchExchangeTest, ABrokenRetrieveLeavesTheServerFileAndNoPieceInTheInbox)
{
    test::ProFtpd ftp({true, false, 64});
    Branch receiver(http, ftp, "ZLIN");
    publish(receiver.config());
    ftp.makeDirectory("WWW/ZLIN/Data/Imp");
    // 300000 bytes keep the retrieve running when onMoving sees more than 1000 bytes done and
    // kills the server sessions.
    ftp.putFile("WWW/ZLIN/Data/Imp/V7_24.xxx", QByteArray(300000, 'x'));
    // BranchExchange is driven without a window: the information source starts from the branch's
    // config and the dialogs are the installation's scripted ones.
    transfer::ConnectionInfoSource info(receiver.config());
    transfer::BranchExchange exchange(receiver.inst.programDirectory(), info, receiver.inst.dialogs,
                                      environment::Language::Czech);
    RecordedProgress progress;
    progress.onMoving = [&ftp](qint64 done) {
        if (done > 1000) // the file, not its listing
            ftp.killSessions();
    };
    // Incomplete, since the only file broke off part way.
    EXPECT_EQ(exchange.download("ZLIN", progress), transfer::BranchExchange::Received::Incomplete);
    ASSERT_EQ(receiver.inst.dialogs.shown.size(), 1u);
    EXPECT_TRUE(receiver.inst.dialogs.shown[0].text.startsWith(kNotAllReceived)) << receiver.inst.dialogs.shown[0].text.toStdString();
    EXPECT_TRUE(receiver.inst.dialogs.shown[0].text.contains("V7_24.xxx"));
    EXPECT_TRUE(receiver.inst.dialogs.shown[0].rightAligned);
    // The server still holds the file: a broken retrieve leads to no deletion.
    EXPECT_EQ(ftp.files("WWW/ZLIN/Data/Imp"), QStringList{"V7_24.xxx"});
    // Hidden is included so that a leftover partial piece, kept hidden beside its target name,
    // would be found too.
    EXPECT_TRUE(QDir(receiver.pd("IMPORT/ZLIN")).entryList(QDir::Files | QDir::Hidden).isEmpty());
    EXPECT_EQ(progress.busyDepth, 0); // the hourglass is gone again
}

TEST_F(BranchExchangeTest, TheWindowRepaintsWhileAFileMoves)
{
    test::ProFtpd ftp({true, false, 64});
    Branch receiver(http, ftp, "ZLIN");
    publish(receiver.config());
    ftp.makeDirectory("WWW/ZLIN/Data/Imp");
    ftp.putFile("WWW/ZLIN/Data/Imp/V7_24.xxx", QByteArray(160000, 'x'));
    auto form = receiver.open("", "IMPORT");
    int ticks = 0;
    bool barShown = false;
    QTimer timer;
    // The timer fires only while the event loop runs during the click; each tick also samples
    // whether the progress bar is visible, since it may be hidden again once the click returns.
    QObject::connect(&timer, &QTimer::timeout, [&] {
        ++ticks;
        barShown = barShown || form->ProgressBar2->isVisible();
    });
    timer.start(100);
    form->Nacist_z_Internetu->click();
    // Five ticks at 100 ms need at least half a second of event processing inside the click.
    EXPECT_GE(ticks, 5); // about two seconds of transfer: the event loop ran all along
    EXPECT_TRUE(barShown);
    EXPECT_EQ(receiver.inst.dialogs.texts(), QStringList{kReceived});
}

// A corrected order sent again while the first still waits in the inbox:
// the server copy goes only once it lies whole in the inbox, under its name
// or beside the older one, as the user chooses.
TEST_F(BranchExchangeTest, AnOrderSentAgainIsFetchedBeforeTheServerCopyGoes)
{
    test::ProFtpd ftp;
    ftp.makeDirectory("WWW/ZLIN/Data/Imp");
    Branch receiver(http, ftp, "ZLIN");
    publish(receiver.config());
    // 16 bytes; the fourth case holds the same 16 bytes in other letter case, so only a comparison
    // of contents tells the two apart.
    const QByteArray older = "31/26 first sent";
    // onServer is what the server holds as 31_26.xxx, answers the replies to the replace question,
    // questions how many are expected, and inboxAfter what 31_26.XXX should hold afterwards.
    struct Case {
        const char* what;
        QByteArray onServer;
        std::deque<bool> answers;
        int questions;
        QByteArray inboxAfter;
        QByteArray besideAfter; // 31_26_2.XXX, empty when there is none
    };
    const Case cases[] = {
        {"the same file, its deletion failed before", older, {}, 0, older, ""},
        {"a corrected order, replacing the older", "31/26 corrected, longer", {true}, 1, "31/26 corrected, longer", ""},
        {"a corrected order, kept beside the older", "31/26 corrected, longer", {false}, 1, older, "31/26 corrected, longer"},
        {"the same size, another content", "31/26 FIRST SENT", {true}, 1, "31/26 FIRST SENT", ""},
    };
    const QString inbox = receiver.pd("IMPORT/ZLIN");
    // Each case rebuilds the inbox with the older order and an unrelated one, puts the server's
    // version and a photograph, and makes a new information source and exchange, so nothing
    // carries over between cases.
    for (const Case& c : cases) {
        QDir(inbox).removeRecursively();
        test::writeBytes(inbox + "/31_26.XXX", older);
        test::writeBytes(inbox + "/7_26.XXX", "another order");
        ftp.putFile("WWW/ZLIN/Data/Imp/31_26.xxx", c.onServer);
        ftp.putFile("WWW/ZLIN/Data/Imp/31_26_1_PREV.JPG", "photo");
        receiver.inst.dialogs.clear();
        receiver.inst.dialogs.answers = c.answers;
        transfer::ConnectionInfoSource info(receiver.config());
        transfer::BranchExchange exchange(receiver.inst.programDirectory(), info, receiver.inst.dialogs,
                                          environment::Language::Czech);
        RecordedProgress progress;
        // Done in every case: keeping the corrected order beside the older one still counts as
        // received.
        EXPECT_EQ(exchange.download("ZLIN", progress), transfer::BranchExchange::Received::Done) << c.what;

        EXPECT_TRUE(ftp.files("WWW/ZLIN/Data/Imp").isEmpty()) << c.what;
        EXPECT_EQ(test::fileBytes(inbox + "/31_26.XXX"), c.inboxAfter) << c.what;
        // fileBytes of a missing file is expected to be empty, so "" means no 31_26_2.XXX was
        // made.
        EXPECT_EQ(test::fileBytes(inbox + "/31_26_2.XXX"), c.besideAfter) << c.what;
        EXPECT_EQ(test::fileBytes(inbox + "/7_26.XXX"), "another order") << c.what;
        EXPECT_EQ(test::fileBytes(inbox + "/31_26_1_PREV.JPG"), "photo") << c.what;
        // Each question must name both the waiting file and the name the new one would take beside
        // it.
        const QStringList questions = receiver.inst.dialogs.texts(ScriptedDialogs::Kind::Question);
        EXPECT_EQ(questions.size(), c.questions) << c.what;
        for (const QString& q : questions) {
            EXPECT_TRUE(q.contains("31_26.XXX") && q.contains("31_26_2.XXX")) << q.toStdString();
        }
        // The closing received message is recorded as a Warning, alone among the warnings.
        EXPECT_EQ(receiver.inst.dialogs.texts(ScriptedDialogs::Kind::Warning), QStringList{kReceived}) << c.what;
        QStringList expected = {"31_26.XXX", "31_26_1_PREV.JPG", "7_26.XXX"};
        // Index 2 keeps the expected list in name order: 31_26.XXX, 31_26_1_PREV.JPG, 31_26_2.XXX,
        // 7_26.XXX.
        if (!c.besideAfter.isEmpty())
            expected.insert(2, "31_26_2.XXX");
        EXPECT_EQ(QDir(inbox).entryList(QDir::Files | QDir::Hidden, QDir::Name), expected) << c.what; // no piece left
    }
}

// Entries that cannot be received are reported; the others still come.
TEST(HostileServerTest, AnEntryThatCannotBeReceivedIsReportedAndTheOthersCome)
{
    test::TestInstallation inst;
    // 300 capitals plus ".xxx" make 304 characters, past the 200 that ReceivedNameTest allows a
    // received name.
    const QString longName = QString(300, 'A') + ".xxx";
    // Six entries: two good orders, one name too long, one sending 200 bytes where 100 are listed,
    // one sending 100 where 200 are, and one with a control byte. 7_26.XXX waits in the inbox
    // beforehand and must come through unchanged.
    HostilePeer peer({{"5_26.xxx", "order five"},
                      {longName, "long name"},
                      {"6_26.xxx", QByteArray(200, 'x'), 100},
                      {"8_26.xxx", QByteArray(100, 'y'), 200},
                      {"bad\x01name.jpg", "control"},
                      {"9_26.xxx", "order nine"}});
    ASSERT_GT(peer.port(), 0);
    const QString inbox = inst.programDirectory() + "IMPORT/ZLIN";
    test::writeBytes(inbox + "/7_26.XXX", "waiting order");
    auto info = peer.info();
    transfer::BranchExchange exchange(inst.programDirectory(), *info, inst.dialogs, environment::Language::Czech);
    RecordedProgress progress;
    EXPECT_EQ(exchange.download("ZLIN", progress), transfer::BranchExchange::Received::Incomplete);

    EXPECT_EQ(QDir(inbox).entryList(QDir::Files | QDir::Hidden, QDir::Name),
              QStringList({"5_26.XXX", "7_26.XXX", "9_26.XXX"}));
    EXPECT_EQ(test::fileBytes(inbox + "/5_26.XXX"), "order five");
    EXPECT_EQ(test::fileBytes(inbox + "/9_26.XXX"), "order nine");
    EXPECT_EQ(test::fileBytes(inbox + "/7_26.XXX"), "waiting order");
    const QString sent = peer.commands();
    // The command log shows deletions only for the two orders that arrived whole.
    EXPECT_TRUE(sent.contains("DELE WWW/ZLIN/Data/Imp/5_26.xxx"));
    EXPECT_TRUE(sent.contains("DELE WWW/ZLIN/Data/Imp/9_26.xxx"));
    for (const QString& kept : {QString("6_26.xxx"), QString("8_26.xxx"), longName, QString("bad\x01name.jpg")})
        EXPECT_FALSE(sent.contains("DELE WWW/ZLIN/Data/Imp/" + kept)) << kept.toStdString();
    ASSERT_EQ(inst.dialogs.shown.size(), 1u);
    const QString message = inst.dialogs.shown[0].text;
    EXPECT_TRUE(message.startsWith(kNotAllReceived)) << message.toStdString();
    // The long name is matched by its first ten letters, and the control byte is expected shown as
    // "?".
    for (const char* named : {"6_26.xxx", "8_26.xxx", "AAAAAAAAAA", "bad?name.jpg"})
        EXPECT_TRUE(message.contains(named)) << named << " in " << message.toStdString();
    // Progress ends at 6, the number of listed entries, those left on the server included.
    EXPECT_EQ(progress.value, 6);
}

// A received file of nothing but line ends, far beyond any order: refused
// with a message when selected and when imported, never read line by line.
TEST_F(BranchExchangeTest, AnOversizedReceivedFileIsRefusedUnread)
{
    test::ProFtpd ftp;
    Branch receiver(http, ftp, "ZLIN");
    publish(receiver.config());
    // 6 MiB of "\n" is 6291456 bytes of empty lines, far more than any order file.
    test::writeBytes(receiver.pd("IMPORT/ZLIN/31_26.XXX"), QByteArray(6 * 1024 * 1024, '\n'));
    auto form = receiver.open("", "IMPORT");
    ASSERT_EQ(form->FileListBox1->count(), 1);
    receiver.inst.dialogs.clear();
    form->FileListBox1->setCurrentRow(0);
    // Selecting the file gives exactly one message, naming the file and a size in MB, and leaves
    // the details empty and Import disabled.
    ASSERT_EQ(receiver.inst.dialogs.texts().size(), 1);
    EXPECT_TRUE(receiver.inst.dialogs.texts()[0].contains("31_26.XXX")) << receiver.inst.dialogs.texts()[0].toStdString();
    EXPECT_TRUE(receiver.inst.dialogs.texts()[0].contains("MB")) << receiver.inst.dialogs.texts()[0].toStdString();
    EXPECT_FALSE(form->Import_Btn->isEnabled());
    EXPECT_TRUE(form->Label10->text().isEmpty());

    // The same refusal is checked on the import path without the window, in Slovak: import returns
    // false, says "väčší" with a size in MB, and the received file stays for another try.
    transfer::BranchImport import(receiver.inst.session, receiver.inst.dialogs, receiver.inst.clock,
                                  receiver.pd("IMPORT/ZLIN"), {"ZURUV1", receiver.inst.dataDirectory("DATA")},
                                  receiver.inst.root(), false, environment::Language::Slovak);
    receiver.inst.dialogs.clear();
    EXPECT_FALSE(import.import({"31_26.XXX", "5/26", false, false}));
    ASSERT_EQ(receiver.inst.dialogs.texts().size(), 1);
    EXPECT_TRUE(receiver.inst.dialogs.texts()[0].contains("MB")) << receiver.inst.dialogs.texts()[0].toStdString();
    EXPECT_TRUE(receiver.inst.dialogs.texts()[0].contains("väčší")) << receiver.inst.dialogs.texts()[0].toStdString();
    EXPECT_TRUE(QFile::exists(receiver.pd("IMPORT/ZLIN/31_26.XXX")));
}

namespace {

// Limits of a few seconds in place of the program's minutes and megabytes.
transfer::ExchangeLimits shortLimits()
{
    // An endless retrieve reaches 256 KiB, 262144 bytes, within moments, and a trickle or stall
    // trips the 2 s low-speed rule well before the 8 s deadline.
    transfer::ExchangeLimits limits;
    limits.ftp.deadlineSeconds = 8;
    limits.ftp.lowSpeedSeconds = 2;
    limits.ftp.maxListingBytes = 64 * 1024;
    limits.maxFileBytes = 256 * 1024;
    return limits;
}

// A generous bound for a loaded machine: the limits above end every case in seconds.
constexpr qint64 kCaseDeadlineMs = 40000;

// An installation whose inbox holds an order waiting for its import, and
// its download from the peer with the short limits, timed.
struct HostileDownload {
    test::TestInstallation inst;
    // inbox is initialised from inst, which is declared first and therefore built first; swapping
    // the two members would read an installation not yet built.
    QString inbox = inst.programDirectory() + "IMPORT/ZLIN";
    // -1 until from has run.
    qint64 elapsed = -1;

    // The waiting order's bytes are compared after each download to show a file in the inbox that
    // the download left alone.
    HostileDownload() { test::writeBytes(inbox + "/7_26.XXX", "waiting order"); }

    // Builds a new information source and exchange with shortLimits for this peer, and times only
    // the download call.
    transfer::BranchExchange::Received from(const HostilePeer& peer)
    {
        auto info = peer.info();
        transfer::BranchExchange exchange(inst.programDirectory(), *info, inst.dialogs, environment::Language::Czech,
                                          shortLimits());
        RecordedProgress progress;
        QElapsedTimer clock;
        clock.start();
        const auto received = exchange.download("ZLIN", progress);
        elapsed = clock.elapsed();
        return received;
    }
};

} // namespace

// Every way a server misbehaves ends within its deadline with a message
// naming what stayed on the server; the other orders come whole and the
// order waiting in the inbox is untouched.
TEST(HostileServerTest, EveryMisbehaviourEndsWithinItsDeadlineAndTheOtherOrdersCome)
{
    struct Case {
        const char* what;
        HostileFile bad;
        const char* says; // in the closing message after the name of the file
        bool fetched;     // whether a retrieve is even tried
    };
    // Each row gives one misbehaving file between two good orders. A listed size of 10000000000
    // bytes is refused from the listing alone, so fetched is false and no RETR goes out; an
    // endless file with a listed size is reported by that size, as "(4 B)".
    const Case cases[] = {
        {"a trickle without size", {"31_26.xxx", QByteArray(600, 'x'), -2, "trickle"}, "příliš pomalu", true},
        {"a silent data connection", {"31_26.xxx", "x", 1, "stall"}, "příliš pomalu", true},
        {"no answer to the retrieve", {"31_26.xxx", "x", 1, "silent"}, "příliš pomalu", true},
        {"an endless order file without size", {"31_26.xxx", "31/26\r\n", -2, "endless"}, "větší než 4 MB", true},
        {"an endless photograph without size", {"31_26_1_PREV.JPG", "jpeg", -2, "endless"}, "větší než 1 MB", true},
        {"an endless photograph with a size", {"31_26_1_PREV.JPG", "jpeg", 4, "endless"}, "(4 B)", true},
        {"more than listed", {"31_26.xxx", QByteArray(5000, 'x'), 100}, "(100 B)", true},
        {"less than listed", {"31_26.xxx", QByteArray(100, 'x'), 5000}, "(5000 B)", true},
        {"a listed size beyond any order", {"31_26.xxx", "x", 10'000'000'000LL}, "větší než 4 MB", false},
    };
    for (const Case& c : cases) {
        // A new peer and installation per case keep each command log and inbox apart.
        HostilePeer peer({{"5_26.xxx", "order five"}, c.bad, {"9_26.xxx", "order nine"}});
        ASSERT_GT(peer.port(), 0) << c.what;
        HostileDownload run;
        EXPECT_EQ(run.from(peer), transfer::BranchExchange::Received::Incomplete) << c.what;
        EXPECT_LT(run.elapsed, kCaseDeadlineMs) << c.what;
        const QString& inbox = run.inbox;
        const test::ScriptedDialogs& dialogs = run.inst.dialogs;

        EXPECT_EQ(QDir(inbox).entryList(QDir::Files | QDir::Hidden, QDir::Name),
                  QStringList({"5_26.XXX", "7_26.XXX", "9_26.XXX"}))
            << c.what;
        EXPECT_EQ(test::fileBytes(inbox + "/7_26.XXX"), "waiting order") << c.what;
        EXPECT_EQ(test::fileBytes(inbox + "/9_26.XXX"), "order nine") << c.what;
        const QString sent = peer.commands();
        EXPECT_TRUE(sent.contains("DELE WWW/ZLIN/Data/Imp/9_26.xxx")) << c.what;
        EXPECT_FALSE(sent.contains("DELE WWW/ZLIN/Data/Imp/" + c.bad.name)) << c.what;
        // A RETR for the bad file is expected exactly when fetched is true.
        EXPECT_EQ(sent.contains("RETR WWW/ZLIN/Data/Imp/" + c.bad.name), c.fetched) << c.what;
        ASSERT_EQ(dialogs.shown.size(), 1u) << c.what;
        const QString message = dialogs.shown[0].text;
        EXPECT_TRUE(message.startsWith(kNotAllReceived)) << c.what;
        // Each report line begins with the file name followed by a spaced en dash.
        EXPECT_TRUE(message.contains(c.bad.name + " – ") && message.contains(QString::fromUtf8(c.says)))
            << c.what << ": " << message.toStdString();
    }
}

// A listing that never ends, never comes or is refused ends the download
// before any file is touched, here or on the server.
TEST(HostileServerTest, AListingBeyondItsLimitsEndsTheDownloadWithAMessage)
{
    // Each listing mode with the reason expected after a blank line under the header; an empty
    // reason means the header stands alone.
    const std::pair<const char*, const char*> cases[] = {
        {"endless", "Seznam souborů na serveru je větší než 1 MB."},
        {"endless-line", "Seznam souborů na serveru je větší než 1 MB."},
        {"stall", "Server neodpovídá nebo posílá data příliš pomalu."},
        {"refused", ""},
    };
    for (const auto& [listing, says] : cases) {
        HostilePeer peer({{"5_26.xxx", "order five"}}, listing);
        HostileDownload run;
        EXPECT_EQ(run.from(peer), transfer::BranchExchange::Received::Incomplete) << listing;
        EXPECT_LT(run.elapsed, kCaseDeadlineMs) << listing;
        const QString reason = QString::fromUtf8(says);
        EXPECT_EQ(run.inst.dialogs.texts(), QStringList{reason.isEmpty() ? kNotAllReceived : kNotAllReceived + "\n\n" + reason})
            << listing;
        // Only the waiting order is in the inbox and no RETR or DELE went out, so the download
        // ended before any file was touched.
        EXPECT_EQ(QDir(run.inbox).entryList(QDir::Files | QDir::Hidden), QStringList{"7_26.XXX"}) << listing;
        EXPECT_FALSE(peer.commands().contains("RETR")) << listing;
        EXPECT_FALSE(peer.commands().contains("DELE")) << listing;
    }
}

// A Slovak lot reads the report in Slovak, libcurl's English words stay in the error output.
TEST(HostileServerTest, TheReportIsInTheLotsLanguage)
{
    test::TestInstallation inst;
    // 5_26.xxx sends 50 bytes where 10 are listed, and 6_26.xxx stalls; both are reported, one
    // line each in listing order.
    HostilePeer peer({{"5_26.xxx", QByteArray(50, 'x'), 10}, {"6_26.xxx", "x", 1, "stall"}});
    auto info = peer.info();
    transfer::BranchExchange exchange(inst.programDirectory(), *info, inst.dialogs, environment::Language::Slovak,
                                      shortLimits());
    RecordedProgress progress;
    EXPECT_EQ(exchange.download("ZLIN", progress), transfer::BranchExchange::Received::Incomplete);
    // Header, blank line, then one "name – reason" line per file, joined by "\n".
    EXPECT_EQ(inst.dialogs.texts(),
              QStringList{"POZOR - neboli prenesené všetky súbory, prenos zopakujte\n\n"
                          "5_26.xxx – prišlo iné množstvo dát, ako uvádza server (10 B), súbor zostal na serveri\n"
                          "6_26.xxx – server neodpovedá alebo posiela dáta príliš pomaly, súbor zostal na serveri"});
    EXPECT_EQ(inst.dialogs.shown[0].caption, "Varovanie ...");
}

// A piece a crash left in the inbox goes once it is a day old; a younger one
// may be another download's and stays.
TEST(HostileServerTest, PiecesACrashLeftGoOnceTheyAreOld)
{
    test::TestInstallation inst;
    const QString inbox = inst.programDirectory() + "IMPORT/ZLIN";
    // scratchBeside gives the hidden piece path that belongs beside a target name in the inbox.
    const QString old = platform::SafeFiles::scratchBeside(inbox + "/31_26.XXX");
    const QString young = platform::SafeFiles::scratchBeside(inbox + "/32_26.XXX");
    test::writeBytes(old, "half");
    test::writeBytes(young, "half");
    {
        // The file is opened only to set its modification time two days back, and closed at the
        // block's end before the download runs.
        QFile file(old);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addDays(-2), QFileDevice::FileModificationTime));
    }
    HostilePeer peer({{"5_26.xxx", "order five"}}, "normal");
    auto info = peer.info();
    transfer::BranchExchange exchange(inst.programDirectory(), *info, inst.dialogs, environment::Language::Czech,
                                      shortLimits());
    RecordedProgress progress;
    // The successful download also clears pieces older than a day; the young one, written moments
    // ago, stays.
    EXPECT_EQ(exchange.download("ZLIN", progress), transfer::BranchExchange::Received::Done);
    EXPECT_FALSE(QFile::exists(old));
    EXPECT_TRUE(QFile::exists(young));
    EXPECT_TRUE(QFile::exists(inbox + "/5_26.XXX"));
}

// A server that does not answer the good-bye does not hold the window:
// everything is in by then.
TEST(HostileServerTest, NoAnswerToTheGoodByeIsNotWaitedFor)
{
    test::TestInstallation inst;
    // quit "silent" makes the script take QUIT without answering it.
    HostilePeer peer({{"5_26.xxx", "order five"}}, "normal", "silent");
    auto info = peer.info();
    transfer::BranchExchange exchange(inst.programDirectory(), *info, inst.dialogs, environment::Language::Czech);
    RecordedProgress progress;
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(exchange.download("ZLIN", progress), transfer::BranchExchange::Received::Done);
    // The whole download, good-bye included, must end well within 10 s despite the unanswered
    // QUIT.
    EXPECT_LT(clock.elapsed(), 10000);
    QElapsedTimer told;
    told.start();
    // The log is polled for up to 5 s in 50 ms steps, since the script may write QUIT after the
    // client has moved on.
    while (!peer.commands().contains("QUIT") && told.elapsed() < 5000)
        QThread::msleep(50);
    EXPECT_TRUE(peer.commands().contains("QUIT")); // said, not waited for
    EXPECT_EQ(test::fileBytes(inst.programDirectory() + "IMPORT/ZLIN/5_26.XXX"), "order five");
}

// "Přerušit" ends a wait that no limit would end soon: the download as well
// as the upload stop within a moment and leave everything not moved where it was.
TEST(HostileServerTest, AStopEndsAnyWaitAtOnce)
{
    test::TestInstallation inst;
    // Two peers: one whose listing works but whose second file stalls, one whose listing itself
    // stalls; both run with the program's own limits.
    HostilePeer files({{"5_26.xxx", "order five"}, {"31_26.xxx", "x", 1, "stall"}, {"9_26.xxx", "order nine"}});
    HostilePeer listing({{"5_26.xxx", "order five"}}, "stall");
    auto filesInfo = files.info();
    auto listingInfo = listing.info();
    const QString inbox = inst.programDirectory() + "IMPORT/ZLIN";
    const QString outbox = inst.programDirectory() + "IMPORT/BRNO";
    // A file staged in the BRNO outbox for the upload half.
    test::writeBytes(outbox + "/12_26.xxx", "to send");

    RecordedProgress progress;
    QElapsedTimer clock;
    qint64 stoppedAt = -1;
    // stop turns true from 1.5 s on and records the first moment it did, so the time from stop to
    // return can be measured.
    progress.stop = [&] {
        if (clock.elapsed() < 1500)
            return false;
        if (stoppedAt < 0)
            stoppedAt = clock.elapsed();
        return true;
    };
    // the program's own limits: only the stop ends these waits soon
    transfer::BranchExchange download(inst.programDirectory(), *filesInfo, inst.dialogs, environment::Language::Czech);
    clock.start();
    EXPECT_EQ(download.download("ZLIN", progress), transfer::BranchExchange::Received::Stopped);
    // The download returns within 1 s of the first true stop.
    EXPECT_LT(clock.elapsed() - stoppedAt, 1000);
    EXPECT_EQ(inst.dialogs.texts(),
              QStringList{"Přenos byl přerušen. Soubory, které nebyly přeneseny, zůstaly na serveru."});
    // 5_26 arrived before the stall; 31_26 and 9_26 stay on the server.
    EXPECT_EQ(QDir(inbox).entryList(QDir::Files | QDir::Hidden), QStringList{"5_26.XXX"});
    EXPECT_FALSE(files.commands().contains("31_26.xxx\nDELE"));
    EXPECT_FALSE(files.commands().contains("9_26.xxx"));

    inst.dialogs.clear();
    // Reset so the upload measures its own stop; the same progress serves both transfers, so
    // busyDepth at the end covers both.
    stoppedAt = -1;
    transfer::BranchExchange upload(inst.programDirectory(), *listingInfo, inst.dialogs, environment::Language::Czech);
    clock.restart();
    // upload returns false when stopped, and the staged file stays in the outbox unchanged.
    EXPECT_FALSE(upload.upload("BRNO", progress));
    EXPECT_LT(clock.elapsed() - stoppedAt, 1000);
    EXPECT_EQ(inst.dialogs.texts(), QStringList{"Přenos byl přerušen. Neodeslané soubory zůstaly připraveny k odeslání."});
    EXPECT_EQ(test::fileBytes(outbox + "/12_26.xxx"), "to send");
    EXPECT_EQ(progress.busyDepth, 0);
}

// The window: while files move only "Přerušit" takes a click and the window
// does not close; a click on it ends the transfer within a second.
TEST_F(BranchExchangeTest, TheWindowOffersAStopWhileFilesMove)
{
    HostilePeer peer({{"31_26.xxx", "x", 1, "stall"}});
    // The branch uses the peer's port; publish passes tls false because the peer speaks plain FTP.
    Branch receiver(http, peer.port(), "ZLIN");
    publish(receiver.config(), false);
    auto form = receiver.open("", "IMPORT");
    // Prerusit is hidden while nothing moves.
    EXPECT_FALSE(form->Prerusit->isVisible());
    bool heldWhileMoving = false;
    QElapsedTimer sinceStop;
    // Queued before the click, this runs 1.5 s in, from the event loop the click keeps running. It
    // records whether only Prerusit takes input, tries close and Esc, which must leave the window
    // shown, then starts the clock and clicks Prerusit.
    QTimer::singleShot(1500, form.get(), [&] {
        heldWhileMoving = form->Prerusit->isVisible() && form->Prerusit->isEnabled()
            && !form->PageControl1->isEnabled();
        form->close();
        form->reject(); // Esc
        heldWhileMoving = heldWhileMoving && form->isVisible();
        sinceStop.start();
        form->Prerusit->click();
    });
    form->Nacist_z_Internetu->click();
    // An invalid timer means the lambda never ran, so the click held the event loop; ASSERT stops
    // before that timer is read.
    ASSERT_TRUE(sinceStop.isValid());
    EXPECT_LT(sinceStop.elapsed(), 1000);
    EXPECT_TRUE(heldWhileMoving);
    // After the stop the window is back to its idle state and still open.
    EXPECT_FALSE(form->Prerusit->isVisible());
    EXPECT_TRUE(form->PageControl1->isEnabled());
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(receiver.inst.dialogs.texts(),
              QStringList{"Přenos byl přerušen. Soubory, které nebyly přeneseny, zůstaly na serveru."});
}

namespace {

// Takes connections (the kernel completes them) and never answers a byte.
class SilentListener {
public:
    // sockaddr_in is zeroed, so port 0 lets the kernel choose one and getsockname reads which.
    // With a backlog of 8, connections complete without any accept, so a client connects and then
    // waits for an answer that never comes. A failing call throws before any port is known.
    SilentListener()
    {
        m_socket = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        if (::bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 || ::listen(m_socket, 8) != 0
            || ::getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            throw std::runtime_error("no listening socket");
        m_port = ntohs(address.sin_port);
    }
    ~SilentListener() { ::close(m_socket); }
    // Copies are deleted because each would close the same descriptor.
    SilentListener(const SilentListener&) = delete;
    SilentListener& operator=(const SilentListener&) = delete;
    int port() const { return m_port; }

private:
    int m_socket = -1;
    int m_port = 0;
};

} // namespace

TEST_F(BranchExchangeTest, AStopEndsTheWaitForTheConnectionInformation)
{
    SilentListener information;
    // Nothing listens on the FTP port, but the stop is expected while the information is still
    // awaited, before any FTP connection.
    Branch receiver(http, test::freePort(), "ZLIN");
    platform::IniFile ini(receiver.pd("Vigilo.ini"));
    // AdresaInfo is overwritten after the Branch constructor, so the information fetch goes to the
    // silent listener.
    ini.setText("Vymena", "AdresaInfo", QStringLiteral("http://127.0.0.1:%1/Vymena.txt").arg(information.port()));
    ini.save();
    auto form = receiver.open("", "IMPORT");
    QElapsedTimer sinceStop;
    // 500 ms in, the stop is clicked while the HTTP request still waits; the same stopped message
    // as for a download is expected.
    QTimer::singleShot(500, form.get(), [&] {
        sinceStop.start();
        form->Prerusit->click();
    });
    form->Nacist_z_Internetu->click();
    ASSERT_TRUE(sinceStop.isValid()) << "the window did not answer while the information was awaited";
    EXPECT_LT(sinceStop.elapsed(), 1500);
    EXPECT_EQ(receiver.inst.dialogs.texts(),
              QStringList{"Přenos byl přerušen. Soubory, které nebyly přeneseny, zůstaly na serveru."});
}

TEST(ReceivedNameTest, OnlyPlainNamesBecomeFilesOfTheInbox)
{
    // Plain names, blanks included, pass; climbs, absolute paths, drive prefixes, either
    // separator, "." and "..", the empty name and control characters do not.
    const std::pair<const char*, bool> cases[] = {
        {"V124_24.xxx", true}, {"124_24_1_PREV.JPG", true}, {"name with blanks.txt", true},
        {"../x.xxx", false},   {"..\\x.xxx", false},        {"..", false},
        {".", false},          {"/etc/passwd", false},      {"\\x.xxx", false},
        {"C:x.xxx", false},    {"c:\\x.xxx", false},        {"a/b.xxx", false},
        {"", false},           {"a\tb.xxx", false},         {"a\nb.xxx", false},
    };
    for (const auto& [name, safe] : cases)
        EXPECT_EQ(transfer::BranchExchange::isSafeReceivedName(QString::fromLatin1(name)), safe) << name;
    // long enough for its hidden piece beside it to stay a name the file system takes
    EXPECT_TRUE(transfer::BranchExchange::isSafeReceivedName(QString(200, 'A')));
    EXPECT_FALSE(transfer::BranchExchange::isSafeReceivedName(QString(201, 'A')));
    // U+010D takes two bytes in UTF-8, so 101 of them are 202 bytes: the limit of 200 counts
    // encoded bytes, not characters.
    EXPECT_FALSE(transfer::BranchExchange::isSafeReceivedName(QString(101, QChar(0x10D)))); // 202 bytes
}

TEST_F(BranchExchangeTest, AReceivedOrderIsImportedThroughTheWindow)
{
    test::ProFtpd ftp;
    ftp.makeDirectory("WWW/ZLIN/Data/Imp");
    Branch sender(http, ftp, "BRNO");
    publish(sender.config());
    putSentOrder(sender);
    sendByWindow(sender, "V124/24", "ZLIN");
    ASSERT_EQ(sender.inst.dialogs.texts(), QStringList{kSent});

    Branch receiver(http, ftp, "ZLIN");
    // With Prenos_online set, the import is expected to write www_export/Data/Aktual.txt, whose
    // first line begins with the lot name from Sys_nast.txt's second line.
    receiver.inst.setSetting("Ostatni", "Prenos_online", "1");
    receiver.inst.writeFile("www_export/Data/Setting/Sys_nast.txt", {"x", "LOT42"});
    auto form = receiver.open("", "IMPORT");
    form->Nacist_z_Internetu->click();
    ASSERT_EQ(form->FileListBox1->count(), 1);
    EXPECT_EQ(form->FileListBox1->item(0)->text(), "V124_24.XXX");
    // Import stays disabled until a file is selected.
    EXPECT_FALSE(form->Import_Btn->isEnabled());

    form->FileListBox1->setCurrentRow(0);
    EXPECT_EQ(form->GroupBox2->title(), "Vykoupené vozidlo - číslo zakázky  124/24");
    EXPECT_EQ(form->Label10->text(), "Škoda Octavia");
    EXPECT_EQ(form->Label12->text(), "r.v. 2018");
    EXPECT_EQ(form->Label13->text(), "289000,- Kč");
    EXPECT_EQ(form->Label14->text(), "šedá");
    EXPECT_EQ(form->Label11->text(), "1BA 2345");
    EXPECT_EQ(form->New_CJ_Import->text(), "1/24"); // the buyout series' next number
    EXPECT_EQ(form->New_CJ_Import->maxLength(), 9);
    EXPECT_TRUE(form->Smaz_voz->isEnabled());
    form->Stejne_CJ_Import->click();
    EXPECT_EQ(form->New_CJ_Import->text(), "124/24");
    receiver.inst.dialogs.clear();
    form->Import_Btn->click();

    EXPECT_EQ(receiver.inst.dialogs.texts(), QStringList{kDone});
    EXPECT_TRUE(form->isVisible()); // open for the next order
    // The imported file leaves the list and Import is disabled again, while the window stays open.
    EXPECT_EQ(form->FileListBox1->count(), 0);
    EXPECT_FALSE(form->Import_Btn->isEnabled());
    const auto row = test::readRow(receiver.inst.session, "ZURUV1", "Prehledy.DB", "V124/24");
    EXPECT_EQ(row.value("ZNACKA_TYP").text, "Škoda Octavia");
    // Photograph paths are stored under their _PREV names, joined by CRLF.
    EXPECT_EQ(row.value("FOTKY").text, "FOTO\\FOTO2024\\V124_24_1_PREV.JPG\r\nFOTO\\FOTO2024\\V124_24_2_PREV.JPG");
    EXPECT_FALSE(test::readRow(receiver.inst.session, "ZURUV1", "TScheck.DB", "V124/24").isEmpty());
    // The large image the receiver keeps is the sender's web image, byte for byte.
    EXPECT_EQ(test::fileBytes(receiver.dd("FOTO/FOTO2024/V124_24_1_PREV_MAX.JPG")),
              test::fileBytes(sender.dd("FOTO/FOTO2024/V124_24_1_WEB.JPG")));
    EXPECT_TRUE(QFile::exists(receiver.dd("FOTO/FOTO2024/V124_24_2_PREV.JPG")));
    EXPECT_EQ(test::fileBytes(receiver.dd("Info/2024/Pozn_V124_24.txt")),
              test::fileBytes(sender.dd("Info/2024/Pozn_V124_24.txt")));
    EXPECT_EQ(test::fileBytes(receiver.dd("Info/2024/tp.pdf")), "%PDF tp");
    EXPECT_TRUE(QDir(receiver.pd("IMPORT/ZLIN")).entryList({"*.xxx", "*.XXX", "*.JPG"}, QDir::Files).isEmpty());
    // "Stejné číslo zakázky": the series stays
    EXPECT_EQ(platform::IniFile(receiver.dd("INI/cislovani.ini")).text("Odkoupeni", "Poradi"), "1");

    const auto record = platform::TextFile::readLines(receiver.inst.root() + "www_export/Data/Aktual.txt");
    ASSERT_TRUE(record.has_value());
    // The record has 27 lines; its first joins lot, a time and the acceptance date with "/".
    ASSERT_EQ(record->size(), 27);
    EXPECT_TRUE(record->at(0).startsWith("LOT42/9:00:00/5.3.2024")) << record->at(0).toStdString();
    EXPECT_EQ(record->at(1), "Škoda Octavia");
    EXPECT_EQ(record->at(23), "AV124/24"); // all environments shown: ZURUV1 is A
}

TEST_F(BranchExchangeTest, AnExistingNumberIsKeptOnNoAndADiscardTakesTheStagedPhotographs)
{
    test::ProFtpd ftp;
    ftp.makeDirectory("WWW/ZLIN/Data/Imp");
    Branch sender(http, ftp, "BRNO");
    publish(sender.config());
    putSentOrder(sender);
    // Sent without scans, so only the order, its photographs and the note arrive.
    sendByWindow(sender, "V124/24", "ZLIN", false);

    Branch receiver(http, ftp, "ZLIN");
    // The receiver already holds V124/24, so keeping the same number raises the overwrite
    // question.
    test::putOrder(receiver.inst.session, "ZURUV1", "V124/24", "domaci", QDate(2024, 1, 2));
    auto form = receiver.open("", "IMPORT");
    form->Nacist_z_Internetu->click();
    form->FileListBox1->setCurrentRow(0);
    form->Stejne_CJ_Import->click();
    receiver.inst.dialogs.clear();
    // Answering no keeps the received file and its list entry.
    receiver.inst.dialogs.answers = {false};
    form->Import_Btn->click();
    EXPECT_EQ(receiver.inst.dialogs.texts(),
              QStringList{"Pod uvedeným číslem zakázky již zakázka EXISTUJE. Chcete ji přepsat? "});
    EXPECT_EQ(receiver.inst.dialogs.shown[0].caption, "Upozornění");
    EXPECT_TRUE(QFile::exists(receiver.pd("IMPORT/ZLIN/V124_24.XXX")));
    EXPECT_EQ(form->FileListBox1->count(), 1);

    // own number left empty
    form->Vlastni_CJ_Import->click();
    receiver.inst.dialogs.clear();
    form->Import_Btn->click();
    EXPECT_EQ(receiver.inst.dialogs.texts(),
              QStringList{"Není vyplněno nové číslo zazázky !   Převod nebude proveden."});

    // JINY_PREV.JPG belongs to no order and must outlive the deletion.
    receiver.inst.writeFile("PRG/IMPORT/ZLIN/JINY_PREV.JPG", {"cizi"});
    receiver.inst.dialogs.clear();
    receiver.inst.dialogs.answers = {true};
    // Confirmed, Smaz_voz deletes the received order with its photographs and large images; the
    // details and the delete button are then reset.
    form->Smaz_voz->click();
    EXPECT_EQ(receiver.inst.dialogs.texts(), QStringList{"Přejete si opravdu smazat zvolenou zakázku?"});
    EXPECT_EQ(receiver.inst.dialogs.shown[0].caption, "Pozor");
    // the order, its photographs and their large images go; a note stays, and so does what is not the order's
    EXPECT_EQ(QDir(receiver.pd("IMPORT/ZLIN")).entryList(QDir::Files, QDir::Name),
              QStringList({"JINY_PREV.JPG", "POZN_V124_24.TXT"}));
    EXPECT_EQ(form->GroupBox2->title(), "Vozidlo ");
    EXPECT_TRUE(form->Label10->text().isEmpty());
    EXPECT_FALSE(form->Smaz_voz->isEnabled());
    EXPECT_EQ(form->FileListBox1->count(), 0);
}

TEST(WebExportRecordTest, IsWrittenLineForLine)
{
    test::TestInstallation inst;
    // The transfer file is filled by hand block by block, so the record is built without a
    // database.
    orders::OrderTransferFile file;
    using orders::TransferBlock;
    const std::pair<const char*, const char*> prijeti[] = {
        {"DATUM_PRIJETI", "5.3.2024"}, {"OBSAH_MOTORU", "1598"}, {"ROK_VYROBY", "2018"}, {"MESIC_VYROBY", "4"},
        {"STAV_TACHOM", "120000"},     {"BARVA_VOZIDLA", "šedá"}, {"METALIZA", "-1"},    {"PALIVO", "benzín"},
        {"STK_DO", "05/2026"},         {"DRUH_VOZIDLA", "osobní"}, {"VARIANTA_TS", "1"}};
    for (const auto& [field, value] : prijeti)
        file.setValue(TransferBlock::Prijeti, field, QString::fromUtf8(value));
    file.setValue(TransferBlock::Prehledy, "ZNACKA_TYP", "Škoda Octavia");
    file.setValue(TransferBlock::Prehledy, "VYKON", "81");
    file.setValue(TransferBlock::Prehledy, "PRODEJ_CENA", "289000");
    file.setValue(TransferBlock::TSvyb, "Vybava", "z volného textu");
    file.setValue(TransferBlock::TScheck, "Vybava", "klimatizace\r\ntažné zařízení");
    file.setValue(TransferBlock::TScheck, "TSTAV_POZNAMKA", QString(60, 'p'));
    inst.writeFile("PRG/Route_Seznam_Zobraz.ddd", {"FALSE", "TRUE", "FALSE", "FALSE", "FALSE", "TRUE"});
    inst.writeFile("www_export/Data/Setting/Sys_nast.txt", {"prvni", "LOT42"});

    // QTime(10, 5, 9) becomes the "10:05:09" part of the first line.
    const QStringList record = transfer::webExportRecord(inst.root(), "ZURUV1", "V7/24", file, QTime(10, 5, 9));
    // How the values follow: METALIZA "-1" appends "metalíza" to the colour, the CRLF in TScheck's
    // Vybava becomes two spaces, the 60-character note is cut to 50, the TSvyb text appears
    // nowhere, the acceptance date recurs at index 15, the number sits at index 23 without a
    // letter, and 42 dashes close the record.
    const QStringList expected = {"LOT42/10:05:09/5.3.2024", "Škoda Octavia", "1598", "81", "2018", "4", "120000",
                                  "289000", "šedá metalíza", "benzín", "05/2026", "osobní",
                                  "klimatizace  tažné zařízení", "", QString(50, 'p'), "5.3.2024", "", "", "", "", "",
                                  "", "", "V7/24", "", "", "------------------------------------------"};
    EXPECT_EQ(record, expected);

    struct Case {
        QStringList shown;
        QString alias;
        QString line24; // "-" when nothing is written
    };
    // Expected outcomes: ZURUV2 with the first two lines TRUE gets the letter B; ZURUV_DEMO and
    // ZURUV_VYUKA get no record even with every line TRUE; an alias outside the series gets the
    // bare number; and with the second line in lower case ZURUV1 gets the bare number too.
    const Case cases[] = {
        {{"TRUE", "TRUE", "FALSE", "FALSE", "FALSE"}, "ZURUV2", "BV7/24"},
        {{"TRUE", "FALSE", "FALSE", "FALSE", "TRUE"}, "ZURUV_DEMO", "-"},
        {{"TRUE", "TRUE", "TRUE", "TRUE", "TRUE"}, "ZURUV_VYUKA", "-"},
        {{"TRUE", "TRUE", "TRUE", "TRUE", "TRUE"}, "JINY", "V7/24"},
        {{"TRUE", "true", "FALSE", "FALSE", "FALSE"}, "ZURUV1", "V7/24"},
    };
    for (const Case& c : cases) {
        inst.writeFile("PRG/Route_Seznam_Zobraz.ddd", c.shown);
        const QStringList r = transfer::webExportRecord(inst.root(), c.alias, "V7/24", file, QTime(10, 5, 9));
        // "-" marks the cases where webExportRecord returns an empty list.
        if (c.line24 == "-")
            EXPECT_TRUE(r.isEmpty()) << c.alias.toStdString();
        else
            EXPECT_EQ(r.value(23), c.line24) << c.alias.toStdString();
    }
}

// No real server holds a file named "../x.xxx"; a small scripted one lists it.
TEST(HostileServerTest, AListedNameReachingOutOfTheInboxIsSkippedAndLeftOnTheServer)
{
    test::TestInstallation inst;
    QTemporaryDir dir;
    const QString log = dir.filePath("commands.log");
    QProcess server;
    // This start passes the served directory and the names to list right after the log path; the
    // script's first stdout line is again its port.
    server.start("python3", {EXCHANGE_TEST_DIR "/hostile_ftp.py", log, "WWW/ZLIN/Data/Imp", "../x.xxx", "/abs.xxx",
                             "..", "ok.xxx"});
    ASSERT_TRUE(server.waitForReadyRead(15000));
    const int port = server.readLine().trimmed().toInt();
    ASSERT_GT(port, 0);

    transfer::ExchangeConfig config;
    config.port = port;
    transfer::ConnectionInfoSource info(config);
    // The same plain-FTP information that HostilePeer::info builds.
    info.apply(transfer::makeInformationFile({"127.0.0.1", "pobocka", "heslo", false}, config));
    transfer::BranchExchange exchange(inst.programDirectory(), info, inst.dialogs, environment::Language::Czech);
    RecordedProgress progress;
    EXPECT_EQ(exchange.download("ZLIN", progress), transfer::BranchExchange::Received::Incomplete); // and says so
    // The server is stopped before its log is read, so every command it took is in the file.
    server.kill();
    server.waitForFinished();

    // Only ok.xxx arrives, upper-cased, and nothing lands beside the inbox or in the program
    // directory.
    EXPECT_EQ(QDir(inst.programDirectory() + "IMPORT/ZLIN").entryList(QDir::Files), QStringList{"OK.XXX"});
    EXPECT_EQ(QDir(inst.programDirectory() + "IMPORT").entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList{"ZLIN"});
    EXPECT_FALSE(QFile::exists(inst.programDirectory() + "x.xxx"));
    EXPECT_FALSE(QFile::exists(inst.programDirectory() + "X.XXX"));
    QFile commands(log);
    ASSERT_TRUE(commands.open(QIODevice::ReadOnly));
    const QString sent = QString::fromUtf8(commands.readAll());
    EXPECT_TRUE(sent.contains("DELE WWW/ZLIN/Data/Imp/ok.xxx"));
    EXPECT_FALSE(sent.contains("../x.xxx")) << sent.toStdString(); // neither fetched nor deleted
    EXPECT_FALSE(sent.contains("abs.xxx"));
    // Four listed entries, ".." included.
    EXPECT_EQ(progress.value, 4);
}

namespace {

// Order 5/24 of the environment DATA2 staged as branch ZLIN receives it; its inbox.
QString receiveFromData2(test::TestInstallation& inst)
{
    // Writes the transfer of order 5/24 from environment ZURUV2 under the same number into
    // IMPORT/ZLIN, as an internet transfer leaves it, and returns that inbox so BranchImport can
    // run on it directly.
    orders::WriteTransferRequest write;
    write.mode = orders::WriteTransferRequest::Mode::Internet;
    write.programDirectory = inst.programDirectory();
    write.source = {"ZURUV2", inst.dataDirectory("DATA2")};
    write.sourceNumber = "5/24";
    write.targetNumber = "5/24";
    write.branchDirectory = "ZLIN";
    orders::WriteOrderTransfer(inst.session, write);
    return inst.programDirectory() + "IMPORT/ZLIN";
}

} // namespace

// The import holds the number from its check to the commit: a series that
// cannot move on leaves no order behind, and the received file stays for a repeat.
TEST(BranchImportTest, ASeriesThatCannotMoveOnLeavesNoImportedOrder)
{
    test::TestInstallation inst;
    test::putOrder(inst.session, "ZURUV2", "5/24", "jinde", QDate(2024, 3, 5), {"FOTO\\FOTO2024\\5_24_1.JPG"});
    test::writeJpeg(platform::Paths::resolve(inst.dataDirectory("DATA2"), "FOTO/FOTO2024/5_24_1.JPG"), 4);
    const QString inbox = receiveFromData2(inst);
    const QString settings = inst.dataDirectory("DATA") + "INI/cislovani.ini";
    // Replacing cislovani.ini by a directory of the same name, made by mkpath of a path below it,
    // leaves the number series unwritable.
    ASSERT_TRUE(QFile::remove(settings));
    ASSERT_TRUE(QDir().mkpath(settings + "/x"));

    transfer::BranchImport import(inst.session, inst.dialogs, inst.clock, inbox,
                                  {"ZURUV1", inst.dataDirectory("DATA")}, inst.root(), false,
                                  environment::Language::Czech);
    // The same request is used for both tries, so the second shows that the first left nothing
    // that blocks a repeat.
    transfer::ImportRequest request{"5_24.xxx", "1/24", false, true};
    EXPECT_FALSE(import.import(request));
    ASSERT_EQ(inst.dialogs.shown.size(), 1u);
    EXPECT_NE(inst.dialogs.shown[0].text, kDone);
    // No row 1/24 and both inbox files still there: the order was not stored in part.
    EXPECT_TRUE(test::readRow(inst.session, "ZURUV1", "Prehledy.DB", "1/24").isEmpty());
    EXPECT_TRUE(QFile::exists(inbox + "/5_24.xxx"));
    EXPECT_TRUE(QFile::exists(inbox + "/5_24_1_PREV.JPG"));

    ASSERT_TRUE(QDir(settings).removeRecursively());
    inst.dialogs.clear();
    EXPECT_TRUE(import.import(request));
    EXPECT_EQ(inst.dialogs.texts(), QStringList{kDone});
    EXPECT_FALSE(test::readRow(inst.session, "ZURUV1", "Prehledy.DB", "1/24").isEmpty());
    EXPECT_TRUE(QFile::exists(platform::Paths::resolve(inst.dataDirectory("DATA"), "FOTO/FOTO2024/5_24_1_PREV.JPG")));
    EXPECT_TRUE(QDir(inbox).entryList(QDir::Files).isEmpty());
    // After taking 1/24 the series stands at 2.
    EXPECT_EQ(platform::IniFile(settings).text("Zprostredkovani", "Poradi"), "2");
}

// Another workstation holds the series on the server (its file lock over the
// share is no help): the import waits no longer than the busy timeout, stores
// nothing, and goes through once the series is free.
TEST(BranchImportTest, TheSeriesHeldOnTheServerLeavesNoImportedOrder)
{
    test::TestInstallation inst(test::Engine::Server);
    // Skipped when no database server is reachable for this engine.
    VIGILO_SKIP_WITHOUT_SERVER(inst);
    // 200 ms, so the import gives up on the held series quickly.
    inst.session.setBusyTimeout(200);
    test::putOrder(inst.session, "ZURUV2", "5/24", "jinde", QDate(2024, 3, 5));
    const QString inbox = receiveFromData2(inst);
    const store::pg::Connection workstation = test::connectServer(inst.session, "ZURUV1");
    // From a second connection, takes or releases the advisory lock keyed by hashtext of
    // 'cislovani.ini' and of 'ZURUV1', the key the test expects the import to need for ZURUV1's
    // series.
    const auto lockOf = [&](const char* call) {
        store::pg::exec(workstation.get(),
                        std::string("SELECT ") + call + "(hashtext('cislovani.ini'), hashtext('ZURUV1'))", "test");
    };
    lockOf("pg_advisory_lock");

    transfer::BranchImport import(inst.session, inst.dialogs, inst.clock, inbox,
                                  {"ZURUV1", inst.dataDirectory("DATA")}, inst.root(), false,
                                  environment::Language::Czech);
    transfer::ImportRequest request{"5_24.xxx", "1/24", false, true};
    EXPECT_FALSE(import.import(request));
    ASSERT_EQ(inst.dialogs.shown.size(), 1u);
    EXPECT_TRUE(inst.dialogs.shown[0].text.startsWith("Číselnou řadu zakázek nelze zamknout (//"))
        << inst.dialogs.shown[0].text.toStdString();
    EXPECT_TRUE(test::readRow(inst.session, "ZURUV1", "Prehledy.DB", "1/24").isEmpty());
    EXPECT_TRUE(QFile::exists(inbox + "/5_24.xxx"));

    lockOf("pg_advisory_unlock");
    inst.dialogs.clear();
    EXPECT_TRUE(import.import(request));
    EXPECT_EQ(inst.dialogs.texts(), QStringList{kDone});
    EXPECT_FALSE(test::readRow(inst.session, "ZURUV1", "Prehledy.DB", "1/24").isEmpty());
    EXPECT_EQ(platform::IniFile(inst.dataDirectory("DATA") + "INI/cislovani.ini").text("Zprostredkovani", "Poradi"),
              "2");
}

// A received scan list is read as bounded as its order file: one far beyond
// any list refuses the import, nothing written.
TEST(BranchImportTest, AnOversizedScanListRefusesTheImport)
{
    test::TestInstallation inst;
    test::putOrder(inst.session, "ZURUV2", "5/24", "jinde", QDate(2024, 3, 5));
    const QString inbox = receiveFromData2(inst);
    // Two lists: 5 MiB of empty lines, and 5001 pairs of "a.pdf" and "A", only 50010 bytes but
    // 10002 lines; both are expected refused with a message naming the file and 4 MB.
    const QByteArray lists[] = {QByteArray(5 * 1024 * 1024, '\n'), QByteArray("a.pdf\r\nA\r\n").repeated(5001)};
    for (const QByteArray& list : lists) {
        test::writeBytes(inbox + "/Scan_5_24.txt", list);
        // A new import per list, so each refusal comes from its own list alone.
        transfer::BranchImport import(inst.session, inst.dialogs, inst.clock, inbox,
                                      {"ZURUV1", inst.dataDirectory("DATA")}, inst.root(), false,
                                      environment::Language::Czech);
        inst.dialogs.clear();
        EXPECT_FALSE(import.import({"5_24.xxx", "1/24", false, false}));
        ASSERT_EQ(inst.dialogs.texts().size(), 1);
        EXPECT_TRUE(inst.dialogs.texts()[0].contains("Scan_5_24.txt") && inst.dialogs.texts()[0].contains("4 MB"))
            << inst.dialogs.texts()[0].toStdString();
        EXPECT_TRUE(test::readRow(inst.session, "ZURUV1", "Prehledy.DB", "1/24").isEmpty());
        EXPECT_TRUE(QFile::exists(inbox + "/5_24.xxx"));
    }
}
