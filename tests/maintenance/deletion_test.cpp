/*
 * Deletion of an order is tested on file tables, on the server and on a workstation role.
 * OrderDeletion::deleteOrder removes the order's rows from the intake, overview and both
 * technical-state tables. It also removes its photographs with their _MAX and _WEB variants, but
 * leaves notes and scans alone and reports the deletion once. DeletionOperation::run adds the
 * cash-book and wages steps, asking questions that scripted answers settle. A locked table or a
 * missing right leaves the order whole, and photo deletions recorded as pending work are finished
 * by the next deletion.
 */
#include "MaintenanceFixture.h"

#include "environment/EngineMessages.h"
#include "orders/PendingFileWork.h"
#include "orders/maintenance/MaintenanceOperation.h"
#include "orders/maintenance/OrderDeletion.h"
#include "platform/TextFile.h"
#include "store/EngineError.h"
#include "store/Transaction.h"
#include "store/server/Pg.h"

using namespace vigilo;
using namespace vigilo::maintenance;
using Kind = test::ScriptedDialogs::Kind;

namespace {

// The exact question texts DeletionOperation asks, compared in the order they are asked.
const QString kCashQuestion = QStringLiteral("Chcete odstranit informace o této zakázce i z pokladní knihy?");
const QString kWagesQuestion = QStringLiteral("Chcete odstranit informace o této zakázce i z evidence mezd?");

class DeletionTest : public test::MaintenanceOnEngines {
protected:
    // For "12_24" this gives nine names: 12_24_1.JPG, 12_24_1_MAX.JPG and 12_24_1_WEB.JPG, then
    // the same for _2 and _3.
    QStringList photoFiles(const QString& fileForm)
    {
        QStringList files;
        for (int i = 1; i <= 3; ++i) {
            const QString base = QStringLiteral("FOTO\\FOTO2024\\%1_%2").arg(fileForm).arg(i);
            files << base + ".JPG" << base + "_MAX.JPG" << base + "_WEB.JPG";
        }
        return files;
    }
    // Only the three base .JPG names, joined with CRLF as FOTKY stores them. The _MAX and _WEB
    // files must be found from these names.
    QString photoList(const QString& fileForm)
    {
        QStringList list;
        for (int i = 1; i <= 3; ++i)
            list << QStringLiteral("FOTO\\FOTO2024\\%1_%2.JPG").arg(fileForm).arg(i);
        return list.join("\r\n");
    }
    // A delete request ("SMAZAT") whose typed and stored numbers are the same, with vehicle text
    // filled in.
    MaintenanceRequest requestFor(const QString& number)
    {
        MaintenanceRequest r;
        r.mode = "SMAZAT";
        r.order.typedNumber = number;
        r.order.number = number;
        r.order.vehicle.makeAndModel = "Skoda Fabia";
        r.order.vehicle.price = "1500,- Kč";
        return r;
    }
    // Each call adds count rows to both the cash book and the wages table, so "55" gets 2 of each
    // and "56" keeps 1 as a control.
    void addLedgerRows(const QString& number, int count)
    {
        for (int i = 0; i < count; ++i) {
            addRow("Pokladna.DB", number, {});
            addRow("Mzdy.DB", number, {{"DALSI_NAKLADY", "100"}});
        }
    }
};

} // namespace

// The suite runs once per engine in kBothEngines and again as the workstation.
INSTANTIATE_TEST_SUITE_P(Engines, DeletionTest, test::kBothEngines, test::engineName);
INSTANTIATE_TEST_SUITE_P(Workstation, DeletionTest, test::kWorkstation, test::engineName);

TEST_P(DeletionTest, RemovesTheOrderWithItsPhotographsButNotItsNote)
{
    // A second order with its own photographs shows that only the deleted order's files and rows
    // go.
    addOrder("12/24", {}, {{"FOTKY", photoList("12_24")}});
    addOrder("13/24", {}, {{"FOTKY", photoList("13_24")}});
    for (const QString& f : photoFiles("12_24") + photoFiles("13_24"))
        touch(f);
    touch("Info\\2024\\Pozn_12_24.txt");
    touch("Info\\2024\\Scan_12_24.txt");

    OrderDeletion(inst.context, *inst.data).deleteOrder("12/24");

    for (const QString table : {"Prijeti.DB", "Prehledy.DB", "TSvyb.DB", "TScheck.DB"}) {
        EXPECT_EQ(rows(table, "12/24"), 0) << table.toStdString();
        EXPECT_EQ(rows(table, "13/24"), 1) << table.toStdString();
    }
    for (const QString& f : photoFiles("12_24"))
        EXPECT_FALSE(exists(f)) << f.toStdString();
    for (const QString& f : photoFiles("13_24"))
        EXPECT_TRUE(exists(f)) << f.toStdString();
    EXPECT_TRUE(exists("Info\\2024\\Pozn_12_24.txt"));
    EXPECT_TRUE(exists("Info\\2024\\Scan_12_24.txt"));
    ASSERT_EQ(inst.dialogs.shown.size(), 1u);
    EXPECT_EQ(inst.dialogs.shown[0].text, "Zakázka číslo  12/24  byla vymazána.");
    EXPECT_EQ(inst.dialogs.shown[0].caption, "Upozornění ...");
}

// "foto2024" and ".jpg" differ in case from the list but are still deleted. The entry
// "..\\secret.JPG" would reach secret_MAX.JPG at the root through its variant, and
// "C:\\outside.JPG" names a file that does exist in the data directory. Both are left alone, and
// the empty line is skipped.
TEST_P(DeletionTest, PhotographsAreFoundWithoutRegardToCaseAndNeverOutsideTheData)
{
    touch("FOTO\\foto2024\\55_1.jpg");
    touch("outside.JPG"); // in the data directory, named by a hostile list
    const QString outsideData = inst.root() + "secret_MAX.JPG";
    QFile(outsideData).open(QIODevice::WriteOnly);
    addOrder("55", {}, {{"FOTKY", "FOTO\\FOTO2024\\55_1.JPG\r\n..\\secret.JPG\r\n\r\nC:\\outside.JPG"}});
    OrderDeletion(inst.context, *inst.data).deleteOrder("55");
    EXPECT_FALSE(exists("FOTO\\foto2024\\55_1.jpg"));
    EXPECT_TRUE(QFileInfo::exists(outsideData));
    EXPECT_TRUE(exists("outside.JPG"));
}

// Order 55 has only an intake row, and the missing rows are skipped without error. V55 is a
// separate order and keeps its rows.
TEST_P(DeletionTest, MissingRowsAreSkippedAndTheBuyoutFormIsItsOwnOrder)
{
    addIntake("55");
    addOrder("V55");
    OrderDeletion(inst.context, *inst.data).deleteOrder("55");
    EXPECT_EQ(rows("Prijeti.DB", "55"), 0);
    EXPECT_EQ(rows("Prijeti.DB", "V55"), 1);
    EXPECT_EQ(rows("Prehledy.DB", "V55"), 1);
    EXPECT_EQ(inst.dialogs.texts(), QStringList{"Zakázka číslo  55  byla vymazána."});
}

// Each case sets the two Evidovat_* settings, the tables that exist and the scripted answers. A
// wanted row count of -1 means the table was dropped and is not checked.
TEST_P(DeletionTest, CashBookAndWagesSteps)
{
    struct Case {
        const char* name;
        QString evidovatPokladnu, evidovatMzdy;
        bool pokladnaExists, mzdyExists;
        std::deque<bool> answers;
        QStringList questions;
        int cashRowsLeft, wageRowsLeft;
        bool flagWritten;
        bool flagBlocked = false; // a directory stands where the flag file goes
    };
    const Case cases[] = {
        {"both kept, both answered Yes", "1", "1", true, true, {true, true}, {kCashQuestion, kWagesQuestion}, 0, 0, true},
        {"both answered No", "1", "1", true, true, {false, false}, {kCashQuestion, kWagesQuestion}, 2, 2, false},
        {"neither kept", "0", "0", true, true, {}, {}, 2, 2, false},
        {"no cash book table: no question", "1", "0", false, true, {true}, {}, -1, 2, false},
        {"wages Yes without a wages table", "0", "1", true, false, {true}, {kWagesQuestion}, 2, -1, false},
        {"a flag that cannot be written is passed over", "1", "1", true, true, {true, true},
         {kCashQuestion, kWagesQuestion}, 0, 0, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearOrders();
        // The flag file, or a directory left in its place by the blocked case, is removed first so
        // each case starts without a flag.
        QFile::remove(data() + "DataMenu/Zprac_pokl.TXT");
        QDir(data() + "DataMenu/Zprac_pokl.TXT").removeRecursively();
        if (c.flagBlocked) {
            ASSERT_TRUE(QDir().mkpath(data() + "DataMenu/Zprac_pokl.TXT"));
        }
        addOrder("55");
        addLedgerRows("55", 2);
        addLedgerRows("56", 1);
        if (!c.pokladnaExists) {
            ASSERT_TRUE(inst.dropTable("ZURUV1", "Pokladna.DB"));
        }
        if (!c.mzdyExists) {
            ASSERT_TRUE(inst.dropTable("ZURUV1", "Mzdy.DB"));
        }
        setSetting("DALSI", "Evidovat_Pokladnu", c.evidovatPokladnu);
        setSetting("DALSI", "Evidovat_Mzdy", c.evidovatMzdy);
        // Answers are used in question order. In the "no cash book table" case the single answer
        // is never asked for.
        inst.dialogs.answers = c.answers;

        DeletionOperation(inst.context, *inst.data).run(requestFor("55"));

        // A question is asked only for a kept ledger whose table exists, except that the wages
        // question is still asked when the wages table is missing.
        EXPECT_EQ(inst.dialogs.texts(Kind::Question), c.questions);
        EXPECT_EQ(inst.dialogs.texts(Kind::Message), QStringList{});
        for (const auto& s : inst.dialogs.shown) {
            if (s.kind == Kind::Question) {
                EXPECT_EQ(s.caption, "Pozor");
            }
        }
        if (c.cashRowsLeft >= 0) {
            EXPECT_EQ(rows("Pokladna.DB", "55"), c.cashRowsLeft);
            EXPECT_EQ(rows("Pokladna.DB", "56"), 1);
        }
        if (c.wageRowsLeft >= 0) {
            EXPECT_EQ(rows("Mzdy.DB", "55"), c.wageRowsLeft);
            EXPECT_EQ(rows("Mzdy.DB", "56"), 1);
        }
        // In the blocked case the path is a directory, so it is not read as a flag. In the other
        // cases the flag is written only when the cash-book question was answered Yes.
        const auto flag =
            c.flagBlocked ? std::nullopt : platform::TextFile::readLines(data() + "DataMenu/Zprac_pokl.TXT");
        EXPECT_EQ(flag.has_value(), c.flagWritten);
        if (flag) {
            EXPECT_EQ(*flag, QStringList{"True"});
        }
        // The order itself is deleted in every case, even when the flag cannot be written.
        EXPECT_EQ(rows("Prijeti.DB", "55"), 0);
        // Put the tables back for the next case.
        if (!c.pokladnaExists || !c.mzdyExists)
            clearOrders();
    }
}

TEST_P(DeletionTest, ALockedTableChangesNothingAndRepeatingTheCommandCompletesIt)
{
    addOrder("55", {}, {{"FOTKY", "FOTO\\FOTO2024\\55_1.JPG"}});
    touch("FOTO\\FOTO2024\\55_1.JPG");
    // A 50 ms busy timeout makes the locked table fail fast instead of waiting.
    inst.session.setBusyTimeout(50);
    {
        store::Table holder(inst.session, "ZURUV1", "TSvyb.DB");
        // Only TSvyb.DB is held exclusively, yet the check below finds all four tables and the
        // photograph untouched. So deleteOrder changes nothing when any of its tables is locked.
        holder.openExclusive();
        try {
            OrderDeletion(inst.context, *inst.data).deleteOrder("55");
            FAIL() << "a locked table was written";
        } catch (const store::EngineError& e) {
            EXPECT_TRUE(e.message().startsWith("Table is busy.")) << e.message().toStdString();
            // The error names the locked table's path.
            EXPECT_TRUE(e.message().contains(store::Table(inst.session, "ZURUV1", "TSvyb.DB").path()))
                << e.message().toStdString();
        }
    }
    for (const QString table : {"Prijeti.DB", "Prehledy.DB", "TSvyb.DB", "TScheck.DB"})
        EXPECT_EQ(rows(table, "55"), 1) << table.toStdString(); // the order stays whole
    EXPECT_TRUE(exists("FOTO\\FOTO2024\\55_1.JPG"));
    EXPECT_TRUE(inst.dialogs.shown.empty());

    // The holder was released at the end of the block above, so the same call now completes the
    // deletion.
    OrderDeletion(inst.context, *inst.data).deleteOrder("55");
    for (const QString table : {"Prijeti.DB", "Prehledy.DB", "TSvyb.DB", "TScheck.DB"})
        EXPECT_EQ(rows(table, "55"), 0) << table.toStdString();
    EXPECT_FALSE(exists("FOTO\\FOTO2024\\55_1.JPG"));
}

// Entries that are no photograph's name, or files that are no regular
// files, are never deleted, whatever the overview row says.
TEST_P(DeletionTest, OnlyPhotographsAreEverDeleted)
{
    // A real photograph, an INI file and a symbolic link named like a photograph but pointing at
    // Prijeti.DB.
    touch("FOTO\\FOTO2024\\55_1.JPG");
    touch("INI\\cislovani_PREV.ini");
    QFile::link(data() + "Prijeti.DB", data() + "FOTO/FOTO2024/55_2.JPG");
    // FOTKY lists a table, the INI file, the photograph, the link, and a path that leaves FOTO
    // through "..", all separated by CRLF.
    addOrder("55", {}, {{"FOTKY", "Prijeti.DB\r\nINI\\cislovani_PREV.ini\r\nFOTO\\FOTO2024\\55_1.JPG\r\n"
                                  "FOTO\\FOTO2024\\55_2.JPG\r\nFOTO\\FOTO2024\\..\\..\\Prehledy.DB"}});
    addOrder("56");

    OrderDeletion(inst.context, *inst.data).deleteOrder("55");

    EXPECT_EQ(rows("Prehledy.DB", "55"), 0);
    EXPECT_FALSE(exists("FOTO\\FOTO2024\\55_1.JPG"));
    EXPECT_TRUE(QFileInfo(data() + "FOTO/FOTO2024/55_2.JPG").isSymLink()); // a link is left alone
    for (const QString table : {"Prijeti.DB", "Prehledy.DB"})
        EXPECT_EQ(rows(table, "56"), 1) << table.toStdString(); // the tables are whole
    EXPECT_TRUE(exists("INI\\cislovani_PREV.ini"));
    EXPECT_EQ(inst.dialogs.texts(), QStringList{"Zakázka číslo  55  byla vymazána."});
}

// The copy to buyout lists the same photograph files as its original.
TEST_P(DeletionTest, PhotographsAnotherOrderStillListsStay)
{
    // V60 lists the same file in lower case, so the check for other orders' lists ignores case.
    // The files go only when the second order is deleted.
    const QString shared = "FOTO\\FOTO2024\\55_1.JPG";
    addOrder("55", {}, {{"FOTKY", shared}});
    addOrder("V60", {}, {{"FOTKY", QString(shared).toLower()}});
    touch(shared);
    touch("FOTO\\FOTO2024\\55_1_MAX.JPG");

    OrderDeletion(inst.context, *inst.data).deleteOrder("55");
    EXPECT_TRUE(exists(shared));
    EXPECT_TRUE(exists("FOTO\\FOTO2024\\55_1_MAX.JPG"));

    OrderDeletion(inst.context, *inst.data).deleteOrder("V60"); // the last order that lists them
    EXPECT_FALSE(exists(shared));
    EXPECT_FALSE(exists("FOTO\\FOTO2024\\55_1_MAX.JPG"));
}

// A crash after the commit leaves the file work recorded; the next run does it.
TEST_P(DeletionTest, FileWorkLeftByACrashIsFinishedByTheNextRun)
{
    // A photo deletion for order 70 is recorded as pending work as if a crash had followed the
    // commit. Deleting the unrelated order 55 then finishes it, the _WEB variant included, and
    // empties the pending table.
    touch("FOTO\\FOTO2024\\70_1.JPG");
    touch("FOTO\\FOTO2024\\70_1_WEB.JPG");
    // The pending-work table is prepared before the transaction that names it as a member.
    orders::PendingFileWork::prepare(inst.session, "ZURUV1");
    {
        store::Transaction tx(inst.session, {orders::PendingFileWork::member("ZURUV1")});
        orders::PendingFileWork::recordPhotoDeletion(tx, "ZURUV1", "FOTO\\FOTO2024\\70_1.JPG", "70");
        tx.commit();
    }
    addOrder("55", {}, {{"FOTKY", "FOTO\\FOTO2024\\55_1.JPG"}});

    OrderDeletion(inst.context, *inst.data).deleteOrder("55");

    EXPECT_FALSE(exists("FOTO\\FOTO2024\\70_1.JPG"));
    EXPECT_FALSE(exists("FOTO\\FOTO2024\\70_1_WEB.JPG"));
    store::Table pending(inst.session, "ZURUV1", orders::PendingFileWork::kTableName);
    pending.open();
    EXPECT_TRUE(pending.isEmpty());
}

namespace {

// A workstation's role that lacks a right the deletion needs.
class DeletionWithoutARight : public ::testing::Test, public test::MaintenanceBase {
protected:
    // Always the workstation engine, without parameters, since the right is revoked from that
    // role.
    DeletionWithoutARight() : MaintenanceBase(test::Engine::Workstation) {}
    void SetUp() override { VIGILO_SKIP_WITHOUT_SERVER(inst); }
};

} // namespace

// The missing right is said in the lot's language, naming the role; the order stays whole.
TEST_F(DeletionWithoutARight, IsNamedInTheLotsLanguage)
{
    addOrder("12/24", {}, {{"FOTKY", "FOTO\\FOTO2024\\12_24_1.JPG"}});
    {
        // The owner's connection revokes INSERT on Nedokoncene from the workstation role, and the
        // connection is closed at the end of the block before the deletion runs.
        const store::pg::Connection conn = test::connectServer(inst.owner(), "ZURUV1");
        store::pg::exec(conn.get(),
                        "REVOKE INSERT ON \"ZURUV1\".\"Nedokoncene\" FROM " + store::pg::quote(inst.workstationRole()),
                        "ZURUV1");
    }
    try {
        OrderDeletion(inst.context, *inst.data).deleteOrder("12/24");
        ADD_FAILURE() << "deleted without the right";
    } catch (const UserError& error) {
        // The error is turned into Czech text, which must name the role and the table.
        const QString shown = environment::userMessage(error, environment::Language::Czech);
        EXPECT_TRUE(shown.startsWith(QStringLiteral("Databázová role %1 nemá právo zapisovat do této tabulky.")
                                         .arg(inst.workstationRole())))
            << qPrintable(shown);
        EXPECT_TRUE(shown.contains(QLatin1String("Nedokoncene"))) << qPrintable(shown);
    }
    // Without the right, all four rows of 12/24 remain.
    for (const QString table : {"Prijeti.DB", "Prehledy.DB", "TSvyb.DB", "TScheck.DB"})
        EXPECT_EQ(rows(table, "12/24"), 1) << table.toStdString();
}
