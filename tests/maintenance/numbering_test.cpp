/*
 * Checks the order-number series kept in INI/cislovani.ini. Each test writes the file, builds a
 * NumberingSeries over a fixed clock and scripted dialogs, then compares what issue, preview and
 * commit return with what was written back. Automatic series format a counter with a prefix or the
 * two-digit year. Manual series ask a dialog and write nothing, and refused input raises UserError
 * with the file left as it was. The last tests run concurrent issuers on one file, a server series
 * blocked by another workstation's advisory lock, and the heading given to the manual entry
 * dialog.
 */
#include "EngineParam.h"
#include "ScriptedDialogs.h"
#include "TestInstallation.h"

#include "orders/Numbering.h"
#include "platform/Error.h"
#include "platform/IniFile.h"
#include "platform/TextFile.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <mutex>
#include <thread>

using namespace vigilo;
using orders::NumberingSeries;
using orders::OrderKind;

namespace {

class NumberingTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // The fixed date makes the current two-digit year 24, which every expected number below relies
    // on.
    platform::FixedClock clock{QDate(2024, 12, 9)};
    test::ScriptedDialogs dialogs;

    // writeIni writes into INI/, so the folder must exist before any test writes the file;
    // AMissingFileReadsAsDefaults still starts with no file in it.
    void SetUp() override { ASSERT_TRUE(QDir(dir.path()).mkpath("INI")); }
    QString dataDirectory() const { return dir.path() + "/"; }
    QString iniPath() const { return dir.path() + "/INI/cislovani.ini"; }
    void writeIni(const QStringList& lines) { platform::TextFile::writeLines(iniPath(), lines); }
    QByteArray iniBytes() const
    {
        QFile f(iniPath());
        // A file that cannot be opened yields an empty array instead of failing the fixture.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QString stored(const QString& section, const QString& key) const
    {
        return platform::IniFile(iniPath()).text(section, key);
    }
    // A new series on every call, so anything one issue hands to the next has to go through the
    // file.
    NumberingSeries series() { return NumberingSeries(dataDirectory(), clock); }
};

} // namespace

TEST_F(NumberingTest, IssuesAndWritesTheSeriesBack)
{
    struct Case {
        const char* name;
        QStringList ini;
        OrderKind kind;
        QString issued;
        QString section; // where the series was written back
        // The expected Cislo, Predcisli and Poradi values in section after the issue; Cislo is the
        // number the next issue would give.
        QString cislo, predcisli, poradi;
    };
    // In year mode the counter comes before the year: Predcisli=23 is not the current 24, so the
    // counter restarts at 1, 1/24 is issued, and 2/24 is stored with Poradi 2. With Doplnit_Rok=0
    // the prefix comes first and Kod sets the width, three digits for Kod=2 and four for Kod=3; a
    // wider counter such as 12345 is written whole.
    const Case cases[] = {
        {"new year restarts the counter",
         {"[Zprostredkovani]", "Predcisli=23", "Poradi=57", "Lomitko=1", "Doplnit_Rok=1"},
         OrderKind::Mediation, "1/24", "Zprostredkovani", "2/24", "24", "2"},
        {"same year goes on, no separator",
         {"[Zprostredkovani]", "Predcisli=24", "Poradi=124", "Lomitko=0"},
         OrderKind::Mediation, "12424", "Zprostredkovani", "12524", "24", "125"},
        {"prefix, separator and padding to three",
         {"[Zprostredkovani]", "Predcisli=A", "Lomitko=1", "Kod=2", "Poradi=99", "Doplnit_Rok=0"},
         OrderKind::Mediation, "A/099", "Zprostredkovani", "A/100", "A", "100"},
        {"a counter longer than the padding is not padded",
         {"[Odkoupeni]", "Kod=3", "Poradi=12345", "Doplnit_Rok=0"},
         OrderKind::Buyout, "12345", "Odkoupeni", "12346", "", "12346"},
        {"leading zeros of the stored counter vanish",
         {"[Zprostredkovani]", "Predcisli=B", "Kod=3", "Poradi=007", "Doplnit_Rok=0"},
         OrderKind::Mediation, "B0007", "Zprostredkovani", "B0008", "B", "8"},
        {"buyouts from the mediation series",
         {"[Zprostredkovani]", "Predcisli=24", "Poradi=41", "Lomitko=1", "[Odkoupeni]", "JakoZprostr=1",
          "Predcisli=24", "Poradi=5"},
         OrderKind::Buyout, "41/24", "Zprostredkovani", "42/24", "24", "42"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeIni(c.ini);
        // The heading is used only by manual series, and no case here sets Rucne.
        EXPECT_EQ(series().issue(c.kind, dialogs, "Zprostředkování"), c.issued);
        EXPECT_EQ(stored(c.section, "Cislo"), c.cislo);
        EXPECT_EQ(stored(c.section, "Predcisli"), c.predcisli);
        EXPECT_EQ(stored(c.section, "Poradi"), c.poradi);
    }
    // Every case numbers automatically, so no dialog may have been shown anywhere in the loop.
    EXPECT_TRUE(dialogs.shown.empty());
}

// A number longer than the order tables' CIS_ZAK would be stored cut, as
// another order's number: it is refused and the series stays as it was.
TEST_F(NumberingTest, ANumberThatDoesNotFitIsNeverIssued)
{
    struct Case {
        QStringList ini;
        OrderKind kind;
        QString typed;
        QString message;
    };
    // The limit is ten characters. A buyout is checked with the leading V that the message shows,
    // so ten typed digits become V1234567890, eleven characters. The last case is refused for its
    // characters, not its length.
    const Case cases[] = {
        {{"[Zprostredkovani]", "Predcisli=ABCDEFGHIJKLMN", "Lomitko=1", "Poradi=1234567", "Doplnit_Rok=0"},
         OrderKind::Mediation, {},
         "Číslo zakázky  ABCDEFGHIJ/1234  je delší než 10 znaků a nelze je uložit.  Nic nebylo změněno."},
        {{"[Odkoupeni]", "Predcisli=2026", "Lomitko=1", "Poradi=10000", "Doplnit_Rok=0"}, OrderKind::Buyout, {},
         "Číslo zakázky  V2026/10000  je delší než 10 znaků a nelze je uložit.  Nic nebylo změněno."},
        {{"[Odkoupeni]", "Rucne=1"}, OrderKind::Buyout, "1234567890",
         "Číslo zakázky  V1234567890  je delší než 10 znaků a nelze je uložit.  Nic nebylo změněno."},
        {{"[Zprostredkovani]", "Rucne=1"}, OrderKind::Mediation, "..\\..\\X",
         "Číslo zakázky  ..\\..\\X  obsahuje nepřípustné znaky (\\ : * ? \" < > | nebo ..).  Nic nebylo změněno."},
    };
    for (const Case& c : cases) {
        writeIni(c.ini);
        // The file is compared line by line, so a refusal must leave every key and value as it
        // was.
        const QByteArray before = platform::TextFile::readLines(iniPath())->join("\n").toUtf8();
        // Only the manual cases push a typed number, which their manual-entry dialog returns.
        if (!c.typed.isEmpty())
            dialogs.manualNumbers.push_back(c.typed);
        try {
            series().issue(c.kind, dialogs, "Zprostředkování");
            ADD_FAILURE() << "issued for " << c.message.toStdString();
        } catch (const UserError& e) {
            EXPECT_EQ(e.message(), c.message);
        }
        EXPECT_EQ(platform::TextFile::readLines(iniPath())->join("\n").toUtf8(), before);
    }
}

TEST_F(NumberingTest, JakoZprostrLeavesTheBuyoutSeriesAlone)
{
    writeIni({"[Zprostredkovani]", "Predcisli=24", "Poradi=41", "[Odkoupeni]", "JakoZprostr=1", "Predcisli=24",
              "Poradi=5"});
    // JakoZprostr makes the buyout draw from the mediation series, so Odkoupeni keeps Poradi 5 and
    // gets no Cislo key.
    series().issue(OrderKind::Buyout, dialogs, {});
    EXPECT_EQ(stored("Odkoupeni", "Poradi"), "5");
    EXPECT_FALSE(platform::IniFile(iniPath()).hasKey("Odkoupeni", "Cislo"));
}

TEST_F(NumberingTest, AMissingFileReadsAsDefaults)
{
    // With no file the defaults act as year mode without a separator: counter 1 and year 24 give
    // 124, and 224 is stored as the next number.
    EXPECT_EQ(series().issue(OrderKind::Mediation, dialogs, {}), "124");
    EXPECT_EQ(stored("Zprostredkovani", "Cislo"), "224");
    EXPECT_EQ(stored("Zprostredkovani", "Predcisli"), "24");
    EXPECT_EQ(stored("Zprostredkovani", "Poradi"), "2");
    EXPECT_EQ(series().issue(OrderKind::Buyout, dialogs, {}), "124"); // its own series
}

TEST_F(NumberingTest, ManualEntryWritesNothing)
{
    // Rucne=1 leaves the number to the user; Predcisli=23 would otherwise set off a year restart.
    writeIni({"[Odkoupeni]", "Rucne=1", "Predcisli=23", "Poradi=9"});
    const QByteArray before = iniBytes();
    // The second typed number is empty, and issue returns it empty instead of failing.
    dialogs.manualNumbers = {"55", ""};
    EXPECT_EQ(series().issue(OrderKind::Buyout, dialogs, "Výkup vozidla"), "55");
    EXPECT_EQ(series().issue(OrderKind::Buyout, dialogs, "Výkup vozidla"), "");
    // Each issue shows the manual dialog once, with the heading passed to it.
    EXPECT_EQ(dialogs.texts(test::ScriptedDialogs::Kind::ManualNumber),
              QStringList({"Výkup vozidla", "Výkup vozidla"}));
    EXPECT_EQ(iniBytes(), before); // not even the year restart

    // Preview and commit of a manual series report manual with an empty number and write nothing
    // either.
    const auto preview = series().preview(OrderKind::Buyout);
    EXPECT_TRUE(preview.manual);
    EXPECT_TRUE(preview.number.isEmpty());
    EXPECT_TRUE(series().commit(OrderKind::Buyout).isEmpty());
    EXPECT_EQ(iniBytes(), before);
}

TEST_F(NumberingTest, ACounterThatIsNoNumberFailsAndWritesNothing)
{
    // An empty counter, one with trailing letters and one with no digits all fail. The message
    // names the section and quotes the stored value.
    for (const QString& poradi : {QString(), QStringLiteral("12a"), QStringLiteral("x")}) {
        SCOPED_TRACE(poradi.toStdString());
        writeIni({"[Zprostredkovani]", "Doplnit_Rok=0", "Predcisli=A", "Poradi=" + poradi});
        const QByteArray before = iniBytes();
        try {
            series().issue(OrderKind::Mediation, dialogs, {});
            FAIL() << "a number was issued";
        } catch (const UserError& e) {
            EXPECT_TRUE(e.message().contains("Zprostredkovani")) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains("\"" + poradi + "\"")) << e.message().toStdString();
        }
        // commit and preview read the same counter and must fail the same way, still without
        // writing.
        EXPECT_THROW(series().commit(OrderKind::Mediation), UserError);
        EXPECT_THROW(series().preview(OrderKind::Mediation), UserError);
        EXPECT_EQ(iniBytes(), before);
    }
    // With Slovak chosen, the same failure is reported in Slovak.
    NumberingSeries slovak(dataDirectory(), clock, environment::Language::Slovak);
    try {
        slovak.issue(OrderKind::Mediation, dialogs, {});
        FAIL() << "a number was issued";
    } catch (const UserError& e) {
        EXPECT_TRUE(e.message().startsWith("Číselný rad zákaziek")) << e.message().toStdString();
    }
}

TEST_F(NumberingTest, PreviewWritesNothingAndCommitIssuesIt)
{
    writeIni({"[Zprostredkovani]", "Predcisli=24", "Poradi=7", "Lomitko=1"});
    const QByteArray before = iniBytes();
    // preview gives the number commit would issue, 7/24, without moving the counter. commit then
    // issues that same number and stores Poradi 8.
    const auto preview = series().preview(OrderKind::Mediation);
    EXPECT_FALSE(preview.manual);
    EXPECT_EQ(preview.number, "7/24");
    EXPECT_EQ(iniBytes(), before);
    EXPECT_EQ(series().commit(OrderKind::Mediation), "7/24");
    EXPECT_EQ(stored("Zprostredkovani", "Poradi"), "8");
    EXPECT_EQ(series().preview(OrderKind::Mediation).number, "8/24");
}

TEST_F(NumberingTest, ConcurrentIssuersNeverShareANumber)
{
    // Four issuers of 40 numbers each start from Poradi=1, so 160 distinct numbers are expected.
    writeIni({"[Zprostredkovani]", "Predcisli=24", "Poradi=1", "Lomitko=1"});
    constexpr int kIssuers = 4;
    constexpr int kEach = 40;
    // The mutex guards only the shared result list. The series objects get no exclusion from the
    // test, so whatever keeps them apart must come from NumberingSeries itself.
    std::mutex guard;
    QStringList issued;
    std::vector<std::thread> issuers;
    for (int t = 0; t < kIssuers; ++t) {
        issuers.emplace_back([&] {
            // Each thread has its own scripted dialogs, so the threads share no dialog state.
            test::ScriptedDialogs none;
            for (int i = 0; i < kEach; ++i) {
                // Each issue as its own program would: a series object of its own.
                NumberingSeries own(dataDirectory(), clock);
                // Odd rounds commit and even rounds issue, so both paths take part in the race.
                const QString number = i % 2 ? own.commit(OrderKind::Mediation)
                                             : own.issue(OrderKind::Mediation, none, {});
                const std::lock_guard<std::mutex> lock(guard);
                issued << number;
            }
        });
    }
    for (std::thread& t : issuers)
        t.join();
    ASSERT_EQ(issued.size(), kIssuers * kEach);
    // A set as large as the list means no number was issued twice.
    EXPECT_EQ(QSet<QString>(issued.begin(), issued.end()).size(), kIssuers * kEach);
    // Poradi holds the next counter, so 161 means no increment was lost.
    EXPECT_EQ(stored("Zprostredkovani", "Poradi"), QString::number(kIssuers * kEach + 1));
}

// Workstations whose file locks over a network share fail still take turns:
// the series of a server alias also holds the server's advisory lock of the
// alias's series, and one held by another workstation beyond the busy
// timeout issues nothing.
TEST(NumberingOnServer, TheSeriesWaitsForTheServersLockOfItsAlias)
{
    test::TestInstallation inst(test::Engine::Server);
    VIGILO_SKIP_WITHOUT_SERVER(inst);
    // Each environment gets its own file at Poradi 7, so both aliases' series start from the same
    // number.
    for (const char* environment : {"DATA", "DATA2"})
        platform::TextFile::writeLines(inst.dataDirectory(environment) + "INI/cislovani.ini",
                                       {"[Zprostredkovani]", "Predcisli=24", "Poradi=7", "Lomitko=1"});
    // A short busy timeout makes the blocked commit give up quickly instead of waiting on the
    // lock.
    inst.session.setBusyTimeout(200);
    // A separate connection acts as the other workstation. Its lock is keyed by the hashes of the
    // file name and the alias.
    const store::pg::Connection workstation = test::connectServer(inst.session, "ZURUV1");
    const auto lockOf = [&](const char* call, const char* alias) {
        store::pg::exec(workstation.get(),
                        std::string("SELECT ") + call + "(hashtext('cislovani.ini'), hashtext('" + alias + "'))", "test");
    };
    lockOf("pg_advisory_lock", "ZURUV1");

    // This series is built on the session and an alias, not on a data directory.
    NumberingSeries held(inst.session, "ZURUV1", inst.clock);
    try {
        held.commit(OrderKind::Mediation);
        FAIL() << "a number was issued while another workstation held the series";
    } catch (const UserError& e) {
        EXPECT_TRUE(e.message().startsWith("Číselnou řadu zakázek nelze zamknout (//")) << e.message().toStdString();
    }
    // The refused commit left the counter untouched.
    EXPECT_EQ(platform::IniFile(inst.dataDirectory() + "INI/cislovani.ini").text("Zprostredkovani", "Poradi"), "7");
    // another alias's series is not held
    EXPECT_EQ(NumberingSeries(inst.session, "ZURUV2", inst.clock).commit(OrderKind::Mediation), "7/24");

    // Once the lock is released, the same object commits 7/24, the number it was refused before,
    // and stores Poradi 8.
    lockOf("pg_advisory_unlock", "ZURUV1");
    EXPECT_EQ(held.commit(OrderKind::Mediation), "7/24");
    EXPECT_EQ(platform::IniFile(inst.dataDirectory() + "INI/cislovani.ini").text("Zprostredkovani", "Poradi"), "8");
}

TEST(ManualEntryHeading, NamesTheKindOfOrder)
{
    // ZPR-VYK gets the buyout heading, VYK-ZPR the sale mediation heading, and another word, here
    // PRESUN, the plain mediation heading.
    EXPECT_EQ(orders::manualEntryHeading("ZPR-VYK"), QStringLiteral("Výkup vozidla"));
    EXPECT_EQ(orders::manualEntryHeading("VYK-ZPR"), QStringLiteral("Zprostředkování prodeje"));
    EXPECT_EQ(orders::manualEntryHeading("PRESUN"), QStringLiteral("Zprostředkování"));
}
