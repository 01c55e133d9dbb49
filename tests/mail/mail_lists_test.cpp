// vigilo-admin mail-lists against a mail server of the tests' own on
// 127.0.0.1, on both engines: the demo lot's lists arrive whole and as the
// windows show them, with their PDF and without a person in them; nothing
// due sends nothing; every failure ends in time, says why and sends nothing;
// the lists of a day go out once.
#include "MailLot.h"
#include "MailPeers.h"

#include "ExchangeServers.h"
#include "store/Session.h"
#include "store/Table.h"
#include "tools/MailCompose.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QLockFile>
#include <QRegularExpression>

#include <set>

using namespace vigilo;
using test::AdminRun;
using test::Engine;
using test::MailLot;
using test::ReceivedMail;
using test::SmtpPeer;

namespace {

const QString kUser = QStringLiteral("vigilo");
const QString kPassword = QStringLiteral("tajne heslo");
const QString kSender = QStringLiteral("vigilo@autobazar.example");
const QString kRecipient = QStringLiteral("vedouci@autobazar.example");
const QString kOtherRecipient = QStringLiteral("pobocka@autobazar.example");

// The day of the lists: today, so that the test certificates are valid.
QDate listsDay()
{
    return QDate::currentDate();
}

// A netrc file only its owner reads, holding the given log-in for 127.0.0.1.
QString writeNetrc(const QString& directory, const QString& password, QFile::Permissions permissions)
{
    const QString path = directory + QStringLiteral("/netrc");
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(QStringLiteral("# the relay\nmachine 127.0.0.1\n  login %1\n  password \"%2\"\n").arg(kUser, password).toUtf8());
    file.close();
    QFile::setPermissions(path, permissions);
    return path;
}

constexpr QFile::Permissions kOwnerOnly = QFile::ReadOwner | QFile::WriteOwner;

// Every value of a person the lot keeps in its order tables: names, birth
// numbers, addresses, phones and e-mails of sellers, buyers, their
// representatives and reservations.
QStringList personalValues(const QString& programDirectory)
{
    static const QRegularExpression personal(QStringLiteral(
        "^(RC_|COP_|JMENO_|PRIJM_|ULICE_|TEL_|EMAIL_|DATNAROZ_|ADRESA_|NAZEV_)|PRODAVAJICI$|^REZ_(JMENO|TEL|ADRESA|RC_ICO|EMAIL)$"));
    store::Session session;
    session.loadAliases(programDirectory);
    std::set<QString> values;
    for (const char* tableName : {"Prijeti.DB", "Prehledy.DB"}) {
        store::Table table(session, QStringLiteral("ZURUV1"), QString::fromLatin1(tableName));
        table.open();
        for (table.first(); !table.eof(); table.next()) {
            for (const store::FieldDef& field : table.fields()) {
                const QString value = table.text(field.name).trimmed();
                if (personal.match(field.name).hasMatch() && value.size() >= 4)
                    values.insert(value);
            }
        }
    }
    return QStringList(values.begin(), values.end());
}

// The cells of a row, in order, on one line of the text part.
bool textHasRow(const QString& text, const QStringList& cells)
{
    QStringList pieces;
    for (const QString& cell : cells)
        pieces << QRegularExpression::escape(cell);
    const QRegularExpression row(QStringLiteral("^ *") + pieces.join(QStringLiteral(" +")) + QStringLiteral(" *$"),
                                 QRegularExpression::MultilineOption);
    return row.match(text).hasMatch();
}

// The cells of a row, in order, as the cells of one row of an HTML table.
bool htmlHasRow(const QString& html, const QStringList& cells)
{
    QStringList pieces;
    for (const QString& cell : cells)
        pieces << QStringLiteral("<td[^>]*>") + QRegularExpression::escape(cell.toHtmlEscaped()) + QStringLiteral("</td>");
    return QRegularExpression(QStringLiteral("<tr>") + pieces.join(QString()) + QStringLiteral("</tr>"))
        .match(html)
        .hasMatch();
}

// A window's expiry line starts with the mail row's cells, the seller after them.
bool lineStartsWith(const QString& line, const QStringList& cells)
{
    return line.simplified().startsWith(cells.join(QLatin1Char(' ')).simplified());
}

class MailListsTest : public ::testing::TestWithParam<Engine> {
protected:
    void SetUp() override
    {
        lot = std::make_unique<MailLot>(GetParam(), listsDay());
        if (!lot->make(true)) {
            if (test::serverRequired())
                FAIL() << "no PostgreSQL test cluster answers (tests/support/pg-cluster)";
            GTEST_SKIP() << "no PostgreSQL test cluster";
        }
    }

    // [Posta] for the peer: its URL, its certificate authority, the log-in it wants.
    void configureFor(const SmtpPeer& peer, bool login, std::map<QString, QString> more = {})
    {
        std::map<QString, QString> keys{{"Server", peer.url()},
                                        {"Odesilatel", kSender},
                                        {"Prijemci", kRecipient + QStringLiteral(", ") + kOtherRecipient},
                                        {"CaSoubor", test::TestCertificates::get().caFile}};
        if (login)
            keys["Prihlaseni"] = writeNetrc(scratch.path(), kPassword, kOwnerOnly);
        for (auto& [key, value] : more)
            keys[key] = value;
        lot->configure(keys);
    }

    QString sentRecord() const { return lot->programDirectory() + QStringLiteral("Posta_odeslano.txt"); }

    QTemporaryDir scratch;
    std::unique_ptr<MailLot> lot;
};

// Each way to the server: SMTPS and STARTTLS, with a log-in and without, and
// a plain line only where the configuration allows it.
TEST_P(MailListsTest, TheDemoLotsListsArriveAsTheWindowsShowThemWithTheirPdfAndNoPerson)
{
    const tools::EnvironmentLists expected = lot->mailLists();
    const test::WindowLists windows = lot->windows();
    ASSERT_GT(expected.discounts.count(), 0);
    ASSERT_GT(expected.stk.count(), 0);
    ASSERT_GT(expected.insurance.count(), 0);
    const QStringList people = personalValues(lot->programDirectory());
    ASSERT_GT(people.size(), 10);

    struct Case {
        const char* name;
        SmtpPeer::Tls tls;
        bool login;
        bool plainAllowed;
    };
    const Case cases[] = {
        {"SMTPS with a log-in", SmtpPeer::Tls::Smtps, true, false},
        {"STARTTLS with a log-in", SmtpPeer::Tls::StartTls, true, false},
        {"STARTTLS without a log-in", SmtpPeer::Tls::StartTls, false, false},
        {"plain, allowed", SmtpPeer::Tls::None, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SmtpPeer peer({c.tls, c.login ? kUser + QLatin1Char(':') + kPassword : QString()});
        std::map<QString, QString> more;
        if (c.plainAllowed)
            more["BezSifrovani"] = QStringLiteral("1");
        configureFor(peer, c.login, more);
        const AdminRun run = lot->mail({QStringLiteral("--force")});
        ASSERT_EQ(run.status, 0) << run.err.toStdString();
        const QStringList messages = peer.messages();
        ASSERT_EQ(messages.size(), 1);
        const ReceivedMail mail = ReceivedMail::read(messages.front());

        const QString expectedSubject = QStringLiteral("%1 slev, %2 STK, %3 ručení — Autobazar Vigilo s.r.o., %4")
                                            .arg(expected.discounts.count())
                                            .arg(expected.stk.count())
                                            .arg(expected.insurance.count())
                                            .arg(platform::Dates::formatDate(lot->day()));
        EXPECT_EQ(mail.subject(), expectedSubject);
        EXPECT_TRUE(run.out.contains(expectedSubject)) << run.out.toStdString();
        EXPECT_EQ(mail.parts.value("from").toString(), kSender);
        EXPECT_TRUE(mail.parts.value("to").toString().contains(kOtherRecipient));
        EXPECT_FALSE(mail.parts.value("date").toString().isEmpty());
        EXPECT_FALSE(mail.parts.value("message_id").toString().isEmpty());
        EXPECT_TRUE(mail.parts.value("defects").toArray().isEmpty()) << mail.raw.left(2000).toStdString();

        // Every due vehicle in both parts, with the window's values.
        ASSERT_EQ(windows.discounts.size(), size_t(expected.discounts.count()));
        for (const QStringList& row : windows.discounts) {
            EXPECT_TRUE(textHasRow(mail.text(), row)) << row.join('|').toStdString();
            EXPECT_TRUE(htmlHasRow(mail.html(), row)) << row.join('|').toStdString();
        }
        ASSERT_EQ(windows.stk.size(), expected.stk.count());
        ASSERT_EQ(windows.insurance.size(), expected.insurance.count());
        for (const tools::MailTable* table : {&expected.stk, &expected.insurance}) {
            const QStringList& lines = table == &expected.stk ? windows.stk : windows.insurance;
            for (int i = 0; i < table->count(); ++i) {
                const QStringList& row = table->rows[size_t(i)];
                EXPECT_TRUE(lineStartsWith(lines[i], row)) << lines[i].toStdString();
                EXPECT_TRUE(textHasRow(mail.text(), row)) << row.join('|').toStdString();
                EXPECT_TRUE(htmlHasRow(mail.html(), row)) << row.join('|').toStdString();
            }
        }

        // The print program's PDF of the lists, readable, one per environment with something due.
        const QStringList attachments = mail.attachmentPaths();
        ASSERT_EQ(attachments.size(), 1);
        EXPECT_TRUE(QFileInfo(attachments.front()).fileName().startsWith("seznamy-ZURUV1-"));
        const QString pdf = test::pdfText(attachments.front());
        EXPECT_TRUE(pdf.contains("Přehled slev vozidel"));
        for (const tools::MailTable* table : {&expected.discounts, &expected.stk, &expected.insurance}) {
            for (const QStringList& row : table->rows)
                EXPECT_TRUE(pdf.contains(row[table == &expected.discounts ? 1 : 0])) << row.join('|').toStdString();
        }

        // Nobody in it: no name, birth number or address anywhere, not in the raw message either.
        for (const QString& value : people) {
            EXPECT_FALSE(mail.text().contains(value)) << value.toStdString();
            EXPECT_FALSE(mail.html().contains(value)) << value.toStdString();
            EXPECT_FALSE(pdf.contains(value)) << value.toStdString();
            EXPECT_FALSE(mail.raw.contains(value)) << value.toStdString();
        }
    }
}

TEST_P(MailListsTest, ASlovakLotGetsItsMailInSlovak)
{
    lot->setSetting(QStringLiteral("Ostatni"), QStringLiteral("Mena"), QStringLiteral("Sk"));
    const tools::EnvironmentLists expected = lot->mailLists();
    SmtpPeer peer({SmtpPeer::Tls::Smtps, kUser + QLatin1Char(':') + kPassword});
    configureFor(peer, true);
    const AdminRun run = lot->mail();
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    ASSERT_EQ(peer.messages().size(), 1);
    const ReceivedMail mail = ReceivedMail::read(peer.messages().front());
    EXPECT_EQ(mail.subject(), QStringLiteral("%1 zliav, %2 STK, %3 ručení — Autobazar Vigilo s.r.o., %4")
                                  .arg(expected.discounts.count())
                                  .arg(expected.stk.count())
                                  .arg(expected.insurance.count())
                                  .arg(platform::Dates::formatDate(lot->day())));
    EXPECT_TRUE(mail.text().contains("Zľavy na vykonanie"));
    EXPECT_TRUE(mail.text().contains("Stráženie platnosti STK"));
    EXPECT_TRUE(QFileInfo(mail.attachmentPaths().value(0)).fileName().startsWith("zoznamy-ZURUV1-"));
    EXPECT_TRUE(run.out.startsWith("Odoslané: ")) << run.out.toStdString();
}

// A refused log-in, a certificate that cannot be verified, a server that
// stalls or refuses: a message within the deadline, status 1, nothing sent
// and nothing recorded.
TEST_P(MailListsTest, EveryFailureEndsInTimeWithItsReasonAndSendsNothing)
{
    const test::TestCertificates& certificates = test::TestCertificates::get();
    struct Case {
        const char* name;
        SmtpPeer::Options peer;
        std::map<QString, QString> settings; // over those for the peer
        bool login;
        QString message;
        const char* currency = "Kč";
    };
    const QString login = kUser + QLatin1Char(':') + kPassword;
    const Case cases[] = {
        {"a refused log-in", {SmtpPeer::Tls::Smtps, kUser + ":jine heslo"}, {}, true,
         "Server odmítl přihlášení: jméno nebo heslo nesouhlasí."},
        {"a refused log-in, in Slovak", {SmtpPeer::Tls::StartTls, kUser + ":jine heslo"}, {}, true,
         "Server odmietol prihlásenie: meno alebo heslo nesúhlasí.", "Sk"},
        {"an authority that signed nothing of it", {SmtpPeer::Tls::Smtps, login}, {{"CaSoubor", certificates.strangerCaFile}},
         true, "Certifikát serveru se nepodařilo ověřit"},
        {"a certificate for another host", {SmtpPeer::Tls::StartTls, login, SmtpPeer::Behaviour::Accept, true}, {}, true,
         "Certifikát serveru se nepodařilo ověřit"},
        {"no STARTTLS offered", {SmtpPeer::Tls::None, {}}, {}, false,
         "Server nenabízí šifrované spojení (STARTTLS), a nešifrovaně se nic neposílá."},
        {"a recipient refused", {SmtpPeer::Tls::Smtps, login, SmtpPeer::Behaviour::RejectRecipient}, {}, true,
         "Server požadavek odmítl (chyba 550)."},
        {"the message refused", {SmtpPeer::Tls::Smtps, login, SmtpPeer::Behaviour::RejectData}, {}, true,
         "Server požadavek odmítl (chyba 554)."},
        {"a server that stalls at the message", {SmtpPeer::Tls::StartTls, login, SmtpPeer::Behaviour::StallData}, {}, true,
         "Server neodpovídá nebo posílá data příliš pomalu (2 s téměř nic); přenos byl ukončen."},
        {"a server that never speaks", {SmtpPeer::Tls::None, {}, SmtpPeer::Behaviour::Silent}, {}, false,
         "Server neodpovídá nebo posílá data příliš pomalu (2 s téměř nic); přenos byl ukončen."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        lot->setSetting(QStringLiteral("Ostatni"), QStringLiteral("Mena"), QString::fromUtf8(c.currency));
        SmtpPeer peer(c.peer);
        configureFor(peer, c.login, c.settings);
        QElapsedTimer took;
        took.start();
        const AdminRun run = lot->mail({QStringLiteral("--timeout"), QStringLiteral("3")});
        // Three seconds for the server, the rest for the print program of a loaded machine.
        EXPECT_LT(took.elapsed(), 20000);
        EXPECT_EQ(run.status, 1) << run.out.toStdString();
        EXPECT_TRUE(run.err.contains(c.message)) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(QString::fromUtf8(c.currency) == "Sk" ? "nič nebolo odoslané" : "nic nebylo odesláno"))
            << run.err.toStdString();
        EXPECT_TRUE(peer.messages().isEmpty());
        EXPECT_FALSE(QFile::exists(sentRecord()));
    }

    // Before the server is reached: another run of the installation at work,
    // a print program that is not there.
    lot->setSetting(QStringLiteral("Ostatni"), QStringLiteral("Mena"), QStringLiteral("Kč"));
    SmtpPeer peer({SmtpPeer::Tls::Smtps, login});
    configureFor(peer, true);
    {
        QLockFile otherRun(lot->programDirectory() + QStringLiteral("Posta.lock"));
        ASSERT_TRUE(otherRun.tryLock(0));
        const AdminRun run = lot->mail();
        EXPECT_EQ(run.status, 1);
        EXPECT_TRUE(run.err.contains("Rozesílání seznamů této instalace už běží")) << run.err.toStdString();
    }
    const QString printProgram = lot->programDirectory() + QStringLiteral("Print/Print_Taliso.exe");
    ASSERT_TRUE(QFile::remove(printProgram));
    const AdminRun run = lot->mail();
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.err.contains("Tiskový program " + printProgram + " chybí nebo jej nelze spustit"))
        << run.err.toStdString();
    EXPECT_TRUE(peer.messages().isEmpty());
    EXPECT_FALSE(QFile::exists(sentRecord()));
}

TEST_P(MailListsTest, TheListsOfADayGoOutOnce)
{
    SmtpPeer peer({SmtpPeer::Tls::Smtps, kUser + QLatin1Char(':') + kPassword});
    configureFor(peer, true);
    AdminRun run = lot->mail();
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_EQ(peer.messages().size(), 1);
    ASSERT_TRUE(QFile::exists(sentRecord()));

    run = lot->mail();
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains(QStringLiteral("Seznamy dne %1 už byly odeslány").arg(platform::Dates::formatDate(lot->day()))))
        << run.out.toStdString();
    EXPECT_EQ(peer.messages().size(), 1);

    run = lot->mail({QStringLiteral("--force")});
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_EQ(peer.messages().size(), 2);

    // The next morning's lists go out again.
    run = test::admin({QStringLiteral("mail-lists"), lot->root(), QStringLiteral("--today"),
                       platform::Dates::formatDate(lot->day().addDays(1))},
                      180000);
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_EQ(peer.messages().size(), 3);
}

// A lot with nothing due: no mail, unless one is asked for; then it says so
// and carries no PDF.
TEST_P(MailListsTest, NothingDueSendsNothingUnlessAskedTo)
{
    MailLot empty(GetParam(), listsDay());
    ASSERT_TRUE(empty.make(false));
    SmtpPeer peer({SmtpPeer::Tls::Smtps, {}});
    empty.configure({{"Server", peer.url()},
                     {"Odesilatel", kSender},
                     {"Prijemci", kRecipient},
                     {"CaSoubor", test::TestCertificates::get().caFile}});
    AdminRun run = empty.mail();
    EXPECT_EQ(run.status, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains("není nic k provedení ani k hlídání; nic se neposílá")) << run.out.toStdString();
    EXPECT_TRUE(peer.messages().isEmpty());
    EXPECT_FALSE(QFile::exists(empty.programDirectory() + QStringLiteral("Posta_odeslano.txt")));

    run = empty.mail({QStringLiteral("--always")});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    ASSERT_EQ(peer.messages().size(), 1);
    const ReceivedMail mail = ReceivedMail::read(peer.messages().front());
    EXPECT_EQ(mail.subject(), QStringLiteral("0 slev, 0 STK, 0 ručení — Autobazar Vigilo s.r.o., %1")
                                  .arg(platform::Dates::formatDate(empty.day())));
    EXPECT_TRUE(mail.text().contains("Dnes není nic k provedení ani k hlídání."));
    EXPECT_TRUE(mail.attachmentPaths().isEmpty());
}

// The lists of the mail and of the windows come from one definition: the
// same vehicles with the same values, on the demo lot and on a lot with
// nothing due.
TEST_P(MailListsTest, TheMailListsAreTheWindowsLists)
{
    MailLot empty(GetParam(), listsDay());
    ASSERT_TRUE(empty.make(false));
    for (const MailLot* each : {lot.get(), &empty}) {
        SCOPED_TRACE(each == &empty ? "nothing due" : "the demo lot");
        const tools::EnvironmentLists mail = each->mailLists();
        const test::WindowLists windows = each->windows();
        EXPECT_EQ(mail.discounts.rows, windows.discounts);
        ASSERT_EQ(mail.stk.count(), windows.stk.size());
        for (int i = 0; i < mail.stk.count(); ++i)
            EXPECT_TRUE(lineStartsWith(windows.stk[i], mail.stk.rows[size_t(i)])) << windows.stk[i].toStdString();
        ASSERT_EQ(mail.insurance.count(), windows.insurance.size());
        for (int i = 0; i < mail.insurance.count(); ++i)
            EXPECT_TRUE(lineStartsWith(windows.insurance[i], mail.insurance.rows[size_t(i)]))
                << windows.insurance[i].toStdString();
    }
    EXPECT_EQ(empty.mailLists().dueCount(), 0);
    EXPECT_GT(lot->mailLists().dueCount(), 10);

    // An insurance date that cannot be read ends both lists at its vehicle,
    // with the same reason; the mail says so under what was listed.
    const QString broken = lot->mailLists().insurance.rows.at(3).at(0);
    {
        store::Session session;
        session.loadAliases(lot->programDirectory());
        store::Table prehledy(session, QStringLiteral("ZURUV1"), QStringLiteral("Prehledy.DB"));
        prehledy.open();
        ASSERT_TRUE(prehledy.locate(QStringLiteral("CIS_ZAK"), broken));
        QStringList items = prehledy.text(QStringLiteral("REZ_PREHL5")).split(QLatin1Char('#'));
        ASSERT_GT(items.size(), 14);
        items[14] = QStringLiteral("32.13.2026");
        prehledy.edit();
        prehledy.setText(QStringLiteral("REZ_PREHL5"), items.join(QLatin1Char('#')));
        prehledy.post();
    }
    const tools::EnvironmentLists mail = lot->mailLists();
    const test::WindowLists windows = lot->windows();
    EXPECT_EQ(mail.insurance.count(), 3);
    ASSERT_EQ(windows.insurance.size(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(lineStartsWith(windows.insurance[i], mail.insurance.rows[size_t(i)]));
    EXPECT_TRUE(mail.insurance.stoppedBy.contains(broken)) << mail.insurance.stoppedBy.toStdString();
    EXPECT_EQ(windows.warnings, QStringList{mail.insurance.stoppedBy});
    const tools::MailContent content = tools::composeMail({mail}, {"Autobazar", lot->day()});
    EXPECT_TRUE(content.text.contains("Seznam končí předčasně: " + mail.insurance.stoppedBy));
}

INSTANTIATE_TEST_SUITE_P(Engines, MailListsTest, test::kBothEngines, test::engineName);

TEST(MailListsCommandLine, AWrongOneGetsTheUsage)
{
    const QStringList cases[] = {
        {"mail-lists"},
        {"mail-lists", "--force"},
        {"mail-lists", "/nowhere", "--timeout", "0"},
        {"mail-lists", "/nowhere", "--today", "31.2.2026"},
        {"mail-lists", "/nowhere", "--alias"},
        {"mail-lists", "/nowhere", "--quietly"},
    };
    for (const QStringList& arguments : cases) {
        SCOPED_TRACE(arguments.join(' ').toStdString());
        const AdminRun run = test::admin(arguments);
        EXPECT_EQ(run.status, 2);
        EXPECT_TRUE(run.err.contains("usage: vigilo-admin")) << run.err.toStdString();
    }
    const AdminRun help = test::admin({"--help"});
    EXPECT_TRUE(help.out.contains("vigilo-admin mail-lists INSTALLATION [--alias ALIAS] [--always] [--force]"));
}

} // namespace
