// What the table protection costs a start: opening a protected Prijeti.DB
// beside a plain one (1000 orders of 188 fields), the hardening, and a start
// that finds both tables already protected. For comparison, the open a
// SQLCipher passphrase would cost, and the one-time rebuild of the table.
// With VIGILO_BENCH_SERVER=<libpq URI> (e.g. the test cluster's, build/pg/uri)
// the same table on a server, plain beside enciphered: a walk, a post, an
// append, a renumbering, and protecting and unprotecting it. It uses the schemas BENCHPLAIN and BENCHPROT
// there, made anew on each run.
#include "environment/TableProtection.h"
#include "orders/OrderLayouts.h"
#include "store/server/PgCipher.h"
#include "store/Session.h"
#include "store/Table.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

using namespace vigilo;
using namespace vigilo::orders;
using namespace vigilo::store;

namespace {

constexpr int kRows = 1000;
const QString kAlias = QStringLiteral("BENCH");
const QString kCode = QStringLiteral("DEMO0001");

class SilentDialogs : public ui::Dialogs {
public:
    void warning(const QString&, const QString&) override {}
    void message(const QString&) override {}
    void information(const QString&) override {}
    bool question(const QString&, const QString&) override { return false; }
    QString manualOrderNumber(const QString&) override { return {}; }
    int chooseVehicle(const ui::VehicleChoice&, const ui::VehicleChoice&) override { return 1; }
    std::optional<QString> tablePassword(const QString&) override { return std::nullopt; }
};

void fill(const QString& path)
{
    sqlite3* db = nullptr;
    sqlite3_open(path.toUtf8().constData(), &db);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO Prijeti (CIS_ZAK, JMENO_PRODAVAJICIHO, PRIJM_PRODAVAJICIHO, ULICE_PRODAVAJICIHO) "
                           "VALUES (?, 'Jan', 'Novák', 'Vídeňská 12')", -1, &stmt, nullptr);
    for (int r = 1; r <= kRows; ++r) {
        sqlite3_bind_text(stmt, 1, (std::to_string(r) + "/24").c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_step(stmt);
        sqlite3_reset(stmt);
    }
    sqlite3_finalize(stmt);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

// Two directories with the same Prijeti.DB, one plain, one protected, and a
// session prepared as a start with "GDPR_activ.ddd" prepares it.
struct Fixture {
    QTemporaryDir plainDir;
    QTemporaryDir protectedDir;
    Session session;
    SilentDialogs dialogs;

    Fixture()
    {
        session.setAlias(QStringLiteral("PLAIN"), plainDir.path());
        session.setAlias(kAlias, protectedDir.path());
        for (const QString& alias : {QStringLiteral("PLAIN"), kAlias}) {
            Table table(session, alias, QStringLiteral("Prijeti.DB"));
            table.create(layouts::prijeti());
            fill(table.path());
        }
        environment::TableProtection protection(session, dialogs, plainDir.path(), kCode);
        Table table(session, kAlias, QStringLiteral("Prijeti.DB"));
        protection.protect(table);
    }
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

void openAndRead(benchmark::State& state, const QString& alias)
{
    Table table(fixture().session, alias, QStringLiteral("Prijeti.DB"));
    for (auto _ : state) {
        table.open();
        benchmark::DoNotOptimize(table.text("CIS_ZAK"));
        table.close();
    }
}

void OpenPlainTable(benchmark::State& state) { openAndRead(state, QStringLiteral("PLAIN")); }
BENCHMARK(OpenPlainTable)->Unit(benchmark::kMicrosecond);

void OpenProtectedTable(benchmark::State& state) { openAndRead(state, kAlias); }
BENCHMARK(OpenProtectedTable)->Unit(benchmark::kMicrosecond);

void Harden(benchmark::State& state)
{
    Session session;
    for (auto _ : state)
        benchmark::DoNotOptimize(session.harden(environment::masterPassword(kCode)));
}
BENCHMARK(Harden)->Unit(benchmark::kMicrosecond);

// The protection step of a start whose tables are protected already: the
// hardening, the passwords and the check of both tables, nothing to change.
void StartFindingTablesProtected(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state) {
        Session session;
        session.setAlias(kAlias, f.protectedDir.path());
        environment::TableProtection protection(session, f.dialogs, f.plainDir.path(), kCode);
        Table prijeti(session, kAlias, QStringLiteral("Prijeti.DB"));
        protection.protect(prijeti);
        protection.protect(prijeti);
    }
}
BENCHMARK(StartFindingTablesProtected)->Unit(benchmark::kMicrosecond);

// The same open keyed with a SQLCipher passphrase instead of a raw key.
void OpenWithPassphrase(benchmark::State& state)
{
    Fixture& f = fixture();
    const QString path = f.protectedDir.path() + QStringLiteral("/Passphrase.DB");
    {
        sqlite3* db = nullptr;
        sqlite3_open(path.toUtf8().constData(), &db);
        sqlite3_key(db, "passphrase", 10);
        sqlite3_exec(db, "CREATE TABLE t (a)", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
    for (auto _ : state) {
        sqlite3* db = nullptr;
        sqlite3_open(path.toUtf8().constData(), &db);
        sqlite3_key(db, "passphrase", 10);
        benchmark::DoNotOptimize(sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr));
        sqlite3_close(db);
    }
}
BENCHMARK(OpenWithPassphrase)->Unit(benchmark::kMillisecond);

// Setting the password on the table and taking it off again: two rebuilds.
void SetAndRemovePassword(benchmark::State& state)
{
    Fixture& f = fixture();
    Table table(f.session, QStringLiteral("PLAIN"), QStringLiteral("Prijeti.DB"));
    const QString password = environment::tablePassword(kCode);
    for (auto _ : state) {
        environment::TableProtection::setPassword(table, password);
        environment::TableProtection::setPassword(table, QString());
    }
}
BENCHMARK(SetAndRemovePassword)->Unit(benchmark::kMillisecond);

// One value sealed and opened again, in either form: what binding it to its row costs.
void SealAndOpenValue(benchmark::State& state, pg::ValueCipher::Form form)
{
    pg::ValueCipher cipher(QByteArray(32, 'k'), QStringLiteral("ZURUV1"), QStringLiteral("Prijeti"), form);
    const Value order{Value::Kind::Text, 0, "124/24"};
    const pg::ValueCipher::RowIdentity row{42, &order};
    const Value name{Value::Kind::Text, 0, "Jaroslava"};
    const QString field = QStringLiteral("JMENO_PRODAVAJICIHO");
    Value read;
    for (auto _ : state) {
        const std::string sealed = cipher.seal(name, field, row);
        benchmark::DoNotOptimize(cipher.open(sealed, field, row, read));
    }
}
BENCHMARK_CAPTURE(SealAndOpenValue, Unbound, pg::ValueCipher::Form::Unbound)->Unit(benchmark::kNanosecond);
BENCHMARK_CAPTURE(SealAndOpenValue, Bound, pg::ValueCipher::Form::Bound)->Unit(benchmark::kNanosecond);

const QString kPlainAlias = QStringLiteral("BENCHPLAIN");
const QString kProtectedAlias = QStringLiteral("BENCHPROT");

// The server's fixture: Prijeti of kRows orders in two schemas, one protected.
struct ServerFixture {
    QTemporaryDir dir;
    Session session;
    SilentDialogs dialogs;
    QString uri = QString::fromLocal8Bit(std::getenv("VIGILO_BENCH_SERVER"));

    ServerFixture()
    {
        if (uri.isEmpty())
            return;
        for (const QString& alias : {kPlainAlias, kProtectedAlias}) {
            session.setAlias(alias, dir.path());
            session.setServer(alias, uri);
            const pg::Connection conn = pg::connect(session.serverOf(alias), session.busyTimeout());
            pg::exec(conn.get(), "DROP SCHEMA IF EXISTS " + pg::quote(alias) + " CASCADE", alias);
            Table(session, alias, QStringLiteral("Prijeti.DB")).create(layouts::prijeti());
            pg::exec(conn.get(),
                     "INSERT INTO " + pg::quote(alias) + ".\"Prijeti\" (\"CIS_ZAK\", \"JMENO_PRODAVAJICIHO\", "
                     "\"PRIJM_PRODAVAJICIHO\", \"ULICE_PRODAVAJICIHO\") SELECT g || '/24', 'Jan', 'Novák', "
                     "'Vídeňská 12' FROM generate_series(1, " + std::to_string(kRows) + ") g",
                     alias);
        }
        environment::TableProtection protection(session, dialogs, dir.path(), kCode);
        Table table(session, kProtectedAlias, QStringLiteral("Prijeti.DB"));
        protection.protect(table);
    }
};

ServerFixture* serverFixture(benchmark::State& state)
{
    static ServerFixture f;
    if (f.uri.isEmpty()) {
        state.SkipWithError("VIGILO_BENCH_SERVER names no server");
        return nullptr;
    }
    return &f;
}

// A handle on the fixture's Prijeti of the alias; null (and the benchmark
// skipped) without a server.
std::unique_ptr<Table> serverTable(benchmark::State& state, const QString& alias)
{
    ServerFixture* f = serverFixture(state);
    return f ? std::make_unique<Table>(f->session, alias, QStringLiteral("Prijeti.DB")) : nullptr;
}

// Every field of every row read as text, as a walk of the transfer file does.
void ServerWalk(benchmark::State& state, const QString& alias)
{
    const auto table = serverTable(state, alias);
    if (!table)
        return;
    for (auto _ : state) {
        table->open();
        const int fields = static_cast<int>(table->fields().size());
        for (table->first(); !table->eof(); table->next()) {
            for (int i = 0; i < fields; ++i)
                benchmark::DoNotOptimize(table->text(i));
        }
        table->close();
    }
}
BENCHMARK_CAPTURE(ServerWalk, Plain, kPlainAlias)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ServerWalk, Protected, kProtectedAlias)->Unit(benchmark::kMillisecond);

// One changed field of one order posted, the handle open.
void ServerPost(benchmark::State& state, const QString& alias)
{
    const auto table = serverTable(state, alias);
    if (!table)
        return;
    table->open();
    table->locate(QStringLiteral("CIS_ZAK"), QStringLiteral("500/24"));
    qint64 n = 0;
    for (auto _ : state) {
        table->edit();
        table->setText(QStringLiteral("TEL_PRODAVAJICIHO"), QString::number(++n));
        table->post();
    }
}
BENCHMARK_CAPTURE(ServerPost, Plain, kPlainAlias)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(ServerPost, Protected, kProtectedAlias)->Unit(benchmark::kMicrosecond);

// Opening the table; a protected one also has the password's key checked.
void ServerOpen(benchmark::State& state, const QString& alias)
{
    const auto table = serverTable(state, alias);
    if (!table)
        return;
    for (auto _ : state) {
        table->open();
        benchmark::DoNotOptimize(table->text("CIS_ZAK"));
        table->close();
    }
}
BENCHMARK_CAPTURE(ServerOpen, Plain, kPlainAlias)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(ServerOpen, Protected, kProtectedAlias)->Unit(benchmark::kMicrosecond);

// One row appended: a protected table's key is drawn before its values are sealed.
void ServerAppend(benchmark::State& state, const QString& alias)
{
    const auto table = serverTable(state, alias);
    if (!table)
        return;
    table->open();
    for (auto _ : state) {
        table->append();
        table->setText(QStringLiteral("CIS_ZAK"), QStringLiteral("N/24"));
        table->setText(QStringLiteral("JMENO_PRODAVAJICIHO"), QStringLiteral("Jan"));
        table->post();
    }
}
BENCHMARK_CAPTURE(ServerAppend, Plain, kPlainAlias)->Unit(benchmark::kMicrosecond)->Iterations(200);
BENCHMARK_CAPTURE(ServerAppend, Protected, kProtectedAlias)->Unit(benchmark::kMicrosecond)->Iterations(200);

// An order renumbered there and back: every enciphered value of the row sealed again.
void ServerRenumber(benchmark::State& state, const QString& alias)
{
    const auto table = serverTable(state, alias);
    if (!table)
        return;
    table->open();
    table->locate(QStringLiteral("CIS_ZAK"), QStringLiteral("600/24"));
    bool renumbered = false;
    for (auto _ : state) {
        table->edit();
        renumbered = !renumbered;
        table->setText(QStringLiteral("CIS_ZAK"), renumbered ? QStringLiteral("V600/24") : QStringLiteral("600/24"));
        table->post();
    }
}
BENCHMARK_CAPTURE(ServerRenumber, Plain, kPlainAlias)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(ServerRenumber, Protected, kProtectedAlias)->Unit(benchmark::kMicrosecond);

// Protecting the plain table and taking it off again: two rewrites of every row.
void ServerSetAndRemovePassword(benchmark::State& state)
{
    const auto table = serverTable(state, kPlainAlias);
    if (!table)
        return;
    const QString password = environment::tablePassword(kCode);
    for (auto _ : state) {
        environment::TableProtection::setPassword(*table, password);
        environment::TableProtection::setPassword(*table, QString());
    }
}
BENCHMARK(ServerSetAndRemovePassword)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
