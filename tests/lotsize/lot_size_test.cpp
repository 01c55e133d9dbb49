// A start on a large lot: the modes that are not watch lists read the rows
// of the order they act on, never the whole overview table. Rows are counted
// where the engine hands them over, so the check holds on a slow machine and
// a fast one alike.

#include "EngineParam.h"
#include "TestInstallation.h"

#include "Vigilo_Form/Vigilo_Form.h"
#include "app/Startup.h"
#include "orders/OrderLayouts.h"
#include "orders/OrderRecords.h"
#include "orders/OrderTransferReader.h"
#include "orders/OrderTransferWriter.h"
#include "orders/TableNames.h"
#include "orders/TransferStaging.h"
#include "orders/exchange/XmlExportMode.h"
#include "orders/maintenance/MaintenanceOperation.h"
#include "orders/maintenance/OrderLookup.h"
#include "store/Query.h"
#include "store/Table.h"
#include "store/Transaction.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <functional>

using namespace vigilo;
using environment::Mode;
namespace tableNames = orders::tableNames;

namespace {

constexpr int kLotOrders = 20000;
// An operation locates its order in the overview a few times (lookup,
// checks, the change itself, its message); a read of the lot would be
// thousands.
constexpr qint64 kFewRows = 12;

class LotSizeTest : public ::testing::TestWithParam<test::Engine> {
protected:
    LotSizeTest() : inst(QDate(2024, 3, 14), GetParam()) {}

    void SetUp() override
    {
        VIGILO_SKIP_WITHOUT_SERVER(inst);
        // Nobody signed in: every right is granted, the log names no user.
        m_windows = inst.root() + "WINDOWS/";
        QDir().mkpath(m_windows);
        m_oldWindir = qgetenv("WINDIR");
        qputenv("WINDIR", m_windows.toUtf8());
    }
    void TearDown() override
    {
        if (m_oldWindir.isEmpty())
            qunsetenv("WINDIR");
        else
            qputenv("WINDIR", m_oldWindir);
    }

    // The lot's overview: one row per order, each listing a photograph, as
    // a lot that has run for years holds them. One transaction, so that even
    // the server fills it in seconds.
    void fillLot()
    {
        store::Transaction transaction(inst.session, {{"ZURUV1", tableNames::kPrehledy}});
        store::Table prehledy(transaction, "ZURUV1", tableNames::kPrehledy);
        prehledy.open();
        for (int i = 1; i <= kLotOrders; ++i) {
            const QString number = QStringLiteral("%1/23").arg(i);
            prehledy.append();
            prehledy.setInteger("PORADI", i);
            prehledy.setText("CIS_ZAK", number);
            prehledy.setText("STAV_ZAKAZKY", "prodáno");
            prehledy.setText("FOTKY", QStringLiteral("FOTO\\FOTO2023\\%1_23_1.JPG").arg(i));
            prehledy.post();
        }
        transaction.commit();
    }

    // An order in all four tables, with its photographs on disk.
    void addOrder(const QString& number, const QString& contract, int photos = 1)
    {
        QStringList list;
        for (int k = 1; k <= photos; ++k)
            list << QStringLiteral("FOTO\\FOTO2024\\%1_%2.JPG").arg(orders::OrderRecords::fileForm(number)).arg(k);
        store::Table prijeti(inst.session, "ZURUV1", tableNames::kPrijeti);
        prijeti.open();
        prijeti.append();
        prijeti.setText("CIS_ZAK", number);
        prijeti.setText("TYP_SMLOUVY", contract);
        prijeti.setDate("DATUM_PRIJETI", QDate(2024, 1, 5));
        prijeti.setText("ZNACKA_VOZIDLA", "Škoda");
        prijeti.post();
        store::Table prehledy(inst.session, "ZURUV1", tableNames::kPrehledy);
        const qint64 poradi = orders::OrderRecords::nextPoradi(prehledy);
        prehledy.open();
        prehledy.append();
        prehledy.setInteger("PORADI", poradi);
        prehledy.setText("CIS_ZAK", number);
        prehledy.setText("TYP_SMLOUVY", contract);
        prehledy.setText("STAV_ZAKAZKY", "nabízeno");
        prehledy.setText("FOTKY", list.join("\r\n"));
        prehledy.post();
        for (const QLatin1String name : {tableNames::kTSvyb, tableNames::kTScheck}) {
            store::Table ts(inst.session, "ZURUV1", name);
            ts.open();
            ts.append();
            ts.setText("CIS_ZAK", number);
            ts.post();
        }
        for (const QString& photo : list) {
            const QString path = inst.dataDirectory() + QString(photo).replace('\\', '/');
            QDir().mkpath(QFileInfo(path).absolutePath());
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("jpeg");
        }
    }

    // The watch fields of an order's overview row.
    void planDiscount(const QString& number, const QDate& day, bool dealtWith = false)
    {
        store::Table prehledy(inst.session, "ZURUV1", tableNames::kPrehledy);
        prehledy.open();
        ASSERT_TRUE(prehledy.locate("CIS_ZAK", number));
        prehledy.edit();
        prehledy.setDate("DAT_SLEVY", day);
        prehledy.setBoolean("JIZ_SLEVENO", dealtWith);
        prehledy.post();
    }

    qint64 photosOnDisk()
    {
        return QDir(inst.dataDirectory() + "FOTO/FOTO2024").entryList(QDir::Files).size();
    }

    bool listed(const QString& number)
    {
        store::Query query(inst.session, "ZURUV1", tableNames::kPrehledy);
        query.openFirst("CIS_ZAK", number);
        return !query.eof();
    }

    // What the maintenance window does when its execute button is pressed.
    void runMaintenance(const QString& newNumber)
    {
        maintenance::OrderLookup lookup(*inst.data, inst.dialogs, inst.context.language(),
                                        inst.context.settings.menaAktualni);
        const auto chosen = lookup.find(inst.context.launch.orderNumber);
        ASSERT_TRUE(chosen) << inst.context.launch.orderNumber.toStdString();
        auto operation = maintenance::operationFor(inst.context.launch.kind(), inst.context, *inst.data);
        ASSERT_TRUE(operation);
        maintenance::MaintenanceRequest request;
        request.mode = inst.context.launch.mode;
        request.order = *chosen;
        request.newNumber = newNumber;
        operation->run(request);
    }

    test::TestInstallation inst;

private:
    QString m_windows;
    QByteArray m_oldWindir;
};

} // namespace

INSTANTIATE_TEST_SUITE_P(Engines, LotSizeTest, test::kBothEngines, test::engineName);

TEST_P(LotSizeTest, AStartReadsTheRowsOfItsOrderOnly)
{
    struct Case {
        const char* argument;
        const char* contract;
        const char* newNumber;  // a renumbering's
        QStringList listedAfter;
        QStringList goneAfter;
        bool showsNothing = false; // the export says nothing when it has written its file
    };
    const Case cases[] = {
        {"XML*1/24", "ZPROSTREDKOVANI", "", {"1/24"}, {}, true},
        {"ZPR-VYK*2/24", "ZPROSTREDKOVANI", "", {}, {"2/24"}},
        {"SMAZAT*3/24", "ZPROSTREDKOVANI", "", {}, {"3/24"}},
        {"STORNO*4/24", "ZPROSTREDKOVANI", "", {"4/24"}, {}},
        {"PREC-ZAK*5/24", "ZPROSTREDKOVANI", "50/24", {"50/24"}, {"5/24"}},
    };
    fillLot();
    for (const Case& c : cases)
        addOrder(environment::LaunchRequest::parse(c.argument).orderNumber, c.contract);
    inst.reloadContext();

    for (const Case& c : cases) {
        SCOPED_TRACE(c.argument);
        inst.dialogs.clear();
        TForm_Vigilo window(inst.context, *inst.data);
        app::Startup startup(inst.context, *inst.data, window, [&](Mode mode) {
            if (mode == Mode::Xml)
                XmlExportMode(inst.context).run();
            else
                runMaintenance(QString::fromUtf8(c.newNumber));
        });
        const qint64 before = inst.session.rowsRead(tableNames::kPrehledy);
        ASSERT_TRUE(startup.prepare(QString::fromUtf8(c.argument)));
        EXPECT_EQ(inst.session.rowsRead(tableNames::kPrehledy) - before, 1); // the order's row
        EXPECT_FALSE(startup.dispatch());
        EXPECT_LE(inst.session.rowsRead(tableNames::kPrehledy) - before, kFewRows);
        if (c.showsNothing) {
            EXPECT_EQ(inst.dialogs.texts(), QStringList{});
        }
        for (const QString& number : c.listedAfter)
            EXPECT_TRUE(listed(number)) << number.toStdString();
        for (const QString& number : c.goneAfter)
            EXPECT_FALSE(listed(number)) << number.toStdString();
    }
    // The lot itself is still whole.
    EXPECT_TRUE(listed("1/23"));
    EXPECT_TRUE(listed(QStringLiteral("%1/23").arg(kLotOrders)));
}

// The counter counts what is handed over, as the engine hands it: a whole
// read of the table counts every row, a located order one, an open none
// until a row is asked for, and no row twice.
TEST_P(LotSizeTest, RowsReadAreCountedByTableWhicheverWayTheyAreRead)
{
    for (int i = 1; i <= 3; ++i)
        addOrder(QStringLiteral("%1/24").arg(i), "ZPROSTREDKOVANI");
    struct Case {
        const char* name;
        std::function<void()> read;
        qint64 overviewRows;
    };
    const Case cases[] = {
        {"a whole query", [&] { store::Query(inst.session, "ZURUV1", "PREHLEDY.db").open(); }, 3},
        {"a query with a condition",
         [&] { store::Query(inst.session, "ZURUV1", tableNames::kPrehledy).open("CIS_ZAK <> ?", {"2/24"}); }, 2},
        {"one order", [&] { store::Query(inst.session, "ZURUV1", tableNames::kPrehledy).openFirst("CIS_ZAK", "3/24"); }, 1},
        {"no such order",
         [&] { store::Query(inst.session, "ZURUV1", tableNames::kPrehledy).openFirst("CIS_ZAK", "9/24"); }, 0},
        {"a table opened and left unread",
         [&] {
             store::Table table(inst.session, "ZURUV1", tableNames::kPrehledy);
             table.open();
         },
         0},
        {"a table walked",
         [&] {
             store::Table table(inst.session, "ZURUV1", tableNames::kPrehledy);
             table.open();
             for (table.first(); !table.eof(); table.next()) {
             }
         },
         // the first row alone, then the rest in a batch
         1 + 2},
        {"a table located", [&] {
             store::Table table(inst.session, "ZURUV1", tableNames::kPrehledy);
             table.open();
             table.locate("CIS_ZAK", "2/24");
         }, 1},
        {"a table's rows changed by order number",
         [&] {
             store::Table table(inst.session, "ZURUV1", tableNames::kPrehledy);
             table.open();
             EXPECT_EQ(table.changeWhere("CIS_ZAK", "2/24", store::FieldValues().integer("PRODEJ_CENA", 1)), 1);
         },
         0},
        {"a table's first row asked for after no order was found",
         [&] {
             store::Table table(inst.session, "ZURUV1", tableNames::kPrehledy);
             table.open();
             table.locate("CIS_ZAK", "9/24");
             ASSERT_FALSE(table.eof());
         },
         1},
    };
    for (const Case& c : cases) {
        const qint64 overview = inst.session.rowsRead(tableNames::kPrehledy);
        const qint64 intake = inst.session.rowsRead(tableNames::kPrijeti);
        c.read();
        EXPECT_EQ(inst.session.rowsRead("prehledy.DB") - overview, c.overviewRows) << c.name;
        EXPECT_EQ(inst.session.rowsRead(tableNames::kPrijeti), intake) << c.name; // another table's count
    }
}

// A watch reads the rows it lists. The engine finds them through an index
// it keeps for the watch lists (made at the first start that asks), not by
// stepping through the 20 000 orders' rows, also when nothing is due. A
// server's own reads are not counted by the client: there the scan count
// stays 0 and the listed rows are what is checked.
TEST_P(LotSizeTest, AWatchFindsTheVehiclesItListsWithoutWalkingTheLot)
{
    fillLot();
    for (const char* number : {"1/24", "2/24", "3/24", "4/24", "5/24"})
        addOrder(QString::fromLatin1(number), "ZPROSTREDKOVANI");
    planDiscount("1/24", QDate(2024, 3, 10));
    planDiscount("2/24", QDate(2024, 3, 12));
    planDiscount("3/24", QDate(2024, 4, 1));
    planDiscount("4/24", QDate(2024, 3, 1), true);
    {
        // Sold: its plan is no longer watched.
        store::Table prehledy(inst.session, "ZURUV1", tableNames::kPrehledy);
        prehledy.open();
        ASSERT_TRUE(prehledy.locate("CIS_ZAK", "5/24"));
        prehledy.edit();
        prehledy.setText("STAV_ZAKAZKY", "prodáno");
        prehledy.setDate("DAT_SLEVY", QDate(2024, 3, 11));
        prehledy.post();
    }
    inst.reloadContext();

    struct Case {
        const char* argument;
        QDate today;
        QStringList listed;
    };
    const Case cases[] = {
        {"HLIDANI", QDate(2024, 3, 5), {}},
        {"HLIDANI", QDate(2024, 3, 14), {"2/24", "1/24"}},
        {"HLIDANI_ZPRG", QDate(2024, 3, 10), {"1/24"}},
        {"HLIDANI_STK", QDate(2024, 3, 14), {"1/24", "2/24", "3/24", "4/24"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.argument) + " " + c.today.toString(Qt::ISODate).toStdString());
        inst.clock.set(QDateTime(c.today, QTime(9, 0)));
        TForm_Vigilo window(inst.context, *inst.data);
        app::Startup startup(inst.context, *inst.data, window, [](Mode) {});
        const qint64 read = inst.session.rowsRead(tableNames::kPrehledy);
        const qint64 scanned = inst.session.rowsScanned(tableNames::kPrehledy);
        ASSERT_TRUE(startup.prepare(QString::fromUtf8(c.argument)));
        QStringList shown;
        store::Query& query = inst.data->QueryPrehledy;
        for (query.first(); !query.eof(); query.next())
            shown << query.text("CIS_ZAK");
        EXPECT_EQ(shown, c.listed);
        EXPECT_EQ(inst.session.rowsRead(tableNames::kPrehledy) - read, c.listed.size());
        EXPECT_EQ(inst.session.rowsScanned(tableNames::kPrehledy) - scanned, 0);
    }
}

// Whether another order still lists a photograph decides whether its files
// are renamed or copied (deleted or kept). No index finds a name inside the
// lists, so the lot's lists are read: once for all of the order's
// photographs, not once for each.
TEST_P(LotSizeTest, AnOperationReadsThePhotoListsOfTheLotOnce)
{
    struct Case {
        const char* argument;
        qint64 photosLeft; // of both orders' three
    };
    const Case cases[] = {
        {"ZPR-VYK*7/24", 6}, // renamed, none lost
        {"SMAZAT*8/24", 3},
    };
    fillLot();
    for (const Case& c : cases)
        addOrder(environment::LaunchRequest::parse(c.argument).orderNumber, "ZPROSTREDKOVANI", 3);
    inst.reloadContext();

    for (const Case& c : cases) {
        SCOPED_TRACE(c.argument);
        const QString number = environment::LaunchRequest::parse(c.argument).orderNumber;
        TForm_Vigilo window(inst.context, *inst.data);
        app::Startup startup(inst.context, *inst.data, window, [&](Mode) { runMaintenance({}); });
        const qint64 scanned = inst.session.rowsScanned(tableNames::kPrehledy);
        ASSERT_TRUE(startup.prepare(QString::fromUtf8(c.argument)));
        EXPECT_FALSE(startup.dispatch());
        EXPECT_FALSE(listed(number));
        EXPECT_LE(inst.session.rowsScanned(tableNames::kPrehledy) - scanned, kLotOrders + kFewRows);
        EXPECT_EQ(photosOnDisk(), c.photosLeft);
        for (int k = 1; k <= 3; ++k) {
            const QString old = QStringLiteral("FOTO/FOTO2024/%1_%2.JPG").arg(orders::OrderRecords::fileForm(number)).arg(k);
            EXPECT_FALSE(QFile::exists(inst.dataDirectory() + old)) << old.toStdString();
        }
    }
}

// A received order's photographs take the sender's names where free, else
// names of the receiving number: which names another order's list holds is
// learnt for all of them in one read of the lot's lists.
TEST_P(LotSizeTest, AReceivedOrderNamesItsPhotographsAfterOneReadOfTheLists)
{
    fillLot();
    addOrder("7/24", "ZPROSTREDKOVANI", 3);
    const orders::TransferPlace here{"ZURUV1", inst.dataDirectory()};
    orders::WriteTransferRequest write;
    write.programDirectory = inst.context.programDirectory;
    write.source = here;
    write.sourceNumber = "7/24";
    write.targetNumber = "9/24";
    const orders::WrittenTransfer written = orders::WriteOrderTransfer(inst.session, write);
    orders::ReadTransferRequest read;
    read.filePath = written.filePath;
    read.stagingDirectory = written.stagingDirectory;
    read.target = here;
    read.receivingNumber = "9/24";

    const qint64 scanned = inst.session.rowsScanned(tableNames::kPrehledy);
    orders::ReadOrderTransfer(inst.session, read);
    EXPECT_LE(inst.session.rowsScanned(tableNames::kPrehledy) - scanned, kLotOrders + kFewRows);
    orders::discardStaging(written);

    // 7/24 keeps its own: the copy's photographs are files of their own.
    store::Query copy(inst.session, "ZURUV1", tableNames::kPrehledy);
    copy.openFirst("CIS_ZAK", "9/24");
    ASSERT_FALSE(copy.eof());
    EXPECT_EQ(orders::OrderRecords::photoEntries(copy.text("FOTKY")).size(), 3) << copy.text("FOTKY").toStdString();
    EXPECT_EQ(photosOnDisk(), 6);
}
