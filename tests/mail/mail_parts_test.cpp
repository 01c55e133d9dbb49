// The morning mail's pieces: what [Posta] may say and what it is refused,
// the log-in from a netrc file, and the subject's words.
#include "platform/IniFile.h"
#include "platform/SmtpClient.h"
#include "tools/MailCompose.h"
#include "tools/MailSettings.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vigilo;
using environment::Language;

namespace {

constexpr QFile::Permissions kOwnerOnly = QFile::ReadOwner | QFile::WriteOwner;

class MailSettingsTest : public ::testing::Test {
protected:
    QTemporaryDir dir;

    QString file(const QString& name, const QByteArray& content, QFile::Permissions permissions = kOwnerOnly)
    {
        const QString path = dir.filePath(name);
        QFile out(path);
        out.open(QIODevice::WriteOnly | QIODevice::Truncate);
        out.write(content);
        out.close();
        QFile::setPermissions(path, permissions);
        return path;
    }

    tools::MailSettings read(const std::map<QString, QString>& keys, Language language = Language::Czech)
    {
        const QString path = dir.filePath("Vigilo.ini");
        QFile::remove(path);
        {
            platform::IniFile ini(path);
            ini.setText("Identita", "ObchodniJmeno", "Autobazar");
            for (const auto& [key, value] : keys)
                ini.setText("Posta", key, value);
            ini.save();
        }
        return tools::MailSettings::read(platform::IniFile(path), language);
    }
};

TEST_F(MailSettingsTest, AGoodSectionGivesTheServerTheAddressesAndTheLogIn)
{
    const QString netrc = file("netrc", "machine other.example login x password y\n"
                                        "machine SMTP.example.cz\n  login \"jan novak\"\n  password \"tajne \\\"heslo\\\"\"\n");
    const tools::MailSettings settings = read({{"Server", "smtps://smtp.example.cz"},
                                               {"Odesilatel", "vigilo@lot.cz"},
                                               {"Prijemci", "a@lot.cz; b@lot.cz,c@lot.cz"},
                                               {"Prihlaseni", QFileInfo(netrc).fileName()}}); // beside Vigilo.ini
    EXPECT_EQ(settings.endpoint.url, "smtps://smtp.example.cz");
    EXPECT_FALSE(settings.endpoint.plainAllowed);
    EXPECT_EQ(settings.sender, "vigilo@lot.cz");
    EXPECT_EQ(settings.recipients, (QStringList{"a@lot.cz", "b@lot.cz", "c@lot.cz"}));
    EXPECT_EQ(settings.endpoint.user, "jan novak");
    EXPECT_EQ(settings.endpoint.password, "tajne \"heslo\"");
}

// What the section may not say, and a netrc file others may read: refused,
// naming the key or the file, in the lot's language.
TEST_F(MailSettingsTest, WhatCannotBeUsedIsRefusedWithItsReason)
{
    const QString good = file("good", "machine smtp.example.cz login jan password heslo\n");
    const QString readable = file("readable", "machine smtp.example.cz login jan password heslo\n",
                                  kOwnerOnly | QFile::ReadGroup | QFile::ReadOther);
    const QString forOthers = file("others", "machine jiny.example.cz login jan password heslo\n");
    const std::map<QString, QString> base{{"Server", "smtps://smtp.example.cz"},
                                          {"Odesilatel", "vigilo@lot.cz"},
                                          {"Prijemci", "vedouci@lot.cz"}};
    struct Case {
        const char* name;
        std::map<QString, QString> changes;
        QString message;
        Language language = Language::Czech;
    };
    const Case cases[] = {
        {"no server", {{"Server", ""}}, "nemá v oddílu [Posta] adresu poštovního serveru"},
        {"another scheme", {{"Server", "http://smtp.example.cz"}}, "musí být smtps://server[:port] nebo smtp://"},
        {"a password in the address", {{"Server", "smtps://jan:heslo@smtp.example.cz"}}, "bez jména, hesla a cesty"},
        {"a path", {{"Server", "smtp://smtp.example.cz/domena"}}, "bez jména, hesla a cesty"},
        {"a bad sender", {{"Odesilatel", "vigilo"}}, "\"vigilo\" ([Posta] Odesilatel) není platná e-mailová adresa."},
        {"a name with the address", {{"Prijemci", "a@lot.cz, Jan<jan@lot.cz>"}},
         "\"Jan<jan@lot.cz>\" ([Posta] Prijemci) není platná e-mailová adresa."},
        {"no recipient", {{"Prijemci", " ; "}}, "[Posta] Prijemci neuvádí žádného příjemce."},
        {"no recipient, in Slovak", {{"Prijemci", ""}}, "[Posta] Prijemci neuvádza žiadneho príjemcu.", Language::Slovak},
        {"plain for smtps", {{"BezSifrovani", "1"}}, "BezSifrovani platí jen pro smtp://"},
        {"a password over a plain line",
         {{"Server", "smtp://smtp.example.cz"}, {"BezSifrovani", "1"}, {"Prihlaseni", good}},
         "Heslo se po nešifrovaném spojení neposílá"},
        {"a netrc others may read", {{"Prihlaseni", readable}}, "mohou číst i jiní uživatelé, a proto se nepoužije"},
        {"no netrc", {{"Prihlaseni", dir.filePath("none")}}, "neexistuje nebo jej nelze přečíst"},
        {"no entry for the server", {{"Prihlaseni", forOthers}}, "nemá záznam pro server smtp.example.cz"},
        {"no authority file", {{"CaSoubor", dir.filePath("ca.pem")}}, "([Posta] CaSoubor) nelze přečíst."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::map<QString, QString> keys = base;
        for (const auto& [key, value] : c.changes)
            keys[key] = value;
        try {
            read(keys, c.language);
            ADD_FAILURE() << "accepted";
        } catch (const UserError& error) {
            EXPECT_TRUE(error.message().contains(c.message)) << error.message().toStdString();
        }
    }
    // The same keys with a netrc only its owner reads are fine.
    std::map<QString, QString> keys = base;
    keys["Prihlaseni"] = good;
    EXPECT_EQ(read(keys).endpoint.user, "jan");
}

TEST(NetrcTest, TheMachinesEntryElseTheDefault)
{
    const QByteArray netrc = "default login anonym password guest\n"
                             "machine relay.lot.cz login jan password heslo\n"
                             "macdef init\ncd /\nmachine relay.lot.cz login zly password zly\n\n"
                             "machine  mx.lot.cz\n\tlogin petr\n\tpassword p\n";
    struct Case {
        const char* host;
        QString login;
        QString password;
    };
    const Case cases[] = {
        {"relay.lot.cz", "jan", "heslo"}, {"RELAY.lot.cz", "jan", "heslo"}, {"mx.lot.cz", "petr", "p"},
        {"jinde.cz", "anonym", "guest"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.host);
        const auto login = tools::netrcLogin(netrc, QString::fromLatin1(c.host));
        ASSERT_TRUE(login.has_value());
        EXPECT_EQ(login->login, c.login);
        EXPECT_EQ(login->password, c.password);
    }
    EXPECT_FALSE(tools::netrcLogin("machine a.cz login x password y\n", "b.cz").has_value());
}

TEST(MailSubjectTest, TheCountsInTheLotsLanguage)
{
    struct Case {
        int discounts;
        int stk;
        int insurance;
        Language language;
        const char* subject;
    };
    const Case cases[] = {
        {3, 2, 1, Language::Czech, "3 slevy, 2 STK, 1 ručení — Autobazar Vigilo, 14.12.2026"},
        {1, 0, 5, Language::Czech, "1 sleva, 0 STK, 5 ručení — Autobazar Vigilo, 14.12.2026"},
        {5, 12, 4, Language::Czech, "5 slev, 12 STK, 4 ručení — Autobazar Vigilo, 14.12.2026"},
        {0, 1, 0, Language::Czech, "0 slev, 1 STK, 0 ručení — Autobazar Vigilo, 14.12.2026"},
        {1, 2, 1, Language::Slovak, "1 zľava, 2 STK, 1 ručenie — Autobazar Vigilo, 14.12.2026"},
        {3, 5, 2, Language::Slovak, "3 zľavy, 5 STK, 2 ručenia — Autobazar Vigilo, 14.12.2026"},
        {7, 0, 6, Language::Slovak, "7 zliav, 0 STK, 6 ručení — Autobazar Vigilo, 14.12.2026"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.subject);
        EXPECT_EQ(tools::mailSubject(c.discounts, c.stk, c.insurance,
                                     {QStringLiteral("Autobazar Vigilo"), QDate(2026, 12, 14), c.language}),
                  QString::fromUtf8(c.subject));
    }
}

// A subject of other than ASCII goes as encoded words a mail reader puts
// back together; each stays within the 75 characters RFC 2047 allows and
// no character is cut in two.
TEST(MailSubjectTest, AnAccentedSubjectBecomesEncodedWordsWithinTheirLength)
{
    const QString subject = QStringLiteral("12 slev, 3 STK, 1 ručení — Autobazar Žluťoučký kůň s.r.o., pobočka Ústí, 14.12.2026 😀");
    const QByteArray encoded = platform::SmtpClient::headerText(subject);
    QString decoded;
    for (const QByteArray& word : encoded.split(' ')) {
        ASSERT_TRUE(word.startsWith("=?UTF-8?B?") && word.endsWith("?=")) << word.toStdString();
        EXPECT_LE(word.size(), 75);
        const QByteArray bytes = QByteArray::fromBase64(word.mid(10, word.size() - 12));
        const QString piece = QString::fromUtf8(bytes);
        EXPECT_EQ(piece.toUtf8(), bytes) << "a character cut in two";
        decoded += piece;
    }
    EXPECT_EQ(decoded, subject);
    EXPECT_EQ(platform::SmtpClient::headerText(QStringLiteral("7 STK")), "7 STK");
}

} // namespace
