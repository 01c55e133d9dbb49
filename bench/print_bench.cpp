// The print program's layout and PDF writing: a discount list of N vehicles
// and an STK list of N lines, from rows as the scratch table gives them to
// a finished PDF document in memory. Runs on the offscreen platform.
#include "print/PrintJob.h"
#include "print/WatchPrint.h"
#include "print/program/Reports.h"

#include <QBuffer>
#include <QGuiApplication>

#include <benchmark/benchmark.h>

using namespace vigilo::print;

namespace {

// The company header fields that every printed row carries; each row starts from its own copy.
QHash<QString, QString> companyBlock()
{
    return {{"ZURUV_OBCHJMENO", "Autobazar Vigilo s.r.o."}, {"ZURUV_DODATEK_OBCHJM", "zapsaná v OR u KS v Brně"},
            {"ZURUV_ICO", "IČ 12345678"},                  {"ZURUV_ULICE", "Vídeňská 12"},
            {"ZURUV_PSC_MESTO", "639 00 Brno"},            {"ZURUV_DIC", "DIČ CZ12345678"},
            {"ZURUV_TELEFON", "tel.:  543 210 987"},       {"ZURUV_EMAIL", "e-mail info@autobazar-vigilo.cz"}};
}

// Vehicles are numbered from 1, so i = 5 gives PORADI "5" and CIS_ZAK "5/24". Every third vehicle
// (i % 3 == 0) is a BMW, the rest Škodas. The original price is 129000 + i and the discounted
// price 119000 + i, so the discount is always 10000.
std::vector<ScratchRow> discountRows(int count)
{
    std::vector<ScratchRow> rows;
    for (int i = 1; i <= count; ++i) {
        QHash<QString, QString> row = companyBlock();
        row.insert({{"PORADI", QString::number(i)},
                    {"CIS_ZAK", QStringLiteral("%1/24").arg(i)},
                    {"DAT_PRIJETI", "30.9.2024"},
                    {"ZNACKA_TYP", i % 3 ? "Škoda Octavia Combi 1.9 TDI" : "BMW 320d"},
                    {"ROKVYR", "2007"},
                    {"V_PROVOZU_OD", "4/2007"},
                    {"TACH_KM", "214350 km"},
                    {"PUVODNI_CENA", groupedAmount(129000 + i) + " Kč"},
                    {"SLEVA_CENA", groupedAmount(119000 + i) + " Kč"},
                    {"DAT_SLEVY", "9.12.2024"},
                    {"BARVA", "stříbrná metal."},
                    {"SPZ", "6B4 2817"},
                    {"PALIVO", "nafta"},
                    {"VIN", "TMBZZZ89607X55983"},
                    {"PRODAVAJICI", "Jan Novák, Kounicova 12, 602 00 Brno"}});
        rows.emplace_back(std::move(row));
    }
    return rows;
}

// Lines are numbered from 0. Each row holds a single preformatted RADEK line: the order number
// padded to 10 characters (e.g. "0/24" plus six spaces), followed by fixed-width columns.
std::vector<ScratchRow> expiryRows(int count)
{
    std::vector<ScratchRow> rows;
    for (int i = 0; i < count; ++i) {
        QHash<QString, QString> row = companyBlock();
        row.insert("RADEK", QStringLiteral("%1/24").arg(i).leftJustified(10)
                                + "Škoda Fabia 1.2 HTP        12/2024   1BT 5546    Marie Černá, Masarykova 101");
        rows.emplace_back(std::move(row));
    }
    return rows;
}

// The report date is fixed so every run lays out the same pages.
void renderToPdf(benchmark::State& state, ReportKind kind, const std::vector<ScratchRow>& rows)
{
    ReportSettings settings;
    settings.today = QDate(2024, 12, 9);
    int pages = 0;
    qint64 bytes = 0;
    // Rows are built before this loop, so only makeReport and writePdf are timed. Each iteration
    // writes into a fresh in-memory buffer.
    for (auto _ : state) {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        pages = writePdf(makeReport(kind, rows, settings), buffer);
        bytes = buffer.size();
    }
    // The page count and size come from the last iteration and are reported beside the timing.
    state.counters["pages"] = pages;
    state.counters["kB"] = double(bytes) / 1024;
}

void DiscountList(benchmark::State& state)
{
    renderToPdf(state, ReportKind::DiscountList, discountRows(int(state.range(0))));
}
// A short list, a typical one and a long one.
BENCHMARK(DiscountList)->Arg(7)->Arg(120)->Arg(1000)->Unit(benchmark::kMillisecond);

void ExpiryList(benchmark::State& state)
{
    renderToPdf(state, ReportKind::ExpiryList, expiryRows(int(state.range(0))));
}
BENCHMARK(ExpiryList)->Arg(12)->Arg(1000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Set before QGuiApplication is constructed, because the platform plugin is chosen then and no
    // display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    // Qt has already taken its own arguments; benchmark then reads its flags from what remains.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
