/*
 * Tests how a program start protects or unprotects the Prijeti and Pokladna tables, depending on
 * marker files in the program directory, and how a start ends when a table is held or damaged.
 * Each Start builds its own session, scripted dialogs, data module, form and Startup, then runs
 * prepare in its constructor. The fixture's installation persists across the Starts within one
 * test, so a later Start sees what an earlier one left on disk. The tests then check the dialog
 * texts, the protection state, the file bytes and whether later preparation steps ran.
 */
#include "ProtectionFixture.h"

#include "Vigilo_Form/Vigilo_Form.h"
#include "app/Startup.h"
#include "environment/TableProtection.h"
#include "store/EngineError.h"

#include <QDir>
#include <QFileInfo>

using namespace vigilo;
using environment::TableProtection;
using test::ScriptedDialogs;

namespace {

// One start of the program on the installation, prepared as main prepares
// it: its own session (not hardened, no passwords), dialogs and data module.
struct Start {
    Start(const QString& programDirectory, const QString& argument, int busyTimeoutMs = 5000)
    {
        context.programDirectory = programDirectory;
        session.loadAliases(programDirectory);
        session.setBusyTimeout(busyTimeoutMs);
        // The prompt is answered by the scripted dialogs, so a test can queue answers in
        // dialogs.passwords before opening a protected table.
        session.setPasswordPrompt([this](const QString& table) { return dialogs.tablePassword(table); });
        context.identity = environment::InstallationIdentity::read(programDirectory);
        form = std::make_unique<TForm_Vigilo>(context, data);
        // The mode callback does nothing, so only the state that prepare leaves behind is
        // observed.
        startup = std::make_unique<app::Startup>(context, data, *form, [](environment::Mode) {});
        // Preparation runs in the constructor, so building a Start is a whole start; its result is
        // kept in prepared.
        prepared = startup->prepare(argument);
    }

    store::Session session;
    ScriptedDialogs dialogs;
    // The clock is fixed so that every start sees the same date.
    platform::FixedClock clock{QDate(2024, 12, 9)};
    // Members are built in declaration order, so session, dialogs and clock exist before the
    // context takes them.
    environment::Context context{session, dialogs, clock};
    orders::TData data{session, QString()};
    std::unique_ptr<TForm_Vigilo> form;
    std::unique_ptr<app::Startup> startup;
    bool prepared = false;
};

const QString kArgument = QStringLiteral("ZPR-VYK*1/24");
// Expected texts in the order the tables are processed, Prijeti first; the double space is part of
// the exact match.
const QStringList kProtectedTexts{"Tabulka  Prijeti.db BYLA ZAŠIFROVÁNA", "Tabulka  Pokladna.db BYLA ZAŠIFROVÁNA"};
const QStringList kRemovedTexts{"Šifrování TABULKY Prijeti.db zrušeno", "Šifrování TABULKY Pokladna.db zrušeno"};

class ProtectedStartTest : public ::testing::Test {
protected:
    test::TestInstallation inst;

    // Seeds one Prijeti row with order number 1/24 and name Jan, and two Pokladna rows, so later
    // reads can show the data survived protection.
    void SetUp() override
    {
        inst.data->TablePrijeti.open();
        inst.data->TablePrijeti.append();
        inst.data->TablePrijeti.setText("CIS_ZAK", "1/24");
        inst.data->TablePrijeti.setText("JMENO_PRODAVAJICIHO", "Jan");
        inst.data->TablePrijeti.post();
        inst.data->TablePrijeti.close();
        test::appendRows(inst.data->TablePokladna, {"1/24", "2/24"});
    }

    // Present creates an empty marker file through the installation helper; absent deletes it from
    // the program directory.
    void setMarker(const QString& name, bool present)
    {
        const QString path = inst.programDirectory() + name;
        if (present)
            inst.writeFile("PRG/" + name, {});
        else
            QFile::remove(path);
    }

    bool isProtected(store::Table& table) { return TableProtection::isProtected(table); }
    store::Table& prijeti() { return inst.data->TablePrijeti; }
    store::Table& pokladna() { return inst.data->TablePokladna; }
};

} // namespace

TEST_F(ProtectedStartTest, TheFirstStartProtectsBothTablesInOrderAndTheNextSaysNothing)
{
    setMarker("GDPR_activ.ddd", true);
    Start first(inst.programDirectory(), kArgument);
    ASSERT_TRUE(first.prepared) << first.dialogs.texts().join('\n').toStdString();
    EXPECT_EQ(first.dialogs.texts(), kProtectedTexts);
    // Filtering by Message kind gives the same list as all texts, so every dialog on the first
    // start was a message.
    EXPECT_EQ(first.dialogs.texts(ScriptedDialogs::Kind::Message), kProtectedTexts);
    EXPECT_TRUE(isProtected(prijeti()));
    EXPECT_TRUE(isProtected(pokladna()));
    EXPECT_FALSE(isProtected(inst.data->TablePrehledy));
    // The overview query being open shows that prepare continued past the protection step.
    EXPECT_TRUE(first.data.QueryPrehledy.isOpen()); // the preparation went on

    Start next(inst.programDirectory(), kArgument);
    ASSERT_TRUE(next.prepared);
    // The second start finds the tables already protected, so it shows no dialog at all.
    EXPECT_TRUE(next.dialogs.shown.empty());
    // The session holds the password: the tables open without a prompt.
    EXPECT_EQ(test::orderNumbers(next.data.TablePokladna), QStringList({"1/24", "2/24"}));
    next.data.TablePrijeti.open();
    EXPECT_EQ(next.data.TablePrijeti.text("JMENO_PRODAVAJICIHO"), "Jan");
    EXPECT_TRUE(next.dialogs.shown.empty());
}

TEST_F(ProtectedStartTest, BothMarkersTakeTheProtectionOffAndTheNextStartSaysNothing)
{
    setMarker("GDPR_activ.ddd", true);
    ASSERT_TRUE(Start(inst.programDirectory(), kArgument).prepared);
    // The protection marker stays and a second marker is added; this start must undo the
    // protection done by the first.
    setMarker("Kontrola_STK.ddd", true);

    Start reversing(inst.programDirectory(), kArgument);
    ASSERT_TRUE(reversing.prepared) << reversing.dialogs.texts().join('\n').toStdString();
    EXPECT_EQ(reversing.dialogs.texts(ScriptedDialogs::Kind::Message), kRemovedTexts);
    // Only the two removal messages were shown, with no password prompt or warning.
    EXPECT_EQ(reversing.dialogs.shown.size(), 2u);
    EXPECT_FALSE(isProtected(prijeti()));
    EXPECT_FALSE(isProtected(pokladna()));

    Start next(inst.programDirectory(), kArgument);
    ASSERT_TRUE(next.prepared);
    EXPECT_TRUE(next.dialogs.shown.empty());
    EXPECT_FALSE(isProtected(prijeti()));
    // Plain again: any engine reads them, no password given.
    EXPECT_EQ(test::orderNumbers(pokladna()), QStringList({"1/24", "2/24"}));
    // The fixture's own session holds no password, yet it read Pokladna above, which shows the
    // file is plain.
    EXPECT_TRUE(inst.session.passwords().isEmpty());
}

TEST_F(ProtectedStartTest, WithoutTheMarkerAProtectedTableAsksAndAWrongAnswerChangesNothing)
{
    setMarker("GDPR_activ.ddd", true);
    ASSERT_TRUE(Start(inst.programDirectory(), kArgument).prepared);
    setMarker("GDPR_activ.ddd", false);
    // The snapshot is taken after protection, so the comparison at the end shows that the failed
    // open wrote nothing.
    const QByteArray before = test::fileBytes(prijeti().path());

    Start start(inst.programDirectory(), kArgument);
    ASSERT_TRUE(start.prepared);
    EXPECT_TRUE(start.dialogs.shown.empty());
    // Without the marker, the start neither prompts nor stores a password, so the table stays
    // locked to this session.
    EXPECT_TRUE(start.session.passwords().isEmpty());

    // One wrong answer, then nullopt, which ends the prompting.
    start.dialogs.passwords = {QStringLiteral("spatne"), std::nullopt};
    try {
        start.data.TablePrijeti.open();
        FAIL() << "a protected table opened with a wrong answer";
    } catch (const store::EngineError& e) {
        EXPECT_TRUE(e.message().startsWith("Invalid password or damaged table.")) << e.message().toStdString();
    }
    ASSERT_EQ(start.dialogs.shown.size(), 2u); // asked, a wrong answer, asked again, given up
    EXPECT_EQ(start.dialogs.shown[0].kind, ScriptedDialogs::Kind::Password);
    // The prompt names the table file as the dialog text.
    EXPECT_EQ(start.dialogs.shown[0].text, "Prijeti.DB");
    EXPECT_EQ(test::fileBytes(prijeti().path()), before);
}

TEST_F(ProtectedStartTest, ATableHeldByAnotherProgramEndsThePreparationWithTheEnginesMessage)
{
    // The test is skipped when no sqlcipher shell is available to hold the table open.
    if (test::sqlcipherShell().isEmpty())
        GTEST_SKIP() << "the sqlcipher shell plays the other program";
    setMarker("GDPR_activ.ddd", true);
    const QByteArray before = test::fileBytes(prijeti().path());
    {
        test::OtherProgram records(prijeti().path());
        ASSERT_TRUE(records.holds());
        // A 100 ms busy timeout instead of 5000 makes the held table fail quickly.
        Start start(inst.programDirectory(), kArgument, 100);
        EXPECT_FALSE(start.prepared);
        // A failed preparation leaves exit code 1 on the Startup.
        EXPECT_EQ(start.startup->exitCode(), 1);
        ASSERT_EQ(start.dialogs.shown.size(), 1u);
        EXPECT_EQ(start.dialogs.shown[0].kind, ScriptedDialogs::Kind::Warning);
        EXPECT_EQ(start.dialogs.shown[0].caption, "Upozornění ...");
        // The engine's message in the lot's language, naming the table and its directory.
        const QFileInfo table(prijeti().path());
        EXPECT_EQ(start.dialogs.shown[0].text,
                  "Tabulku právě používá jiný program nebo uživatel. Zkuste to znovu, až ji uvolní.\nTabulka: "
                      + table.fileName() + "\nAdresář: " + QDir::toNativeSeparators(table.path()));
        // Nothing after the failed step ran: no overview, no caption, no argument.
        EXPECT_FALSE(start.data.QueryPrehledy.isOpen());
        EXPECT_TRUE(start.form->windowTitle().isEmpty());
        EXPECT_TRUE(start.context.launch.mode.isEmpty());
        // The other program still holds the table after the warning, so the start gave up without
        // taking the table over.
        EXPECT_TRUE(records.holds());
    }
    // Once the holder is released, Prijeti is byte for byte as before and no scratch files remain
    // in the data directory.
    EXPECT_EQ(test::fileBytes(prijeti().path()), before);
    EXPECT_FALSE(isProtected(pokladna())); // the second table was not reached
    EXPECT_TRUE(test::scratchFiles(inst.dataDirectory()).isEmpty());

    // The same markers on a free table now give the normal first-start protection messages.
    Start later(inst.programDirectory(), kArgument); // the other program is done
    EXPECT_TRUE(later.prepared);
    EXPECT_EQ(later.dialogs.texts(), kProtectedTexts);
}

// Every start reads the overview table before the caption, the earlier work
// and the argument: held or damaged, it ends a watch at the same point with
// the same message as any other start.
TEST_F(ProtectedStartTest, AHeldOrDamagedOverviewTableEndsEveryStartAtTheSamePoint)
{
    if (test::sqlcipherShell().isEmpty())
        GTEST_SKIP() << "the sqlcipher shell plays the other program";
    const QString overview = inst.dataDirectory() + "Prehledy.DB";
    const QString arguments[] = {kArgument, "HLIDANI", "HLIDANI_ZPRG", "HLIDANI_STK", "HLIDANI_RUCENI"};
    // Runs one start per argument. Each must end unprepared with exit code 1, with a last warning
    // naming Prehledy.DB, and with the same dialog texts as the first argument.
    const auto expectSameEnd = [&](const char* state) {
        SCOPED_TRACE(state);
        QStringList firstShown;
        for (const QString& argument : arguments) {
            SCOPED_TRACE(argument.toStdString());
            Start start(inst.programDirectory(), argument, 100);
            EXPECT_FALSE(start.prepared);
            EXPECT_EQ(start.startup->exitCode(), 1);
            ASSERT_FALSE(start.dialogs.shown.empty());
            EXPECT_EQ(start.dialogs.shown.back().kind, ScriptedDialogs::Kind::Warning);
            EXPECT_TRUE(start.dialogs.shown.back().text.contains("Prehledy.DB"))
                << start.dialogs.shown.back().text.toStdString();
            const QStringList shown = start.dialogs.texts();
            // The first argument's texts become the reference for the others.
            if (firstShown.isEmpty())
                firstShown = shown;
            EXPECT_EQ(shown, firstShown);
            EXPECT_TRUE(start.form->windowTitle().isEmpty());
            EXPECT_TRUE(start.context.launch.mode.isEmpty());
        }
    };
    {
        test::OtherProgram records(overview);
        ASSERT_TRUE(records.holds());
        expectSameEnd("held");
    }
    QFile damaged(overview);
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    // Overwrites the overview file with 4096 'x' bytes so the engine cannot read it.
    damaged.write(QByteArray(4096, 'x'));
    damaged.close();
    expectSameEnd("damaged");
}
