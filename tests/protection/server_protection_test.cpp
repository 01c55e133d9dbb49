/*
 * Tests against a PostgreSQL server that TableProtection seals the personal fields of Prijeti, so
 * the server's raw cells hold none of them in plain form while the program still reads them back
 * unchanged. Before each test, SetUp posts two orders whose sellers share a surname. Each test
 * then calls protect and inspects the server through RawServer, which shows the cells as stored.
 * The tests cover locates and queries on sealed fields, tampered cells, changes by value, password
 * prompting in a separately hardened session, reversal to plain values, and a protected table
 * inside a transaction.
 */
#include "EngineParam.h"
#include "ProtectionFixture.h"

#include "environment/TableProtection.h"
#include "store/EngineError.h"
#include "store/Query.h"
#include "store/Transaction.h"

#include <libpq-fe.h>

using namespace vigilo;
using environment::TableProtection;
using environment::tablePassword;
using store::EngineError;
using store::Session;
using store::Table;

namespace {

// One seller row as UTF-8 literals: SetUp writes it into the table, and the tests search for its
// values in the raw cells.
struct Person {
    const char* number;
    const char* firstName;
    const char* surname;
    const char* birthNumber;
};
// Two sellers of one surname: equal values must not look equal on the server.
const Person kPeople[] = {
    {"1/24", "Jaroslava", "Nováková", "655123/4567"},
    {"2/24", "Květoslav", "Nováková", "700101/1234"},
};

// Two orders of Prijeti on the server with their sellers' personal data.
class ServerProtectionTest : public ::testing::Test {
protected:
    // Skips, or fails under CTest, when no test cluster answers, so nothing below runs without a
    // server. Otherwise it posts both kPeople rows with one shared date and OBCAN true.
    // TEL_PRODAVAJICIHO is never set, so it stays null, and the tests' expected "null" column
    // relies on that.
    void SetUp() override
    {
        VIGILO_SKIP_WITHOUT_SERVER(inst);
        // Aborts SetUp when the raw connection failed, because every test reads the server's cells
        // through it.
        ASSERT_TRUE(raw.connected());
        intake.open();
        for (const Person& p : kPeople) {
            intake.append();
            intake.setText("CIS_ZAK", p.number);
            intake.setText("JMENO_PRODAVAJICIHO", QString::fromUtf8(p.firstName));
            intake.setText("PRIJM_PRODAVAJICIHO", QString::fromUtf8(p.surname));
            intake.setText("RC_PRODAVAJICIHO", p.birthNumber);
            intake.setDate("DATUM_PRIJETI", QDate(2024, 3, 5));
            intake.setBoolean("OBCAN", true);
            intake.post();
        }
        intake.close();
    }

    // The server-side text of one field of the Prijeti row with the given CIS_ZAK. Comparing it
    // between rows shows that equal plain values are stored differently; for a row that does not
    // exist it comes back empty.
    std::string rawValue(const char* field, const char* number) { return raw.value("Prijeti", field, number); }
    QStringList rawCells(const char* table) { return raw.cells(table); }
    QStringList catalogue(const char* table) { return raw.catalogue(table); }
    store::pg::Result run(const std::string& sql) { return raw.run(sql); }

    // What the program reads of the two sellers.
    QStringList sellers(Table& table)
    {
        // Reads every row in table order and joins seven columns with '|': the date in ISO form,
        // OBCAN as yes/no, and only whether TEL_PRODAVAJICIHO is null. A fresh first row therefore
        // ends in "|2024-03-05|yes|null". Comparing these lists before and after protection shows
        // that the program reads the same values.
        QStringList read;
        table.open();
        for (table.first(); !table.eof(); table.next())
            read << QStringList{table.text("CIS_ZAK"), table.text("JMENO_PRODAVAJICIHO"), table.text("PRIJM_PRODAVAJICIHO"),
                                table.text("RC_PRODAVAJICIHO"), table.date("DATUM_PRIJETI").toString(Qt::ISODate),
                                table.boolean("OBCAN") ? "yes" : "no", table.isNull("TEL_PRODAVAJICIHO") ? "null" : "set"}
                        .join('|');
        table.close();
        return read;
    }

    // Fields initialise in declaration order, so inst must come first: code, intake, protection
    // and raw all take its session or context.
    test::TestInstallation inst{test::Engine::Server};
    QString code = inst.context.identity.installationCode;
    Table intake{inst.session, QStringLiteral("ZURUV1"), QStringLiteral("Prijeti.DB")};
    // Built with the installation code, the same code the tests pass to tablePassword and
    // masterPassword.
    TableProtection protection{inst.session, inst.dialogs, inst.programDirectory(), code};
    test::RawServer raw{inst.session};
};

// True when any raw cell contains the value either as text or as the hex of its UTF-8 bytes; for
// example "ab" is also searched for as "6162".
bool holds(const QStringList& cells, const QString& value)
{
    // A plain value could sit in a bytea column too, where the server shows its bytes in hex.
    const QString hex = QString::fromLatin1(value.toUtf8().toHex());
    return std::any_of(cells.begin(), cells.end(),
                       [&](const QString& cell) { return cell.contains(value) || cell.contains(hex); });
}

} // namespace

// Layout and sellers are captured on the plain table so both can be compared after protection.
TEST_F(ServerProtectionTest, TheServerHoldsNoPersonalValueInPlainAndTheProgramReadsThemAll)
{
    intake.open();
    const QStringList layout = test::layoutText(intake);
    intake.close();
    const QStringList before = sellers(intake);

    // The first protect shows exactly one dialog naming the table; the text is matched as it
    // stands, double space included.
    protection.protect(intake);
    EXPECT_EQ(inst.dialogs.texts(), QStringList({"Tabulka  Prijeti.DB BYLA ZAŠIFROVÁNA"}));

    const QStringList cells = rawCells("Prijeti");
    for (const Person& p : kPeople) {
        // Each of the three personal fields of each seller must be absent from the cells in any
        // form.
        for (const char* value : {p.firstName, p.surname, p.birthNumber})
            EXPECT_FALSE(holds(cells, QString::fromUtf8(value))) << value;
        // CIS_ZAK stays plain, in the cell form "FIELD=value", because rows are looked up by it.
        EXPECT_TRUE(cells.contains(QStringLiteral("CIS_ZAK=") + p.number)) << "lookups need the order number";
    }
    // Both rows share a surname and a date, yet their raw cells differ, so sealing depends on the
    // row and not only on the value.
    EXPECT_NE(rawValue("PRIJM_PRODAVAJICIHO", "1/24"), rawValue("PRIJM_PRODAVAJICIHO", "2/24"));
    EXPECT_NE(rawValue("DATUM_PRIJETI", "1/24"), rawValue("DATUM_PRIJETI", "2/24"));
    // TEL_PRODAVAJICIHO was null, and no cell shows it as "<null>" any more.
    EXPECT_FALSE(cells.contains("TEL_PRODAVAJICIHO=<null>")) << "an empty value is sealed as well";

    EXPECT_EQ(sellers(intake), before);
    intake.open();
    EXPECT_EQ(test::layoutText(intake), layout);
    // A locate by an enciphered field is answered by the program, not the server.
    EXPECT_TRUE(intake.locate("RC_PRODAVAJICIHO", "700101/1234"));
    EXPECT_EQ(intake.text("CIS_ZAK"), "2/24");
    // Two rows carry this surname, and locate stops at the first one in table order, 1/24.
    EXPECT_TRUE(intake.locate("PRIJM_PRODAVAJICIHO", QString::fromUtf8("Nováková")));
    EXPECT_EQ(intake.text("CIS_ZAK"), "1/24");
    // The program's comparison is exact: a lowercase form without accents matches no row.
    EXPECT_FALSE(intake.locate("PRIJM_PRODAVAJICIHO", "novakova"));
    // An empty string finds the row whose sealed TEL_PRODAVAJICIHO was null.
    EXPECT_TRUE(intake.locate("TEL_PRODAVAJICIHO", ""));
    // A row appended after protection goes through the same sealing on post as the original rows.
    intake.append();
    intake.setText("CIS_ZAK", "3/24");
    intake.setText("PRIJM_KUPUJICI", "Svobodová");
    intake.post();
    intake.close();
    EXPECT_FALSE(holds(rawCells("Prijeti"), QString::fromUtf8("Svobodová"))) << "a row appended afterwards";

    // The next start finds the table protected and says nothing.
    inst.dialogs.shown.clear();
    protection.protect(intake);
    EXPECT_TRUE(inst.dialogs.shown.empty());
}

TEST_F(ServerProtectionTest, AQueryByAnEncipheredFieldIsRefusedAndOneByTheOrderNumberAnswered)
{
    protection.protect(intake);
    store::Query query(inst.session, "ZURUV1", "Prijeti.DB");
    try {
        // A condition on a sealed field cannot be evaluated by the server, so open throws with a
        // message naming the field instead of returning no rows.
        query.open("RC_PRODAVAJICIHO = ?", {QStringLiteral("655123/4567")});
        ADD_FAILURE() << "the server compared enciphered values";
    } catch (const EngineError& e) {
        EXPECT_TRUE(e.message().startsWith("A protected table on a database server cannot be searched or sorted by "
                                           "field RC_PRODAVAJICIHO."))
            << e.message().toStdString();
    }
    // A condition on the plain CIS_ZAK runs on the server, and the sealed field of the found row
    // reads back deciphered.
    query.open("CIS_ZAK = ?", {QStringLiteral("1/24")});
    ASSERT_EQ(query.recordCount(), 1);
    EXPECT_EQ(query.text("RC_PRODAVAJICIHO"), "655123/4567");
}

TEST_F(ServerProtectionTest, ATamperedValueIsAnErrorNamingTheTableNeverABlank)
{
    // Pokladna is protected too, so that one case can copy a sealed value from another table.
    Table cashBook(inst.session, "ZURUV1", "Pokladna.DB");
    test::appendRows(cashBook, {"1/24"});
    protection.protect(intake);
    protection.protect(cashBook);
    // The original raw text is kept so that each case can restore the cell before the next one
    // runs.
    const std::string original = rawValue("PRIJM_PRODAVAJICIHO", "1/24");

    struct Case {
        const char* what;
        const char* set; // SQL for the new value of PRIJM_PRODAVAJICIHO of order 1/24
    };
    // The five tampered forms are: byte 20 with its lowest bit flipped by XOR, the value cut to
    // its first 20 bytes, the same row's JMENO cell, Pokladna's sealed TEXT and a NULL. Each must
    // be rejected, which shows the seal binds the value to its field and table.
    const Case cases[] = {
        {"a flipped bit", "set_byte(\"PRIJM_PRODAVAJICIHO\", 20, get_byte(\"PRIJM_PRODAVAJICIHO\", 20) # 1)"},
        {"a cut value", "substring(\"PRIJM_PRODAVAJICIHO\" from 1 for 20)"},
        {"another field's value", "\"JMENO_PRODAVAJICIHO\""},
        {"another table's value", "(SELECT \"TEXT\" FROM \"ZURUV1\".\"Pokladna\" LIMIT 1)"},
        {"a bare NULL", "NULL"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Runs directly on the server, outside the program's sealing.
        run(std::string("UPDATE \"ZURUV1\".\"Prijeti\" SET \"PRIJM_PRODAVAJICIHO\" = ") + c.set
            + " WHERE \"CIS_ZAK\" = '1/24'");
        try {
            intake.open();
            ASSERT_TRUE(intake.locate("CIS_ZAK", "1/24"));
            // Either the locate or the read must throw; reaching this line means a tampered value
            // was deciphered.
            ADD_FAILURE() << "read as " << intake.text("PRIJM_PRODAVAJICIHO").toStdString();
        } catch (const EngineError& e) {
            EXPECT_TRUE(e.message().startsWith("Table is damaged: a value of field PRIJM_PRODAVAJICIHO fails its check."))
                << e.message().toStdString();
            // The message also carries the table's path, so the user learns which table is
            // damaged.
            EXPECT_TRUE(e.message().contains(intake.path())) << e.message().toStdString();
        }
        intake.close();
        // Restores the original cell; the check that follows proves the row reads whole again, so
        // no case inherits the previous one's damage.
        run("UPDATE \"ZURUV1\".\"Prijeti\" SET \"PRIJM_PRODAVAJICIHO\" = '" + original + "' WHERE \"CIS_ZAK\" = '1/24'");
        EXPECT_EQ(sellers(intake).value(0), QString::fromUtf8("1/24|Jaroslava|Nováková|655123/4567|2024-03-05|yes|null"));
    }

}

// A personal value set on rows unread is sealed for each row as a post seals
// it; a renumbering reseals the row's values for the new number, and a value
// that fails its check (moved from another row) is refused, never resealed.
TEST_F(ServerProtectionTest, RowsChangedByValueAreSealedForTheirOwnRows)
{
    protection.protect(intake);
    intake.open();
    // changeWhere updates the matching rows without reading them first and returns how many it
    // changed; here exactly one row matches.
    EXPECT_EQ(intake.changeWhere("CIS_ZAK", "1/24",
                                 store::FieldValues().text("PRIJM_PRODAVAJICIHO", "Dvořáková").text("TEL_PRODAVAJICIHO",
                                                                                                     "602111222")),
              1);
    // Renumbering 2/24 to 5/24 must reseal that row's values for the new number, since the
    // sellers() read below deciphers them under 5/24.
    EXPECT_EQ(intake.changeWhere("CIS_ZAK", "2/24", store::FieldValues().text("CIS_ZAK", "5/24")), 1);
    const QStringList cells = rawCells("Prijeti");
    for (const char* value : {"Dvořáková", "602111222"})
        EXPECT_FALSE(holds(cells, QString::fromUtf8(value))) << value;
    EXPECT_EQ(sellers(intake), QStringList({QString::fromUtf8("1/24|Jaroslava|Dvořáková|655123/4567|2024-03-05|yes|set"),
                                            QString::fromUtf8("5/24|Květoslav|Nováková|700101/1234|2024-03-05|yes|null")}));

    // The server cannot compare a sealed field: no rows are changed by one.
    intake.open();
    // Both changeWhere and deleteWhere are tried with a condition on a sealed field, and each must
    // throw the search message.
    for (const bool deleting : {false, true}) {
        try {
            if (deleting)
                intake.deleteWhere("RC_PRODAVAJICIHO", "655123/4567");
            else
                intake.changeWhere("RC_PRODAVAJICIHO", "655123/4567", store::FieldValues().text("OBCAN", "False"));
            ADD_FAILURE() << "the server compared enciphered values";
        } catch (const EngineError& e) {
            EXPECT_TRUE(e.message().startsWith("A protected table on a database server cannot be searched or sorted by "
                                               "field RC_PRODAVAJICIHO."))
                << e.message().toStdString();
        }
    }

    // 1/24's sealed surname put into 5/24's row by someone on the server.
    run("UPDATE \"ZURUV1\".\"Prijeti\" SET \"PRIJM_PRODAVAJICIHO\" = (SELECT \"PRIJM_PRODAVAJICIHO\" FROM "
        "\"ZURUV1\".\"Prijeti\" WHERE \"CIS_ZAK\" = '1/24') WHERE \"CIS_ZAK\" = '5/24'");
    // Kept to show that the refused renumbering leaves the copied cell exactly as it was.
    const std::string moved = rawValue("PRIJM_PRODAVAJICIHO", "5/24");
    try {
        // Renumbering makes the program check and reseal this row's sealed values, and the copied
        // surname fails its check.
        intake.changeWhere("CIS_ZAK", "5/24", store::FieldValues().text("CIS_ZAK", "6/24"));
        ADD_FAILURE() << "a value of another row was sealed anew for this one";
    } catch (const EngineError& e) {
        EXPECT_TRUE(e.message().startsWith("Table is damaged: a value of field PRIJM_PRODAVAJICIHO fails its check."))
            << e.message().toStdString();
    }
    EXPECT_EQ(rawValue("PRIJM_PRODAVAJICIHO", "5/24"), moved);
    // No row 6/24 exists afterwards, so the renumbering was not applied either.
    EXPECT_EQ(rawValue("CIS_ZAK", "6/24"), "");
}

TEST_F(ServerProtectionTest, AWrongPasswordIsRefusedAndOneTheUserGivesOpens)
{
    protection.protect(intake);
    const QString password = tablePassword(code);

    // A second session, apart from inst's, pointed at the same data directory and server and
    // hardened with the installation's master password; harden is expected to return 0.
    Session session;
    session.setAlias("ZURUV1", inst.dataDirectory());
    session.setServer("ZURUV1", inst.session.serverOf("ZURUV1"));
    ASSERT_EQ(session.harden(environment::masterPassword(code)), 0);
    // A wrong table password is registered, so opening must fall back to the prompt.
    session.addPassword("Jine-heslo-0001");
    QStringList asked;
    QStringList answers{"spatne", password};
    // Records each table asked for and hands out the answers in order; once they run out it
    // returns nullopt, which stands for the user giving up.
    session.setPasswordPrompt([&](const QString& table) -> std::optional<QString> {
        asked << table;
        if (answers.isEmpty())
            return std::nullopt;
        return answers.takeFirst();
    });
    Table table(session, "ZURUV1", "Prijeti.DB");
    EXPECT_EQ(sellers(table).size(), 2);
    // Two prompts: the first answer is refused, the second opens the table.
    EXPECT_EQ(asked, QStringList({"Prijeti.DB", "Prijeti.DB"}));

    // Nobody knows the password: the same message as for a file.
    asked.clear();
    try {
        // The answer accepted earlier is not reused here: the reopen prompts once more, and with
        // no answers left it fails.
        table.open();
        ADD_FAILURE() << "opened without the password";
    } catch (const EngineError& e) {
        EXPECT_TRUE(e.message().startsWith("Invalid password or damaged table.")) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(table.path())) << e.message().toStdString();
    }
    EXPECT_EQ(asked, QStringList({"Prijeti.DB"}));
    // A failed open leaves the table closed.
    EXPECT_FALSE(table.isOpen());
}

TEST_F(ServerProtectionTest, TheReversalRestoresPlainValuesAndTheLayout)
{
    // The server's catalogue view of the plain table, compared after reversal.
    const QStringList plainCatalogue = catalogue("Prijeti");
    const QStringList before = sellers(intake);
    intake.open();
    const QStringList layout = test::layoutText(intake);
    intake.close();
    protection.protect(intake);
    // Protection must change what the catalogue shows, or the later equality would prove nothing.
    ASSERT_NE(catalogue("Prijeti"), plainCatalogue);

    // An empty PRG/Kontrola_STK.ddd in the installation makes the next protect reverse the
    // protection, as the dialog text confirms.
    inst.writeFile("PRG/Kontrola_STK.ddd", {});
    inst.dialogs.shown.clear();
    protection.protect(intake);
    EXPECT_EQ(inst.dialogs.texts(), QStringList({QString::fromUtf8("Šifrování TABULKY Prijeti.DB zrušeno")}));

    EXPECT_EQ(catalogue("Prijeti"), plainCatalogue);
    EXPECT_FALSE(TableProtection::isProtected(intake));
    const QStringList cells = rawCells("Prijeti");
    EXPECT_TRUE(cells.contains(QString::fromUtf8("PRIJM_PRODAVAJICIHO=Nováková")));
    EXPECT_TRUE(cells.contains("RC_PRODAVAJICIHO=700101/1234"));
    // The null TEL_PRODAVAJICIHO comes back as a null, not as an empty string.
    EXPECT_TRUE(cells.contains("TEL_PRODAVAJICIHO=<null>"));
    EXPECT_EQ(sellers(intake), before);
    intake.open();
    EXPECT_EQ(test::layoutText(intake), layout);
    intake.close();

    // With the file still present, a further protect finds the table plain and shows nothing.
    inst.dialogs.shown.clear();
    protection.protect(intake);
    EXPECT_TRUE(inst.dialogs.shown.empty());
}

TEST_F(ServerProtectionTest, AProtectedTableTakesPartInATransaction)
{
    protection.protect(intake);
    {
        // A transaction over Prijeti; member reads and writes the table through it.
        store::Transaction transaction(inst.session, {{"ZURUV1", "Prijeti.DB"}});
        Table member(transaction, "ZURUV1", "Prijeti.DB");
        member.open();
        ASSERT_TRUE(member.locate("CIS_ZAK", "2/24"));
        member.edit();
        // A sealed field edited inside the transaction must also be sealed in the committed row,
        // while intake, outside the transaction, reads it deciphered.
        member.setText("RC_PRODAVAJICIHO", "701231/0001");
        member.post();
        transaction.commit();
    }
    EXPECT_FALSE(holds(rawCells("Prijeti"), "701231/0001"));
    intake.open();
    ASSERT_TRUE(intake.locate("CIS_ZAK", "2/24"));
    EXPECT_EQ(intake.text("RC_PRODAVAJICIHO"), "701231/0001");
}
