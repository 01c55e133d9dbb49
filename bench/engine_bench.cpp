// The table engine beside bare SQLCipher calls doing the same work, over a
// Prehledy.DB of 100 000 rows: locate by CIS_ZAK, a walk reading every
// field, and a write-through post.
#include "store/OrderLayouts.h"
#include "store/Session.h"
#include "store/Table.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <random>

using namespace vigilo::store;

namespace {

constexpr int kRows = 100000;
const QString kAlias = QStringLiteral("BENCH");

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
                if (i == 0)
                    sqlite3_bind_int64(stmt, p, r);
                else if (f.name == QLatin1String("CIS_ZAK"))
                    sqlite3_bind_text(stmt, p, (std::to_string(r) + "/24").c_str(), -1, SQLITE_TRANSIENT);
                else if (f.type == FieldType::Alpha || f.type == FieldType::Memo) {
                    const std::string text = "Hodnota " + std::to_string(r % 977);
                    sqlite3_bind_text(stmt, p, text.substr(0, static_cast<size_t>(f.width ? f.width : 40)).c_str(), -1,
                                      SQLITE_TRANSIENT);
                } else
                    sqlite3_bind_int64(stmt, p, 45000 + r % 1000);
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

// --- locate -------------------------------------------------------------

void EngineLocate(benchmark::State& state)
{
    Table table(fixture().session, kAlias, QStringLiteral("Prehledy.DB"));
    table.open();
    std::mt19937 rng(1);
    for (auto _ : state) {
        const bool found = table.locate(QStringLiteral("CIS_ZAK"), QString::fromStdString(randomNumber(rng)));
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(EngineLocate);

// Bare: a prepared lookup through the same case-insensitive index that reads the row's values, as a caller
// positioned on the row would.
void BareLocate(benchmark::State& state)
{
    sqlite3* db = nullptr;
    sqlite3_open(fixture().path.toUtf8().constData(), &db);
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, "SELECT rowid, * FROM Prehledy WHERE CIS_ZAK = ?1 COLLATE NOCASE AND CIS_ZAK = ?1 ORDER BY rowid LIMIT 1", -1, &stmt, nullptr);
    std::mt19937 rng(1);
    const int columns = sqlite3_column_count(stmt);
    for (auto _ : state) {
        const std::string number = randomNumber(rng);
        sqlite3_bind_text(stmt, 1, number.c_str(), static_cast<int>(number.size()), SQLITE_STATIC);
        if (sqlite3_step(stmt) == SQLITE_ROW) {
            for (int c = 0; c < columns; ++c)
                benchmark::DoNotOptimize(sqlite3_column_text(stmt, c));
        }
        sqlite3_reset(stmt);
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
}
BENCHMARK(BareLocate);

// --- walk ---------------------------------------------------------------

void EngineWalk(benchmark::State& state)
{
    Table table(fixture().session, kAlias, QStringLiteral("Prehledy.DB"));
    table.open();
    const int fields = static_cast<int>(table.fields().size());
    for (auto _ : state) {
        qint64 chars = 0;
        for (table.first(); !table.eof(); table.next()) {
            for (int i = 0; i < fields; ++i)
                chars += table.text(i).size();
        }
        benchmark::DoNotOptimize(chars);
    }
}
BENCHMARK(EngineWalk)->Unit(benchmark::kMillisecond);

void BareWalk(benchmark::State& state)
{
    sqlite3* db = nullptr;
    sqlite3_open(fixture().path.toUtf8().constData(), &db);
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, "SELECT * FROM Prehledy ORDER BY rowid", -1, &stmt, nullptr);
    const int columns = sqlite3_column_count(stmt);
    for (auto _ : state) {
        qint64 chars = 0;
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            for (int c = 0; c < columns; ++c) {
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, c));
                chars += QString::fromUtf8(text, sqlite3_column_bytes(stmt, c)).size();
            }
        }
        sqlite3_reset(stmt);
        benchmark::DoNotOptimize(chars);
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
}
BENCHMARK(BareWalk)->Unit(benchmark::kMillisecond);

// --- write-through post ---------------------------------------------------

void EnginePost(benchmark::State& state)
{
    Table table(fixture().session, kAlias, QStringLiteral("Prehledy.DB"));
    table.open();
    table.locate(QStringLiteral("CIS_ZAK"), QStringLiteral("500/24"));
    qint64 price = 1;
    for (auto _ : state) {
        table.edit();
        table.setInteger(QStringLiteral("PRODEJ_CENA"), ++price);
        table.post();
    }
}
BENCHMARK(EnginePost)->Unit(benchmark::kMicrosecond);

void BarePost(benchmark::State& state)
{
    sqlite3* db = nullptr;
    sqlite3_open(fixture().path.toUtf8().constData(), &db);
    sqlite3_exec(db, "PRAGMA journal_mode=DELETE; PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, "UPDATE Prehledy SET PRODEJ_CENA = ? WHERE rowid = 500", -1, &stmt, nullptr);
    qint64 price = 1;
    for (auto _ : state) {
        sqlite3_bind_int64(stmt, 1, ++price);
        sqlite3_step(stmt);
        sqlite3_reset(stmt);
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
}
BENCHMARK(BarePost)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    fixture();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
