#include "EngineParam.h"
#include "ExchangeServers.h"
#include "TestInstallation.h"

#include "orders/OrderLayouts.h"
#include "orders/OrderRecords.h"
#include "store/EngineError.h"
#include "store/Query.h"
#include "store/Table.h"
#include "store/TableLayoutOf.h"
#include "store/server/Pg.h"
#include "store/sqlite/Sqlite.h"
#include "platform/TextFile.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>

using namespace vigilo;
using namespace vigilo::orders;
using namespace vigilo::store;
using platform::Dates::emptyDate;

namespace {

class StoreFixture {
protected:
    explicit StoreFixture(test::Engine engine) : inst(engine) {}

    test::TestInstallation inst;
    Table table{inst.session, QStringLiteral("ZURUV1"), QStringLiteral("Prehledy.DB")};

    void addOverview(qint64 poradi, const QString& number)
    {
        table.open();
        table.append();
        table.setInteger("PORADI", poradi);
        table.setText("CIS_ZAK", number);
        table.post();
    }
};

// The engine's behaviour, the same whether the alias's tables are files or on a server.
class StoreTest : public ::testing::TestWithParam<test::Engine>, protected StoreFixture {
protected:
    StoreTest() : StoreFixture(GetParam()) {}
    void SetUp() override { VIGILO_SKIP_WITHOUT_SERVER(inst); }
};

// What only table files have: passwords, other programs on the file.
class StoreFileTest : public ::testing::Test, protected StoreFixture {
protected:
    StoreFileTest() : StoreFixture(test::Engine::Files) {}
};

} // namespace

INSTANTIATE_TEST_SUITE_P(Engines, StoreTest, test::kBothEngines, test::engineName);

TEST(OrderLayouts, HaveTheirFieldsInDeclaredOrder)
{
    EXPECT_EQ(layouts::prijeti().fields.size(), 188u);
    EXPECT_EQ(layouts::prehledy().fields.size(), 52u);
    EXPECT_EQ(layouts::tsVyb().fields.size(), 44u);
    EXPECT_EQ(layouts::tsCheck().fields.size(), 126u);
    EXPECT_EQ(layouts::prehledy().fields[5].name, QStringLiteral("PRODEJ_CENA"));
    EXPECT_EQ(layouts::prehledy().fields[5].type, FieldType::Integer);
    EXPECT_EQ(layouts::prijeti().fields[0].type, FieldType::AutoInc);
    EXPECT_EQ(layouts::prijeti().fields[187].name, QStringLiteral("FAKTURA_REZERVA10"));
    EXPECT_GE(layouts::mzdy().indexOf("DALSI_NAKLADY"), 0);
}

TEST_P(StoreTest, CreatedTablesReadBackTheirLayout)
{
    for (const TableLayout* layout : {&layouts::prijeti(), &layouts::prehledy(), &layouts::tsVyb(), &layouts::tsCheck()}) {
        Table t(inst.session, "ZURUV1", layout->tableName);
        t.open();
        ASSERT_EQ(t.fields().size(), layout->fields.size()) << layout->tableName.toStdString();
        for (size_t i = 0; i < layout->fields.size(); ++i) {
            EXPECT_EQ(t.fields()[i].name, layout->fields[i].name);
            EXPECT_EQ(t.fields()[i].type, layout->fields[i].type) << layout->fields[i].name.toStdString();
            EXPECT_EQ(t.fields()[i].width, layout->fields[i].width);
        }
    }
}

// An imported table keeps what each field was in its Paradox source; a table
// the program makes has nothing of the kind.
TEST_P(StoreTest, ParadoxOriginsReadBackWithTheLayoutOnlyWhereGiven)
{
    auto from = [](FieldDef def, ParadoxOrigin origin) {
        def.origin = origin;
        return def;
    };
    const TableLayout imported{QStringLiteral("Dovoz.DB"),
                               {from(autoinc("PORADI"), {0x16, 4, 852, true}), from(alpha("CENA", 40), {0x17, 2, 852, false}),
                                memo("POZN")},
                               {{QStringLiteral("Index"), QStringLiteral("PORADI"), true, false}}};
    Table made(inst.session, "ZURUV1", imported.tableName);
    made.create(imported);
    made.open();
    made.append();
    made.setText("CENA", "-3.25");
    made.post();
    made.close();

    Table back(inst.session, "ZURUV1", "dovoz.db");
    back.open();
    EXPECT_EQ(back.text("CENA"), QStringLiteral("-3.25"));
    const TableLayout layout = layoutOf(back);
    ASSERT_EQ(layout.fields.size(), imported.fields.size());
    for (size_t i = 0; i < imported.fields.size(); ++i) {
        EXPECT_EQ(layout.fields[i].origin, imported.fields[i].origin) << i;
        EXPECT_EQ(layout.fields[i].type, imported.fields[i].type) << i;
    }
    Table own(inst.session, "ZURUV1", "Prehledy.DB");
    own.open();
    for (const FieldDef& f : own.fields())
        EXPECT_FALSE(f.origin.has_value()) << f.name.toStdString();
}

TEST_P(StoreTest, LocateIsExactAndCaseSensitive)
{
    addOverview(1, "v55");
    addOverview(2, "55");
    addOverview(3, "V55");
    addOverview(4, "V55");
    table.first();
    EXPECT_TRUE(table.locate("CIS_ZAK", "V55"));
    EXPECT_EQ(table.integer("PORADI"), 3); // the first matching row in index order
    EXPECT_TRUE(table.locate("cis_zak", "55"));
    EXPECT_EQ(table.integer("PORADI"), 2);
    EXPECT_FALSE(table.locate("CIS_ZAK", "5")); // whole value only
    EXPECT_FALSE(table.locate("CIS_ZAK", "V55 "));
    EXPECT_EQ(table.integer("PORADI"), 2); // not found leaves the cursor
    table.next();
    EXPECT_EQ(table.integer("PORADI"), 3); // a walk goes on from the located row
}

TEST_P(StoreTest, TextIsCutToItsWidthOnWrite)
{
    table.open();
    table.append();
    table.setInteger("PORADI", 1);
    table.setText("CIS_ZAK", "V123456789012");
    table.setText("SLEVY", QString(300, QChar(u'č')));
    table.setText("FOTKY", QString(1000, 'f')); // a memo has no width
    table.post();
    EXPECT_EQ(table.text("CIS_ZAK"), QStringLiteral("V123456789"));
    EXPECT_EQ(table.text("SLEVY"), QString(250, QChar(u'č')));
    EXPECT_EQ(table.text("FOTKY").size(), 1000);
}

TEST_P(StoreTest, NullAndTheEmptyDateAreDistinct)
{
    table.open();
    table.append();
    table.setInteger("PORADI", 1);
    table.setDate("DAT_SLEVY", emptyDate());
    table.setText("REZ_DOKDY", "");
    table.post();
    EXPECT_FALSE(table.isNull("DAT_SLEVY"));
    EXPECT_EQ(table.date("DAT_SLEVY"), emptyDate());
    EXPECT_EQ(table.text("DAT_SLEVY"), QStringLiteral("30.12.1899"));
    EXPECT_TRUE(table.isNull("REZ_DOKDY"));
    EXPECT_EQ(table.date("REZ_DOKDY"), emptyDate());
    EXPECT_EQ(table.text("REZ_DOKDY"), QString());
    // every empty field reads as "", 0, the empty date or false
    EXPECT_EQ(table.text("ZNACKA_TYP"), QString());
    EXPECT_EQ(table.integer("PRODEJ_CENA"), 0);
    EXPECT_FALSE(table.boolean("JIZ_SLEVENO"));
    EXPECT_TRUE(table.isNull("JIZ_SLEVENO"));
}

TEST_P(StoreTest, ConvertsTextWrittenToTypedFields)
{
    table.open();
    table.append();
    table.setText("PORADI", "7");
    table.setText("PRODEJ_CENA", "150000");
    table.setText("DAT_PRIJETI", "5.3.2024");
    table.setText("JIZ_SLEVENO", "True");
    table.post();
    EXPECT_EQ(table.integer("PORADI"), 7);
    EXPECT_EQ(table.integer("PRODEJ_CENA"), 150000);
    EXPECT_EQ(table.date("DAT_PRIJETI"), QDate(2024, 3, 5));
    EXPECT_TRUE(table.boolean("JIZ_SLEVENO"));
    table.edit();
    EXPECT_THROW(table.setText("PRODEJ_CENA", "12a"), EngineError);
    EXPECT_THROW(table.setText("DAT_PRIJETI", "31.2.2024"), EngineError);
    EXPECT_THROW(table.setText("NO_SUCH_FIELD", "x"), EngineError);
}

TEST_P(StoreTest, CreateReplacesAnExistingTable)
{
    addOverview(1, "1/24");
    table.close();
    table.create(layouts::prehledy());
    table.open();
    EXPECT_EQ(table.recordCount(), 0);
    EXPECT_TRUE(table.eof());
}

TEST_P(StoreTest, NextPoradiIsLastPlusOne)
{
    EXPECT_EQ(OrderRecords::nextPoradi(table), 1);
    addOverview(5, "1");
    addOverview(2, "2"); // index order, not insertion order
    EXPECT_EQ(OrderRecords::nextPoradi(table), 6);
}

TEST_P(StoreTest, WalkDeleteAndCount)
{
    for (int i = 1; i <= 600; ++i) // more than one batch
        addOverview(i, QString::number(i % 3));
    EXPECT_EQ(table.recordCount(), 600);
    int walked = 0;
    qint64 previous = 0;
    for (table.first(); !table.eof(); table.next()) {
        EXPECT_GT(table.integer("PORADI"), previous);
        previous = table.integer("PORADI");
        ++walked;
    }
    EXPECT_EQ(walked, 600);
    EXPECT_EQ(OrderRecords::deleteAllRows(table, "1"), 200);
    EXPECT_EQ(table.recordCount(), 400);
    // deleting the last row leaves the new last one current
    table.last();
    table.deleteRecord();
    EXPECT_FALSE(table.eof());
    EXPECT_EQ(table.integer("PORADI"), 599);
}

TEST_P(StoreTest, TheCursorFollowsOtherUsersChangesAtTheTableEnds)
{
    addOverview(1, "1");
    addOverview(2, "2");
    Table other(inst.session, "ZURUV1", "Prehledy.DB");
    other.open();

    // a walk at its end goes on to a row another user appended after a refresh
    for (table.first(); !table.eof(); table.next()) {
    }
    other.append();
    other.setInteger("PORADI", 3);
    other.post();
    table.refresh();
    EXPECT_FALSE(table.eof());
    table.next();
    ASSERT_FALSE(table.eof());
    EXPECT_EQ(table.integer("PORADI"), 3);

    // the last row of a table another user emptied is no row
    for (other.first(); !other.isEmpty();)
        other.deleteRecord();
    table.last();
    EXPECT_TRUE(table.eof());
    EXPECT_TRUE(table.isEmpty());
    EXPECT_EQ(OrderRecords::nextPoradi(table), 1);
    EXPECT_THROW(table.edit(), EngineError);
}

TEST_P(StoreTest, DeleteWhileAppendingDropsOnlyTheNewRow)
{
    addOverview(1, "1");
    addOverview(2, "2");
    table.first();
    table.append();
    table.setInteger("PORADI", 3);
    table.deleteRecord();
    EXPECT_EQ(table.state(), Table::State::Browse);
    EXPECT_EQ(table.recordCount(), 2);
    EXPECT_EQ(table.integer("PORADI"), 1);
}

TEST_P(StoreTest, AChangedPrimaryKeyTakesTheCursorAlong)
{
    addOverview(1, "1/24");
    addOverview(2, "2/24");
    table.first();
    table.edit();
    table.setInteger("PORADI", 10);
    table.setText("ZNACKA_TYP", "Škoda Fabia");
    table.post();
    EXPECT_EQ(table.integer("PORADI"), 10);
    EXPECT_EQ(table.text("ZNACKA_TYP"), QStringLiteral("Škoda Fabia"));
    table.edit();
    table.setInteger("PRODEJ_CENA", 99000);
    EXPECT_NO_THROW(table.post());
    table.next(); // the row is now the last in index order
    EXPECT_TRUE(table.eof());
    ASSERT_TRUE(table.locate("CIS_ZAK", "1/24"));
    EXPECT_EQ(table.integer("PRODEJ_CENA"), 99000);
}

TEST_P(StoreTest, LocateTakesTheValueInTheFieldsOwnForms)
{
    table.open();
    table.append();
    table.setInteger("PORADI", 1);
    table.setText("CIS_ZAK", "1/24");
    table.setInteger("PRODEJ_CENA", 150000);
    table.setDate("DAT_SLEVY", QDate(2024, 3, 5));
    table.setBoolean("JIZ_SLEVENO", true);
    table.post();
    addOverview(2, "2/24"); // every other field blank
    struct Case {
        const char* field;
        QString text;
        qint64 expected; // PORADI found, 0 for none
    };
    const Case byText[] = {
        {"PRODEJ_CENA", "150000", 1}, {"PRODEJ_CENA", " 150000 ", 1}, {"DAT_SLEVY", "5.3.2024", 1},
        {"DAT_SLEVY", "05.03.2024", 1}, {"JIZ_SLEVENO", "True", 1},    {"PRODEJ_CENA", "", 2},
        {"DAT_SLEVY", "", 2},           {"JIZ_SLEVENO", "", 2},        {"REZ_POZN", "", 1},
        {"DAT_SLEVY", "6.3.2024", 0},
    };
    for (const Case& c : byText) {
        table.first();
        EXPECT_EQ(table.locate(c.field, c.text), c.expected != 0) << c.field << " = '" << c.text.toStdString() << "'";
        if (c.expected) {
            EXPECT_EQ(table.integer("PORADI"), c.expected) << c.field;
        }
    }
    // a number means what setInteger makes of it: a day number in a date field
    const std::pair<const char*, qint64> byNumber[] = {
        {"PRODEJ_CENA", 150000}, {"DAT_SLEVY", platform::Dates::toDays(QDate(2024, 3, 5))}, {"JIZ_SLEVENO", 1}};
    for (const auto& [field, number] : byNumber) {
        table.last();
        EXPECT_TRUE(table.locate(field, number)) << field;
        EXPECT_EQ(table.integer("PORADI"), 1) << field;
    }
    EXPECT_THROW(table.locate("DAT_SLEVY", "5.3.24"), EngineError);
}

TEST_P(StoreTest, AFailedPostLeavesAnExclusiveHandleUsable)
{
    addOverview(1, "1/24");
    table.close();
    table.openExclusive();
    table.append();
    table.setInteger("PORADI", 1); // the key is taken
    EXPECT_THROW(table.post(), EngineError);
    table.cancel();
    table.append();
    table.setInteger("PORADI", 2);
    table.setText("CIS_ZAK", "2/24");
    table.post();
    table.close();
    table.open();
    EXPECT_EQ(table.recordCount(), 2);
}

TEST_P(StoreTest, EveryPostIsOnDiskForOtherUsers)
{
    addOverview(1, "12/24");
    Table other(inst.session, "ZURUV1", "prehledy.db"); // another handle, name in another case
    other.open();
    ASSERT_TRUE(other.locate("CIS_ZAK", "12/24"));
    table.edit();
    table.setInteger("PRODEJ_CENA", 99000);
    table.post();
    other.refresh();
    EXPECT_EQ(other.integer("PRODEJ_CENA"), 99000);
}

// Rows changed by a field's value, unread: every row that matches exactly,
// none else, each value in its field's own form; another handle sees the
// change at once, and the handle's cursor reads the rows anew.
TEST_P(StoreTest, RowsChangeByValueWithoutBeingRead)
{
    addOverview(1, "A/24");
    addOverview(2, "B/24");
    addOverview(3, "A/24");
    addOverview(4, "a/24");
    table.edit();
    table.setText("SPZ", "1AB 2345");
    table.post();
    Table other(inst.session, "ZURUV1", "prehledy.db");
    other.open();
    struct Case {
        const char* name;
        std::function<qint64()> change;
        qint64 changed;
        std::vector<qint64> priced; // the rows whose PRODEJ_CENA the case sets
    };
    qint64 price = 0;
    const Case cases[] = {
        {"by order number, case and all",
         [&] { return table.changeWhere("CIS_ZAK", "A/24", FieldValues().integer("PRODEJ_CENA", ++price)); }, 2, {1, 3}},
        {"by key", [&] { return table.changeWhere("PORADI", 2, FieldValues().integer("PRODEJ_CENA", ++price)); }, 1, {2}},
        {"by the key given as text",
         [&] { return table.changeWhere("poradi", "4", FieldValues().text("PRODEJ_CENA", QString::number(++price))); }, 1,
         {4}},
        {"nothing matches",
         [&] { return table.changeWhere("CIS_ZAK", "A/2", FieldValues().integer("PRODEJ_CENA", ++price)); }, 0, {}},
        {"a blank field",
         [&] { return table.changeWhere("ZNACKA_TYP", "", FieldValues().integer("PRODEJ_CENA", ++price)); }, 4,
         {1, 2, 3, 4}},
    };
    for (const Case& c : cases) {
        std::map<qint64, qint64> before;
        for (other.first(); !other.eof(); other.next())
            before[other.integer("PORADI")] = other.integer("PRODEJ_CENA");
        table.first();
        ASSERT_EQ(table.integer("PRODEJ_CENA"), before[1]);
        const qint64 read = inst.session.rowsRead("Prehledy.DB");
        EXPECT_EQ(c.change(), c.changed) << c.name;
        EXPECT_EQ(inst.session.rowsRead("Prehledy.DB"), read) << c.name;
        for (other.first(); !other.eof(); other.next()) {
            const qint64 poradi = other.integer("PORADI");
            const bool priced = std::find(c.priced.begin(), c.priced.end(), poradi) != c.priced.end();
            EXPECT_EQ(other.integer("PRODEJ_CENA"), priced ? price : before[poradi]) << c.name << " row " << poradi;
        }
        // The handle's own cursor shows the rows as they are now.
        EXPECT_EQ(table.integer("PRODEJ_CENA"), c.changed > 0 && c.priced.front() == 1 ? price : before[1]) << c.name;
    }

    // Every kind of value, converted as the edit buffer converts it.
    EXPECT_EQ(table.changeWhere("CIS_ZAK", "B/24",
                                FieldValues()
                                    .text("ZNACKA_TYP", "Škoda Octavia")
                                    .date("DAT_PRIJETI", QDate(2024, 3, 5))
                                    .boolean("JIZ_SLEVENO", true)
                                    .text("TYP_SMLOUVY", QString(40, 'x'))
                                    .null("SPZ")),
              1);
    ASSERT_TRUE(other.locate("CIS_ZAK", "B/24"));
    EXPECT_EQ(other.text("ZNACKA_TYP"), QStringLiteral("Škoda Octavia"));
    EXPECT_EQ(other.date("DAT_PRIJETI"), QDate(2024, 3, 5));
    EXPECT_TRUE(other.boolean("JIZ_SLEVENO"));
    EXPECT_EQ(other.text("TYP_SMLOUVY").size(), table.fields()[static_cast<size_t>(table.fieldIndex("TYP_SMLOUVY"))].width);
    EXPECT_TRUE(other.isNull("SPZ"));
    ASSERT_TRUE(other.locate("PORADI", 4));
    EXPECT_EQ(other.text("SPZ"), QStringLiteral("1AB 2345"));
}

// Rows deleted by a field's value, unread: all that match, none else.
TEST_P(StoreTest, RowsDeleteByValueWithoutBeingRead)
{
    addOverview(1, "A/24");
    addOverview(2, "B/24");
    addOverview(3, "A/24");
    addOverview(4, "a/24");
    const struct {
        const char* field;
        QString value;
        qint64 deleted;
        QStringList left;
    } cases[] = {
        {"CIS_ZAK", "A/2", 0, {"1", "2", "3", "4"}},
        {"CIS_ZAK", "A/24", 2, {"2", "4"}},
        {"PORADI", "4", 1, {"2"}},
    };
    for (const auto& c : cases) {
        table.first(); // the cursor on a row that may go
        const qint64 read = inst.session.rowsRead("Prehledy.DB");
        EXPECT_EQ(table.deleteWhere(c.field, c.value), c.deleted) << c.value.toStdString();
        EXPECT_EQ(inst.session.rowsRead("Prehledy.DB"), read) << c.value.toStdString();
        EXPECT_EQ(table.text("PORADI"), c.left.front()) << "the cursor starts again at the first row";
        QStringList left;
        for (table.first(); !table.eof(); table.next())
            left << table.text("PORADI");
        EXPECT_EQ(left, c.left) << c.value.toStdString();
    }
}

// A value that does not fit its field is refused with the message a post's
// setter gives, before anything is written.
TEST_P(StoreTest, AChangeByValueThatDoesNotFitWritesNothing)
{
    addOverview(1, "A/24");
    const struct {
        const char* field;
        const char* value;
    } cases[] = {{"PRODEJ_CENA", "12a"}, {"DAT_PRIJETI", "31.2.2024"}, {"JIZ_SLEVENO", "maybe"}, {"NO_SUCH_FIELD", "x"}};
    for (const auto& c : cases) {
        table.locate("CIS_ZAK", "A/24");
        table.edit();
        QString postMessage;
        try {
            table.setText(c.field, c.value);
        } catch (const EngineError& e) {
            postMessage = e.message();
        }
        table.cancel();
        ASSERT_FALSE(postMessage.isEmpty()) << c.field;
        try {
            table.changeWhere("CIS_ZAK", "A/24", FieldValues().integer("PRODEJ_CENA", 5).text(c.field, c.value));
            ADD_FAILURE() << c.field << " was taken";
        } catch (const EngineError& e) {
            EXPECT_EQ(e.message(), postMessage) << c.field;
        }
        Table other(inst.session, "ZURUV1", "Prehledy.DB");
        other.open();
        ASSERT_TRUE(other.locate("CIS_ZAK", "A/24"));
        EXPECT_TRUE(other.isNull("PRODEJ_CENA")) << c.field;
    }
}

TEST_P(StoreTest, ACancelledOrFailedEditLeavesTheRowAsRead)
{
    addOverview(1, "1/24");
    table.edit();
    table.setInteger("PRODEJ_CENA", 1000);
    table.post();
    const auto asRead = [&](const char* what) {
        EXPECT_EQ(table.integer("PORADI"), 1) << what;
        EXPECT_EQ(table.text("CIS_ZAK"), QStringLiteral("1/24")) << what;
        EXPECT_EQ(table.integer("PRODEJ_CENA"), 1000) << what;
        EXPECT_FALSE(table.isNull("PRODEJ_CENA")) << what;
    };
    struct Case {
        const char* what;
        std::function<void()> change;
    };
    const Case cases[] = {
        {"one field", [&] { table.setInteger("PRODEJ_CENA", 5); }},
        {"a field set twice", [&] { table.setText("CIS_ZAK", "2/24"); table.setText("CIS_ZAK", "3/24"); }},
        {"fields set to null", [&] { table.setNull("CIS_ZAK"); table.setNull("PRODEJ_CENA"); }},
        {"the key", [&] { table.setInteger("PORADI", 7); }},
    };
    for (const Case& c : cases) {
        table.edit();
        c.change();
        EXPECT_NE(table.text("CIS_ZAK") + table.text("PRODEJ_CENA") + table.text("PORADI"),
                  QStringLiteral("1/2410001"))
            << c.what << ": the edit reads its own values";
        table.cancel();
        asRead(c.what);
    }
    // Only what was set after the cancel is written.
    table.edit();
    table.setText("CIS_ZAK", "9/24");
    table.cancel();
    table.edit();
    table.setInteger("PRODEJ_CENA", 1000);
    table.post();
    asRead("posted");
    Table other(inst.session, "ZURUV1", "Prehledy.DB");
    other.open();
    ASSERT_TRUE(other.locate("PORADI", 1));
    EXPECT_EQ(other.text("CIS_ZAK"), QStringLiteral("1/24"));

    other.deleteRecord();
    table.edit();
    table.setInteger("PRODEJ_CENA", 2000);
    try {
        table.post();
        FAIL() << "a row another user deleted was posted";
    } catch (const EngineError& e) {
        EXPECT_TRUE(e.message().startsWith("Record was deleted by another user.")) << e.message().toStdString();
    }
    table.cancel();
    asRead("after the failed post");
}

TEST_P(StoreTest, ALockedTableGivesTheEnginesMessage)
{
    inst.session.setBusyTimeout(200);
    addOverview(1, "1");
    Table holder(inst.session, "ZURUV1", "Prehledy.DB");
    holder.openExclusive();
    // a move that could not read leaves no row behind, and says which table
    try {
        table.first();
        FAIL() << "a table held exclusively was read";
    } catch (const EngineError& e) {
        EXPECT_EQ(e.message(), "Table is busy.\nTable: " + table.path());
        EXPECT_TRUE(table.path().endsWith(inst.engine() == test::Engine::Files ? "Prehledy.DB" : "/ZURUV1/Prehledy"))
            << table.path().toStdString();
    }
    EXPECT_THROW(table.recordCount(), EngineError);
    EXPECT_TRUE(table.eof());
    EXPECT_THROW(table.edit(), EngineError);
    table.close();
    try {
        table.open();
        table.edit();
        table.setInteger("PRODEJ_CENA", 1);
        table.post();
        FAIL() << "a table held exclusively was written";
    } catch (const EngineError& e) {
        EXPECT_TRUE(e.message().startsWith("Table is busy.")) << e.message().toStdString();
    }
    holder.close();
    table.close();
    table.open();
    EXPECT_EQ(table.integer("PRODEJ_CENA"), 0);
}

TEST_F(StoreFileTest, AnExclusiveHandleKeepsOutOtherProgramsWhileTheTableIsOpenedAgain)
{
    const QString sqlcipher = QStandardPaths::findExecutable(QStringLiteral("sqlcipher"));
    if (sqlcipher.isEmpty())
        GTEST_SKIP() << "the sqlcipher shell plays the other program";
    addOverview(1, "1");
    table.close();
    inst.session.setBusyTimeout(100);
    const auto otherProgramWrites = [&] {
        QProcess shell;
        shell.start(sqlcipher, {QStringLiteral("-cmd"), QStringLiteral(".timeout 100"), table.path(),
                                QStringLiteral("UPDATE Prehledy SET ZNACKA_TYP = 'outside'")});
        return shell.waitForFinished() && shell.exitStatus() == QProcess::NormalExit && shell.exitCode() == 0;
    };
    Table holder(inst.session, "ZURUV1", "Prehledy.DB");
    holder.openExclusive();
    ASSERT_FALSE(otherProgramWrites());
    EXPECT_THROW(table.open(), EngineError); // busy, and it must not loosen the holder's lock
    EXPECT_FALSE(otherProgramWrites());
    holder.close();
    EXPECT_TRUE(otherProgramWrites());
}

// The index a query names is the engine's own business: while another
// program writes the file the query is answered without it and the file is
// left as it is; the next query once the file is free makes it. Every writer
// keeps it up to date from then on.
TEST_F(StoreFileTest, AQuerysIndexIsMadeOnlyWhenNobodyElseWritesTheFile)
{
    const QueryIndex index{QStringLiteral("vigilo_test"), {QStringLiteral("STAV_ZAKAZKY"), QStringLiteral("DAT_SLEVY")}};
    for (int i = 1; i <= 3; ++i)
        addOverview(i, QString::number(i));
    table.close();
    const auto indexed = [&] {
        Connection db = inst.session.open(table.path());
        Statement find(db.get(), QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'index' AND name = ?"));
        find.bindText(1, index.name);
        return find.step();
    };
    const auto offered = [&] {
        Query q(inst.session, "ZURUV1", "Prehledy.DB");
        q.open("STAV_ZAKAZKY = ?", {QStringLiteral("nabízeno")}, {}, index);
        return q.recordCount();
    };

    Connection other = inst.session.open(table.path());
    exec(other.get(), QStringLiteral("BEGIN IMMEDIATE"));
    exec(other.get(), QStringLiteral("UPDATE Prehledy SET STAV_ZAKAZKY = 'nabízeno' WHERE PORADI = 2"));
    EXPECT_EQ(offered(), 0); // not committed yet
    EXPECT_FALSE(indexed());
    exec(other.get(), QStringLiteral("COMMIT"));

    const qint64 scanned = inst.session.rowsScanned("Prehledy.DB");
    EXPECT_EQ(offered(), 1);
    EXPECT_TRUE(indexed());
    EXPECT_EQ(inst.session.rowsScanned("Prehledy.DB"), scanned); // found through the index
    exec(other.get(), QStringLiteral("UPDATE Prehledy SET STAV_ZAKAZKY = 'nabízeno' WHERE PORADI = 3"));
    EXPECT_EQ(offered(), 2);
    // Not one of the table's indexes: a copy of its layout does not carry it.
    table.open();
    for (const IndexDef& def : layoutOf(table).indexes)
        EXPECT_NE(def.name, index.name);
}

TEST_F(StoreFileTest, AProtectedTableOpensWithItsPasswordAndALockIsNoWrongPassword)
{
    const QString path = inst.dataDirectory() + QStringLiteral("Tajne.DB");
    {
        Connection db = inst.session.open(path, true);
        inst.session.rekey(db.get(), QStringLiteral("heslo")); // a new table takes a password from the start
        exec(db.get(), QStringLiteral("CREATE TABLE Tajne (PORADI INTEGER PRIMARY KEY, CIS_ZAK VARCHAR(10))"));
        exec(db.get(), QStringLiteral("INSERT INTO Tajne VALUES (1, '1/24')"));
    }
    ASSERT_TRUE(Session::isProtectedFile(path));
    QStringList asked;
    QStringList answers{QStringLiteral("spatne"), QStringLiteral("heslo")};
    inst.session.setPasswordPrompt([&](const QString& table) -> std::optional<QString> {
        asked << table;
        return answers.isEmpty() ? std::nullopt : std::optional<QString>(answers.takeFirst());
    });
    Table secret(inst.session, "ZURUV1", "tajne.db");
    secret.open(); // the second answer fits
    EXPECT_EQ(secret.text("CIS_ZAK"), QStringLiteral("1/24"));
    EXPECT_EQ(asked, QStringList({"Tajne.DB", "Tajne.DB"}));
    secret.close();

    inst.session.addPassword(QStringLiteral("heslo"));
    inst.session.setBusyTimeout(100);
    Table holder(inst.session, "ZURUV1", "Tajne.DB");
    holder.openExclusive();
    asked.clear();
    try {
        secret.open();
        FAIL() << "a table held exclusively was opened";
    } catch (const EngineError& e) {
        EXPECT_TRUE(e.message().startsWith("Table is busy.")) << e.message().toStdString();
    }
    EXPECT_TRUE(asked.isEmpty()); // nobody is asked for a password that is not wrong
}

TEST_F(StoreFileTest, APasswordChangeIsDoneOrRefusedNeverSkipped)
{
    const QString path = inst.dataDirectory() + QStringLiteral("Tajne.DB");
    {
        Connection db = inst.session.open(path, true);
        inst.session.rekey(db.get(), QStringLiteral("heslo"));
        exec(db.get(), QStringLiteral("CREATE TABLE Tajne (PORADI INTEGER PRIMARY KEY)"));
    }
    inst.session.addPassword(QStringLiteral("heslo"));
    {
        Connection db = inst.session.open(path);
        inst.session.rekey(db.get(), QStringLiteral("nove"));
        // taking the protection off cannot be done in place
        EXPECT_THROW(inst.session.rekey(db.get(), QString()), EngineError);
    }
    Session other;
    other.addPassword(QStringLiteral("nove"));
    EXPECT_NO_THROW(other.open(path));
    EXPECT_THROW(inst.session.open(path), EngineError); // the old password no longer fits

    // a plain table with rows cannot be protected in place: it is said, not skipped
    addOverview(1, "1/24");
    table.close();
    Connection plain = inst.session.open(table.path());
    EXPECT_THROW(inst.session.rekey(plain.get(), QStringLiteral("heslo")), EngineError);
    EXPECT_FALSE(Session::isProtectedFile(table.path()));
}

TEST_P(StoreTest, UnknownAliasAndMissingTableAreEngineErrors)
{
    Table noAlias(inst.session, "", "Prehledy.DB");
    EXPECT_THROW(noAlias.open(), EngineError);
    Table missing(inst.session, "ZURUV1", "Nothing.DB");
    EXPECT_THROW(missing.open(), EngineError);
}

TEST_P(StoreTest, QueryBindsItsParameters)
{
    addOverview(1, "a'b");
    addOverview(2, "x");
    Query q(inst.session, "ZURUV1", "Prehledy.DB");
    q.open("CIS_ZAK = ?", {QStringLiteral("a'b")});
    ASSERT_EQ(q.recordCount(), 1);
    EXPECT_EQ(q.integer("PORADI"), 1);
    q.open({}, {}, "PORADI DESC");
    EXPECT_EQ(q.integer("PORADI"), 2);
    q.next();
    q.next();
    EXPECT_TRUE(q.eof());
}

TEST_P(StoreTest, QueryParametersKeepTheirTypes)
{
    table.open();
    table.append();
    table.setInteger("PORADI", 1);
    table.setInteger("PRODEJ_CENA", 1000);
    table.setDate("DAT_SLEVY", QDate(2024, 3, 5));
    table.post();
    table.append();
    table.setInteger("PORADI", 2);
    table.setInteger("PRODEJ_CENA", 5);
    table.setDate("DAT_SLEVY", emptyDate());
    table.post();
    struct Case {
        const char* label;
        QString where;
        QVariant parameter;
        qint64 rows;
    };
    // COALESCE gives the column no type of its own, so the parameter's type decides.
    const QString price = QStringLiteral("COALESCE(PRODEJ_CENA, 0) > ?");
    const Case cases[] = {
        {"int", price, QVariant(100), 1},
        {"uint", price, QVariant(100u), 1},
        {"qint64", price, QVariant(qint64(100)), 1},
        {"quint64", price, QVariant(quint64(100)), 1},
        {"short", price, QVariant::fromValue<short>(100), 1},
        {"double", price, QVariant(100.5), 1},
        {"date", QStringLiteral("DAT_SLEVY = ?"), QVariant(QDate(2024, 3, 5)), 1},
        {"no date", QStringLiteral("DAT_SLEVY = ?"), QVariant(QDate()), 1},
        {"date and time", QStringLiteral("DAT_SLEVY <= ?"), QVariant(QDateTime(QDate(2024, 3, 5), QTime(9, 0))), 2},
        {"date and time before", QStringLiteral("DAT_SLEVY > ?"), QVariant(QDateTime(QDate(2024, 3, 4), QTime(23, 0))), 1},
        {"bool", QStringLiteral("(PRODEJ_CENA > 100) = ?"), QVariant(true), 1},
        {"text", QStringLiteral("CAST(PRODEJ_CENA AS TEXT) = ?"), QVariant(QStringLiteral("5")), 1},
        {"null", QStringLiteral("COALESCE(CIS_ZAK, ?) IS NULL"), QVariant(), 2},
    };
    Query q(inst.session, "ZURUV1", "Prehledy.DB");
    for (const Case& c : cases) {
        q.open(c.where, {c.parameter});
        EXPECT_EQ(q.recordCount(), c.rows) << c.label;
    }
    EXPECT_THROW(q.open(price, {QVariant(QStringList{"1"})}), EngineError); // no way to bind a list
}

TEST(OrderRecords, FileNamesOfAnOrder)
{
    EXPECT_EQ(OrderRecords::fileForm("V124/24"), QStringLiteral("V124_24"));
    EXPECT_EQ(OrderRecords::notePath("12/24", "2024"), QStringLiteral("Info\\2024\\Pozn_12_24.txt"));
    EXPECT_EQ(OrderRecords::scanListPath("12/24", "2024"), QStringLiteral("Info\\2024\\Scan_12_24.txt"));
    EXPECT_EQ(OrderRecords::intakeYear(QDate(2023, 1, 5)), QStringLiteral("2023"));
    EXPECT_EQ(OrderRecords::maxCompanion("FOTO\\FOTO2024\\124_24_1.JPG"), QStringLiteral("FOTO\\FOTO2024\\124_24_1_MAX.JPG"));
    EXPECT_EQ(OrderRecords::webCompanion("FOTO\\FOTO2024\\124_24_1.JPG"), QStringLiteral("FOTO\\FOTO2024\\124_24_1_WEB.JPG"));
    EXPECT_EQ(OrderRecords::photoEntries("a.JPG\r\n\r\nb.JPG\r\n"), QStringList({"a.JPG", "b.JPG"}));
    EXPECT_TRUE(OrderRecords::photoEntries("").isEmpty());
}

// Only these shapes are ever deleted or renamed as an order's own files.
TEST(OrderRecords, PhotoAndInfoEntriesAreRecognisedByTheirWholeShape)
{
    const struct {
        const char* entry;
        bool photo;
        bool info;
    } cases[] = {
        {"FOTO\\FOTO2024\\124_24_1.JPG", true, false},
        {"foto/foto2024/124_24_1_max.jpg", true, false},
        {"FOTO\\FOTO2024\\124_24_1.JPG\n", false, false},
        {"FOTO\\FOTO2024\\124_24_1.JPG\r", false, false},
        {"FOTO\\FOTO2024\\.JPG", false, false},
        {"FOTO\\FOTO2024\\..\\x.JPG", false, false},
        {"FOTO\\FOTO2024\\a:b.JPG", false, false},
        {"FOTO\\FOTO24\\a.JPG", false, false},
        {"Prijeti.DB", false, false},
        {"INFO\\2024\\Pozn_12_24.txt", false, true},
        {"Info\\2024\\Pozn_12_24.txt\n", false, false},
        {"Info\\2024\\..", false, false},
        {"Info\\2024\\sub\\x.txt", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(OrderRecords::isPhotoEntry(QString::fromUtf8(c.entry)), c.photo) << c.entry;
        EXPECT_EQ(OrderRecords::isInfoEntry(QString::fromUtf8(c.entry)), c.info) << c.entry;
    }
}

TEST(Session, AliasesComeFromVigiloIniThenTheEnvironmentLists)
{
    QTemporaryDir dir;
    const QString pd = dir.path() + "/";
    platform::TextFile::writeLines(pd + "Vigilo.ini", {"[Identita]", "ZURUV9=/not/an/alias/", "[ALIASY]",
                                                     "; ZURUV3=/old/place/", "zuruv1 = /lot/DATA/", "[Jine]",
                                                     "ZURUV4=/neither/"});
    platform::TextFile::writeLines(pd + "Route_Seznam.ddd",
                                   {"/seznam/DATA/", "ZURUV1", "Firma 1", "/seznam/DATA2/", "ZURUV2", "Firma 2"});
    platform::TextFile::writeLines(pd + "Route.ddd", {"/route/DATA3/", "ZURUV3", "Firma 3"});
    Session session;
    session.loadAliases(pd);
    EXPECT_EQ(session.directoryOf("ZURUV1"), QStringLiteral("/lot/DATA/")); // Vigilo.ini wins
    EXPECT_EQ(session.directoryOf("zuruv2"), QStringLiteral("/seznam/DATA2/"));
    EXPECT_EQ(session.directoryOf("ZURUV3"), QStringLiteral("/route/DATA3/"));
    EXPECT_FALSE(session.hasAlias("; ZURUV3")); // a comment is no alias
    EXPECT_FALSE(session.hasAlias("ZURUV4"));
    EXPECT_FALSE(session.hasAlias("ZURUV9"));
}

TEST(Session, ServerAliasesComeFromTheServerSectionAndKeepTheirDirectories)
{
    QTemporaryDir dir;
    const QString pd = dir.path() + "/";
    platform::TextFile::writeLines(pd + "Vigilo.ini", {"[Aliasy]", "ZURUV1=/lot/DATA/", "ZURUV2=/lot/DATA2/", "[server]",
                                                     "zuruv1 = postgresql://lot-server/vigilo?sslmode=require",
                                                     "; ZURUV2=postgresql://old-server/vigilo", "[Jine]",
                                                     "ZURUV2=postgresql://neither/vigilo"});
    Session session;
    session.loadAliases(pd);
    EXPECT_EQ(session.serverOf("ZURUV1"), QStringLiteral("postgresql://lot-server/vigilo?sslmode=require"));
    EXPECT_EQ(session.directoryOf("ZURUV1"), QStringLiteral("/lot/DATA/")); // its other files stay there
    EXPECT_FALSE(session.isOnServer("ZURUV2"));
    EXPECT_EQ(session.schemaOf("zuruv1"), QStringLiteral("ZURUV1"));
    // messages name the server, never a user or a password
    session.setServer("ZURUV2", "postgresql://lot:tajne@db.example:6543/autobazar");
    EXPECT_EQ(session.serverTableLocator("ZURUV2", "Prijeti.DB"), QStringLiteral("//db.example:6543/autobazar/ZURUV2/Prijeti"));
    session.setServer("ZURUV2", "");
    EXPECT_FALSE(session.isOnServer("ZURUV2"));
}

TEST(Session, AnUnreachableServerIsTheEnginesErrorNamingIt)
{
    const QString port = QString::number(test::freePort());
    Session session;
    session.setAlias("ZURUV1", QDir::tempPath());
    session.setServer("ZURUV1", "postgresql://nobody@127.0.0.1:" + port + "/vigilo?connect_timeout=5");
    Table table(session, "ZURUV1", "Prijeti.DB");
    try {
        table.open();
        FAIL() << "a table opened on a server that is not there";
    } catch (const EngineError& e) {
        EXPECT_TRUE(e.message().startsWith("Cannot connect to the database server //127.0.0.1:" + port + "/vigilo:"))
            << e.message().toStdString();
    }
    EXPECT_FALSE(table.isOpen());
}

namespace {

// What only a server has: statements prepared once on each connection.
class StoreServerTest : public ::testing::Test, protected StoreFixture {
protected:
    StoreServerTest() : StoreFixture(test::Engine::Server) {}
    void SetUp() override { VIGILO_SKIP_WITHOUT_SERVER(inst); }

    // Another user changes a column's type: statements prepared over the
    // table before no longer fit it.
    void retype(const char* field)
    {
        const pg::Connection admin = test::connectServer(inst.session, QStringLiteral("ZURUV1"));
        pg::exec(admin.get(), std::string("ALTER TABLE \"ZURUV1\".\"Prehledy\" ALTER COLUMN \"") + field + "\" TYPE text",
                 QString());
    }
};

} // namespace

TEST_F(StoreServerTest, AHandleReadsAndPostsOnAfterAnotherUserChangedAColumnsType)
{
    addOverview(1, "1/24");
    addOverview(2, "2/24");
    ASSERT_TRUE(table.locate("CIS_ZAK", "1/24"));
    table.edit();
    table.setText("BARVA", QString::fromUtf8("modrá"));
    table.post();

    retype("BARVA");
    ASSERT_TRUE(table.locate("CIS_ZAK", "1/24"));
    EXPECT_EQ(table.text("BARVA"), QString::fromUtf8("modrá"));
    table.edit();
    table.setText("BARVA", QString::fromUtf8("žlutá"));
    table.post();
    retype("POZNAMKA");
    table.edit();
    table.setText("BARVA", QString::fromUtf8("zelená"));
    table.post();
    EXPECT_EQ(table.text("BARVA"), QString::fromUtf8("zelená"));

    Table other(inst.session, "ZURUV1", "Prehledy.DB");
    other.open();
    ASSERT_TRUE(other.locate("CIS_ZAK", "1/24"));
    EXPECT_EQ(other.text("BARVA"), QString::fromUtf8("zelená"));
    EXPECT_EQ(other.recordCount(), 2);
}

// What a handle's work costs the server once its statements are prepared:
// the layout is read with the first statement, a write brings back no more
// than the key, a new row comes back with its insert, and the row after a
// deleted one is read only when it is wanted.
TEST_F(StoreServerTest, EachStepOfAHandleIsOneRoundTrip)
{
    addOverview(1, "1/24");
    addOverview(2, "2/24");
    table.close();
    const auto work = [&](std::vector<unsigned long>& costs) {
        Table handle(inst.session, "ZURUV1", "Prehledy.DB");
        const std::function<void()> steps[] = {
            [&] {
                handle.open();
                ASSERT_TRUE(handle.locate("CIS_ZAK", "1/24"));
            },
            [&] {
                handle.edit();
                handle.setText("BARVA", QStringLiteral("modrá"));
                handle.post();
            },
            [&] {
                handle.append();
                handle.setInteger("PORADI", 3);
                handle.setText("CIS_ZAK", "3/24");
                handle.post();
            },
            [&] {
                handle.deleteRecord();
                ASSERT_TRUE(handle.locate("CIS_ZAK", "2/24"));
            },
        };
        costs.clear();
        for (const auto& step : steps) {
            const unsigned long before = pg::roundTrips();
            step();
            costs.push_back(pg::roundTrips() - before);
        }
        EXPECT_EQ(handle.text("CIS_ZAK"), "2/24");
    };
    std::vector<unsigned long> costs;
    work(costs); // prepares the statements
    work(costs);
    EXPECT_EQ(costs, (std::vector<unsigned long>{1, 1, 1, 2}));

    Table again(inst.session, "ZURUV1", "Prehledy.DB");
    again.open();
    ASSERT_TRUE(again.locate("CIS_ZAK", "1/24"));
    EXPECT_EQ(again.text("BARVA"), QString::fromUtf8("modrá"));
    EXPECT_FALSE(again.locate("CIS_ZAK", "3/24"));
    EXPECT_EQ(again.recordCount(), 2);
}

// The layout the connection kept from the last open is never used before a
// read of the table's agrees with it: a handle opened after another user
// changed the table takes the new layout, and a write over the old one is
// refused before it is made.
TEST_F(StoreServerTest, AHandleTakesTheLayoutAnotherUserChangedSinceTheLastOpen)
{
    addOverview(1, "1/24");
    table.close();
    const auto alter = [&](const std::string& sql) {
        const pg::Connection admin = test::connectServer(inst.session, QStringLiteral("ZURUV1"));
        pg::exec(admin.get(), "ALTER TABLE \"ZURUV1\".\"Prehledy\" " + sql, QString());
    };
    const auto kept = [&] {
        Table handle(inst.session, "ZURUV1", "Prehledy.DB");
        handle.open();
        ASSERT_TRUE(handle.locate("CIS_ZAK", "1/24"));
    };

    kept();
    alter("ADD COLUMN \"NOVE\" varchar(5), ALTER COLUMN \"BARVA\" TYPE text");
    Table reader(inst.session, "ZURUV1", "Prehledy.DB");
    reader.open();
    ASSERT_TRUE(reader.locate("CIS_ZAK", "1/24"));
    ASSERT_TRUE(reader.hasField("NOVE"));
    EXPECT_EQ(reader.fields()[static_cast<size_t>(reader.fieldIndex("BARVA"))].type, FieldType::Memo);
    reader.edit();
    reader.setText("NOVE", "ano");
    reader.post();
    reader.close();

    kept();
    alter("DROP COLUMN \"NOVE\"");
    Table writer(inst.session, "ZURUV1", "Prehledy.DB");
    writer.open();
    writer.append();
    writer.setInteger("PORADI", 2);
    writer.setText("CIS_ZAK", "2/24");
    try {
        writer.post();
        FAIL() << "a row was written over a layout not checked";
    } catch (const EngineError& e) {
        EXPECT_TRUE(e.message().startsWith("Table is busy.")) << e.message().toStdString();
    }
    EXPECT_FALSE(writer.isOpen());
    writer.open();
    EXPECT_FALSE(writer.hasField("NOVE"));
    EXPECT_FALSE(writer.locate("CIS_ZAK", "2/24"));
    EXPECT_EQ(writer.recordCount(), 1);
}

// A server gone without closing the connection must not hold a statement for
// hours: every connection carries keepalives and a TCP timeout, and a URI
// that sets its own keeps it.
TEST_F(StoreServerTest, EveryConnectionGivesUpOnAServerThatStopsAnswering)
{
    const auto optionOf = [](PGconn* conn, const char* keyword) {
        QString value;
        PQconninfoOption* options = PQconninfo(conn);
        for (PQconninfoOption* o = options; o && o->keyword; ++o) {
            if (qstrcmp(o->keyword, keyword) == 0)
                value = QString::fromUtf8(o->val ? o->val : "");
        }
        PQconninfoFree(options);
        return value;
    };
    const pg::Connection plain = test::connectServer(inst.session, QStringLiteral("ZURUV1"));
    const std::pair<const char*, const char*> expected[] = {
        {"keepalives_idle", "10"}, {"keepalives_interval", "5"}, {"keepalives_count", "4"}, {"tcp_user_timeout", "30000"}};
    for (const auto& [keyword, value] : expected)
        EXPECT_EQ(optionOf(plain.get(), keyword), QString::fromLatin1(value)) << keyword;

    const QString uri = inst.session.serverOf(QStringLiteral("ZURUV1"));
    const pg::Connection own =
        pg::connect(uri + (uri.contains(QLatin1Char('?')) ? "&" : "?") + "tcp_user_timeout=5000", 1000);
    EXPECT_EQ(optionOf(own.get(), "tcp_user_timeout"), QStringLiteral("5000"));
}

// A handle runs a statement of its own for each field it locates by and each
// set of fields a post changes; past those a connection keeps prepared, the
// rest still answer.
TEST_P(StoreTest, AHandleRunsMoreKindsOfStatementThanAreKeptPrepared)
{
    const auto& fields = layouts::prehledy().fields;
    addOverview(1, "1/24");
    for (size_t first = 1; first < fields.size(); ++first) {
        for (size_t last : {first, std::min(first + 1, fields.size() - 1), std::min(first + 2, fields.size() - 1)}) {
            ASSERT_TRUE(table.locate("PORADI", qint64(1)));
            table.edit();
            for (size_t f = first; f <= last; ++f) {
                if (fields[f].type == FieldType::Alpha || fields[f].type == FieldType::Memo)
                    table.setText(fields[f].name, QStringLiteral("v%1-%2").arg(first).arg(f));
            }
            table.post();
        }
        if (fields[first].type == FieldType::Alpha) {
            const QString expected = table.text(fields[first].name);
            ASSERT_TRUE(table.locate(fields[first].name, expected)) << fields[first].name.toStdString();
            EXPECT_EQ(table.integer("PORADI"), 1);
        }
    }
    Table other(inst.session, "ZURUV1", "Prehledy.DB");
    other.open();
    ASSERT_TRUE(other.locate("PORADI", qint64(1)));
    for (size_t f = 1; f < fields.size(); ++f) {
        if (fields[f].type == FieldType::Alpha || fields[f].type == FieldType::Memo) {
            EXPECT_EQ(other.text(fields[f].name), table.text(fields[f].name)) << fields[f].name.toStdString();
        }
    }
}

// A new connection's settings (text in UTF-8, bytea as hex, the session's
// wait for locks) go with its first statement, in its round trip, whichever
// way that statement goes; when that statement fails they are sent again
// with the next, for the failure undid them.
TEST(ServerSession, TheSettingsHoldFromTheFirstStatementWithoutARoundTripOfTheirOwn)
{
    const auto cluster = test::testServer();
    if (!cluster) {
        if (test::serverRequired())
            FAIL() << "no PostgreSQL test cluster answers (tests/support/pg-cluster)";
        GTEST_SKIP() << "no PostgreSQL test cluster";
    }
    const test::ScratchDatabase database(*cluster);
    // The address's own encoding is overridden, as the program reads and writes UTF-8.
    const QString uri = database.uri() + (database.uri().contains('?') ? "&" : "?") + "client_encoding=LATIN2";
    const std::string settings = "SELECT current_setting('client_encoding') || ' ' || current_setting('bytea_output') "
                                 "|| ' ' || current_setting('lock_timeout')";
    const std::string expected = "UTF8 hex 1234ms";
    struct Case {
        const char* what;
        std::function<std::string(PGconn*)> first;
        unsigned long roundTrips;
    };
    const auto value = [](const pg::Result& result) { return std::string(PQgetvalue(result.get(), 0, 0)); };
    const Case cases[] = {
        {"prepared", [&](PGconn* c) { return value(pg::execPrepared(c, settings, {}, "t")); }, 1},
        {"as text", [&](PGconn* c) { return value(pg::exec(c, settings, "t")); }, 2},
        {"two at once",
         [&](PGconn* c) {
             auto [first, second] = pg::execPreparedBoth(c, settings, {}, "SELECT 2", {}, "t");
             pg::dropSecond(c, second);
             return value(first);
         },
         2},
        {"after a failed first",
         [&](PGconn* c) {
             EXPECT_THROW(pg::execPrepared(c, "SELECT 1 / $1::int", {"0"}, "t"), EngineError);
             return value(pg::execPrepared(c, settings, {}, "t"));
         },
         2},
        {"again after a failed first",
         [&](PGconn* c) {
             const std::string both = settings + " || ' ' || (1 / $1::int)::text";
             EXPECT_THROW(pg::execPrepared(c, both, {"0"}, "t"), EngineError);
             const std::string shown = value(pg::execPrepared(c, both, {"1"}, "t"));
             return shown.substr(0, shown.rfind(' '));
         },
         3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const unsigned long before = pg::roundTrips();
        const pg::Connection conn = pg::connect(uri, 1234);
        EXPECT_EQ(c.first(conn.get()), expected);
        EXPECT_LE(pg::roundTrips() - before, c.roundTrips);
    }
}
