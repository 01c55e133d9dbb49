#include "PxFixture.h"
#include "TestServer.h"

#include "store/Session.h"
#include "store/Table.h"
#include "tools/ParadoxImport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

extern "C" {
#include <paradox.h>
}

#include <gtest/gtest.h>

#include <memory>

using namespace vigilo;
using test::PxTable;

namespace {

const QString kAlias = QStringLiteral("ZURUV1");

// A server alias: each table made, filled and verified in one server transaction.
TEST(ParadoxServerTest, ImportsIntoAServerAliasOnlyWhatIsWholeAndVerified)
{
    const auto cluster = test::testServer();
    if (!cluster) {
        if (test::serverRequired())
            FAIL() << "no PostgreSQL test cluster";
        GTEST_SKIP() << "no PostgreSQL test cluster";
    }
    test::ScratchDatabase database(*cluster);
    QTemporaryDir source;
    QTemporaryDir directory;
    store::Session session;
    session.setAlias(kAlias, directory.path());
    session.setServer(kAlias, database.uri());

    PxTable t;
    t.keyFields = 1;
    t.fields = {{"PORADI", pxfLong, 4}, {"JMENO", pxfAlpha, 20}, {"DATUM", pxfDate, 4}, {"POZN", pxfMemoBLOb, 11}};
    for (int i = 1; i <= 500; ++i)
        t.rows.push_back({static_cast<long long>(i), test::encoded(QStringLiteral("Řeřicha %1").arg(i), "CP1250"),
                          test::pxDay(2024, 1, 1) + i, test::encoded(QStringLiteral("poznámka ").repeated(i % 7), "CP1250")});
    test::writeWithPxlib(source.filePath(QStringLiteral("Ceny.DB")), t);
    PxTable bad = t;
    bad.rows.resize(10);
    test::writeWithPxlib(source.filePath(QStringLiteral("Vadna.DB")), bad);
    QFile damaged(source.filePath(QStringLiteral("Vadna.DB")));
    ASSERT_TRUE(damaged.open(QIODevice::ReadWrite));
    ASSERT_TRUE(damaged.seek(0x06));
    damaged.write(QByteArray("\x0B", 1)); // counts one record more than its blocks hold
    damaged.close();

    {
        tools::ParadoxImport run(session, kAlias, {});
        const auto reports = run.run(source.path());
        ASSERT_EQ(reports.size(), 2u);
        EXPECT_TRUE(reports[0].converted()) << reports[0].failure.toStdString();
        EXPECT_EQ(reports[0].rows, 500);
        EXPECT_FALSE(reports[1].converted());
        EXPECT_TRUE(reports[1].failure.contains(QLatin1String("its header counts"))) << reports[1].failure.toStdString();
    }
    store::Table table(session, kAlias, QStringLiteral("Ceny.DB"));
    EXPECT_FALSE(store::Table(session, kAlias, QStringLiteral("Vadna.DB")).exists());
    table.open();
    EXPECT_EQ(table.recordCount(), 500);
    ASSERT_TRUE(table.locate(QStringLiteral("PORADI"), qint64(250)));
    EXPECT_EQ(table.text(QStringLiteral("JMENO")), QStringLiteral("Řeřicha 250"));
    EXPECT_EQ(table.text(QStringLiteral("DATUM")), QStringLiteral("7.9.2024"));
    table.close();

    // Rows there already: kept without --replace, copied into a backup file with it.
    t.rows.resize(3);
    test::writeWithPxlib(source.filePath(QStringLiteral("Ceny.DB")), t);
    ASSERT_TRUE(QFile::remove(source.filePath(QStringLiteral("Vadna.DB"))));
    {
        tools::ParadoxImport run(session, kAlias, {});
        EXPECT_FALSE(run.run(source.path())[0].converted());
        table.open();
        EXPECT_EQ(table.recordCount(), 500);
        table.close();
    }
    tools::ParadoxImportOptions replace;
    replace.replace = true;
    tools::ParadoxImport run(session, kAlias, replace);
    const auto reports = run.run(source.path());
    ASSERT_TRUE(reports[0].converted()) << reports[0].failure.toStdString();
    table.open();
    EXPECT_EQ(table.recordCount(), 3);
    store::Session files;
    files.setAlias(QStringLiteral("ZALOHA"), QFileInfo(reports[0].backup).absolutePath());
    store::Table backup(files, QStringLiteral("ZALOHA"), QStringLiteral("Ceny.DB"));
    backup.open();
    EXPECT_EQ(backup.recordCount(), 500);
}

} // namespace

namespace {

// Where the lot asked for protection, personal data reaches the server enciphered, in the same transaction.
TEST(ParadoxServerTest, PersonalDataReachesAServerAliasProtected)
{
    const auto cluster = test::testServer();
    if (!cluster) {
        if (test::serverRequired())
            FAIL() << "no PostgreSQL test cluster";
        GTEST_SKIP() << "no PostgreSQL test cluster";
    }
    test::ScratchDatabase database(*cluster);
    QTemporaryDir source;
    QTemporaryDir directory;
    PxTable t;
    t.keyFields = 1;
    t.fields = {{"PORADI", pxfLong, 4}, {"CIS_ZAK", pxfAlpha, 10}, {"TEXT", pxfAlpha, 40}};
    for (int i = 1; i <= 20; ++i)
        t.rows.push_back({static_cast<long long>(i), QByteArray::number(i), QByteArray("Jan Novák")});
    test::writeWithPxlib(source.filePath(QStringLiteral("Pokladna.DB")), t);

    store::Session session;
    session.setAlias(kAlias, directory.path());
    session.setServer(kAlias, database.uri());
    ASSERT_EQ(session.harden(QStringLiteral("hlavni-heslo")), 0);
    tools::ParadoxImportOptions options;
    options.protectionPassword = QStringLiteral("heslo-tabulky");
    tools::ParadoxImport run(session, kAlias, options);
    const auto reports = run.run(source.path());
    ASSERT_TRUE(reports[0].converted()) << reports[0].failure.toStdString();
    EXPECT_TRUE(reports[0].protectedInTarget);

    store::Table table(session, kAlias, QStringLiteral("Pokladna.DB"));
    EXPECT_TRUE(table.isProtected());
    table.open();
    EXPECT_EQ(table.recordCount(), 20);
    ASSERT_TRUE(table.locate(QStringLiteral("PORADI"), qint64(5)));
    EXPECT_EQ(table.text(QStringLiteral("CIS_ZAK")), QStringLiteral("5"));
}

} // namespace
