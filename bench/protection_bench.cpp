// What the table protection costs a start: opening a protected Prijeti.DB
// beside a plain one (1000 orders of 188 fields), the hardening, and a start
// that finds both tables already protected. For comparison, the open a
// SQLCipher passphrase would cost, and the one-time rebuild of the table.
#include "environment/TableProtection.h"
#include "store/OrderLayouts.h"
#include "store/Session.h"
#include "store/Table.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

using namespace vigilo;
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

} // namespace

BENCHMARK_MAIN();
