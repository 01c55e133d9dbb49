#include "EngineParam.h"
#include "TestInstallation.h"

#include "orders/OrderLayouts.h"
#include "orders/OrderRecords.h"
#include "orders/PendingFileWork.h"
#include "store/EngineError.h"
#include "store/server/Pg.h"
#include "store/Table.h"
#include "store/TableLayoutOf.h"
#include "store/Transaction.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using namespace vigilo;
using namespace vigilo::orders;
using namespace vigilo::store;

namespace {

const QString kAlias = QStringLiteral("ZURUV1");

class TransactionFixture {
protected:
    explicit TransactionFixture(test::Engine engine) : inst(engine) {}

    test::TestInstallation inst;

    void writeOrder(Transaction& tx, const QString& number)
    {
        for (const auto& member : orderTables(kAlias)) {
            Table table(tx, kAlias, member.tableName);
            table.open();
            table.append();
            table.setText("CIS_ZAK", number);
            if (member.tableName == QLatin1String("Prehledy.DB"))
                table.setInteger("PORADI", 7);
            table.post();
        }
    }

    // What another program sees, through handles of its own.
    int tablesHolding(const QString& number)
    {
        int found = 0;
        for (const auto& member : orderTables(kAlias)) {
            Table table(inst.session, kAlias, member.tableName);
            table.open();
            found += OrderRecords::find(table, number) ? 1 : 0;
        }
        return found;
    }
};

// One operation's tables changed as one, files or a server alike.
class TransactionTest : public ::testing::TestWithParam<test::Engine>, protected TransactionFixture {
protected:
    TransactionTest() : TransactionFixture(GetParam()) {}
    void SetUp() override { VIGILO_SKIP_WITHOUT_SERVER(inst); }
};

// What only table files have: passwords.
class TransactionFileTest : public ::testing::Test, protected TransactionFixture {
protected:
    TransactionFileTest() : TransactionFixture(test::Engine::Files) {}
};

} // namespace

INSTANTIATE_TEST_SUITE_P(Engines, TransactionTest, test::kBothEngines, test::engineName);

TEST_P(TransactionTest, RowsOfSeveralTablesAreSeenTogetherOnlyAfterTheCommit)
{
    Transaction tx(inst.session, orderTables(kAlias));
    writeOrder(tx, QStringLiteral("1/24"));
    {
        Table inside(tx, kAlias, QStringLiteral("prehledy.db"));
        inside.open();
        EXPECT_TRUE(OrderRecords::find(inside, QStringLiteral("1/24"))); // the transaction reads its own rows
    }
    EXPECT_EQ(tablesHolding(QStringLiteral("1/24")), 0); // nothing half-written shows meanwhile
    tx.commit();
    EXPECT_EQ(tablesHolding(QStringLiteral("1/24")), 4);
}

// Handles outside a transaction, opened before it or while it runs, share
// the session's connections with it: they neither see its rows before the
// commit nor write into it, and another program's view is theirs.
TEST_P(TransactionTest, HandlesBesideATransactionStayOutsideIt)
{
    inst.session.setBusyTimeout(50);
    Table before(inst.session, kAlias, QStringLiteral("Prehledy.DB"));
    before.open();
    Transaction tx(inst.session, orderTables(kAlias));
    writeOrder(tx, QStringLiteral("3/24"));
    Table during(inst.session, kAlias, QStringLiteral("Prijeti.DB"));
    during.open();
    for (Table* outside : {&before, &during}) {
        outside->refresh();
        EXPECT_FALSE(OrderRecords::find(*outside, QStringLiteral("3/24"))) << outside->tableName().toStdString();
        // A write of its own waits for the transaction's lock, as another program's would.
        outside->append();
        outside->setText("CIS_ZAK", QStringLiteral("4/24"));
        try {
            outside->post();
            ADD_FAILURE() << "a write beside the transaction went into " << outside->tableName().toStdString();
        } catch (const EngineError& e) {
            EXPECT_TRUE(e.message().startsWith(QLatin1String("Table is busy."))) << e.message().toStdString();
        }
        outside->cancel();
    }
    tx.commit();
    for (Table* outside : {&before, &during}) {
        outside->refresh();
        EXPECT_TRUE(OrderRecords::find(*outside, QStringLiteral("3/24"))) << outside->tableName().toStdString();
        EXPECT_FALSE(OrderRecords::find(*outside, QStringLiteral("4/24"))) << outside->tableName().toStdString();
    }
    EXPECT_EQ(tablesHolding(QStringLiteral("3/24")), 4);
}

TEST_P(TransactionTest, AnUncommittedTransactionLeavesEveryTableAsItWas)
{
    {
        Transaction tx(inst.session, orderTables(kAlias));
        writeOrder(tx, QStringLiteral("2/24"));
        Table prijeti(tx, kAlias, QStringLiteral("Prijeti.DB"));
        prijeti.open();
        prijeti.append();
        prijeti.setText("CIS_ZAK", QStringLiteral("12345678901"));
        // an error half-way through the operation: the handle goes out of scope uncommitted
    }
    EXPECT_EQ(tablesHolding(QStringLiteral("2/24")), 0);
}

// Rows changed by value inside a transaction go with it: another program
// sees them after the commit only, and never after a rollback.
TEST_P(TransactionTest, RowsChangedByValueCommitAndRollBackWithTheTransaction)
{
    {
        Transaction tx(inst.session, orderTables(kAlias));
        writeOrder(tx, QStringLiteral("5/24"));
        tx.commit();
    }
    for (const bool commit : {false, true}) {
        {
            Transaction tx(inst.session, orderTables(kAlias));
            for (const auto& member : orderTables(kAlias)) {
                Table table(tx, kAlias, member.tableName);
                table.open();
                EXPECT_EQ(table.changeWhere("CIS_ZAK", "5/24", FieldValues().text("CIS_ZAK", "6/24")), 1)
                    << member.tableName.toStdString();
                EXPECT_TRUE(OrderRecords::find(table, QStringLiteral("6/24"))); // the transaction reads its own change
            }
            EXPECT_EQ(tablesHolding(QStringLiteral("6/24")), 0) << commit; // nothing shows before the commit
            if (commit)
                tx.commit();
        }
        EXPECT_EQ(tablesHolding(QStringLiteral("6/24")), commit ? 4 : 0) << commit;
        EXPECT_EQ(tablesHolding(QStringLiteral("5/24")), commit ? 0 : 4) << commit;
    }
}

TEST_P(TransactionTest, AnotherProgramsWriteLockRefusesTheWholeTransactionNamingTheTables)
{
    const test::OtherProgramWrite other(inst.session, kAlias, QStringLiteral("TScheck.DB"));
    inst.session.setBusyTimeout(50);
    try {
        Transaction tx(inst.session, orderTables(kAlias));
        FAIL() << "the transaction started beside another program's write";
    } catch (const EngineError& e) {
        EXPECT_TRUE(e.message().startsWith(QLatin1String("Table is busy."))) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(Table(inst.session, kAlias, QStringLiteral("TScheck.DB")).path()))
            << e.message().toStdString();
    }
}

TEST_P(TransactionTest, MissingFilesAreLeftOutAndFailWhenOpened)
{
    Transaction tx(inst.session, {{kAlias, QStringLiteral("Prijeti.DB")}, {kAlias, QStringLiteral("Chybi.DB")}});
    Table missing(tx, kAlias, QStringLiteral("Chybi.DB"));
    EXPECT_THROW(missing.open(), EngineError);
    Table outside(tx, kAlias, QStringLiteral("Prehledy.DB")); // not a member: never written outside the transaction
    EXPECT_THROW(outside.open(), EngineError);
}

// Whichever place a member has in the transaction, it is described as the
// table itself: its fields, its key and its order-number index.
TEST_P(TransactionTest, EveryMemberHasItsOwnLayout)
{
    const auto members = orderTables(kAlias);
    std::vector<TableLayout> outside;
    for (const auto& member : members) {
        Table table(inst.session, kAlias, member.tableName);
        table.open();
        outside.push_back(layoutOf(table));
    }
    const auto described = [](const TableLayout& layout) {
        std::vector<std::string> words;
        for (const FieldDef& field : layout.fields)
            words.push_back(field.name.toStdString());
        for (const IndexDef& index : layout.indexes)
            words.push_back((index.primary ? "key " : "index ") + index.field.toStdString());
        return words;
    };
    Transaction tx(inst.session, members);
    for (size_t m = 0; m < members.size(); ++m) {
        Table inside(tx, kAlias, members[m].tableName);
        inside.open();
        const std::vector<std::string> words = described(layoutOf(inside));
        EXPECT_EQ(words, described(outside[m])) << members[m].tableName.toStdString();
        EXPECT_THAT(words, ::testing::Contains("key PORADI")) << members[m].tableName.toStdString();
        EXPECT_THAT(words, ::testing::Contains("index CIS_ZAK")) << members[m].tableName.toStdString();
    }
}

TEST_F(TransactionFileTest, AProtectedTableTakesPartWithTheKeyThatOpensIt)
{
    const QString path = inst.dataDirectory() + QStringLiteral("Tajne.DB");
    {
        Connection db = inst.session.open(path, true);
        inst.session.rekey(db.get(), QStringLiteral("heslo"));
        exec(db.get(), QStringLiteral("CREATE TABLE Tajne (PORADI INTEGER PRIMARY KEY, CIS_ZAK VARCHAR(10))"));
    }
    inst.session.addPassword(QStringLiteral("heslo"));
    {
        Transaction tx(inst.session, {{kAlias, QStringLiteral("Prijeti.DB")}, {kAlias, QStringLiteral("Tajne.DB")}});
        for (const char* name : {"Prijeti.DB", "Tajne.DB"}) {
            Table table(tx, kAlias, QString::fromLatin1(name));
            table.open();
            table.append();
            table.setText("CIS_ZAK", QStringLiteral("3/24"));
            table.post();
        }
        tx.commit();
    }
    EXPECT_TRUE(Session::isProtectedFile(path)); // still encrypted after the attached write
    Table secret(inst.session, kAlias, QStringLiteral("Tajne.DB"));
    secret.open();
    EXPECT_TRUE(OrderRecords::find(secret, QStringLiteral("3/24")));
}

TEST_P(TransactionTest, TablesOfTwoAliasesCommitTogether)
{
    std::vector<Transaction::Member> members = orderTables(kAlias);
    for (const auto& m : orderTables(QStringLiteral("ZURUV2")))
        members.push_back(m);
    {
        Transaction tx(inst.session, members);
        Table source(tx, kAlias, QStringLiteral("Prehledy.DB"));
        Table target(tx, QStringLiteral("ZURUV2"), QStringLiteral("Prehledy.DB"));
        source.open();
        target.open();
        target.append();
        target.setText("CIS_ZAK", QStringLiteral("4/24"));
        target.setInteger("PORADI", 1);
        target.post();
        tx.commit();
    }
    Table target(inst.session, QStringLiteral("ZURUV2"), QStringLiteral("Prehledy.DB"));
    target.open();
    EXPECT_TRUE(OrderRecords::find(target, QStringLiteral("4/24")));
    EXPECT_EQ(tablesHolding(QStringLiteral("4/24")), 0);
}

// Two programs finding the pending-work table missing at once must not
// replace each other's: the one replaced would commit its file work into a
// file nobody reads any more (or fail on a table moved away).
TEST_P(TransactionTest, PendingWorkTablesCreatedAtOnceKeepEveryRecord)
{
    constexpr int kWriters = 8;
    std::atomic<int> failed{0};
    std::vector<std::thread> writers;
    for (int i = 0; i < kWriters; ++i) {
        writers.emplace_back([&, i] {
            Session session; // another program's, from the installation's own configuration
            session.loadAliases(inst.programDirectory());
            try {
                orders::PendingFileWork::prepare(session, kAlias);
                Transaction tx(session, {orders::PendingFileWork::member(kAlias)});
                orders::PendingFileWork::recordPhotoDeletion(tx, kAlias, QStringLiteral("FOTO\\FOTO2024\\%1_1.JPG").arg(i),
                                                             QString::number(i));
                tx.commit();
            } catch (const UserError&) {
                ++failed;
            }
        });
    }
    for (std::thread& writer : writers)
        writer.join();

    EXPECT_EQ(failed, 0);
    Table pending(inst.session, kAlias, orders::PendingFileWork::kTableName);
    pending.open();
    int records = 0;
    for (pending.first(); !pending.eof(); pending.next())
        ++records;
    EXPECT_EQ(records, kWriters);
}

TEST_P(TransactionTest, CreatingAMissingTableKeepsOneThatExists)
{
    Table table(inst.session, kAlias, QStringLiteral("Prehledy.DB"));
    table.open();
    table.append();
    table.setInteger("PORADI", 1);
    table.setText("CIS_ZAK", "1/24");
    table.post();
    table.close();

    EXPECT_FALSE(table.createIfMissing(layouts::prehledy()));
    table.open();
    EXPECT_TRUE(OrderRecords::find(table, QStringLiteral("1/24")));
}

namespace {

class TransactionServerTest : public ::testing::Test, protected TransactionFixture {
protected:
    TransactionServerTest() : TransactionFixture(test::Engine::Server) {}
    void SetUp() override { VIGILO_SKIP_WITHOUT_SERVER(inst); }

    QString uri() const { return inst.session.serverOf(kAlias); }

    // What an administrator, a restart or a network gone does to a workstation's
    // connection: here the one of the transaction holding the table's write lock.
    void endConnectionLocking(const QString& tableName)
    {
        const pg::Connection admin = pg::connect(uri(), 30000);
        const std::string table = "\"" + inst.session.schemaOf(kAlias).toStdString() + "\".\""
            + QFileInfo(tableName).completeBaseName().toStdString() + "\"";
        const pg::Result ended = pg::exec(admin.get(),
                                          "SELECT pg_terminate_backend(pid, 30000) FROM pg_locks "
                                          "WHERE relation = $1::regclass AND mode = 'ShareRowExclusiveLock' AND granted",
                                          {table}, uri());
        ASSERT_EQ(PQntuples(ended.get()), 1);
        ASSERT_EQ(pg::cell(ended.get(), 0, 0).value_or(""), "t");
    }
    // The id of a transaction of its own that ends with the statement given.
    std::string transactionEndedWith(const char* end)
    {
        const pg::Connection conn = pg::connect(uri(), 30000);
        pg::exec(conn.get(), "BEGIN", uri());
        const pg::Result id = pg::exec(conn.get(), "SELECT txid_current()", uri());
        pg::exec(conn.get(), end, uri());
        return std::string(pg::cell(id.get(), 0, 0).value_or(""));
    }
};

} // namespace

// Nothing commits a file and a server table together: such an operation is
// refused before it changes anything, never done in halves.
TEST_F(TransactionServerTest, FilesAndServerTablesAreNeverOneTransaction)
{
    QTemporaryDir elsewhere;
    inst.session.setAlias(QStringLiteral("SOUBORY"), elsewhere.path());
    Table files(inst.session, QStringLiteral("SOUBORY"), QStringLiteral("Prehledy.DB"));
    files.create(layouts::prehledy());
    std::vector<Transaction::Member> members = orderTables(kAlias);
    members.push_back({QStringLiteral("SOUBORY"), QStringLiteral("Prehledy.DB")});
    try {
        Transaction tx(inst.session, members);
        FAIL() << "one transaction over files and a server";
    } catch (const EngineError& e) {
        EXPECT_TRUE(e.message().startsWith("Tables of one operation must be in one database.")) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains("SOUBORY/Prehledy.DB")) << e.message().toStdString();
    }
}

// An operation over two aliases asks sameDatabase whether one transaction
// can hold both: the answer agrees with what Transaction does.
TEST(TransactionBetweenAliases, SameDatabaseSaysWhetherOneTransactionHoldsBoth)
{
    const std::pair<test::Engine, bool> cases[] = {
        {test::Engine::Files, true},          {test::Engine::Server, true},
        {test::Engine::FilesToServer, false}, {test::Engine::ServerToFiles, false},
        {test::Engine::TwoServers, false},
    };
    const QString other = QStringLiteral("ZURUV2");
    for (const auto& [engine, same] : cases) {
        test::TestInstallation inst(engine);
        VIGILO_SKIP_WITHOUT_SERVER(inst);
        SCOPED_TRACE(test::engineWord(engine));
        EXPECT_EQ(inst.session.sameDatabase(kAlias, other), same);
        EXPECT_TRUE(inst.session.sameDatabase(other, QStringLiteral("ZURUV3")));
        std::vector<Transaction::Member> members = orderTables(kAlias);
        for (const auto& member : orderTables(other))
            members.push_back(member);
        bool held = false;
        try {
            Transaction tx(inst.session, members);
            held = tx.isActive();
        } catch (const EngineError& e) {
            EXPECT_TRUE(e.message().startsWith("Tables of one operation must be in one database.")) << e.message().toStdString();
        }
        EXPECT_EQ(held, same);
    }
}

// A connection the server ends in the middle of an operation: the server
// undoes what the transaction wrote, the message names the server and says
// nothing was changed, and the next transaction connects anew and commits.
TEST_F(TransactionServerTest, ALostConnectionUndoesTheWholeTransactionAndTheNextOneWorks)
{
    {
        Transaction tx(inst.session, orderTables(kAlias));
        Table intake(tx, kAlias, QStringLiteral("Prijeti.DB"));
        intake.open();
        intake.append();
        intake.setText("CIS_ZAK", "1/24");
        intake.post();
        endConnectionLocking(QStringLiteral("Prijeti.DB"));
        try {
            writeOrder(tx, "1/24");
            tx.commit();
            FAIL() << "a transaction whose connection was gone committed";
        } catch (const EngineError& e) {
            EXPECT_EQ(e.message().section('\n', 0, 0).toStdString(),
                      ("The connection to the database server " + pg::serverName(uri()) + " was lost. Nothing was changed.")
                          .toStdString());
            EXPECT_TRUE(e.message().contains(inst.session.serverTableLocator(kAlias, "Prijeti.DB")))
                << e.message().toStdString();
        }
    }
    EXPECT_EQ(tablesHolding("1/24"), 0);

    Transaction again(inst.session, orderTables(kAlias));
    writeOrder(again, "2/24");
    again.commit();
    EXPECT_EQ(tablesHolding("2/24"), 4);
}

// A COMMIT whose answer never came may or may not have been carried out:
// the server is asked afterwards, and only when it cannot be asked is the
// outcome unknown.
TEST_F(TransactionServerTest, TheOutcomeOfACommitWithoutAnswerIsAskedOfTheServer)
{
    const std::string committed = transactionEndedWith("COMMIT");
    const std::string rolledBack = transactionEndedWith("ROLLBACK");
    EXPECT_EQ(pg::outcomeOf(uri(), committed, 5000), pg::Outcome::Committed);
    EXPECT_EQ(pg::outcomeOf(uri(), rolledBack, 5000), pg::Outcome::RolledBack);
    // Nothing listens on port 1.
    EXPECT_EQ(pg::outcomeOf(QStringLiteral("postgresql://vigilo@127.0.0.1:1/vigilo"), committed, 5000),
              pg::Outcome::Unknown);
}

// Statements prepared on a transaction's connection outlive its handles and
// its transactions. One that another user's change of a column's type made
// stale spoils the transaction it ran in, which fails as if the table were
// busy, before anything of it is kept; the next one runs.
TEST_F(TransactionServerTest, AColumnRetypedBetweenTransactionsFailsOnlyTheNextOneAsBusy)
{
    Transaction tx(inst.session, orderTables(kAlias));
    {
        Table overview(tx, kAlias, "Prehledy.DB");
        overview.open();
        overview.append();
        overview.setInteger("PORADI", 7);
        overview.setText("CIS_ZAK", "5/24");
        overview.post();
        ASSERT_TRUE(overview.locate("CIS_ZAK", "5/24"));
    }
    tx.commit();
    {
        const pg::Connection admin = test::connectServer(inst.session, kAlias);
        pg::exec(admin.get(), "ALTER TABLE \"ZURUV1\".\"Prehledy\" ALTER COLUMN \"BARVA\" TYPE text", QString());
    }

    tx.begin();
    Table overview(tx, kAlias, "Prehledy.DB");
    try {
        overview.open();
        overview.locate("CIS_ZAK", "5/24"); // prepared by the transaction before
        FAIL() << "a statement prepared before the column changed ran";
    } catch (const EngineError& e) {
        EXPECT_TRUE(e.message().startsWith("Table is busy.\nTable: ")) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains("ZURUV1/Prehledy")) << e.message().toStdString();
    }
    tx.rollback();

    tx.begin();
    overview.open();
    ASSERT_TRUE(overview.locate("CIS_ZAK", "5/24"));
    overview.edit();
    overview.setText("BARVA", QString::fromUtf8("modrá"));
    overview.post();
    tx.commit();
    Table other(inst.session, kAlias, "Prehledy.DB");
    other.open();
    ASSERT_TRUE(other.locate("CIS_ZAK", "5/24"));
    EXPECT_EQ(other.text("BARVA"), QString::fromUtf8("modrá"));
}

// The members' layouts are read together under the locks, which keep
// others' changes to them out: the handles of the transaction read none again.
TEST_F(TransactionServerTest, TheMembersLayoutsAreReadOnceUnderTheLock)
{
    const auto members = orderTables(kAlias);
    // The statements the handles send are prepared on the session's connection by then.
    const auto work = [&] {
        Transaction tx(inst.session, members);
        for (const auto& member : members) {
            Table table(tx, kAlias, member.tableName);
            table.open();
            table.first();
        }
        tx.commit();
    };
    work();
    const unsigned long before = pg::roundTrips();
    work();
    // Which members are there, BEGIN with the locks and the transaction's
    // id, the layouts, one first read of each member, and COMMIT.
    EXPECT_EQ(pg::roundTrips() - before, 1 + 1 + 1 + members.size() + 1);
}

// A member protected inside the transaction is sealed from then on for
// every handle of it, those opened after as well: none writes a value bare.
TEST_F(TransactionServerTest, AMemberProtectedInsideTheTransactionIsReadAnewByItsLaterHandles)
{
    const QString password = QStringLiteral("Heslo-transakce-01");
    inst.session.addPassword(password);
    {
        Transaction tx(inst.session, orderTables(kAlias));
        Table first(tx, kAlias, "Prijeti.DB");
        first.open();
        first.protectInTransaction(password);
        Table later(tx, kAlias, "Prijeti.DB");
        later.open();
        later.append();
        later.setText("CIS_ZAK", "8/24");
        later.setText("RC_PRODAVAJICIHO", "655123/4567");
        later.post();
        EXPECT_EQ(later.text("RC_PRODAVAJICIHO").toStdString(), "655123/4567");
        tx.commit();
    }
    Table intake(inst.session, kAlias, "Prijeti.DB");
    intake.open();
    EXPECT_TRUE(intake.isProtected());
    ASSERT_TRUE(OrderRecords::find(intake, QStringLiteral("8/24")));
    EXPECT_EQ(intake.text("RC_PRODAVAJICIHO").toStdString(), "655123/4567");
    const pg::Connection admin = test::connectServer(inst.session, kAlias);
    const pg::Result stored = pg::exec(admin.get(),
        "SELECT position(convert_to('655123', 'UTF8') IN \"RC_PRODAVAJICIHO\") FROM \"ZURUV1\".\"Prijeti\" "
        "WHERE \"CIS_ZAK\" = '8/24'",
        QString());
    ASSERT_EQ(PQntuples(stored.get()), 1);
    EXPECT_EQ(std::string(PQgetvalue(stored.get(), 0, 0)), "0") << "stored bare";
}
