/*
 * Tests the export of one stored order to the XML document poj.xml, once per database engine
 * parameter. The fixture writes one sparse row keyed by the order number into each of four tables,
 * then either runs XmlExportMode in XML launch mode or calls OrderXmlExport directly. It checks a
 * byte-exact match against a golden file, fixed lines of the 139-line document for field variants,
 * the escaping rules, and what write returns when the copy directory is missing or the main file
 * is blocked. It also checks the default copy directory and that a missing order writes no file
 * and shows one dialog.
 */
#include "EngineParam.h"
#include "OrderFixture.h"
#include "TestInstallation.h"

#include "PrevDoProstr_Form/PrevDoProstr_Form.h"
#include "orders/exchange/OrderXmlExport.h"
#include "orders/exchange/XmlExportMode.h"
#include "platform/IniFile.h"
#include "platform/TextFile.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace vigilo;

namespace {

// Every table access and every exporter in these tests uses this alias, so the fixture rows and
// the export read the same store.
const QString kAlias = QStringLiteral("ZURUV1");

// The order of the golden document: a private seller with a representative,
// a private buyer, a sold vehicle with the checklist technical state.
QMap<QString, QString> intakeFields()
{
    // Besides ordinary data, the values include unfilled input masks ("___ __", "______/____"), a
    // half-filled mask, markup, an ampersand, an apostrophe and a 0x1A character. The escape cases
    // show these are rewritten or dropped, so the golden document depends on them. VYKUP_REZERVA1
    // is a star-separated field: cutting it to "ab" empties model, provedeni, pocet_mist and
    // kod_TIPC.
    return {
        {"TYP_SMLOUVY", "ZPROSTREDKOVANI"}, {"OBCAN", "True"}, {"DATUM_PRIJETI", "5.3.2024"},
        {"RC_PRODAVAJICIHO", "780512/1234"}, {"COP_PRODAVAJICIHO", "123456789"},
        {"PRIJ_REZERVA3", "MěÚ Brno*MěÚ Zlín*"}, {"DATNAROZ_PRODAVAJICIHO", "12.5.1978"},
        {"TITUL_PRODAVAJICIHO", "Ing."}, {"JMENO_PRODAVAJICIHO", "Jiří"}, {"PRIJM_PRODAVAJICIHO", "Novák"},
        {"ULICE_PRODAVAJICIHO", "Masarykova 12"}, {"MESTO_PRODAVAJICIHO", "Brno"}, {"PSC_PRODAVAJICIHO", "602 00"},
        {"TEL_PRODAVAJICIHO", "603 111 222"}, {"EMAIL_PRODAVAJICIHO", "novak@example.cz"},
        {"VYKUP_REZERVA6", "CZ#Praha#M#x|SK#Brno#Z#y"}, {"RC_ZASTUPCE", "650101/0001"},
        {"COP_ZASTUPCE", "AB123456"}, {"JMENO_ZASTUPCE", "Marie Nováková"}, {"ADRESA_ZASTUPCE", "Lidická 5, Brno"},
        {"NAZEV_FIRMY", "A & B"}, {"PSC_FIRMY", "___ __"},
        {"DRUH_VOZIDLA", "osobní"}, {"ZNACKA_VOZIDLA", "Škoda"}, {"TYP_VOZIDLA", "Octavia Combi"},
        {"VYKUP_REZERVA1", "TC123*Octavia*Combi 2.0 TDI" + QString(17, '*') + "5"},
        {"VIN_VOZIDLA", "TMBJJ7NE5J0123456"}, {"PROVOZ_OD", "1.5.2018__"}, {"ROK_VYROBY", "2018"},
        {"MESIC_VYROBY", "5"}, {"REGISTR_ZNACKA", "1BA 2345"}, {"CIS_TP", "UC123456"}, {"CIS_OTP", "\"X\""},
        {"POCET_MAJITELU", "2"}, {"OBSAH_MOTORU", "1968"}, {"STAV_TACHOM", "125000"}, {"SKUTEC_NAJETO", "126500"},
        {"CIS_MOTORU", "DFG123456"}, {"PALIVO", "nafta"}, {"STK_DO", "5/2026"}, {"NOSNOST", "1950"},
        {"BARVA_VOZIDLA", "šedá"}, {"METALIZA", "True"}, {"VYKUP_REZERVA5", "ABS,ESP"}, {"VARIANTA_TS", "1"},
        {"CIS_FAKTURY", "F2024/15"}, {"TYP_FAKTURY", "HOTOVE"}, {"DATUM_FAKTURACE", "2.12.2024"},
        {"KUPNI_CENA", "289000"}, {"ZALOHA_CENA", "50000"}, {"DOPLATEK_CENA", "239000"}, {"ROZPIS_DPH", "True"},
        {"KUPNI_CENA_BEZDPH", "238843"}, {"DPH_PROC", "21"}, {"KUPNI_CENA_DPH", "50157"},
        {"FAKT_FORMA_UHRADY", "převodem"}, {"FAKTURACE_SPLATNOST", "30.12.1899"},
        {"OBCAN_KUPUJICI", "True"}, {"RC_KUPUJICI", "85510_/____"}, {"COP_KUPUJICI", "987654321"},
        {"DATNAROZ_KUPUJICI", "1.1.1985"}, {"JMENO_KUPUJICI", "Anna"}, {"PRIJM_KUPUJICI", "Dvořáková"},
        {"ULICE_KUPUJICI", "Nábřeží <b>3</b>"}, {"MESTO_KUPUJICI", "Zlín"}, {"PSC_KUPUJICI", "___ __"},
        {"TEL_KUPUJICI", "777 888 999"}, {"EMAIL_KUPUJICI", QString("anna@example.cz") + QChar(0x1A)},
        {"RC_ZAST_KUPUJICI", "______/____"}, {"NAZEV_KUPUJICI_FIR", "l'auto"},
    };
}

// REZ_PREHL5 is split on '#'. The case that shortens it to "a#b" leaves kategorie_vozidla and
// pocet_naprav empty.
QMap<QString, QString> overviewFields()
{
    return {{"STAV_ZAKAZKY", "prodáno-KS"}, {"PRODEJ_CENA", "299000"}, {"REZ_PREHL5", "a#b#c#d#e#f#g#2#M1"},
            {"ZNACKA_TYP", "Škoda Octavia"}};
}

// Two suites are instantiated from this one fixture, so every test runs once for each engine they
// list.
class XmlExportTest : public ::testing::TestWithParam<test::Engine> {
protected:
    // This is built from GetParam() while the fixture is constructed, so the installation exists
    // before SetUp runs.
    test::TestInstallation inst{GetParam()};

    void SetUp() override { VIGILO_SKIP_WITHOUT_SERVER(inst); }

    // TSvyb and TScheck get different cylinder counts, power and equipment (6/99 against 4/110).
    // The cases can then tell which table was read: VARIANTA_TS "0" gives 6 and 99, while "1" or
    // an empty value gives 4.
    void putOrder(const QMap<QString, QString>& intake = intakeFields(),
                  const QMap<QString, QString>& overview = overviewFields())
    {
        test::putSparseRow(inst.session, kAlias, "Prijeti.DB", "124/24", intake);
        test::putSparseRow(inst.session, kAlias, "Prehledy.DB", "124/24", overview);
        test::putSparseRow(inst.session, kAlias, "TSvyb.DB", "124/24",
                           {{"POCET_VALCU", "6"}, {"VYKON", "99"}, {"Vybava", "z volného textu"}});
        test::putSparseRow(inst.session, kAlias, "TScheck.DB", "124/24",
                           {{"POCET_VALCU", "4"}, {"VYKON", "110"}, {"Vybava", "klimatizace, tempomat"}});
    }

    // A new exporter is built on each call. The default number is the one putOrder stores.
    QStringList document(const QString& number = "124/24")
    {
        return OrderXmlExport(inst.session, kAlias, inst.clock).document(number);
    }

    // The map is taken by value and each key in changes overwrites or adds an entry. For example,
    // with(intakeFields(), {{"OBCAN", "False"}}) differs from the base only in OBCAN, and empty
    // changes return the base unchanged.
    static QMap<QString, QString> with(QMap<QString, QString> fields, const QMap<QString, QString>& changes)
    {
        for (auto it = changes.begin(); it != changes.end(); ++it)
            fields[it.key()] = it.value();
        return fields;
    }
};

} // namespace

INSTANTIATE_TEST_SUITE_P(Engines, XmlExportTest, test::kBothEngines, test::engineName);
INSTANTIATE_TEST_SUITE_P(Workstation, XmlExportTest, test::kWorkstation, test::engineName);

TEST_P(XmlExportTest, WritesTheGoldenDocumentByteForByte)
{
    putOrder();
    // A stale poj.xml is placed in the copy directory first, so the check of the copy later shows
    // it was overwritten.
    const QString copies = inst.root() + "TEMP_ZURUV";
    QDir().mkpath(copies);
    test::writeBytes(copies + "/poj.xml", "an older copy");
    // The copy directory is taken from the XML/AdresarKopie entry of Vigilo.ini in the program
    // directory. A later test shows the section and key also match in lower case.
    platform::IniFile ini(inst.programDirectory() + "Vigilo.ini");
    ini.setText("XML", "AdresarKopie", copies);
    ini.save();
    inst.context.launch.mode = "XML";
    inst.context.launch.orderNumber = "124/24";

    XmlExportMode(inst.context).run();

    // Without this assertion, a missing or empty golden file and an empty output would compare
    // equal and the test would pass.
    const QByteArray golden = test::fileBytes(QStringLiteral(TRANSFER_TEST_DIR "/golden/poj.xml"));
    ASSERT_FALSE(golden.isEmpty());
    const QByteArray written = test::fileBytes(inst.programDirectory() + "poj.xml");
    EXPECT_EQ(written, golden);
    // When the files differ, only the first differing line is reported, numbered from 1. If one
    // file is a prefix of the other, no line differs within the shorter length, and only the
    // EXPECT_EQ above reports the failure.
    if (written != golden) {
        const QList<QByteArray> a = written.split('\n');
        const QList<QByteArray> b = golden.split('\n');
        for (qsizetype i = 0; i < std::min(a.size(), b.size()); ++i) {
            if (a[i] != b[i]) {
                ADD_FAILURE() << "line " << i + 1 << ": " << a[i].toStdString() << " | expected " << b[i].toStdString();
                break;
            }
        }
    }
    EXPECT_EQ(test::fileBytes(copies + "/poj.xml"), golden);
    // A successful export must finish without showing any dialog.
    EXPECT_TRUE(inst.dialogs.shown.empty());
}

TEST_P(XmlExportTest, FollowsTheRulesOfEachCase)
{
    struct Case {
        const char* name;
        QMap<QString, QString> intake;
        QMap<QString, QString> overview;
        // Each expected value is a whole line, indentation included, so a wrong nesting depth also
        // fails.
        QMap<int, QString> lines; // 1-based
    };
    // These four empty representative lines appear at 28–31 for the seller and from 115 for the
    // buyer.
    const QString empty4[] = {"           <rodne_cislo></rodne_cislo>", "           <cislo_op></cislo_op>",
                              "           <jmeno_prijmeni></jmeno_prijmeni>", "           <adresa></adresa>"};
    const Case cases[] = {
        {"company seller",
         {{"OBCAN", "False"}},
         {},
         {{10, "     <obcan_vlastnik>0</obcan_vlastnik>"}, {11, "     <firma_vlastnik>1</firma_vlastnik>"},
          {17, "        <jmeno>Jiří</jmeno>"}, {24, "        <obcanstvi></obcanstvi>"},
          {25, "        <misto_narozeni></misto_narozeni>"}, {26, "        <pohlavi></pohlavi>"},
          {28, empty4[0]}, {29, empty4[1]}, {30, empty4[2]}, {31, empty4[3]},
          {44, "        <rodne_cislo>650101/0001</rodne_cislo>"}, {45, "           <cislo_op>AB123456</cislo_op>"},
          {46, "           <jmeno_prijmeni>Marie Nováková</jmeno_prijmeni>"},
          {47, "           <adresa>Lidická 5, Brno</adresa>"}}},
        {"empty birth number masks",
         {{"RC_PRODAVAJICIHO", "______/____"}, {"RC_ZASTUPCE", "______/____"}, {"PSC_PRODAVAJICIHO", "___ __"}},
         {},
         {{12, "        <rodne_cislo></rodne_cislo>"}, {21, "        <psc></psc>"},
          {28, "        <rodne_cislo></rodne_cislo>"}}},
        {"buyer company with a statutory representative",
         {{"OBCAN_KUPUJICI", "False"}, {"RC_ZAST_KUPUJICI", "700101/1111"}, {"COP_ZAST_KUPUJICI", "X1"}},
         {},
         {{83, "     <obcan_kupujici>0</obcan_kupujici>"}, {84, "     <firma_kupujici>1</firma_kupujici>"},
          {111, "        <obcanstvi></obcanstvi>"}, {115, empty4[0]}, {118, empty4[3]},
          {131, "           <rodne_cislo>700101/1111</rodne_cislo>"}, {132, "           <cislo_op>X1</cislo_op>"}}},
        {"month zero", {{"MESIC_VYROBY", "0"}}, {}, {{60, "     <mesic_vyroby></mesic_vyroby>"}}},
        {"short TipCars field",
         {{"VYKUP_REZERVA1", "ab"}},
         {},
         {{55, "     <model></model>"}, {56, "     <provedeni></provedeni>"}, {66, "     <pocet_mist></pocet_mist>"},
          {68, "     <kod_TIPC></kod_TIPC>"}}},
        {"no party separator",
         {{"VYKUP_REZERVA6", "CZ#Praha#M"}},
         {},
         {{24, "        <obcanstvi></obcanstvi>"}, {111, "        <obcanstvi></obcanstvi>"}}},
        {"identity card issuers without a star",
         {{"PRIJ_REZERVA3", "MěÚ Brno"}},
         {},
         {{14, "        <op_vydan_kym>MěÚ Brno</op_vydan_kym>"}, {101, "        <op_vydan_kym></op_vydan_kym>"}}},
        {"vehicle on offer",
         {},
         {{"STAV_ZAKAZKY", "nabízeno"}},
         {{9, "     <stav_zakazky>nabízeno</stav_zakazky>"}, {95, "     <castka_vcetne_dph>299000</castka_vcetne_dph>"}}},
        {"free-text technical state",
         {{"VARIANTA_TS", "0"}},
         {},
         {{69, "     <pocet_valcu>6</pocet_valcu>"}, {72, "     <vykon_motoru_kw>99</vykon_motoru_kw>"},
          {79, "     <vybava_text>z volného textu</vybava_text>"}}},
        {"unknown technical-state variant takes the checklist",
         {{"VARIANTA_TS", ""}},
         {},
         {{69, "     <pocet_valcu>4</pocet_valcu>"}}},
        {"no vehicle data in the overview",
         {},
         {{"REZ_PREHL5", "a#b"}},
         {{52, "     <kategorie_vozidla></kategorie_vozidla>"}, {67, "     <pocet_naprav></pocet_naprav>"}}},
    };
    // Rows keyed "x" go in before the real order each time, so the export must find "124/24" by
    // its number and not take the first row.
    for (const Case& c : cases) {
        for (const char* table : {"Prijeti.DB", "Prehledy.DB", "TSvyb.DB", "TScheck.DB"})
            test::putSparseRow(inst.session, kAlias, table, "x", {}); // other orders in front
        putOrder(with(intakeFields(), c.intake), with(overviewFields(), c.overview));
        const QStringList lines = document();
        // Every variant must keep exactly 139 lines so that the fixed line numbers stay valid. The
        // assertion also stops the case before lines[...] could index past the end.
        ASSERT_EQ(lines.size(), 139) << c.name;
        for (auto it = c.lines.begin(); it != c.lines.end(); ++it)
            EXPECT_EQ(lines[it.key() - 1], it.value()) << c.name << ", line " << it.key();
        // Each table is created anew from its layout after the case, so the next case's rows do
        // not stack on this case's rows.
        for (const char* table : {"Prijeti.DB", "Prehledy.DB", "TSvyb.DB", "TScheck.DB"})
            store::Table(inst.owner(), kAlias, table).create(test::layoutOf(table));
    }
}

TEST_P(XmlExportTest, EscapesEveryValueOnce)
{
    struct Case {
        QString value;
        QString written;
    };
    // Each value is escaped once: "&" becomes "&#38;" and "<" and ">" become spaces ("<b>" gives "
    // b "). The apostrophe becomes "&apos;", double quotes stay, and 0x1A is dropped. An existing
    // entity is not recognised, so "&apos;" turns into "&#38;apos;".
    const Case cases[] = {
        {"A & B", "A &#38; B"},     {"<b>", " b "},       {"l'auto", "l&apos;auto"},
        {"\"uvozovky\"", "\"uvozovky\""}, {QString("a") + QChar(0x1A) + "b", "ab"}, {"&apos;", "&#38;apos;"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(OrderXmlExport::escape(c.value), c.written) << c.value.toStdString();
}

TEST_P(XmlExportTest, TheCopyIsSkippedSilentlyAndAnUnwritableDocumentWritesNothing)
{
    putOrder();
    const OrderXmlExport exporter(inst.session, kAlias, inst.clock);
    // A copy directory that does not exist still counts as a successful write (Written::Yes) with
    // a full 139-line main file. The directory is not created.
    EXPECT_EQ(exporter.write("124/24", inst.programDirectory(), inst.root() + "no-such-directory"),
              OrderXmlExport::Written::Yes);
    EXPECT_EQ(platform::TextFile::readLines(inst.programDirectory() + "poj.xml")->size(), 139);
    EXPECT_FALSE(QFile::exists(inst.root() + "no-such-directory"));

    QFile::remove(inst.programDirectory() + "poj.xml");
    // A directory with a child now stands at the main file's path, so poj.xml cannot be written
    // there.
    QDir().mkpath(inst.programDirectory() + "poj.xml/blocked");
    const QString copies = inst.root() + "copies";
    QDir().mkpath(copies);
    // When the main document is refused, the copy must not be written either, even though its
    // directory exists.
    EXPECT_EQ(exporter.write("124/24", inst.programDirectory(), copies), OrderXmlExport::Written::Refused);
    EXPECT_FALSE(QFile::exists(copies + "/poj.xml"));
}

TEST_P(XmlExportTest, TheCopyDirectoryHasADefault)
{
    // With no ini entry, the default copy directory is TEMP_ZURUV under the system temporary
    // directory.
    EXPECT_EQ(OrderXmlExport::copyDirectory(inst.programDirectory()), QDir::tempPath() + "/TEMP_ZURUV");
    platform::IniFile ini(inst.programDirectory() + "Vigilo.ini");
    ini.setText("xml", "adresarkopie", "/srv/partner/in");
    ini.save();
    EXPECT_EQ(OrderXmlExport::copyDirectory(inst.programDirectory()), "/srv/partner/in");
}

// A document of empty fields would read as a sold vehicle to the partner.
TEST_P(XmlExportTest, AMissingOrderWritesNothingAndSaysSo)
{
    // The order is stored, but the launch asks for a different number that has no rows.
    putOrder();
    inst.context.launch.mode = "XML";
    inst.context.launch.orderNumber = "999/24";
    XmlExportMode(inst.context).run();
    EXPECT_FALSE(QFileInfo::exists(inst.programDirectory() + "poj.xml"));
    // The dialog text has two spaces on each side of the order number, and the comparison is
    // exact.
    EXPECT_EQ(inst.dialogs.texts(), QStringList{"Zakázka číslo  999/24  neexistuje.  Soubor poj.xml nebyl vytvořen."});
}
