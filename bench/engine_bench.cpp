// The table engine beside bare calls doing the same work, over a
// Prehledy.DB of 100 000 rows: locate by CIS_ZAK, a walk reading every
// field, and a write-through post. Files: beside bare SQLCipher; a server:
// beside bare libpq on the same server, plus one order's rows changed in the
// four order tables in one transaction. Both run ours and bare as pairs (see
// comparePairs), so the ratios hold on a machine that others share.
//
//   engine_bench [--pairs=N] [--no-files] [--no-server] [--only=NAME]
//                [Google benchmark flags]
//
// --only runs one comparison (locate, walk, post, tx, connect), e.g. under
// valgrind --tool=callgrind. The file comparisons also exist as Google
// benchmarks (EngineLocate, BareLocate, ...), run only when
// --benchmark_filter names them.
//
// The server is a private cluster made by tests/support/pg-cluster in a
// temporary directory, or the one of VIGILO_BENCH_SERVER (a libpq URI), where
// a database of its own is made and dropped afterwards. VIGILO_BENCH_TLS
// names the state directory of a running bench/pg-tls-cluster instead: its
// URI (TLS, an ordinary role) and its password file, the lot's real set-up.
#include "orders/OrderLayouts.h"
#include "store/Session.h"
#include "store/Table.h"
#include "store/Transaction.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QUuid>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <optional>
#include <random>

using namespace vigilo::orders;
using namespace vigilo::store;

namespace {

constexpr int kRows = 100000;
const QString kAlias = QStringLiteral("BENCH");

// The value of a field in row r of the filled tables (nullopt: NULL): the
// key, the order number r/24, a text cut to the field, or a number.
std::optional<std::string> filledValue(const FieldDef& f, size_t index, int r)
{
    if (index == 0)
        return std::to_string(r);
    if (f.name == QLatin1String("CIS_ZAK"))
        return std::to_string(r) + "/24";
    if (f.type == FieldType::Alpha || f.type == FieldType::Memo)
        return ("Hodnota " + std::to_string(r % 977)).substr(0, static_cast<size_t>(f.width ? f.width : 40));
    return std::to_string(45000 + r % 1000);
}

struct Fixture {
    QTemporaryDir dir;
    Session session;
    QString path;

    Fixture()
    {
        session.setAlias(kAlias, dir.path());
        Table table(session, kAlias, QStringLiteral("Prehledy.DB"));
        table.create(layouts::prehledy());
        path = table.path();
        fill();
    }

    // Bulk fill in one transaction: the setup is not what is measured.
    void fill()
    {
        sqlite3* db = nullptr;
        sqlite3_open(path.toUtf8().constData(), &db);
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        const auto& fields = layouts::prehledy().fields;
        std::string sql = "INSERT INTO Prehledy VALUES (";
        for (size_t i = 0; i < fields.size(); ++i)
            sql += i ? ",?" : "?";
        sql += ")";
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr);
        for (int r = 1; r <= kRows; ++r) {
            for (size_t i = 0; i < fields.size(); ++i) {
                const int p = static_cast<int>(i) + 1;
                const FieldDef& f = fields[i];
                const std::string value = *filledValue(f, i, r);
                if (f.type == FieldType::Alpha || f.type == FieldType::Memo)
                    sqlite3_bind_text(stmt, p, value.c_str(), -1, SQLITE_TRANSIENT);
                else
                    sqlite3_bind_int64(stmt, p, std::stoll(value));
            }
            sqlite3_step(stmt);
            sqlite3_reset(stmt);
        }
        sqlite3_finalize(stmt);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

std::string randomNumber(std::mt19937& rng)
{
    return std::to_string(std::uniform_int_distribution<int>(1, kRows)(rng)) + "/24";
}

// --- ours beside bare, in pairs -------------------------------------------
//
// Timings drift with caches, the disk, a server's checkpoints and the other
// processes of the machine, so each comparison runs ours and bare as a pair
// many times (alternating which goes first) and reports the median of the
// pair ratios with its quartiles, for wall time and for the CPU time of this
// process (a server's CPU is not in it). Drift slower than a pair cancels
// out of its ratio; the median keeps a pair hit by a burst from moving it.

struct Times {
    double wall = 0; // seconds per operation
    double cpu = 0;
};

double cpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

Times timed(int operations, const std::function<void()>& work)
{
    const auto wallStart = std::chrono::steady_clock::now();
    const double cpuStart = cpuSeconds();
    for (int i = 0; i < operations; ++i)
        work();
    const double cpu = cpuSeconds() - cpuStart;
    const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - wallStart;
    return {wall.count() / operations, cpu / operations};
}

double quantile(std::vector<double> values, double q)
{
    std::sort(values.begin(), values.end());
    const double at = q * static_cast<double>(values.size() - 1);
    const size_t below = static_cast<size_t>(at);
    const size_t above = std::min(below + 1, values.size() - 1);
    return values[below] + (values[above] - values[below]) * (at - static_cast<double>(below));
}

struct Comparison {
    const char* name;
    int operations; // per timed run of one side
    std::function<void()> ours;
    std::function<void()> bare;
};

void comparePairs(const Comparison& c, int pairs)
{
    std::vector<double> oursWall, bareWall, wallRatio, cpuRatio;
    for (int p = -1; p < pairs; ++p) { // the first pair warms the caches, unmeasured
        Times ours, bare;
        if (p % 2 == 0) {
            ours = timed(c.operations, c.ours);
            bare = timed(c.operations, c.bare);
        } else {
            bare = timed(c.operations, c.bare);
            ours = timed(c.operations, c.ours);
        }
        if (p < 0)
            continue;
        oursWall.push_back(ours.wall);
        bareWall.push_back(bare.wall);
        wallRatio.push_back(ours.wall / bare.wall);
        cpuRatio.push_back(ours.cpu / std::max(bare.cpu, 1e-9));
    }
    std::printf("%-12s %12.1f %12.1f   %5.2f  %5.2f-%-5.2f   %5.2f  %5.2f-%-5.2f\n", c.name,
                quantile(oursWall, 0.5) * 1e6, quantile(bareWall, 0.5) * 1e6, quantile(wallRatio, 0.5),
                quantile(wallRatio, 0.25), quantile(wallRatio, 0.75), quantile(cpuRatio, 0.5),
                quantile(cpuRatio, 0.25), quantile(cpuRatio, 0.75));
    std::fflush(stdout);
}

void printPairsHeading(const char* what, int pairs)
{
    std::printf("\n%s: %d pairs; microseconds per operation (medians),\n"
                "ratio ours/bare as median and quartiles of the pair ratios\n\n"
                "%-12s %12s %12s   %-18s   %-18s\n",
                what, pairs, "operation", "ours", "bare", "wall ratio", "CPU ratio");
}

// --- files: the engine beside bare SQLCipher --------------------------------
//
// Each piece of work is an object doing one operation per call, used by the
// pairs and by the Google benchmarks alike.

// A bare connection to the filled table with one prepared statement.
class BareStatement {
public:
    explicit BareStatement(const char* sql, const char* setup = nullptr)
    {
        sqlite3_open(fixture().path.toUtf8().constData(), &m_db);
        if (setup)
            sqlite3_exec(m_db, setup, nullptr, nullptr, nullptr);
        sqlite3_prepare_v2(m_db, sql, -1, &m_stmt, nullptr);
    }
    ~BareStatement()
    {
        sqlite3_finalize(m_stmt);
        sqlite3_close(m_db);
    }
    BareStatement(const BareStatement&) = delete;
    BareStatement& operator=(const BareStatement&) = delete;

    sqlite3_stmt* get() const { return m_stmt; }

private:
    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_stmt = nullptr;
};

struct OpenOverview {
    Table table{fixture().session, kAlias, QStringLiteral("Prehledy.DB")};
    OpenOverview() { table.open(); }
};

struct EngineLocate : OpenOverview {
    std::mt19937 rng{1};
    void operator()()
    {
        benchmark::DoNotOptimize(table.locate(QStringLiteral("CIS_ZAK"), QString::fromStdString(randomNumber(rng))));
    }
};

// A prepared lookup through the same case-insensitive index that reads the row's values, as a caller
// positioned on the row would.
struct BareLocate {
    BareStatement stmt{"SELECT rowid, * FROM Prehledy WHERE CIS_ZAK = ?1 COLLATE NOCASE AND CIS_ZAK = ?1 ORDER BY rowid LIMIT 1"};
    std::mt19937 rng{1};
    void operator()()
    {
        const std::string number = randomNumber(rng);
        sqlite3_bind_text(stmt.get(), 1, number.c_str(), static_cast<int>(number.size()), SQLITE_STATIC);
        if (sqlite3_step(stmt.get()) == SQLITE_ROW) {
            for (int c = 0; c < sqlite3_column_count(stmt.get()); ++c)
                benchmark::DoNotOptimize(sqlite3_column_text(stmt.get(), c));
        }
        sqlite3_reset(stmt.get());
    }
};

// Every row in key order, every field as text.
struct EngineWalk : OpenOverview {
    void operator()()
    {
        const int fields = static_cast<int>(table.fields().size());
        qint64 chars = 0;
        for (table.first(); !table.eof(); table.next()) {
            for (int i = 0; i < fields; ++i)
                chars += table.text(i).size();
        }
        benchmark::DoNotOptimize(chars);
    }
};

struct BareWalk {
    BareStatement stmt{"SELECT * FROM Prehledy ORDER BY rowid"};
    void operator()()
    {
        const int columns = sqlite3_column_count(stmt.get());
        qint64 chars = 0;
        while (sqlite3_step(stmt.get()) == SQLITE_ROW) {
            for (int c = 0; c < columns; ++c) {
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt.get(), c));
                chars += QString::fromUtf8(text, sqlite3_column_bytes(stmt.get(), c)).size();
            }
        }
        sqlite3_reset(stmt.get());
        benchmark::DoNotOptimize(chars);
    }
};

// One changed field of one row, committed and written through at once.
struct EnginePost : OpenOverview {
    qint64 price = 1;
    EnginePost() { table.locate(QStringLiteral("CIS_ZAK"), QStringLiteral("500/24")); }
    void operator()()
    {
        table.edit();
        table.setInteger(QStringLiteral("PRODEJ_CENA"), ++price);
        table.post();
    }
};

struct BarePost {
    BareStatement stmt{"UPDATE Prehledy SET PRODEJ_CENA = ? WHERE rowid = 500",
                       "PRAGMA journal_mode=DELETE; PRAGMA synchronous=FULL"};
    qint64 price = 1;
    void operator()()
    {
        sqlite3_bind_int64(stmt.get(), 1, ++price);
        sqlite3_step(stmt.get());
        sqlite3_reset(stmt.get());
    }
};

template <class Work>
void googleBenchmark(benchmark::State& state)
{
    Work work;
    for (auto _ : state)
        work();
}

void registerGoogleBenchmarks()
{
    benchmark::RegisterBenchmark("EngineLocate", googleBenchmark<EngineLocate>);
    benchmark::RegisterBenchmark("BareLocate", googleBenchmark<BareLocate>);
    benchmark::RegisterBenchmark("EngineWalk", googleBenchmark<EngineWalk>)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BareWalk", googleBenchmark<BareWalk>)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("EnginePost", googleBenchmark<EnginePost>)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("BarePost", googleBenchmark<BarePost>)->Unit(benchmark::kMicrosecond);
}

bool chosen(const QString& only, const char* name)
{
    return only.isEmpty() || only == QLatin1String(name);
}

void runFilePairs(int pairs, const QString& only)
{
    EngineLocate oursLocate;
    BareLocate bareLocate;
    EngineWalk oursWalk;
    BareWalk bareWalk;
    EnginePost oursPost;
    BarePost barePost;
    const Comparison locate{"locate", 2000, [&] { oursLocate(); }, [&] { bareLocate(); }};
    const Comparison walk{"walk 100k", 1, [&] { oursWalk(); }, [&] { bareWalk(); }};
    const Comparison post{"post", 50, [&] { oursPost(); }, [&] { barePost(); }};

    printPairsHeading("File engine beside bare SQLCipher", pairs);
    const std::pair<const char*, const Comparison*> comparisons[] = {{"locate", &locate}, {"walk", &walk}, {"post", &post}};
    for (const auto& [name, c] : comparisons) {
        if (chosen(only, name))
            comparePairs(*c, pairs);
    }
}

// --- the server engine beside bare libpq ----------------------------------

constexpr int kOrderRows = 10000; // rows of Prijeti, TSvyb, TScheck (Prehledy has kRows)

// A server for the run: a private cluster, or VIGILO_BENCH_SERVER's; either
// way a database of its own, dropped at the end.
class BenchServer {
public:
    BenchServer()
    {
        m_clusterUri = qEnvironmentVariable("VIGILO_BENCH_SERVER");
        const QString tls = qEnvironmentVariable("VIGILO_BENCH_TLS");
        if (!tls.isEmpty())
            useTlsCluster(tls);
        if (m_clusterUri.isEmpty())
            startCluster();
        m_database = QStringLiteral("bench_") + QUuid::createUuid().toString(QUuid::Id128).left(16);
        const pg::Connection conn = pg::connect(m_clusterUri, 30000);
        pg::exec(conn.get(), "CREATE DATABASE " + pg::quote(m_database), m_clusterUri);
        // A later dbname in the URI's query overrides the path's.
        m_uri = m_clusterUri + (m_clusterUri.contains(QLatin1Char('?')) ? QLatin1Char('&') : QLatin1Char('?'))
            + QStringLiteral("dbname=") + m_database;
    }
    ~BenchServer()
    {
        try {
            const pg::Connection conn = pg::connect(m_clusterUri, 30000);
            pg::exec(conn.get(), "DROP DATABASE IF EXISTS " + pg::quote(m_database) + " WITH (FORCE)", m_clusterUri);
        } catch (const EngineError& error) {
            std::fprintf(stderr, "bench database %s not dropped: %s\n", qPrintable(m_database), qPrintable(error.message()));
        }
        if (m_ownCluster)
            QProcess::execute(QStringLiteral(VIGILO_PG_CLUSTER), {QStringLiteral("stop"), m_state.path()});
    }
    BenchServer(const BenchServer&) = delete;
    BenchServer& operator=(const BenchServer&) = delete;

    const QString& uri() const { return m_uri; }

private:
    void useTlsCluster(const QString& state)
    {
        QFile uri(state + QStringLiteral("/uri"));
        if (!uri.open(QIODevice::ReadOnly))
            throw EngineError(QStringLiteral("No TLS cluster in %1 (bench/pg-tls-cluster start %1).").arg(state));
        m_clusterUri = QString::fromUtf8(uri.readAll()).trimmed();
        if (qEnvironmentVariableIsEmpty("PGPASSFILE"))
            qputenv("PGPASSFILE", (state + QStringLiteral("/pgpass")).toLocal8Bit());
    }

    void startCluster()
    {
        QProcess script;
        script.setProcessChannelMode(QProcess::ForwardedChannels);
        script.start(QStringLiteral(VIGILO_PG_CLUSTER), {QStringLiteral("start"), m_state.path()});
        m_ownCluster = true; // stopped even when it started only halfway
        if (!script.waitForFinished(180000) || script.exitCode() != 0)
            throw EngineError(QStringLiteral("The private PostgreSQL cluster did not start."));
        QFile uri(m_state.filePath(QStringLiteral("uri")));
        if (!uri.open(QIODevice::ReadOnly))
            throw EngineError(QStringLiteral("The private PostgreSQL cluster wrote no URI."));
        m_clusterUri = QString::fromUtf8(uri.readAll()).trimmed();
    }

    QTemporaryDir m_state;
    bool m_ownCluster = false;
    QString m_clusterUri;
    QString m_database;
    QString m_uri;
};

// The four order tables of alias BENCH on the server, made by our engine and
// filled by COPY (the fill is not measured).
struct ServerFixture {
    BenchServer server;
    QTemporaryDir dir;
    Session session;
    pg::Connection bare;

    ServerFixture()
    {
        session.setAlias(kAlias, dir.path());
        session.setServer(kAlias, server.uri());
        bare = pg::connect(server.uri(), 5000);
        for (const TableLayout* layout : {&layouts::prehledy(), &layouts::prijeti(), &layouts::tsVyb(), &layouts::tsCheck()}) {
            Table(session, kAlias, layout->tableName).create(*layout);
            copyRows(*layout, layout == &layouts::prehledy() ? kRows : kOrderRows);
        }
        pg::exec(bare.get(), "VACUUM ANALYZE", server.uri());
    }

    static std::string qualified(const TableLayout& layout)
    {
        return pg::quote(kAlias) + "." + pg::quote(layout.tableName.section(QLatin1Char('.'), 0, 0));
    }

    void copyRows(const TableLayout& layout, int rows)
    {
        const pg::Result copy(PQexec(bare.get(), ("COPY " + qualified(layout) + " FROM STDIN").c_str()));
        if (PQresultStatus(copy.get()) != PGRES_COPY_IN)
            throw EngineError(QString::fromUtf8(PQerrorMessage(bare.get())));
        std::string line;
        for (int r = 1; r <= rows; ++r) {
            line.clear();
            for (size_t i = 0; i < layout.fields.size(); ++i) {
                const auto value = filledValue(layout.fields[i], i, r);
                line += (i ? "\t" : "") + (value ? *value : std::string("\\N"));
            }
            line += '\n';
            PQputCopyData(bare.get(), line.data(), static_cast<int>(line.size()));
        }
        PQputCopyEnd(bare.get(), nullptr);
        const pg::Result done(PQgetResult(bare.get()));
        if (PQresultStatus(done.get()) != PGRES_COMMAND_OK)
            throw EngineError(QString::fromUtf8(PQerrorMessage(bare.get())));
        while (pg::Result(PQgetResult(bare.get())))
            ;
    }

    // A prepared statement of the bare side.
    void prepare(const char* name, const std::string& sql)
    {
        const pg::Result result(PQprepare(bare.get(), name, sql.c_str(), 0, nullptr));
        if (PQresultStatus(result.get()) != PGRES_COMMAND_OK)
            throw EngineError(QString::fromUtf8(PQerrorMessage(bare.get())));
    }

    pg::Result execPrepared(const char* name, std::initializer_list<const char*> values)
    {
        const std::vector<const char*> v(values);
        pg::Result result(PQexecPrepared(bare.get(), name, static_cast<int>(v.size()), v.data(), nullptr, nullptr, 0));
        const ExecStatusType status = PQresultStatus(result.get());
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
            throw EngineError(QString::fromUtf8(PQerrorMessage(bare.get())));
        return result;
    }
};

// The field each table's transaction changes: its first text field after CIS_ZAK.
QString changedField(const TableLayout& layout)
{
    for (size_t i = 2; i < layout.fields.size(); ++i) {
        if (layout.fields[i].type == FieldType::Alpha)
            return layout.fields[i].name;
    }
    return {};
}

void runServerPairs(int pairs, const QString& only)
{
    ServerFixture f;
    const TableLayout& overview = layouts::prehledy();
    const std::string prehledy = ServerFixture::qualified(overview);
    std::string columns;
    for (const FieldDef& def : overview.fields)
        columns += (columns.empty() ? "" : ", ") + pg::quote(def.name);

    // locate: by CIS_ZAK through its index, every value of the row read.
    Table located(f.session, kAlias, overview.tableName);
    located.open();
    f.prepare("locate", "SELECT " + columns + " FROM " + prehledy + " WHERE \"CIS_ZAK\" = $1 ORDER BY \"PORADI\" LIMIT 1");
    std::mt19937 oursRng(1), bareRng(1);
    const Comparison locate{"locate", 200,
        [&] { benchmark::DoNotOptimize(located.locate(QStringLiteral("CIS_ZAK"), QString::fromStdString(randomNumber(oursRng)))); },
        [&] {
            const std::string number = randomNumber(bareRng);
            const pg::Result row = f.execPrepared("locate", {number.c_str()});
            for (int c = 0; c < PQnfields(row.get()); ++c)
                benchmark::DoNotOptimize(PQgetvalue(row.get(), 0, c));
        }};

    // walk: every row in key order, every field as text.
    Table walked(f.session, kAlias, overview.tableName);
    walked.open();
    const int fieldCount = static_cast<int>(walked.fields().size());
    f.prepare("walk", "SELECT " + columns + " FROM " + prehledy + " ORDER BY \"PORADI\"");
    const Comparison walk{"walk 100k", 1,
        [&] {
            qint64 chars = 0;
            for (walked.first(); !walked.eof(); walked.next()) {
                for (int i = 0; i < fieldCount; ++i)
                    chars += walked.text(i).size();
            }
            benchmark::DoNotOptimize(chars);
        },
        [&] {
            qint64 chars = 0;
            const pg::Result rows = f.execPrepared("walk", {});
            for (int r = 0; r < PQntuples(rows.get()); ++r) {
                for (int c = 0; c < fieldCount; ++c)
                    chars += QString::fromUtf8(PQgetvalue(rows.get(), r, c), PQgetlength(rows.get(), r, c)).size();
            }
            benchmark::DoNotOptimize(chars);
        }};

    // post: one changed field of one row, committed at once.
    Table posted(f.session, kAlias, overview.tableName);
    posted.open();
    posted.locate(QStringLiteral("CIS_ZAK"), QStringLiteral("500/24"));
    f.prepare("post", "UPDATE " + prehledy + " SET \"PRODEJ_CENA\" = $1 WHERE \"PORADI\" = 501");
    qint64 oursPrice = 0, barePrice = 0;
    const Comparison post{"post", 200,
        [&] {
            posted.edit();
            posted.setInteger(QStringLiteral("PRODEJ_CENA"), ++oursPrice);
            posted.post();
        },
        [&] { f.execPrepared("post", {std::to_string(++barePrice).c_str()}); }};

    // A transaction: one order's row changed in each of the four order tables,
    // as a conversion changes them: the rows it reads are located and posted,
    // the others changed by order number unread.
    const std::vector<const TableLayout*> order = {&layouts::prijeti(), &layouts::prehledy(), &layouts::tsVyb(),
                                                   &layouts::tsCheck()};
    Transaction transaction(f.session, orderTables(kAlias));
    std::vector<std::unique_ptr<Table>> members;
    std::string lockList;
    std::vector<std::string> updates;
    for (const TableLayout* layout : order) {
        members.push_back(std::make_unique<Table>(transaction, kAlias, layout->tableName));
        members.back()->open();
    }
    transaction.commit(); // its locks would keep the bare statements from being prepared
    for (const TableLayout* layout : order) {
        lockList += (lockList.empty() ? "" : ", ") + ServerFixture::qualified(*layout);
        updates.push_back("update" + std::to_string(updates.size()));
        f.prepare(updates.back().c_str(), "UPDATE " + ServerFixture::qualified(*layout) + " SET "
                      + pg::quote(changedField(*layout)) + " = $1 WHERE \"CIS_ZAK\" = $2");
    }
    int oursRound = 0, bareRound = 0;
    const Comparison fourTables{"4-table tx", 50,
        [&] {
            transaction.begin();
            const QString value = QStringLiteral("T%1").arg(++oursRound % 100000);
            for (size_t t = 0; t < order.size(); ++t) {
                Table& table = *members[t];
                if (order[t] == &layouts::tsVyb() || order[t] == &layouts::tsCheck()) {
                    table.changeWhere(QStringLiteral("CIS_ZAK"), QStringLiteral("500/24"),
                                      FieldValues().text(changedField(*order[t]), value));
                    continue;
                }
                table.locate(QStringLiteral("CIS_ZAK"), QStringLiteral("500/24"));
                table.edit();
                table.setText(changedField(*order[t]), value);
                table.post();
            }
            transaction.commit();
        },
        [&] {
            const std::string value = "T" + std::to_string(++bareRound % 100000);
            f.execPrepared("begin", {});
            pg::exec(f.bare.get(), "LOCK TABLE " + lockList + " IN SHARE ROW EXCLUSIVE MODE", QString());
            for (const std::string& update : updates)
                f.execPrepared(update.c_str(), {value.c_str(), "500/24"});
            f.execPrepared("commit", {});
        }};
    f.prepare("begin", "BEGIN");
    f.prepare("commit", "COMMIT");

    // A connection made and closed: the engine's (with its session settings)
    // beside libpq's alone; over TLS with scram most of it is the handshake.
    const QByteArray conninfo = f.server.uri().toUtf8();
    const Comparison connect{"connect", 10,
        [&] { benchmark::DoNotOptimize(pg::connect(f.server.uri(), 5000).get()); },
        [&] {
            PGconn* conn = PQconnectdb(conninfo.constData());
            if (PQstatus(conn) != CONNECTION_OK)
                throw EngineError(QString::fromUtf8(PQerrorMessage(conn)));
            PQfinish(conn);
        }};

    printPairsHeading("Server engine beside bare libpq", pairs);
    const std::pair<const char*, const Comparison*> comparisons[] = {
        {"locate", &locate}, {"walk", &walk}, {"post", &post}, {"tx", &fourTables}, {"connect", &connect}};
    for (const auto& [name, c] : comparisons) {
        if (chosen(only, name))
            comparePairs(*c, c == &walk ? std::max(pairs / 4, 5) : pairs);
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    // The Google benchmarks run only when asked for by name.
    std::vector<char*> args(argv, argv + argc);
    const bool google = std::any_of(args.begin(), args.end(),
                                    [](const char* a) { return std::strncmp(a, "--benchmark_filter", 18) == 0; });
    int googleArgc = argc;
    benchmark::Initialize(&googleArgc, argv);
    int pairs = 41;
    bool files = true;
    bool server = true;
    QString only;
    for (int i = 1; i < googleArgc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (arg.startsWith(QLatin1String("--pairs=")))
            pairs = std::max(arg.mid(8).toInt(), 1);
        else if (arg.startsWith(QLatin1String("--only=")))
            only = arg.mid(7);
        else if (arg == QLatin1String("--no-files"))
            files = false;
        else if (arg == QLatin1String("--no-server"))
            server = false;
    }
    if (google) {
        fixture();
        registerGoogleBenchmarks();
        benchmark::RunSpecifiedBenchmarks();
    }
    benchmark::Shutdown();
    try {
        if (files) {
            fixture();
            runFilePairs(pairs, only);
        }
        if (server)
            runServerPairs(pairs, only);
    } catch (const EngineError& error) {
        std::fprintf(stderr, "engine_bench: %s\n", qPrintable(error.message()));
        return 1;
    }
    return 0;
}
