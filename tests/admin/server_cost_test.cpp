// What one start of the program costs the server of a demo lot: the
// connections it makes and the statements it sends (each a round trip).
// Counts, not times: they are the server's resources a workstation takes.

#include "AdminRun.h"
#include "ScriptedDialogs.h"
#include "TestServer.h"

#include "app/Startup.h"
#include "environment/Context.h"
#include "environment/Settings.h"
#include "orders/OrderRecords.h"
#include "orders/TData.h"
#include "orders/exchange/XmlExportMode.h"
#include "orders/maintenance/MaintenanceOperation.h"
#include "orders/maintenance/OrderLookup.h"
#include "platform/Dates.h"
#include "platform/Paths.h"
#include "store/Session.h"
#include "store/Table.h"
#include "store/server/Pg.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

using namespace vigilo;

namespace {

const QDate kLotDay(2024, 12, 9);
const QString kAlias = QStringLiteral("ZURUV1");

struct Cost {
    unsigned long connections = 0;
    unsigned long roundTrips = 0;
};

class StartCost : public ::testing::Test {
protected:
    void SetUp() override
    {
        const auto cluster = test::testServer();
        if (!cluster) {
            if (test::serverRequired())
                FAIL() << "no PostgreSQL test cluster answers (tests/support/pg-cluster)";
            GTEST_SKIP() << "no PostgreSQL test cluster";
        }
        database.emplace(*cluster);
        const test::AdminRun made = test::admin({QStringLiteral("init"), dir.path(), QStringLiteral("--demo"),
                                                 QStringLiteral("--today"), QStringLiteral("9.12.2024"),
                                                 QStringLiteral("--server"), database->uri()});
        ASSERT_EQ(made.status, 0) << qPrintable(made.err);
        prg = dir.path() + QStringLiteral("/PRG/");
    }

    // One start with the argument, as the program runs it, its mode's
    // operation carried out as its window would with every question answered
    // yes; the session and its connections end with it.
    Cost start(const QString& argument, const QDate& today, bool* windowShown = nullptr)
    {
        const Cost before{store::pg::connectionsMade(), store::pg::roundTrips()};
        {
            platform::Paths::setProgramDirectory(prg);
            test::ScriptedDialogs dialogs;
            dialogs.answers.assign(8, true);
            platform::FixedClock clock(today);
            store::Session session;
            environment::Context context(session, dialogs, clock);
            context.programDirectory = prg;
            orders::TData data(session, QString());
            app::Startup startup(context, data, [&](environment::Mode mode) {
                if (mode == environment::Mode::Xml) {
                    XmlExportMode(context).run();
                    return;
                }
                maintenance::OrderLookup lookup(data, context.dialogs, context.language(),
                                                context.settings.menaAktualni);
                const auto chosen = lookup.find(context.launch.orderNumber);
                ASSERT_TRUE(chosen) << argument.toStdString();
                maintenance::MaintenanceRequest request;
                request.mode = context.launch.mode;
                request.order = *chosen;
                maintenance::operationFor(mode, context, data)->run(request);
            });
            // The connection of the lot's alias begins here, as in the program.
            startup.readInstallation();
            const bool prepared = startup.prepare(argument);
            const bool shown = prepared && startup.dispatch();
            if (windowShown)
                *windowShown = shown;
        }
        return {store::pg::connectionsMade() - before.connections, store::pg::roundTrips() - before.roundTrips};
    }

    QTemporaryDir dir;
    std::optional<test::ScratchDatabase> database;
    QString prg;
};

TEST_F(StartCost, EachStartMakesAtMostTheConnectionsItNeeds)
{
    // The watch on a day before anything of the lot is due shows nothing and ends.
    bool shown = true;
    const Cost watch = start(QStringLiteral("HLIDANI"), QDate(2000, 1, 3), &shown);
    EXPECT_FALSE(shown) << "something is due";
    EXPECT_GE(watch.connections, 1u);
    EXPECT_LE(watch.connections, 1u);
    // 7 while every open read its first row and every existence check asked
    // on its own, 5 while a new connection sent its settings by themselves.
    EXPECT_LE(watch.roundTrips, 4u);

    const Cost xml = start(QStringLiteral("XML*31/24"), kLotDay);
    EXPECT_GE(xml.connections, 1u);
    EXPECT_LE(xml.connections, 2u);
    // 22 while every open read the layout and the first row in round trips of
    // their own, 13 while the mode read the order's intake row once to check
    // it was there and the export again, 12 while a new connection sent its
    // settings by themselves.
    EXPECT_LE(xml.roundTrips, 11u);

    const Cost conversion = start(QStringLiteral("ZPR-VYK*31/24"), kLotDay);
    EXPECT_GE(conversion.connections, 1u);
    EXPECT_LE(conversion.connections, 2u);
    // 172 when every handle had a connection of its own, 109 while a
    // transaction's handles read their layouts each, 94 while every open
    // read the layout and the first row in round trips of their own and
    // every post and insert read its row back, 53 while the conversion read
    // the order again after its lookup and found each record of its file
    // work anew, 49 while a new connection sent its settings by themselves
    // and the rows of TSvyb and TScheck were read to be renumbered and the
    // done file work walked to be deleted.
    EXPECT_LE(conversion.roundTrips, 40u);
    std::printf("connections and round trips: HLIDANI %lu/%lu, XML %lu/%lu, ZPR-VYK %lu/%lu\n", watch.connections,
                watch.roundTrips, xml.connections, xml.roundTrips, conversion.connections, conversion.roundTrips);

    // The conversion was carried out: the mediation order became a buyout under a number of its own.
    store::Session session;
    session.loadAliases(prg);
    store::Table prehledy(session, kAlias, QStringLiteral("Prehledy.DB"));
    prehledy.open();
    EXPECT_FALSE(orders::OrderRecords::find(prehledy, QStringLiteral("31/24")));
}

} // namespace
