/*
 * Runs TableProtection::setPassword and isProtected on Pokladna on both engines, the SQLite files
 * and the PostgreSQL server. Setting and removing the password must keep the rows, the layout, the
 * open handle and the next PORADI, and on files also the schema. Changes by value on a protected
 * table must read back as set. Other tests cover what counts as protected, that a rewrite failing
 * midway leaves the old table whole, and that a protected table opens only in an engine hardened
 * with the same master password. On files the fixture inspects the database through sqlite_master
 * and the sqlcipher shell.
 */
#include "EngineParam.h"
#include "ProtectionFixture.h"

#include "environment/TableProtection.h"
#include "store/EngineError.h"
#include "store/sqlite/Sqlite.h"

#include <QFile>
#include <QProcess>

#include <functional>

using namespace vigilo;
using environment::TableProtection;
using environment::masterPassword;
using environment::tablePassword;
using store::EngineError;
using store::Session;
using store::Table;

namespace {

// inst is built from GetParam, so every field below depends on the engine of the instantiation.
class TableProtectionTest : public ::testing::TestWithParam<test::Engine> {
protected:
    // Skips only when inst reports its server missing.
    void SetUp() override { VIGILO_SKIP_WITHOUT_SERVER(inst); }
    bool onFiles() const { return GetParam() == test::Engine::Files; }

    test::TestInstallation inst{GetParam()};
    QString code = inst.context.identity.installationCode;
    Table cashBook{inst.session, QStringLiteral("ZURUV1"), QStringLiteral("Pokladna.DB")};
    TableProtection protection{inst.session, inst.dialogs, inst.programDirectory(), code};

    // The schema as the engine keeps it: tables, indexes and their texts.
    QStringList schemaOf(const QString& path)
    {
        // Opens the file through the session and lists each sqlite_master entry as "type name
        // sql", sorted by name; a null sql becomes empty through coalesce.
        store::Connection db = inst.session.open(path);
        store::Statement list(db.get(), QStringLiteral("SELECT type || ' ' || name || ' ' || coalesce(sql, '') "
                                                       "FROM sqlite_master ORDER BY name"));
        QStringList entries;
        while (list.step())
            entries << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(list.get(), 0)));
        return entries;
    }

    // Runs the sqlcipher shell on a table with a key pragma; its output, or
    // nothing when the shell reports an error.
    std::optional<QString> shellCount(const QString& path, const QByteArray& keyPragma)
    {
        QProcess shell;
        shell.start(test::sqlcipherShell(), {path});
        shell.write(keyPragma + "\nSELECT count(*) FROM Pokladna;\n");
        shell.closeWriteChannel();
        if (!shell.waitForFinished(10000) || shell.exitCode() != 0)
            return std::nullopt;
        return QString::fromUtf8(shell.readAllStandardOutput()).trimmed();
    }
};

} // namespace

// Each TEST_P runs once per engine, with test names ending in "Files" or "Server".
INSTANTIATE_TEST_SUITE_P(Engines, TableProtectionTest, test::kBothEngines, test::engineName);

TEST_P(TableProtectionTest, ThePasswordGoesOnAndComesOffWithRowsIndexesAndTheHandleAsTheyWere)
{
    test::appendRows(cashBook, {"1/24", "2/24", "3/24"});
    cashBook.open();
    cashBook.last();
    cashBook.deleteRecord(); // the next PORADI is 4 only while the table remembers 3 was issued
    const QStringList layout = test::layoutText(cashBook);
    cashBook.close();
    const QString path = cashBook.path();
    // The schema is only kept for files; on the server the empty list is never compared.
    const QStringList schema = onFiles() ? schemaOf(path) : QStringList();
    const QString password = tablePassword(code);

    enum class Handle { Closed, Open, Exclusive };
    // Six passes: set and then remove for each handle state, so the protection alternates and the
    // table ends plain.
    for (const Handle before : {Handle::Closed, Handle::Open, Handle::Exclusive}) {
        for (const QString& next : {password, QString()}) {
            SCOPED_TRACE(testing::Message() << "handle " << static_cast<int>(before)
                                            << (next.isEmpty() ? " removing" : " setting"));
            if (before == Handle::Open)
                cashBook.open();
            if (before == Handle::Exclusive)
                cashBook.openExclusive();
            // setPassword must give the handle back as it found it: closed, open or exclusive.
            TableProtection::setPassword(cashBook, next);
            EXPECT_EQ(cashBook.isOpen(), before != Handle::Closed);
            EXPECT_EQ(cashBook.isExclusive(), before == Handle::Exclusive);
            cashBook.close();

            EXPECT_EQ(TableProtection::isProtected(cashBook), !next.isEmpty());
            if (onFiles()) {
                // A plain file begins with the 16-byte SQLite header, terminating zero included
                // since the length is given; an enciphered file does not.
                EXPECT_EQ(test::fileBytes(path).startsWith(QByteArray("SQLite format 3", 16)), next.isEmpty());
                EXPECT_EQ(schemaOf(path), schema);
                // The rewrite leaves no scratch files in the data directory.
                EXPECT_TRUE(test::scratchFiles(inst.dataDirectory()).isEmpty());
            }
            cashBook.open();
            EXPECT_EQ(test::layoutText(cashBook), layout);
            cashBook.close();
            // The two remaining rows survive every pass.
            EXPECT_EQ(test::orderNumbers(cashBook), QStringList({"1/24", "2/24"}));
        }
    }
    cashBook.open();
    cashBook.append();
    cashBook.setText("CIS_ZAK", "4/24");
    cashBook.post();
    // After six rewrites the next PORADI is still 4, so the table's memory of issued keys is
    // carried across each rewrite.
    EXPECT_EQ(cashBook.integer("PORADI"), 4);
}

// Rows of a protected table changed by value, unread: a protected value,
// the order number and the key each read back as set, with every other
// value of the row as it was.
TEST_P(TableProtectionTest, RowsOfAProtectedTableChangedByValueReadBackAsSet)
{
    // Two rows share 2/24, so a change by order number hits two rows.
    test::appendRows(cashBook, {"1/24", "2/24", "2/24"});
    protection.protect(cashBook);
    cashBook.open();
    for (cashBook.first(); !cashBook.eof(); cashBook.next()) {
        cashBook.edit();
        // Ordinary edits give every row DOKLAD P1, P2 or P3, a value that changeWhere must leave
        // alone.
        cashBook.setText("DOKLAD", QStringLiteral("P%1").arg(cashBook.integer("PORADI")));
        cashBook.post();
    }
    struct Case {
        const char* what;
        std::function<qint64()> change;
        qint64 changed;
        QStringList rows; // PORADI CIS_ZAK DOKLAD TEXT, in index order
    };
    // The cases run in order, each on the rows the one before left. An empty TEXT leaves a
    // trailing space, as in "1 1/24 P1 ", and changing PORADI from 1 to 9 moves that row to the
    // end in index order.
    const Case cases[] = {
        {"a protected value by order number",
         [&] { return cashBook.changeWhere("CIS_ZAK", "2/24", store::FieldValues().text("TEXT", "Záloha")); }, 2,
         {"1 1/24 P1 ", "2 2/24 P2 Záloha", "3 2/24 P3 Záloha"}},
        {"the order number",
         [&] { return cashBook.changeWhere("CIS_ZAK", "2/24", store::FieldValues().text("CIS_ZAK", "7/24")); }, 2,
         {"1 1/24 P1 ", "2 7/24 P2 Záloha", "3 7/24 P3 Záloha"}},
        {"the key", [&] { return cashBook.changeWhere("PORADI", 1, store::FieldValues().integer("PORADI", 9)); }, 1,
         {"2 7/24 P2 Záloha", "3 7/24 P3 Záloha", "9 1/24 P1 "}},
        {"the order number and a protected value by key",
         [&] {
             return cashBook.changeWhere("PORADI", 9, store::FieldValues().text("CIS_ZAK", "8/24").text("TEXT", "Vrácení"));
         },
         1, {"2 7/24 P2 Záloha", "3 7/24 P3 Záloha", "9 8/24 P1 Vrácení"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.change(), c.changed) << c.what;
        // A second Table opened on the same file, so each case checks what was actually stored.
        Table other(inst.session, QStringLiteral("ZURUV1"), QStringLiteral("Pokladna.DB"));
        other.open();
        QStringList rows;
        for (other.first(); !other.eof(); other.next())
            rows << QStringLiteral("%1 %2 %3 %4")
                        .arg(other.text("PORADI"), other.text("CIS_ZAK"), other.text("DOKLAD"), other.text("TEXT"));
        EXPECT_EQ(rows, c.rows) << c.what;
    }
    cashBook.close();
    // The table is still protected after all the changes and the close.
    EXPECT_NE(cashBook.protection(), Table::Protection::None);
}

TEST_P(TableProtectionTest, AKeyedTableOrOneThatCannotBeReadCountsAsProtected)
{
    if (!onFiles()) {
        // On the server a plain table counts as unprotected, one that does not exist counts as
        // protected, and after setPassword the table counts as protected.
        EXPECT_FALSE(TableProtection::isProtected(cashBook)) << "a plain table";
        EXPECT_TRUE(TableProtection::isProtected(Table(inst.session, "ZURUV1", "Jina.DB"))) << "no table at all";
        TableProtection::setPassword(cashBook, tablePassword(code));
        EXPECT_TRUE(TableProtection::isProtected(cashBook)) << "a protected table";
        return;
    }
    struct Case {
        const char* what;
        std::optional<QByteArray> content; // nullopt: no file at all
        bool isProtected;
    };
    // Jina.DB is written with the given bytes: a copy of plain Pokladna's file counts as
    // unprotected, while no file, six bytes or 4096 'x' bytes cannot be read as a plain table and
    // count as protected.
    const Case cases[] = {
        {"a plain table", test::fileBytes(cashBook.path()), false},
        {"no file", std::nullopt, true},
        {"shorter than a header", QByteArray("SQLite"), true},
        {"something else", QByteArray(4096, 'x'), true},
    };
    for (const Case& c : cases) {
        Table table(inst.session, "ZURUV1", "Jina.DB");
        // Removed before each case, so the no-file case really has none and each write starts
        // empty.
        QFile::remove(table.path());
        if (c.content) {
            QFile file(table.path());
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(*c.content);
        }
        EXPECT_EQ(TableProtection::isProtected(table), c.isProtected) << c.what;
    }
    TableProtection::setPassword(cashBook, tablePassword(code));
    EXPECT_TRUE(TableProtection::isProtected(cashBook)) << "a keyed table";
}

TEST_P(TableProtectionTest, AFailureMidwayLeavesTheOldTableWhole)
{
    if (!onFiles()) {
        // A value that fails its check stops the rewrite after it has begun.
        test::appendRows(cashBook, {"1/24", "2/24"});
        TableProtection::setPassword(cashBook, tablePassword(code));
        test::RawServer raw(inst.session);
        ASSERT_TRUE(raw.connected());
        // A NULL written straight into the sealed TEXT of 2/24 fails its check when the removal
        // deciphers the rows, so the removal throws after it has begun.
        raw.run("UPDATE \"ZURUV1\".\"Pokladna\" SET \"TEXT\" = NULL WHERE \"CIS_ZAK\" = '2/24'");
        const QStringList catalogue = raw.catalogue("Pokladna");
        const QStringList cells = raw.cells("Pokladna");

        // After the throw the table is closed, its catalogue and cells are unchanged, and it is
        // still protected.
        EXPECT_THROW(TableProtection::setPassword(cashBook, QString()), EngineError);
        EXPECT_FALSE(cashBook.isOpen());
        EXPECT_EQ(raw.catalogue("Pokladna"), catalogue);
        EXPECT_EQ(raw.cells("Pokladna"), cells);
        EXPECT_TRUE(TableProtection::isProtected(cashBook));
        return;
    }
    // Enough rows for many pages; the last leaf page is then damaged, so the
    // copy fails after it has begun, while the open reads only the first rows.
    const QString path = cashBook.path();
    {
        store::Connection db = inst.session.open(path);
        // 2000 rows of 80 characters in one transaction spread the table over many pages.
        store::exec(db.get(), QStringLiteral("BEGIN"));
        store::Statement insert(db.get(), QStringLiteral("INSERT INTO Pokladna (CIS_ZAK, TEXT) VALUES (?, ?)"));
        for (int i = 1; i <= 2000; ++i) {
            insert.bindText(1, QStringLiteral("%1/24").arg(i));
            insert.bindText(2, QString(80, QLatin1Char('x')));
            insert.step();
            insert.reset();
        }
        store::exec(db.get(), QStringLiteral("COMMIT"));
    }
    QByteArray bytes = test::fileBytes(path);
    // The SQLite header stores the page size big-endian at bytes 16 and 17; for example 0x10 then
    // 0x00 gives 4096.
    const int pageSize = (static_cast<unsigned char>(bytes[16]) << 8) | static_cast<unsigned char>(bytes[17]);
    qsizetype lastLeaf = -1;
    // Starts at the second page, since the first holds the file header at offset 0 and its
    // page-type byte lies further in.
    for (qsizetype page = pageSize; page < bytes.size(); page += pageSize) {
        if (bytes[page] == 0x0D) // a leaf page of a table
            lastLeaf = page;
    }
    // The damaged leaf must lie past the middle of the file, so the copy has written many rows
    // before it reaches that page.
    ASSERT_GT(lastLeaf, bytes.size() / 2);
    // 0xFF is not a page type, so reading that page fails.
    bytes[lastLeaf] = static_cast<char>(0xFF);
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    EXPECT_THROW(TableProtection::setPassword(cashBook, tablePassword(code)), EngineError);
    EXPECT_FALSE(cashBook.isOpen());
    // The file is still byte for byte the damaged original, not a partial copy.
    EXPECT_EQ(test::fileBytes(path), bytes);
    EXPECT_FALSE(TableProtection::isProtected(cashBook));
    EXPECT_TRUE(test::scratchFiles(inst.dataDirectory()).isEmpty());
    EXPECT_FALSE(test::isHeld(path)); // the exclusive open was let go
}

TEST_P(TableProtectionTest, AProtectedTableOpensOnlyWithItsPasswordInAnEngineHardenedTheSameWay)
{
    // On files the sqlcipher shell is needed, so without one the test skips.
    if (onFiles() && test::sqlcipherShell().isEmpty())
        GTEST_SKIP() << "the sqlcipher shell is the outside reader";
    test::appendRows(cashBook, {"1/24"});
    protection.protect(cashBook);
    EXPECT_EQ(inst.dialogs.texts(), QStringList({"Tabulka  Pokladna.DB BYLA ZAŠIFROVÁNA"}));
    const QString path = cashBook.path();
    const QString password = tablePassword(code);

    if (onFiles()) {
        // The stock shell given the table password alone...
        EXPECT_EQ(shellCount(path, "PRAGMA key='" + password.toUtf8() + "';"), std::nullopt);
        // ...and given the key this engine makes of it.
        EXPECT_EQ(shellCount(path, "PRAGMA key=\"" + inst.session.keyFor(password) + "\";"), QStringLiteral("1"));
    }

    struct Engine {
        const char* what;
        QString master; // empty: never hardened
        bool opens;
    };
    // Three sessions: never hardened, hardened with another code's master password, and hardened
    // with this installation's. Only the last opens the table; the others fail with the
    // wrong-password message.
    const Engine engines[] = {
        {"standard engine", QString(), false},
        {"hardened with another installation's code", masterPassword("JINY0002"), false},
        {"hardened with the same master password", masterPassword(code), true},
    };
    for (const Engine& engine : engines) {
        Session session;
        session.setAlias("ZURUV1", inst.dataDirectory());
        session.setServer("ZURUV1", inst.session.serverOf("ZURUV1"));
        if (!engine.master.isEmpty()) {
            ASSERT_EQ(session.harden(engine.master), 0);
        }
        // Each session is given the right table password, so a failure comes only from how the
        // engine was hardened.
        session.addPassword(password);
        Table table(session, "ZURUV1", "Pokladna.DB");
        if (engine.opens) {
            EXPECT_EQ(test::orderNumbers(table), QStringList({"1/24"})) << engine.what;
        } else {
            try {
                table.open();
                ADD_FAILURE() << engine.what << " opened the table";
            } catch (const EngineError& e) {
                EXPECT_TRUE(e.message().startsWith("Invalid password or damaged table.")) << engine.what;
            }
        }
    }

    if (!onFiles())
        return;
    // A connection that attaches the table takes the same key.
    sqlite3* raw = nullptr;
    // A bare in-memory connection outside any Session attaches the file with keyFor(password) as
    // its key.
    sqlite3_open_v2(":memory:", &raw, SQLITE_OPEN_READWRITE, nullptr);
    const store::Connection db(raw);
    store::Statement attach(db.get(), QStringLiteral("ATTACH DATABASE ? AS cash KEY ?"));
    attach.bindText(1, path);
    const QByteArray key = inst.session.keyFor(password);
    // Bound with its exact byte count, so the key is passed whole.
    attach.bindText(2, std::string_view(key.constData(), static_cast<size_t>(key.size())));
    attach.step();
    store::Statement read(db.get(), QStringLiteral("SELECT CIS_ZAK FROM cash.Pokladna"));
    ASSERT_TRUE(read.step());
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(read.get(), 0)), "1/24");
}

