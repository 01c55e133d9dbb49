#include "MaintenanceFixture.h"

#include "orders/maintenance/OrderConversion.h"
#include "orders/maintenance/OrderDeletion.h"
#include "platform/IniFile.h"
#include "store/EngineError.h"
#include "store/OrderRecords.h"
#include "store/server/Pg.h"
#include "store/server/PgTable.h"

#include <QElapsedTimer>

#include <atomic>
#include <thread>

using namespace vigilo;
using namespace vigilo::maintenance;
namespace pg = vigilo::store::pg;

namespace {

const QString kOrderTables[] = {"Prijeti.DB", "Prehledy.DB", "TSvyb.DB", "TScheck.DB"};

// Another workstation's row lock on one row of an order: an operation that
// comes to write that row waits for it, having written the rows before it.
class RowHeld {
public:
    RowHeld(const store::Session& session, const QString& tableName, const QString& number)
        : m_conn(test::connectServer(session, "ZURUV1"))
    {
        const store::PgTable table(m_conn.get(), session.serverTableLocator("ZURUV1", tableName), "ZURUV1", tableName);
        pg::exec(m_conn.get(), "BEGIN", table.locator());
        const pg::Result held = pg::exec(m_conn.get(),
                                         "SELECT 1 FROM " + table.qualifiedName() + " WHERE \"CIS_ZAK\" = $1 FOR UPDATE",
                                         {number.toStdString()}, table.locator());
        EXPECT_EQ(PQntuples(held.get()), 1) << "no row of " << number.toStdString() << " in " << tableName.toStdString();
    }
    void release() { m_conn.reset(); }

private:
    pg::Connection m_conn;
};

// Ends, from a connection of its own, the connection of the first
// workstation found waiting for a lock in the test's database: the server
// or the network gone in the middle of that workstation's operation.
class LostWhileWaiting {
public:
    explicit LostWhileWaiting(const QString& uri)
        : m_thread([this, uri] {
              const pg::Connection admin = pg::connect(uri, 30000);
              QElapsedTimer waited;
              waited.start();
              while (waited.elapsed() < 60000) {
                  const pg::Result ended = pg::exec(
                      admin.get(),
                      "SELECT pg_terminate_backend(pid, 30000) FROM pg_stat_activity WHERE datname = current_database() "
                      "AND wait_event_type = 'Lock' AND pid <> pg_backend_pid()",
                      uri);
                  if (PQntuples(ended.get()) > 0) {
                      m_ended = true;
                      return;
                  }
                  std::this_thread::sleep_for(std::chrono::milliseconds(20));
              }
          })
    {
    }
    ~LostWhileWaiting()
    {
        if (m_thread.joinable())
            m_thread.join();
    }
    bool ended()
    {
        if (m_thread.joinable())
            m_thread.join();
        return m_ended;
    }

private:
    std::atomic<bool> m_ended = false;
    std::thread m_thread;
};

// What only a database server does: go away in the middle of an operation.
class ServerLossTest : public ::testing::Test, public test::MaintenanceBase {
protected:
    ServerLossTest() : MaintenanceBase(test::Engine::Server) {}
    void SetUp() override
    {
        VIGILO_SKIP_WITHOUT_SERVER(inst);
        setUpWindowsDirectory();
        // The lock wait is where the connection goes; the wait must outlast finding it on a loaded machine.
        inst.session.setBusyTimeout(60000);
    }
    void TearDown() override { restoreWindowsDirectory(); }

    QString uri() const { return inst.session.serverOf("ZURUV1"); }

    // Every row of the order in the four tables, as text.
    QStringList orderRows(const QString& number)
    {
        QStringList out;
        for (const QString& tableName : kOrderTables) {
            store::Table t(inst.session, "ZURUV1", tableName);
            t.open();
            for (t.first(); !t.eof(); t.next()) {
                if (t.text("CIS_ZAK") != number)
                    continue;
                QStringList values;
                for (size_t i = 0; i < t.fields().size(); ++i)
                    values << t.fields()[i].name + '=' + t.text(static_cast<int>(i));
                out << tableName + ": " + values.join(", ");
            }
        }
        return out;
    }
    int pendingFileWork()
    {
        store::Table t(inst.session, "ZURUV1", "Nedokoncene.DB");
        if (!t.exists())
            return 0;
        t.open();
        int count = 0;
        for (t.first(); !t.eof(); t.next())
            ++count;
        return count;
    }
    // The first line of what the window shows for the error.
    std::string shownReason(const UserError& error) const
    {
        return inst.context.errorText(error).section('\n', 0, 0).toStdString();
    }
    std::string lostNothingChanged() const
    {
        return ("Spojení s databázovým serverem " + pg::serverName(uri()) + " bylo přerušeno. Nic nebylo změněno.")
            .toStdString();
    }
};

} // namespace

TEST_F(ServerLossTest, ADeletionCutOffByTheServerChangesNothingAndRunsAgainAfterwards)
{
    addOrder("55/24", {}, {{"FOTKY", "FOTO\\FOTO2024\\55_24_1.JPG"}});
    touch("FOTO\\FOTO2024\\55_24_1.JPG");
    const QStringList before = orderRows("55/24");
    ASSERT_EQ(before.size(), 4);
    {
        // Its last table: the other three are deleted in the transaction by then.
        RowHeld held(inst.session, "TScheck.DB", "55/24");
        LostWhileWaiting lost(uri());
        try {
            OrderDeletion(inst.context, *inst.data).deleteOrder("55/24");
            ADD_FAILURE() << "a deletion whose connection was lost reported success";
        } catch (const UserError& e) {
            EXPECT_EQ(shownReason(e), lostNothingChanged()) << inst.context.errorText(e).toStdString();
        }
        EXPECT_TRUE(lost.ended());
    }
    EXPECT_EQ(orderRows("55/24"), before);
    EXPECT_TRUE(exists("FOTO\\FOTO2024\\55_24_1.JPG"));
    EXPECT_EQ(pendingFileWork(), 0);
    EXPECT_TRUE(inst.dialogs.shown.empty());

    // The server back (the lock gone): the same process connects anew.
    OrderDeletion(inst.context, *inst.data).deleteOrder("55/24");
    EXPECT_TRUE(orderRows("55/24").isEmpty());
    EXPECT_FALSE(exists("FOTO\\FOTO2024\\55_24_1.JPG"));
    EXPECT_EQ(inst.dialogs.texts(), QStringList{"Zakázka číslo  55/24  byla vymazána."});
}

TEST_F(ServerLossTest, AConversionCutOffByTheServerChangesNoRowAndRunsAgainAfterwards)
{
    addOrder("31/24", {{"TYP_SMLOUVY", store::ContractType::Mediation}, {"DATUM_PRIJETI", QDate(2024, 11, 2)}},
             {{"TYP_SMLOUVY", store::ContractType::Mediation}, {"FOTKY", "FOTO\\FOTO2024\\31_24_1.JPG"}});
    touch("FOTO\\FOTO2024\\31_24_1.JPG");
    platform::IniFile series(data() + "INI/cislovani.ini");
    for (const QString section : {"Odkoupeni", "Zprostredkovani"}) {
        series.setText(section, "Predcisli", "24");
        series.setText(section, "Poradi", "310");
        series.setText(section, "Lomitko", "1");
        series.setText(section, "Doplnit_Rok", "1");
    }
    series.save();
    const QStringList before = orderRows("31/24");
    ASSERT_EQ(before.size(), 4);
    MaintenanceRequest request;
    request.mode = "ZPR-VYK";
    request.order.typedNumber = "31/24";
    request.order.number = "31/24";
    {
        // The overview is written last.
        RowHeld held(inst.session, "Prehledy.DB", "31/24");
        LostWhileWaiting lost(uri());
        try {
            ToBuyoutOperation(inst.context, *inst.data).run(request);
            ADD_FAILURE() << "a conversion whose connection was lost reported success";
        } catch (const UserError& e) {
            EXPECT_EQ(shownReason(e), lostNothingChanged()) << inst.context.errorText(e).toStdString();
        }
        EXPECT_TRUE(lost.ended());
    }
    EXPECT_EQ(orderRows("31/24"), before);
    EXPECT_TRUE(orderRows("V310/24").isEmpty());
    EXPECT_TRUE(exists("FOTO\\FOTO2024\\31_24_1.JPG"));
    EXPECT_EQ(pendingFileWork(), 0);

    // The number the lost run drew stays used, as any issued number does.
    ToBuyoutOperation(inst.context, *inst.data).run(request);
    EXPECT_TRUE(orderRows("31/24").isEmpty());
    EXPECT_EQ(orderRows("V311/24").size(), 4);
    EXPECT_TRUE(exists("FOTO\\FOTO2024\\V311_24_1.JPG"));
    EXPECT_EQ(pendingFileWork(), 0);
}
