/*
 * Tests the rights check. Rights reads the signed-in user's category from Volba.TXT in the Windows
 * directory, then looks up that category's line in BIN.DDD. Each right has a fixed character
 * position in that line, and a "1" there grants it. Table-driven cases cover no sign-in, grants
 * and refusals in Czech and Slovak, short lines and a missing BIN.DDD. Further tests cover
 * positionOf and a start-up that ends on a refusal before any window opens.
 */
#include "MaintenanceFixture.h"

#include "Vigilo_Form/Vigilo_Form.h"
#include "app/Startup.h"

#include "environment/Rights.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <optional>

using namespace vigilo;
using environment::Language;
using environment::Rights;
using Kind = test::ScriptedDialogs::Kind;

namespace {

// %1 is the category's name; the two spaces before the parenthesis are part of the expected text.
const QString kRefusedCs = QStringLiteral(
    "Pro vstup do této části programu nemáte oprávnění - jste uživatelská kategorie  (%1). ");
const QString kRefusedSk = QStringLiteral(
    "Na vstup do tejto časti programu nemáte oprávnenie - ste užívateľská kategória  (%1). ");
const QString kDamagedCs = QStringLiteral("Soubor BIN.DDD je porušen - kontaktujte autory programu !");
const QString kDamagedSk = QStringLiteral("Súbor BIN.DDD je porušený - kontaktujte autorov programu!");

// A line of BIN.DDD holding "1" everywhere but at the positions given.
QString rightsLine(std::initializer_list<int> refused = {})
{
    // The line has 18 characters, one per right position. Positions are 1-based, so
    // rightsLine({12}) sets index 11 to '0'.
    QString line(18, QLatin1Char('1'));
    for (int position : refused)
        line[position - 1] = QLatin1Char('0');
    return line;
}

} // namespace

TEST(Rights, ChecksTheSignedInCategory)
{
    struct Case {
        const char* name;
        std::optional<QStringList> volba;
        std::optional<QStringList> bin;
        const char* right;
        Language language;
        bool granted;
        std::vector<test::ScriptedDialogs::Shown> shown;
    };
    // Category c reads the third line, where position 12, STORNO_PROD, is refused.
    const QStringList storeRefusedForC{rightsLine(), rightsLine(), rightsLine({12}), rightsLine()};
    // With no Volba.TXT, or an empty first line, every right is granted. Otherwise the category is
    // the last character of a short first line, or the 30th of a longer one (29 x's then "ba"
    // gives b, the second line). A line too short for the right's position refuses it. A missing
    // BIN.DDD first warns that the file is damaged, then refuses with an empty category name.
    const Case cases[] = {
        {"nobody signed in", std::nullopt, storeRefusedForC, "STORNO_PROD", Language::Czech, true, {}},
        {"an empty first line", QStringList{"", "", "jmeno"}, storeRefusedForC, "STORNO_PROD", Language::Czech,
         true, {}},
        {"granted to c", QStringList{"kategorie c"}, QStringList{rightsLine(), rightsLine(), rightsLine(), rightsLine()},
         "STORNO_PROD", Language::Czech, true, {}},
        {"refused to c", QStringList{"kategorie c"}, storeRefusedForC, "STORNO_PROD", Language::Czech, false,
         {{Kind::Warning, kRefusedCs.arg("administrativní pracovník"), " Upozornění ..."}}},
        {"refused to c in Slovak", QStringList{"kategorie c"}, storeRefusedForC, "STORNO_PROD", Language::Slovak,
         false, {{Kind::Warning, kRefusedSk.arg("administrativní pracovník"), " Upozornenie ..."}}},
        {"another right of c is still granted", QStringList{"kategorie c"}, storeRefusedForC, "SMAZ_VOZ",
         Language::Czech, true, {}},
        {"the 30th character of a longer first line counts", QStringList{QString(29, 'x') + "ba"},
         QStringList{rightsLine(), rightsLine({1}), rightsLine(), rightsLine()}, "SMAZ_VOZ", Language::Czech, false,
         {{Kind::Warning, kRefusedCs.arg("technik"), " Upozornění ..."}}},
        {"a line too short for the right", QStringList{"d"}, QStringList{rightsLine(), rightsLine(), rightsLine(), "1"},
         "STORNO_PROD", Language::Czech, false, {{Kind::Warning, kRefusedCs.arg("nepřihlášený uživatel"), " Upozornění ..."}}},
        {"no BIN.DDD", QStringList{"a"}, std::nullopt, "SMAZ_VOZ", Language::Czech, false,
         {{Kind::Warning, kDamagedCs, "Upozornění ..."}, {Kind::Warning, kRefusedCs.arg(""), " Upozornění ..."}}},
        {"no BIN.DDD in Slovak", QStringList{"a"}, std::nullopt, "SMAZ_VOZ", Language::Slovak, false,
         {{Kind::Warning, kDamagedSk, "Upozornenie ..."}, {Kind::Warning, kRefusedSk.arg(""), " Upozornenie ..."}}},
    };
    test::TestInstallation inst;
    const QString windows = inst.root() + "WINDOWS/";
    QDir().mkpath(windows);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        inst.dialogs.clear();
        // Both files are removed before each case so that one case's files never reach the next.
        QFile::remove(windows + "Volba.TXT");
        QFile::remove(inst.root() + "Data/DataMenu/BIN.DDD");
        if (c.volba)
            inst.writeFile("WINDOWS/Volba.TXT", *c.volba);
        if (c.bin)
            inst.writeFile("Data/DataMenu/BIN.DDD", *c.bin);

        // Rights is built per case because the language is a constructor argument.
        const Rights rights(inst.context.environment.installationRoot(), windows, c.language, inst.dialogs);
        EXPECT_EQ(rights.check(c.right), c.granted);
        // The size is asserted so the loop below never indexes past the shown dialogs.
        ASSERT_EQ(inst.dialogs.shown.size(), c.shown.size());
        for (size_t i = 0; i < c.shown.size(); ++i) {
            EXPECT_EQ(inst.dialogs.shown[i].kind, c.shown[i].kind);
            EXPECT_EQ(inst.dialogs.shown[i].text, c.shown[i].text);
            EXPECT_EQ(inst.dialogs.shown[i].caption, c.shown[i].caption);
        }
    }
}

TEST(Rights, PositionsOfTheRights)
{
    EXPECT_EQ(Rights::positionOf("SMAZ_VOZ"), 1);
    EXPECT_EQ(Rights::positionOf("STORNO_PROD"), 12);
    EXPECT_EQ(Rights::positionOf("SLEVY_VOZ"), 14);
    EXPECT_EQ(Rights::positionOf("OBN_ZAL"), 16); // position 15 belongs to no right
    EXPECT_EQ(Rights::positionOf("UZIVATELE"), 18);
    // The lookup is case-sensitive: an unknown or lower-case name gives 0.
    EXPECT_EQ(Rights::positionOf("smaz_voz"), 0);
}

class RightsAtStart : public test::MaintenanceFixture {};

TEST_F(RightsAtStart, ARefusalEndsTheStartBeforeAnyWindow)
{
    inst.writeFile("WINDOWS/Volba.TXT", {"uzivatel b"});
    // User b's second line refuses position 1, SMAZ_VOZ. That right stops the SMAZAT start, while
    // STORNO and PREC-ZAK go on.
    inst.writeFile("Data/DataMenu/BIN.DDD", {rightsLine(), rightsLine({1}), rightsLine(), rightsLine()});
    struct Case {
        const char* argument;
        bool goesOn;
    };
    for (const Case& c : {Case{"SMAZAT*55", false}, Case{"STORNO*55", true}, Case{"PREC-ZAK*55", true}}) {
        SCOPED_TRACE(c.argument);
        inst.dialogs.clear();
        bool windowOpened = false;
        TForm_Vigilo main(inst.context, *inst.data);
        app::Startup startup(inst.context, *inst.data, main, [&windowOpened](environment::Mode) { windowOpened = true; });
        // prepare returns false on a refusal. dispatch, the step that opens a window, is run only
        // when prepare returns true.
        const bool goesOn = startup.prepare(c.argument);
        EXPECT_EQ(goesOn, c.goesOn);
        if (goesOn)
            startup.dispatch();
        EXPECT_EQ(windowOpened, c.goesOn);
        EXPECT_EQ(inst.dialogs.texts(), c.goesOn ? QStringList{} : QStringList{kRefusedCs.arg("technik")});
    }
}
