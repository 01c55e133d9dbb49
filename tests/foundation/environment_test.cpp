#include "TestInstallation.h"

#include "environment/DataEnvironment.h"
#include "environment/EngineMessages.h"
#include "environment/Settings.h"
#include "platform/IniFile.h"
#include "platform/TextFile.h"
#include "store/Session.h"
#include "store/Table.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vigilo;
using environment::DataEnvironment;
using environment::Language;
using environment::StartupSettings;

TEST(DataEnvironment, ReadsRouteDddWithItsWidths)
{
    QTemporaryDir dir;
    const QString route = dir.filePath("Route.ddd");
    struct Case {
        QStringList lines;
        QString directory, alias, name;
    };
    const Case cases[] = {
        {{"C:\\LOT\\DATA2\\", "ZURUV2", "Firma 2"}, "C:\\LOT\\DATA2\\", "ZURUV2", "Firma 2"},
        {{"C:\\LOT\\DATA2\\", "ZURUV2"}, "C:\\LOT\\DATA2\\", "ZURUV2", ""},
        {{QString(160, 'd'), "ZURUV_VYUKA_LONGER", QString(60, 'n')}, QString(150, 'd'), "ZURUV_VYUKA_LON", QString(50, 'n')},
    };
    for (const Case& c : cases) {
        platform::TextFile::writeLines(route, c.lines);
        const DataEnvironment env = DataEnvironment::read(dir.path());
        EXPECT_EQ(env.dataDirectory(), c.directory);
        EXPECT_EQ(env.alias(), c.alias);
        EXPECT_EQ(env.displayName(), c.name);
    }
    QFile::remove(route);
    const DataEnvironment none = DataEnvironment::read(dir.path());
    EXPECT_TRUE(none.dataDirectory().isEmpty());
    EXPECT_TRUE(none.alias().isEmpty());
    EXPECT_EQ(DataEnvironment("D:\\A\\B\\DATA3\\", "ZURUV3", "").installationRoot(), QStringLiteral("D:\\A\\B\\"));
}

TEST(StartupSettings, ReadsTheLotsSettings)
{
    test::TestInstallation inst;
    struct Case {
        const char* section;
        const char* key;
        QString value;
        std::function<bool(const StartupSettings&)> check;
    };
    const Case cases[] = {
        {"Ostatni", "Mena", "Sk", [](const StartupSettings& s) { return s.language() == Language::Slovak; }},
        {"OSTATNI", "MENA", "sk", [](const StartupSettings& s) { return s.language() == Language::Czech; }},
        {"Ostatni", "Mena", "Kč", [](const StartupSettings& s) { return s.language() == Language::Czech; }},
        {"Ostatni", "Mena_aktualni", "EURxyz", [](const StartupSettings& s) { return s.menaAktualni == "EURxy"; }},
        {"DALSI", "STK_Mes_dopredu", "abc", [](const StartupSettings& s) { return s.stkMesDopredu == 0; }},
        {"Dalsi", "STK_Mes_dopredu", "0x3", [](const StartupSettings& s) { return s.stkMesDopredu == 3; }},
        {"Ostatni", "Sleva_oKc", "2", [](const StartupSettings& s) { return s.slevaOKc; }},
        {"Ostatni", "Sleva_oKc", "x", [](const StartupSettings& s) { return !s.slevaOKc; }},
        {"Dalsi", "Upozornit_pov_ruc_nevyplnene", "1",
         [](const StartupSettings& s) { return s.upozornitPovRucNevyplnene; }},
        {"Firma", "Tel", QString(130, '7'), [](const StartupSettings& s) { return s.firma.tel == QString(120, '7'); }},
    };
    for (const Case& c : cases) {
        inst.setSetting(c.section, c.key, c.value);
        EXPECT_TRUE(c.check(inst.context.settings)) << c.section << "/" << c.key << "=" << c.value.toStdString();
    }
}

TEST(StartupSettings, AMissingFileGivesTheDefaults)
{
    QTemporaryDir dir;
    const StartupSettings s = StartupSettings::read(dir.path() + "/");
    EXPECT_EQ(s.mena, QStringLiteral("Kč"));
    EXPECT_EQ(s.menaAktualni, QStringLiteral("Kč"));
    EXPECT_FALSE(s.slevaOKc);
    EXPECT_EQ(s.stkMesDopredu, 0);
    EXPECT_EQ(s.language(), Language::Czech);
}

TEST(InstallationIdentity, ComesFromVigiloIni)
{
    test::TestInstallation inst;
    EXPECT_EQ(inst.context.identity.tradeName, QStringLiteral("Autobazar Vigilo s.r.o."));
    EXPECT_EQ(inst.context.identity.companyId, QStringLiteral("12345678"));
    QTemporaryDir empty;
    EXPECT_TRUE(environment::InstallationIdentity::read(empty.path()).tradeName.isEmpty());
}

// The start reads Vigilo.ini once: the aliases and the identity come from
// that one reading, not from the file as it is later.
TEST(InstallationIdentity, AndTheAliasesComeFromOneReadingOfVigiloIni)
{
    QTemporaryDir dir;
    const QString ini = dir.filePath("Vigilo.ini");
    platform::TextFile::writeLines(ini, {"[Identita]", "ObchodniJmeno=Autobazar Čáslav", "[Aliasy]",
                                         "ZURUV1=/lot/DATA/", "[Server]", "ZURUV1=postgresql://lot/vigilo"});
    const platform::IniFile read(ini);
    platform::TextFile::writeLines(ini, {"[Identita]", "ObchodniJmeno=Changed", "[Aliasy]", "ZURUV1=/changed/"});
    store::Session session;
    session.loadAliases(dir.path(), read);
    EXPECT_EQ(session.directoryOf("ZURUV1"), QStringLiteral("/lot/DATA/"));
    EXPECT_EQ(session.serverOf("zuruv1"), QStringLiteral("postgresql://lot/vigilo"));
    EXPECT_EQ(environment::InstallationIdentity::read(read).tradeName, QStringLiteral("Autobazar Čáslav"));
    QFile::remove(ini);
    const platform::IniFile missing(ini);
    store::Session none;
    none.loadAliases(dir.path(), missing);
    EXPECT_FALSE(none.hasAlias("ZURUV1"));
    EXPECT_TRUE(environment::InstallationIdentity::read(missing).tradeName.isEmpty());
}

// Route.ddd is read once too: the aliases and the environment come from the
// lines read, not from the file as it is later.
TEST(DataEnvironment, AndTheAliasesComeFromOneReadingOfRouteDdd)
{
    QTemporaryDir dir;
    const QString route = dir.filePath("Route.ddd");
    platform::TextFile::writeLines(route, {"/lot/DATA2/", "ZURUV2", "Druhá provozovna"});
    const std::optional<QStringList> read = platform::TextFile::readLines(route);
    platform::TextFile::writeLines(route, {"/changed/", "ZURUV3", "Changed"});
    const platform::IniFile noIni(dir.filePath("Vigilo.ini"));
    store::Session session;
    session.loadAliases(dir.path(), noIni, read);
    EXPECT_EQ(session.directoryOf("ZURUV2"), QStringLiteral("/lot/DATA2/"));
    EXPECT_FALSE(session.hasAlias("ZURUV3"));
    const auto environment = environment::DataEnvironment::fromLines(read);
    EXPECT_EQ(environment.dataDirectory(), QStringLiteral("/lot/DATA2/"));
    EXPECT_EQ(environment.alias(), QStringLiteral("ZURUV2"));
    EXPECT_EQ(environment.displayName(), QStringLiteral("Druhá provozovna"));
    EXPECT_TRUE(environment::DataEnvironment::fromLines(std::nullopt).alias().isEmpty());
}

TEST(EngineMessages, SpeakTheUsersLanguageAndNameTheTableAndItsDirectory)
{
    struct Case {
        QString engine;
        QString czech;
        QString slovak;
    };
    const Case cases[] = {
        {"Table is busy.\nTable: /lot/DATA/Prijeti.DB",
         "Tabulku právě používá jiný program nebo uživatel. Zkuste to znovu, až ji uvolní.\nTabulka: Prijeti.DB\n"
         "Adresář: /lot/DATA",
         "Tabuľku práve používa iný program alebo používateľ. Skúste to znova, keď ju uvoľní.\nTabuľka: Prijeti.DB\n"
         "Adresár: /lot/DATA"},
        {"Key violation.\nTable: /lot/DATA2/Prehledy.DB",
         "Porušení klíče: záznam s tímto klíčem už v tabulce je.\nTabulka: Prehledy.DB\nAdresář: /lot/DATA2",
         "Porušenie kľúča: záznam s týmto kľúčom už v tabuľke je.\nTabuľka: Prehledy.DB\nAdresár: /lot/DATA2"},
        // A transaction's tables, grouped by their directories.
        {"Table is busy.\nTable: /lot/DATA2/Prijeti.DB, /lot/DATA2/Prehledy.DB, /lot/DATA/Prijeti.DB",
         "Tabulku právě používá jiný program nebo uživatel. Zkuste to znovu, až ji uvolní.\n"
         "Tabulky: Prijeti.DB, Prehledy.DB\nAdresář: /lot/DATA2\nTabulka: Prijeti.DB\nAdresář: /lot/DATA",
         "Tabuľku práve používa iný program alebo používateľ. Skúste to znova, keď ju uvoľní.\n"
         "Tabuľky: Prijeti.DB, Prehledy.DB\nAdresár: /lot/DATA2\nTabuľka: Prijeti.DB\nAdresár: /lot/DATA"},
        {"Unknown database alias: ZURUV9", "Neznámý alias databáze: ZURUV9", "Neznámy alias databázy: ZURUV9"},
        {"Cannot delete: table Mzdy.DB is empty.", "Záznam nelze smazat: tabulka Mzdy.DB je prázdná.",
         "Záznam nemožno zmazať: tabuľka Mzdy.DB je prázdna."},
        // Two filled-in values, one of them holding what looks like a place for a third.
        {"'%2x' is not a valid value for field 'ROKVYR'.", "'%2x' není platná hodnota pole 'ROKVYR'.",
         "'%2x' nie je platná hodnota poľa 'ROKVYR'."},
        {"disk I/O error\nTable: /lot/DATA/TSvyb.DB", "Chyba čtení nebo zápisu na disk.\nTabulka: TSvyb.DB\nAdresář: /lot/DATA",
         "Chyba čítania alebo zápisu na disk.\nTabuľka: TSvyb.DB\nAdresár: /lot/DATA"},
        // A server gone in the middle of an operation: it undid the operation, or whether it kept it is unknown.
        {"The connection to the database server //lot-server:5432/vigilo was lost. Nothing was changed.\n"
         "Table: //lot-server:5432/vigilo/ZURUV1/Prijeti",
         "Spojení s databázovým serverem //lot-server:5432/vigilo bylo přerušeno. Nic nebylo změněno.\n"
         "Tabulka: Prijeti\nAdresář: //lot-server:5432/vigilo/ZURUV1",
         "Spojenie s databázovým serverom //lot-server:5432/vigilo bolo prerušené. Nič nebolo zmenené.\n"
         "Tabuľka: Prijeti\nAdresár: //lot-server:5432/vigilo/ZURUV1"},
        {"The connection to the database server //lot-server:5432/vigilo was lost while the changes were being "
         "saved. Whether they were saved is not known.",
         "Spojení s databázovým serverem //lot-server:5432/vigilo bylo přerušeno během ukládání změn. Zda byly "
         "uloženy, nelze zjistit; po obnovení spojení zkontrolujte zakázku.",
         "Spojenie s databázovým serverom //lot-server:5432/vigilo bolo prerušené počas ukladania zmien. Či boli "
         "uložené, nemožno zistiť; po obnovení spojenia skontrolujte zákazku."},
        {"The connection to the database server //lot-server:5432/vigilo was lost.",
         "Spojení s databázovým serverem //lot-server:5432/vigilo bylo přerušeno.",
         "Spojenie s databázovým serverom //lot-server:5432/vigilo bolo prerušené."},
        // No connection at all: the server's own reason stays as it came.
        {"Cannot connect to the database server //lot-server:5432/vigilo: connection to server at \"lot-server\" "
         "(10.0.0.5), port 5432 failed: Connection refused",
         "Nelze se spojit s databázovým serverem //lot-server:5432/vigilo: connection to server at \"lot-server\" "
         "(10.0.0.5), port 5432 failed: Connection refused",
         "Nie je možné spojiť sa s databázovým serverom //lot-server:5432/vigilo: connection to server at "
         "\"lot-server\" (10.0.0.5), port 5432 failed: Connection refused"},
        // What happened comes first: an address libpq cannot read, a certificate it cannot check.
        {"The address of the database server is not valid: invalid percent-encoded token: \"***\"",
         "Adresa databázového serveru není platná: invalid percent-encoded token: \"***\"",
         "Adresa databázového servera nie je platná: invalid percent-encoded token: \"***\""},
        {"The TLS certificate check of the connection to the database server //lot-server:5432/vigilo failed: "
         "root certificate file \"/root/.postgresql/root.crt\" does not exist",
         "Kontrola certifikátu TLS při spojení s databázovým serverem //lot-server:5432/vigilo selhala: "
         "root certificate file \"/root/.postgresql/root.crt\" does not exist",
         "Kontrola certifikátu TLS pri spojení s databázovým serverom //lot-server:5432/vigilo zlyhala: "
         "root certificate file \"/root/.postgresql/root.crt\" does not exist"},
        {"Table is damaged: the layout of field JMENO_PRODAVAJICIHO was changed.\n"
         "Table: //lot-server:5432/vigilo/ZURUV1/Prijeti",
         "Tabulka je poškozená nebo byla změněna mimo program: definice pole JMENO_PRODAVAJICIHO byla změněna.\n"
         "Tabulka: Prijeti\nAdresář: //lot-server:5432/vigilo/ZURUV1",
         "Tabuľka je poškodená alebo bola zmenená mimo programu: definícia poľa JMENO_PRODAVAJICIHO bola zmenená.\n"
         "Tabuľka: Prijeti\nAdresár: //lot-server:5432/vigilo/ZURUV1"},
        // The password of an address that reached a message goes before anyone reads it.
        {"near \"postgresql://lot:tajne@lot-server/vigilo\": syntax error",
         "Chyba databáze: near \"postgresql://lot:***@lot-server/vigilo\": syntax error",
         "Chyba databázy: near \"postgresql://lot:***@lot-server/vigilo\": syntax error"},
        // A text the list does not know keeps its words behind a heading of the user's language.
        {"near \"x\": syntax error", "Chyba databáze: near \"x\": syntax error", "Chyba databázy: near \"x\": syntax error"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(environment::engineMessage(c.engine, Language::Czech), c.czech) << c.engine.toStdString();
        EXPECT_EQ(environment::engineMessage(c.engine, Language::Slovak), c.slovak) << c.engine.toStdString();
    }
}

TEST(EngineMessages, OnlyTheEnginesErrorsAreTranslated)
{
    test::TestInstallation inst;
    QFile::remove(inst.dataDirectory() + "Mzdy.DB");
    store::Table missing(inst.session, "ZURUV1", "Mzdy.DB");
    try {
        missing.open();
        FAIL() << "a missing table opened";
    } catch (const UserError& error) {
        EXPECT_EQ(environment::userMessage(error, Language::Czech),
                  "Tabulka neexistuje.\nTabulka: Mzdy.DB\nAdresář: " + inst.dataDirectory().chopped(1));
    }
    // A message of the program's own is already in the user's language.
    const UserError own(QStringLiteral("Table is busy."));
    EXPECT_EQ(environment::userMessage(own, Language::Slovak), "Table is busy.");
    // Nor does one of its own show the password of a server's address.
    const UserError address(QStringLiteral("Adresa postgresql://lot:tajne@lot-server/vigilo nefunguje."));
    EXPECT_EQ(environment::userMessage(address, Language::Czech),
              "Adresa postgresql://lot:***@lot-server/vigilo nefunguje.");
}
