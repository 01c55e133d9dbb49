// Moving an alias's tables to a PostgreSQL server and back with vigilo-admin,
// its refusals, and a demo lot made on the server.
#include "AdminRun.h"
#include "EngineParam.h"
#include "ExchangeServers.h"
#include "TestServer.h"
#include "TlsAnswering.h"

#include "ScriptedDialogs.h"
#include "environment/Settings.h"
#include "environment/TableProtection.h"
#include "platform/IniFile.h"
#include "store/server/Pg.h"
#include "store/server/PgTable.h"
#include "store/Query.h"
#include "store/Session.h"
#include "store/Table.h"
#include "store/TableMove.h"
#include "watch/DiscountWatch.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>
#include <set>

using namespace vigilo;
using store::Table;
using test::admin;
using test::AdminRun;

namespace {

const QDate kDay(2024, 12, 9);
const QString kAlias = QStringLiteral("ZURUV1");

QString withParameter(const QString& uri, const QString& parameter)
{
    return uri + (uri.contains(QLatin1Char('?')) ? QLatin1Char('&') : QLatin1Char('?')) + parameter;
}

// Every field of every row as text, NULL told apart, with the layout's fields.
using TableContent = std::vector<QStringList>;

TableContent contentOf(store::Session& session, const QString& tableName)
{
    Table table(session, kAlias, tableName);
    table.open();
    TableContent rows;
    QStringList header;
    for (const store::FieldDef& def : table.fields())
        header << QStringLiteral("%1 %2 %3").arg(def.name).arg(static_cast<int>(def.type)).arg(def.width)
                + (def.origin ? QStringLiteral(" from Paradox %1 %2 %3 %4")
                                    .arg(def.origin->type)
                                    .arg(def.origin->size)
                                    .arg(def.origin->codePage)
                                    .arg(def.origin->key)
                              : QString());
    rows.push_back(header);
    for (table.first(); !table.eof(); table.next()) {
        QStringList row;
        for (int i = 0; i < static_cast<int>(table.fields().size()); ++i)
            row << (table.isNull(table.fields()[static_cast<size_t>(i)].name) ? QStringLiteral("<null>") : table.text(i));
        rows.push_back(row);
    }
    return rows;
}

QByteArray fileHash(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

// The table files of a directory with the hash of each.
std::map<QString, QByteArray> tableFiles(const QString& directory)
{
    std::map<QString, QByteArray> files;
    for (const QString& name : QDir(directory).entryList({QStringLiteral("*.DB")}, QDir::Files))
        files[name] = fileHash(directory + name);
    return files;
}

QStringList serverSchemas(const QString& uri)
{
    const store::pg::Connection conn = store::pg::connect(uri, 5000);
    const store::pg::Result result = store::pg::exec(
        conn.get(), "SELECT DISTINCT n.nspname FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
                    "WHERE c.relkind = 'r' AND n.nspname LIKE 'ZURUV%' ORDER BY 1",
        uri);
    QStringList names;
    for (int r = 0; r < PQntuples(result.get()); ++r)
        names << QString::fromUtf8(PQgetvalue(result.get(), r, 0));
    return names;
}

void runOnServer(const QString& uri, const QString& sql)
{
    const store::pg::Connection conn = store::pg::connect(uri, 5000);
    store::pg::exec(conn.get(), sql.toStdString(), uri);
}

// Every schema of the alias and its backups goes: the server as before any move.
void dropAliasSchemas(const QString& uri)
{
    const store::pg::Connection conn = store::pg::connect(uri, 5000);
    const store::pg::Result found =
        store::pg::exec(conn.get(), "SELECT nspname FROM pg_namespace WHERE nspname LIKE 'ZURUV1%'", uri);
    for (int r = 0; r < PQntuples(found.get()); ++r)
        store::pg::exec(conn.get(), "DROP SCHEMA " + store::pg::quote(QString::fromUtf8(PQgetvalue(found.get(), r, 0))) + " CASCADE",
                        uri);
}

void copyTree(const QString& from, const QString& to)
{
    QDir(to).removeRecursively();
    QDir().mkpath(to);
    QDirIterator it(from, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo entry(it.next());
        const QString target = to + QLatin1Char('/') + QDir(from).relativeFilePath(entry.filePath());
        if (entry.isSymLink())
            QFile::link(entry.symLinkTarget(), target);
        else if (entry.isDir())
            QDir().mkpath(target);
        else
            QFile::copy(entry.filePath(), target);
    }
}

// Where a run is killed: every call when there are few, else some spread
// over the run and each of its last ones (the switch and what follows it).
std::vector<int> killPoints(int total, int limit, int tail)
{
    std::set<int> points;
    if (total <= limit) {
        for (int k = 1; k <= total; ++k)
            points.insert(k);
    } else {
        for (int i = 1; i <= limit - tail; ++i)
            points.insert(i * (total - tail) / (limit - tail));
        for (int k = total - tail + 1; k <= total; ++k)
            points.insert(k);
    }
    return {points.begin(), points.end()};
}

int fileCallsOf(const QStringList& arguments)
{
    QTemporaryDir dir;
    const QString countFile = dir.filePath(QStringLiteral("count"));
    const AdminRun run = test::adminKilledAt(arguments, 0, countFile);
    EXPECT_EQ(run.status, 0) << qPrintable(run.err);
    QFile file(countFile);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    return file.readAll().trimmed().toInt();
}

// A demo lot in its files, with one more table of its own layout (widths,
// dates, logicals, memo, a case-free index, NULLs and accented text): every
// table file of the alias moves, not only the order tables.
class ServerTables : public ::testing::Test {
protected:
    void SetUp() override
    {
        const auto cluster = test::testServer();
        if (!cluster) {
            if (test::serverRequired())
                FAIL() << "no PostgreSQL test cluster answers (tests/support/pg-cluster)";
            GTEST_SKIP() << "no PostgreSQL test cluster";
        }
        database = std::make_unique<test::ScratchDatabase>(*cluster);
        const AdminRun made = admin({QStringLiteral("init"), root(), QStringLiteral("--demo"), QStringLiteral("--today"),
                                     QStringLiteral("9.12.2024")});
        ASSERT_EQ(made.status, 0) << qPrintable(made.err);
        store::Session session;
        session.setAlias(kAlias, dataDirectory());
        Table extra(session, kAlias, QStringLiteral("Vlastni.DB"));
        // A field an import of a Paradox table made keeps its origin there and back.
        store::FieldDef code = store::alpha("KOD", 7);
        code.origin = store::ParadoxOrigin{0x01, 7, 852, true};
        extra.create({QStringLiteral("Vlastni.DB"),
                      {store::autoinc("PORADI"), code, store::date("DATUM"), store::logical("HOTOVO"),
                       store::integer("CASTKA"), store::memo("POZNAMKA")},
                      {{QStringLiteral("Index"), QStringLiteral("PORADI"), true, false},
                       {QStringLiteral("Index_KOD"), QStringLiteral("KOD"), false, true}}});
        extra.open();
        extra.append();
        extra.setText(QStringLiteral("KOD"), QStringLiteral("Žluťouč"));
        extra.setDate(QStringLiteral("DATUM"), kDay);
        extra.setBoolean(QStringLiteral("HOTOVO"), true);
        extra.setInteger(QStringLiteral("CASTKA"), -9007199254740993LL);
        extra.setText(QStringLiteral("POZNAMKA"), QStringLiteral("první řádek\r\ndruhý"));
        extra.post();
        extra.append();
        extra.post(); // every field but the key NULL
        // A gap in the keys: the copies keep them.
        extra.append();
        extra.setInteger(QStringLiteral("PORADI"), 40);
        extra.setText(QStringLiteral("KOD"), QStringLiteral("abc"));
        extra.post();
    }

    QString root() const { return dir.path() + QStringLiteral("/lot"); }
    QString programDirectory() const { return root() + QStringLiteral("/PRG/"); }
    QString dataDirectory() const { return root() + QStringLiteral("/DATA/"); }
    QString serverLine() const
    {
        return platform::IniFile(programDirectory() + QStringLiteral("Vigilo.ini")).text(QStringLiteral("Server"), kAlias);
    }
    std::map<QString, TableContent> contents(store::Session& session) const
    {
        std::map<QString, TableContent> all;
        for (const auto& [name, hash] : tableFiles(dataDirectory()))
            all[name] = contentOf(session, name);
        return all;
    }
    store::Session programSession() const
    {
        store::Session session;
        session.loadAliases(programDirectory());
        return session;
    }
    // What a start finds now: the alias's table files, or its schema's tables.
    std::map<QString, TableContent> served() const
    {
        store::Session session = programSession();
        QStringList names;
        if (session.isOnServer(kAlias)) {
            const store::pg::Connection conn = test::connectServer(session, kAlias);
            names = store::PgTable::tableNames(conn.get(), session.schemaOf(kAlias));
        } else {
            for (const auto& [name, hash] : tableFiles(dataDirectory()))
                names << name;
        }
        std::map<QString, TableContent> all;
        for (const QString& name : names)
            all[name] = contentOf(session, name);
        return all;
    }
    // Every table of the expected ones served whole; the repeat may have more (the program's own tables).
    void expectServed(const std::map<QString, TableContent>& expected) const
    {
        std::map<QString, TableContent> found;
        try {
            found = served();
        } catch (const UserError& error) {
            ADD_FAILURE() << "the lot cannot be read: " << qPrintable(error.message());
            return;
        }
        for (const auto& [name, content] : expected) {
            const auto it = found.find(name);
            if (it == found.end())
                ADD_FAILURE() << qPrintable(name) << " is served by neither the files nor the server";
            else
                EXPECT_EQ(it->second, content) << qPrintable(name);
        }
    }
    bool moveNoted() const
    {
        return platform::IniFile(programDirectory() + QStringLiteral("Vigilo.ini"))
            .hasKey(QLatin1String(store::kTableMoveSection), kAlias);
    }
    QStringList backupDirectories() const
    {
        return QDir(dataDirectory()).entryList({QStringLiteral("ZALOHA_*")}, QDir::Dirs);
    }

    QTemporaryDir dir;
    std::unique_ptr<test::ScratchDatabase> database;
};

TEST_F(ServerTables, ThereAndBackKeepsEveryValueAndTheOriginalFiles)
{
    store::Session files = programSession();
    const auto before = contents(files);
    const auto originals = tableFiles(dataDirectory());
    ASSERT_GE(originals.size(), 7u);

    const AdminRun there = admin({QStringLiteral("server-tables"), root(), kAlias, database->uri()});
    ASSERT_EQ(there.status, 0) << qPrintable(there.err);
    EXPECT_EQ(serverLine(), database->uri());
    EXPECT_TRUE(tableFiles(dataDirectory()).empty());
    const QStringList backups = QDir(dataDirectory()).entryList({QStringLiteral("ZALOHA_*")}, QDir::Dirs);
    ASSERT_EQ(backups.size(), 1);
    EXPECT_EQ(tableFiles(dataDirectory() + backups[0] + QLatin1Char('/')), originals);

    store::Session onServer = programSession();
    ASSERT_TRUE(onServer.isOnServer(kAlias));
    for (const auto& [name, content] : before)
        EXPECT_EQ(contentOf(onServer, name), content) << qPrintable(name);
    // The identity goes on after the copied keys.
    auto expectedBack = before;
    {
        Table extra(onServer, kAlias, QStringLiteral("Vlastni.DB"));
        extra.open();
        extra.append();
        extra.post();
        EXPECT_EQ(extra.integer(QStringLiteral("PORADI")), 41);
        expectedBack[QStringLiteral("Vlastni.DB")] = contentOf(onServer, QStringLiteral("Vlastni.DB"));
        EXPECT_EQ(expectedBack[QStringLiteral("Vlastni.DB")].size(), before.at(QStringLiteral("Vlastni.DB")).size() + 1);
    }

    const AdminRun back = admin({QStringLiteral("server-tables"), root(), kAlias, QStringLiteral("--files")});
    ASSERT_EQ(back.status, 0) << qPrintable(back.err);
    EXPECT_FALSE(platform::IniFile(programDirectory() + QStringLiteral("Vigilo.ini")).hasKey(QStringLiteral("Server"), kAlias));
    store::Session again = programSession();
    ASSERT_FALSE(again.isOnServer(kAlias));
    // With the tables the move made for the program on the server.
    auto backNames = originals;
    backNames[QStringLiteral("Nedokoncene.DB")];
    backNames[QStringLiteral("TiskPrehledy.DB")];
    std::vector<QString> names, expectedNames;
    for (const auto& [name, hash] : tableFiles(dataDirectory()))
        names.push_back(name);
    for (const auto& [name, hash] : backNames)
        expectedNames.push_back(name);
    EXPECT_EQ(names, expectedNames);
    for (const auto& [name, content] : expectedBack)
        EXPECT_EQ(contentOf(again, name), content) << qPrintable(name);
    // The schema is kept under another name, so the alias can move there again.
    const QStringList schemas = serverSchemas(database->uri());
    ASSERT_EQ(schemas.size(), 1);
    EXPECT_TRUE(schemas[0].startsWith(QLatin1String("ZURUV1_ZALOHA_"))) << qPrintable(schemas[0]);
}

enum class Refusal {
    Unreachable,
    Authentication,
    NoDatabase,
    SchemaHoldsTables,
    TlsRequired,
    BadAddress,
    Certificate,
    TwoLines,
    Protected
};

struct RefusalCase {
    const char* name;
    Refusal refusal;
    const char* says;
};

TEST_F(ServerTables, RefusalsLeaveFilesAndVigiloIniAsTheyWere)
{
    const test::TlsAnswering tls;
    const RefusalCase cases[] = {
        {"a free port", Refusal::Unreachable, "does not answer"},
        {"an unknown user", Refusal::Authentication, "did not accept the user"},
        {"an unknown database", Refusal::NoDatabase, "no database of the name"},
        {"a schema with tables", Refusal::SchemaHoldsTables, "holds tables already"},
        {"sslmode=require without TLS", Refusal::TlsRequired, "no encrypted connection"},
        {"a bad %-escape in the password", Refusal::BadAddress, "The server address is not valid"},
        {"a root certificate that is not there", Refusal::Certificate, "certificate could not be checked"},
        {"an address over two lines", Refusal::TwoLines, "control characters"},
        {"a table protected by another password", Refusal::Protected, "Invalid password or damaged table."},
    };
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.name);
        QString uri = database->uri();
        store::Session session;
        session.setAlias(kAlias, dataDirectory());
        switch (c.refusal) {
        case Refusal::Unreachable:
            uri = QStringLiteral("postgresql://127.0.0.1:%1/vigilo?connect_timeout=5").arg(test::freePort());
            break;
        case Refusal::Authentication:
            uri = withParameter(uri, QStringLiteral("user=nikdo&password=spatne"));
            break;
        case Refusal::NoDatabase:
            uri = uri.section(QLatin1Char('?'), 0, 0).section(QLatin1Char('/'), 0, -2) + QStringLiteral("/neni_tu");
            break;
        case Refusal::TlsRequired:
            uri = withParameter(uri, QStringLiteral("sslmode=require"));
            break;
        case Refusal::BadAddress:
            uri = QStringLiteral("postgresql://lot:spatne%zz@127.0.0.1:%1/vigilo").arg(test::freePort());
            break;
        case Refusal::Certificate:
            uri = QStringLiteral("postgresql://lot:spatne@127.0.0.1:%1/vigilo?sslmode=verify-full&"
                                 "sslrootcert=/nonexistent")
                      .arg(tls.port());
            break;
        case Refusal::TwoLines:
            uri += QStringLiteral("\r\n[Aliasy]\r\nZURUV1=/");
            break;
        case Refusal::SchemaHoldsTables: {
            store::Session other;
            other.setAlias(kAlias, dataDirectory());
            other.setServer(kAlias, uri);
            Table(other, kAlias, QStringLiteral("Cizi.DB"))
                .create({QStringLiteral("Cizi.DB"), {store::alpha("X", 3)}, {}});
            break;
        }
        case Refusal::Protected: {
            Table prijeti(session, kAlias, QStringLiteral("Prijeti.DB"));
            prijeti.openExclusive();
            prijeti.restructure(QStringLiteral("heslo"));
            break;
        }
        }
        const auto files = tableFiles(dataDirectory());
        const QByteArray ini = fileHash(programDirectory() + QStringLiteral("Vigilo.ini"));
        const QStringList schemas = serverSchemas(database->uri());

        const AdminRun run = admin({QStringLiteral("server-tables"), root(), kAlias, uri});
        EXPECT_EQ(run.status, 1);
        EXPECT_TRUE(run.err.section(QLatin1Char('\n'), 0, 0).contains(QLatin1String(c.says))) << qPrintable(run.err);
        EXPECT_TRUE(run.err.contains(QLatin1String("Nothing was changed."))) << qPrintable(run.err);
        EXPECT_FALSE(run.err.contains(QLatin1String("spatne"))) << "the password is shown";
        EXPECT_EQ(tableFiles(dataDirectory()), files);
        EXPECT_EQ(fileHash(programDirectory() + QStringLiteral("Vigilo.ini")), ini);
        EXPECT_EQ(serverSchemas(database->uri()), schemas);
        EXPECT_TRUE(QDir(dataDirectory()).entryList({QStringLiteral("ZALOHA_*")}, QDir::Dirs).isEmpty());
    }
}

// A directory and the server find tables without regard to case: two of one
// name but its case would become one table, the other's rows lost.
TEST_F(ServerTables, TablesWhoseNamesDifferOnlyInCaseAreRefusedEitherWay)
{
    ASSERT_TRUE(QFile::copy(dataDirectory() + QStringLiteral("Mzdy.DB"), dataDirectory() + QStringLiteral("MZDY.DB")));
    const auto files = tableFiles(dataDirectory());
    const QByteArray ini = fileHash(programDirectory() + QStringLiteral("Vigilo.ini"));
    const AdminRun there = admin({QStringLiteral("server-tables"), root(), kAlias, database->uri()});
    EXPECT_EQ(there.status, 1);
    const QString firstLine = there.err.section(QLatin1Char('\n'), 0, 0);
    for (const char* says : {"MZDY.DB", "Mzdy.DB", "differ only in case", "Nothing was changed."})
        EXPECT_TRUE(firstLine.contains(QLatin1String(says))) << qPrintable(there.err);
    EXPECT_EQ(tableFiles(dataDirectory()), files);
    EXPECT_EQ(fileHash(programDirectory() + QStringLiteral("Vigilo.ini")), ini);
    EXPECT_TRUE(serverSchemas(database->uri()).isEmpty());

    ASSERT_TRUE(QFile::remove(dataDirectory() + QStringLiteral("MZDY.DB")));
    const AdminRun moved = admin({QStringLiteral("server-tables"), root(), kAlias, database->uri()});
    ASSERT_EQ(moved.status, 0) << qPrintable(moved.err);
    {
        const store::pg::Connection conn = store::pg::connect(database->uri(), 5000);
        store::pg::exec(conn.get(), "CREATE TABLE \"ZURUV1\".\"MZDY\" (LIKE \"ZURUV1\".\"Mzdy\" INCLUDING ALL)",
                        QString());
    }
    const QByteArray serverIni = fileHash(programDirectory() + QStringLiteral("Vigilo.ini"));
    const AdminRun back = admin({QStringLiteral("server-tables"), root(), kAlias, QStringLiteral("--files")});
    EXPECT_EQ(back.status, 1);
    for (const char* says : {"MZDY", "Mzdy", "differ only in case", "Nothing was changed."})
        EXPECT_TRUE(back.err.section(QLatin1Char('\n'), 0, 0).contains(QLatin1String(says))) << qPrintable(back.err);
    EXPECT_TRUE(tableFiles(dataDirectory()).empty());
    EXPECT_EQ(fileHash(programDirectory() + QStringLiteral("Vigilo.ini")), serverIni);
    EXPECT_EQ(serverSchemas(database->uri()), QStringList{kAlias});
}

TEST_F(ServerTables, AProtectedTableStaysProtectedThereAndBack)
{
    const QString code = environment::InstallationIdentity::read(programDirectory()).installationCode;
    store::Session files = programSession();
    test::ScriptedDialogs dialogs;
    environment::TableProtection protection(files, dialogs, programDirectory(), code);
    for (const QString name : {"Prijeti.DB", "Pokladna.DB"}) {
        Table table(files, kAlias, name);
        protection.protect(table);
    }
    ASSERT_EQ(dialogs.shown.size(), 2u);
    const auto before = contents(files);

    const AdminRun there = admin({QStringLiteral("server-tables"), root(), kAlias, database->uri()});
    ASSERT_EQ(there.status, 0) << qPrintable(there.err);
    store::Session onServer = programSession();
    ASSERT_TRUE(onServer.isOnServer(kAlias));
    // Without the installation's password the server's copy does not open.
    for (const QString name : {"Prijeti.DB", "Pokladna.DB"}) {
        Table table(onServer, kAlias, name);
        EXPECT_TRUE(table.isProtected()) << qPrintable(name);
        EXPECT_THROW(table.open(), store::EngineError) << qPrintable(name);
    }
    EXPECT_FALSE(Table(onServer, kAlias, QStringLiteral("Prehledy.DB")).isProtected());
    onServer.harden(environment::masterPassword(code));
    onServer.addPassword(environment::tablePassword(code));
    for (const auto& [name, content] : before)
        EXPECT_EQ(contentOf(onServer, name), content) << qPrintable(name);

    const AdminRun back = admin({QStringLiteral("server-tables"), root(), kAlias, QStringLiteral("--files")});
    ASSERT_EQ(back.status, 0) << qPrintable(back.err);
    for (const QString name : {"Prijeti.DB", "Pokladna.DB"})
        EXPECT_TRUE(store::Session::isProtectedFile(files.tablePath(kAlias, name))) << qPrintable(name);
    EXPECT_FALSE(store::Session::isProtectedFile(files.tablePath(kAlias, QStringLiteral("Prehledy.DB"))));
    for (const auto& [name, content] : before)
        EXPECT_EQ(contentOf(files, name), content) << qPrintable(name);
}

TEST_F(ServerTables, ReplaceTakesASchemaHoldingTables)
{
    store::Session other;
    other.setAlias(kAlias, dataDirectory());
    other.setServer(kAlias, database->uri());
    Table(other, kAlias, QStringLiteral("Prehledy.DB")).create({QStringLiteral("Prehledy.DB"), {store::alpha("X", 3)}, {}});
    store::Session files = programSession();
    const TableContent prehledy = contentOf(files, QStringLiteral("Prehledy.DB"));

    const AdminRun run = admin({QStringLiteral("server-tables"), root(), kAlias, database->uri(), QStringLiteral("--replace")});
    ASSERT_EQ(run.status, 0) << qPrintable(run.err);
    store::Session onServer = programSession();
    EXPECT_EQ(contentOf(onServer, QStringLiteral("Prehledy.DB")), prehledy);
}

// The way back never replaces a table file: the lot stays on the server.
TEST_F(ServerTables, BackRefusesATableFileThatIsThere)
{
    ASSERT_EQ(admin({QStringLiteral("server-tables"), root(), kAlias, database->uri()}).status, 0);
    const QString backup =
        dataDirectory() + QDir(dataDirectory()).entryList({QStringLiteral("ZALOHA_*")}, QDir::Dirs).value(0) + QLatin1Char('/');
    ASSERT_TRUE(QFile::copy(backup + QStringLiteral("Mzdy.DB"), dataDirectory() + QStringLiteral("mzdy.db")));
    const auto files = tableFiles(dataDirectory());

    const AdminRun back = admin({QStringLiteral("server-tables"), root(), kAlias, QStringLiteral("--files")});
    EXPECT_EQ(back.status, 1);
    EXPECT_TRUE(back.err.contains(QLatin1String("exists already"))) << qPrintable(back.err);
    EXPECT_EQ(tableFiles(dataDirectory()), files);
    EXPECT_EQ(QDir(dataDirectory()).entryList({QStringLiteral("*.db")}, QDir::Files).size(), 1);
    EXPECT_EQ(serverLine(), database->uri());
    EXPECT_EQ(serverSchemas(database->uri()), QStringList{kAlias});
}

// A kill at any call that changes a file, in either direction: at every
// moment the files or the server serve every table whole, and the same
// command again finishes the move.
TEST_F(ServerTables, KilledAnywhereTheLotIsServedWholeAndTheRepeatFinishes)
{
    store::Session files = programSession();
    const auto before = contents(files);
    const auto originals = tableFiles(dataDirectory());
    const QString pristine = dir.path() + QStringLiteral("/pristine");
    copyTree(root(), pristine);
    const QStringList there = {QStringLiteral("server-tables"), root(), kAlias, database->uri()};
    const QStringList back = {QStringLiteral("server-tables"), root(), kAlias, QStringLiteral("--files")};
    const auto startFromFiles = [&] {
        copyTree(pristine, root());
        dropAliasSchemas(database->uri());
    };

    // Counted on a second run: a program's first run may also write its libraries' caches (fonts), once.
    ASSERT_EQ(admin(there).status, 0);
    startFromFiles();
    const int thereCalls = fileCallsOf(there);
    ASSERT_GT(thereCalls, 10);
    for (const int k : killPoints(thereCalls, 16, 10)) {
        SCOPED_TRACE(QStringLiteral("to the server, killed at call %1 of %2").arg(k).arg(thereCalls).toStdString());
        startFromFiles();
        const AdminRun killed = test::adminKilledAt(there, k);
        ASSERT_TRUE(killed.killed) << qPrintable(killed.err);
        expectServed(before);
        const AdminRun again = admin(there);
        ASSERT_EQ(again.status, 0) << qPrintable(again.err);
        EXPECT_EQ(serverLine(), database->uri());
        EXPECT_FALSE(moveNoted());
        expectServed(before);
        EXPECT_TRUE(tableFiles(dataDirectory()).empty());
        const QStringList backups = backupDirectories();
        ASSERT_EQ(backups.size(), 1) << qPrintable(backups.join(QLatin1Char(' ')));
        EXPECT_EQ(tableFiles(dataDirectory() + backups[0] + QLatin1Char('/')), originals);
    }

    startFromFiles();
    ASSERT_EQ(admin(there).status, 0);
    const int backCalls = fileCallsOf(back);
    ASSERT_GT(backCalls, 10);
    for (const int k : killPoints(backCalls, 10, 5)) {
        SCOPED_TRACE(QStringLiteral("back into files, killed at call %1 of %2").arg(k).arg(backCalls).toStdString());
        startFromFiles();
        ASSERT_EQ(admin(there).status, 0);
        const auto onServer = served();
        const AdminRun killed = test::adminKilledAt(back, k);
        ASSERT_TRUE(killed.killed) << qPrintable(killed.err);
        expectServed(onServer);
        const AdminRun again = admin(back);
        ASSERT_EQ(again.status, 0) << qPrintable(again.err);
        EXPECT_TRUE(serverLine().isEmpty());
        EXPECT_FALSE(moveNoted());
        EXPECT_FALSE(programSession().isOnServer(kAlias));
        expectServed(onServer);
        const QStringList schemas = serverSchemas(database->uri());
        ASSERT_EQ(schemas.size(), 1);
        EXPECT_TRUE(schemas[0].startsWith(QLatin1String("ZURUV1_ZALOHA_"))) << qPrintable(schemas[0]);
    }
}

// A kill after the move's last write leaves it done: the same command again has nothing to do.
TEST_F(ServerTables, TheSameCommandAfterTheMoveEndedHasNothingToDo)
{
    const QStringList there = {QStringLiteral("server-tables"), root(), kAlias, database->uri()};
    const QStringList back = {QStringLiteral("server-tables"), root(), kAlias, QStringLiteral("--files")};
    ASSERT_EQ(admin(there).status, 0);
    const auto onServer = served();
    const AdminRun again = admin(there);
    EXPECT_EQ(again.status, 0) << qPrintable(again.err);
    EXPECT_TRUE(again.out.contains(QLatin1String("nothing to do"))) << qPrintable(again.out);
    expectServed(onServer);
    // Another server is another move: refused.
    const AdminRun elsewhere = admin({QStringLiteral("server-tables"), root(), kAlias,
                                      withParameter(database->uri(), QStringLiteral("application_name=jinam"))});
    EXPECT_EQ(elsewhere.status, 1);
    EXPECT_TRUE(elsewhere.err.contains(QLatin1String("on a database server already"))) << qPrintable(elsewhere.err);

    ASSERT_EQ(admin(back).status, 0);
    const AdminRun backAgain = admin(back);
    EXPECT_EQ(backAgain.status, 0) << qPrintable(backAgain.err);
    EXPECT_TRUE(backAgain.out.contains(QLatin1String("nothing to do"))) << qPrintable(backAgain.out);
    expectServed(onServer);
}

// Backups of the same second exist already: the move takes the next free name.
TEST_F(ServerTables, ASecondMoveWithinTheSameSecondTakesAnotherBackupName)
{
    const QDateTime now = QDateTime::currentDateTime();
    for (int s = 0; s < 30; ++s) {
        const QString stamp = now.addSecs(s).toString(QStringLiteral("yyyyMMdd_HHmmss"));
        ASSERT_TRUE(QDir().mkpath(dataDirectory() + QStringLiteral("ZALOHA_") + stamp));
        runOnServer(database->uri(), QStringLiteral("CREATE SCHEMA \"ZURUV1_ZALOHA_%1\"").arg(stamp));
    }
    const AdminRun there = admin({QStringLiteral("server-tables"), root(), kAlias, database->uri()});
    ASSERT_EQ(there.status, 0) << qPrintable(there.err);
    EXPECT_TRUE(tableFiles(dataDirectory()).empty());
    const AdminRun back = admin({QStringLiteral("server-tables"), root(), kAlias, QStringLiteral("--files")});
    ASSERT_EQ(back.status, 0) << qPrintable(back.err);
    EXPECT_FALSE(tableFiles(dataDirectory()).empty());
    static const QRegularExpression taken(QStringLiteral("ZALOHA_\\d{8}_\\d{6}_2\\b"));
    EXPECT_TRUE(taken.match(there.out).hasMatch()) << qPrintable(there.out);
    EXPECT_TRUE(taken.match(back.out).hasMatch()) << qPrintable(back.out);
}

// The way back checks the rename that retires the schema before anything
// changes: a role that may not do it gets no files and leaves the server in use.
TEST_F(ServerTables, ARoleThatMayNotRenameTheSchemaChangesNothingOnTheWayBack)
{
    ASSERT_EQ(admin({QStringLiteral("server-tables"), root(), kAlias, database->uri()}).status, 0);
    const auto cluster = test::testServer();
    test::ScratchRole mover(*cluster);
    // Everything but owning the schema.
    runOnServer(database->uri(), QStringLiteral("GRANT USAGE, CREATE ON SCHEMA \"ZURUV1\" TO %1").arg(mover.name()));
    runOnServer(database->uri(), QStringLiteral("GRANT ALL ON ALL TABLES IN SCHEMA \"ZURUV1\" TO %1").arg(mover.name()));
    runOnServer(database->uri(), QStringLiteral("GRANT CREATE ON DATABASE %1 TO %2")
                                     .arg(database->uri().section(QLatin1Char('/'), -1).section(QLatin1Char('?'), 0, 0),
                                          mover.name()));
    platform::IniFile ini(programDirectory() + QStringLiteral("Vigilo.ini"));
    ini.setText(QStringLiteral("Server"), kAlias, mover.uriOf(database->uri()));
    ini.save();
    const QByteArray iniBefore = fileHash(programDirectory() + QStringLiteral("Vigilo.ini"));
    const auto onServer = served();

    const AdminRun back = admin({QStringLiteral("server-tables"), root(), kAlias, QStringLiteral("--files")});
    EXPECT_EQ(back.status, 1);
    EXPECT_TRUE(back.err.contains(QLatin1String("may not rename the schema"))) << qPrintable(back.err);
    EXPECT_TRUE(back.err.contains(QLatin1String("Nothing was changed."))) << qPrintable(back.err);
    EXPECT_TRUE(tableFiles(dataDirectory()).empty());
    EXPECT_EQ(fileHash(programDirectory() + QStringLiteral("Vigilo.ini")), iniBefore);
    EXPECT_EQ(serverSchemas(database->uri()), QStringList{kAlias});
    expectServed(onServer);
    runOnServer(database->uri(), QStringLiteral("DROP OWNED BY %1").arg(mover.name()));
}

// Names the server would cut or that could not come back as files are refused
// before anything changes; a long alias that fits keeps a backup name that fits.
TEST_F(ServerTables, NamesThatCannotMoveBothWaysAreRefusedBeforeAnythingChanges)
{
    struct Case {
        const char* name;
        QString alias;
        QString tableFile; // made in the alias's directory
        const char* says;
    };
    const QString longAlias = QStringLiteral("A").repeated(64);
    const Case cases[] = {
        {"an alias of 64 bytes", longAlias, {}, "too long"},
        {"an alias of 32 two-byte letters (64 bytes)", QStringLiteral("Ž").repeated(32), {}, "too long"},
        {"a table name with a space", kAlias, QStringLiteral("Moje tabulka.DB"), "cannot move"},
        {"a table name with a semicolon", kAlias, QStringLiteral("a;b.DB"), "cannot move"},
        {"a table name with a quote", kAlias, QStringLiteral("O'Neil.DB"), "cannot move"},
        {"a table name of 64 letters", kAlias, QStringLiteral("T").repeated(64) + QStringLiteral(".DB"), "cannot move"},
        {"two names that differ only in case", kAlias, QStringLiteral("MZDY.DB"), "differ only in case"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::IniFile ini(programDirectory() + QStringLiteral("Vigilo.ini"));
        ini.setText(QStringLiteral("Aliasy"), c.alias, dataDirectory());
        ini.save();
        QString made;
        if (!c.tableFile.isEmpty()) {
            made = dataDirectory() + c.tableFile;
            ASSERT_TRUE(QFile::copy(dataDirectory() + QStringLiteral("Mzdy.DB"), made));
        }
        const auto files = tableFiles(dataDirectory());
        const QByteArray iniBefore = fileHash(programDirectory() + QStringLiteral("Vigilo.ini"));

        const AdminRun run = admin({QStringLiteral("server-tables"), root(), c.alias, database->uri()});
        EXPECT_EQ(run.status, 1);
        EXPECT_TRUE(run.err.contains(QLatin1String(c.says))) << qPrintable(run.err);
        EXPECT_TRUE(run.err.contains(QLatin1String("Nothing was changed."))) << qPrintable(run.err);
        EXPECT_EQ(tableFiles(dataDirectory()), files);
        EXPECT_EQ(fileHash(programDirectory() + QStringLiteral("Vigilo.ini")), iniBefore);
        EXPECT_TRUE(serverSchemas(database->uri()).isEmpty());
        const store::pg::Connection conn = store::pg::connect(database->uri(), 5000);
        EXPECT_EQ(PQntuples(store::pg::exec(conn.get(), "SELECT 1 FROM pg_namespace WHERE nspname LIKE 'AAAA%'",
                                            database->uri()).get()),
                  0);
        if (!made.isEmpty())
            QFile::remove(made);
    }
    // The program's own view of such an alias on a server.
    store::Session session;
    session.setAlias(longAlias, dataDirectory());
    session.setServer(longAlias, database->uri());
    EXPECT_THROW(session.schemaOf(longAlias), store::EngineError);

    // The longest alias that fits moves there and back; its backup's name is cut to fit beside it.
    const QString fits = QStringLiteral("B").repeated(63);
    platform::IniFile ini(programDirectory() + QStringLiteral("Vigilo.ini"));
    ini.setText(QStringLiteral("Aliasy"), fits, dataDirectory());
    ini.save();
    ASSERT_EQ(admin({QStringLiteral("server-tables"), root(), fits, database->uri()}).status, 0);
    const AdminRun back = admin({QStringLiteral("server-tables"), root(), fits, QStringLiteral("--files")});
    ASSERT_EQ(back.status, 0) << qPrintable(back.err);
    const store::pg::Connection conn = store::pg::connect(database->uri(), 5000);
    const store::pg::Result schemas =
        store::pg::exec(conn.get(), "SELECT nspname FROM pg_namespace WHERE nspname LIKE 'BBB%' ORDER BY 1", database->uri());
    ASSERT_EQ(PQntuples(schemas.get()), 1);
    const QString backup = QString::fromUtf8(PQgetvalue(schemas.get(), 0, 0));
    EXPECT_TRUE(backup.contains(QLatin1String("_ZALOHA_"))) << qPrintable(backup);
    EXPECT_LE(backup.toUtf8().size(), 63);
}

// A server's address may hold a password: Vigilo.ini is no more readable than the umask allows.
TEST_F(ServerTables, VigiloIniKeepsToTheUmask)
{
    const QString path = programDirectory() + QStringLiteral("Vigilo.ini");
    ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                                                | QFileDevice::ReadOther));
    test::AdminSetup strict;
    strict.umask = 077;
    const AdminRun there = admin({QStringLiteral("server-tables"), root(), kAlias, database->uri()}, 60000, strict);
    ASSERT_EQ(there.status, 0) << qPrintable(there.err);
    EXPECT_EQ(QFile::permissions(path) & (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther
                                          | QFileDevice::WriteOther),
              QFileDevice::Permissions());
    EXPECT_TRUE(QFile::permissions(path) & QFileDevice::ReadOwner);
}

// The tables the program would make at their first use are made by the move,
// so a workstation's role that may not make tables still works.
TEST_F(ServerTables, TheProgramsOwnTablesAreMadeOnTheServer)
{
    ASSERT_EQ(admin({QStringLiteral("server-tables"), root(), kAlias, database->uri()}).status, 0);
    store::Session onServer = programSession();
    EXPECT_TRUE(Table(onServer, kAlias, QStringLiteral("Nedokoncene.DB")).exists());
    Table scratch(onServer, kAlias, QStringLiteral("TiskPrehledy.DB"));
    ASSERT_TRUE(scratch.exists());
    scratch.open();
    for (const char* field : {"PORADI", "RADEK", "R13", "DUVOD_STORNO_VYMAZ", "ZURUV_POBOCKA_SIDLO"})
        EXPECT_TRUE(scratch.hasField(QString::fromLatin1(field))) << field;
}

// A demo lot made on the server answers the morning's watch as the same lot in files does.
TEST(AdminInitServer, DemoLotOnTheServerAnswersTheWatch)
{
    const auto cluster = test::testServer();
    if (!cluster) {
        if (test::serverRequired())
            FAIL() << "no PostgreSQL test cluster answers (tests/support/pg-cluster)";
        GTEST_SKIP() << "no PostgreSQL test cluster";
    }
    test::ScratchDatabase database(*cluster);
    QTemporaryDir dir;
    const QString onFiles = dir.path() + QStringLiteral("/files");
    const QString onServer = dir.path() + QStringLiteral("/server");
    const QStringList demo = {QStringLiteral("--demo"), QStringLiteral("--today"), QStringLiteral("9.12.2024")};
    ASSERT_EQ(admin(QStringList{QStringLiteral("init"), onFiles} + demo).status, 0);
    const AdminRun made =
        admin(QStringList{QStringLiteral("init"), onServer} + demo + QStringList{QStringLiteral("--server"), database.uri()});
    ASSERT_EQ(made.status, 0) << qPrintable(made.err);

    const auto dueCount = [](const QString& root) {
        store::Session session;
        session.loadAliases(root + QStringLiteral("/PRG"));
        store::Query query(session, kAlias, QStringLiteral("Prehledy.DB"));
        watch::DiscountWatch::openDueDiscounts(query, kDay);
        return query.recordCount();
    };
    store::Session session;
    session.loadAliases(onServer + QStringLiteral("/PRG"));
    EXPECT_TRUE(session.isOnServer(kAlias));
    EXPECT_TRUE(tableFiles(onServer + QStringLiteral("/DATA/")).empty());
    const qint64 due = dueCount(onFiles);
    EXPECT_GT(due, 0);
    EXPECT_EQ(dueCount(onServer), due);
}

} // namespace
