#include "TestInstallation.h"

#include "store/EngineError.h"
#include "store/OrderLayouts.h"
#include "store/OrderRecords.h"
#include "store/Query.h"
#include "store/Table.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace vigilo;
using namespace vigilo::store;
using platform::Dates::emptyDate;

namespace {

class StoreTest : public ::testing::Test {
protected:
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

} // namespace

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

TEST_F(StoreTest, CreatedTablesReadBackTheirLayout)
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

TEST_F(StoreTest, LocateIsExactAndCaseSensitive)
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

TEST_F(StoreTest, TextIsCutToItsWidthOnWrite)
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

TEST_F(StoreTest, NullAndTheEmptyDateAreDistinct)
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

TEST_F(StoreTest, ConvertsTextWrittenToTypedFields)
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

TEST_F(StoreTest, CreateReplacesAnExistingTable)
{
    addOverview(1, "1/24");
    table.close();
    table.create(layouts::prehledy());
    table.open();
    EXPECT_EQ(table.recordCount(), 0);
    EXPECT_TRUE(table.eof());
}

TEST_F(StoreTest, NextPoradiIsLastPlusOne)
{
    EXPECT_EQ(OrderRecords::nextPoradi(table), 1);
    addOverview(5, "1");
    addOverview(2, "2"); // index order, not insertion order
    EXPECT_EQ(OrderRecords::nextPoradi(table), 6);
}

TEST_F(StoreTest, WalkDeleteAndCount)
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

TEST_F(StoreTest, EveryPostIsOnDiskForOtherUsers)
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

TEST_F(StoreTest, ALockedTableGivesTheEnginesMessage)
{
    addOverview(1, "1");
    inst.session.setBusyTimeout(200);
    Table holder(inst.session, "ZURUV1", "Prehledy.DB");
    holder.openExclusive();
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

TEST_F(StoreTest, UnknownAliasAndMissingTableAreEngineErrors)
{
    Table noAlias(inst.session, "", "Prehledy.DB");
    EXPECT_THROW(noAlias.open(), EngineError);
    Table missing(inst.session, "ZURUV1", "Nothing.DB");
    EXPECT_THROW(missing.open(), EngineError);
}

TEST_F(StoreTest, QueryBindsItsParameters)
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
