// The portal imports, measured beside what does the same work elsewhere:
//
// - the reduction of one 1024 × 768 photograph to 270 pixels wide at JPEG
//   quality 65: in the process, and as whole programs beside vipsthumbnail
//   (libvips-tools) and ImageMagick's convert doing the same in the same run;
// - the data pass of 500 offers (mapping and the four rows of each offer in
//   one transaction) beside the same rows written with bare SQLite calls,
//   one transaction per row.
//
// Run from a directory on a real disk (the tables are written there): the
// build directory will do. `import_bench --reduce SOURCE TARGET` is the
// whole-program form of the reduction used by the bench itself;
// `import_bench --import autovia|tipmoto|sauto LIST` counts and imports a
// list into a new lot (for /usr/bin/time -v of hostile lists).
#include "imports/OfferMapping.h"
#include "imports/PhotoReduction.h"
#include "imports/PortalImport.h"
#include "orders/OrderLayouts.h"
#include "platform/Dates.h"
#include "platform/SafeFiles.h"
#include "platform/TextFile.h"
#include "store/Session.h"
#include "tools/Installation.h"
#include "ui/Dialogs.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>

using namespace vigilo;

// Passed to posix_spawnp so the started programs inherit this process's environment.
extern char** environ;

namespace {

constexpr int kOffers = 500;
// Set in main to this executable's path; BM_ReduceProgram runs it again with --reduce.
QString g_self;

// A photograph-like picture: gradients, shapes and grain, so the JPEG
// carries the detail a real photo does.
QByteArray samplePhoto()
{
    // Each pixel mixes gradients with grain 0 to 23; e.g. at x = 512, y = 384 with grain 10: red
    // 200 * 512 / 1024 + 10 = 110, green 180 * 384 / 768 + 10 = 100, blue 120 + 10 + (512 ^ 384) %
    // 40 = 130 + 896 % 40 = 146.
    QImage image(1024, 768, QImage::Format_RGB32);
    // A fixed seed gives the same picture to every benchmark and every run.
    QRandomGenerator random(42);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int grain = static_cast<int>(random.bounded(24));
            line[x] = qRgb((x * 200 / 1024 + grain) % 256, (y * 180 / 768 + grain) % 256, (120 + grain + (x ^ y) % 40) % 256);
        }
    }
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // Forty antialiased ellipses of random hue, radii 10 to 130 by 10 to 90, add edges the
    // reduction must keep.
    for (int i = 0; i < 40; ++i) {
        painter.setBrush(QColor::fromHsv(static_cast<int>(random.bounded(360)), 180, 200));
        painter.drawEllipse(QPointF(random.bounded(1024.0), random.bounded(768.0)), 10 + random.bounded(120.0),
                            10 + random.bounded(80.0));
    }
    painter.end();
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 85);
    return jpeg;
}

// Members are built in declaration order: dir before the paths that use it, photo before the
// constructor body writes it. The directory lies under the current directory, which is why the
// bench must run from a real disk.
struct PhotoFiles {
    QTemporaryDir dir{QDir::currentPath() + QStringLiteral("/import_bench-XXXXXX")};
    QString source = dir.path() + QStringLiteral("/photo.jpg");
    QString target = dir.path() + QStringLiteral("/reduced.jpg");
    QByteArray photo = samplePhoto();
    PhotoFiles() { platform::SafeFiles::writeReplacing(source, photo); }
};

PhotoFiles& photoFiles()
{
    // A function-local static, built on first use and shared by every reduction benchmark, so the
    // picture is made and written once.
    static PhotoFiles files;
    return files;
}

// Runs a program and waits for it, as a shell would, without a shell.
void runProgram(const std::vector<std::string>& arguments, benchmark::State& state)
{
    // The pointers point into arguments, which outlives the spawn; posix_spawnp takes char*
    // const[], hence the cast, and the list must end with a null pointer.
    std::vector<char*> argv;
    for (const std::string& a : arguments)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    // posix_spawnp searches PATH for argv[0], so vipsthumbnail and convert are found as a shell
    // would find them; a program that cannot start marks the benchmark as skipped with an error.
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
        state.SkipWithError("cannot start the program");
        return;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // Death by signal or a non-zero exit status both count as failure.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        state.SkipWithError("the program failed");
}

void BM_ReduceInProcess(benchmark::State& state)
{
    const QByteArray& photo = photoFiles().photo;
    for (auto _ : state)
        benchmark::DoNotOptimize(imports::reduceJpeg(photo));
}
// Decoding, reduction and encoding all happen in this process, so CPU time is the measure.
BENCHMARK(BM_ReduceInProcess)->Unit(benchmark::kMillisecond);

// The same without letting the decoder shrink: the whole picture decoded,
// then the box filter over all of it.
void BM_ReduceInProcessFullDecode(benchmark::State& state)
{
    const QByteArray& photo = photoFiles().photo;
    for (auto _ : state) {
        // Decodes at full 1024 × 768, computes the target size for kReducedWidth, box-filters the
        // whole picture and encodes at kReducedQuality.
        const imports::Picture full = imports::decodeJpeg(photo);
        const imports::Size size = imports::reducedSize(full.width, full.height, imports::kReducedWidth);
        benchmark::DoNotOptimize(
            imports::encodeJpeg(imports::resizeBox(full, size.width, size.height), imports::kReducedQuality));
    }
}
BENCHMARK(BM_ReduceInProcessFullDecode)->Unit(benchmark::kMillisecond);

void BM_ReduceProgram(benchmark::State& state)
{
    const PhotoFiles& f = photoFiles();
    for (auto _ : state)
        runProgram({g_self.toStdString(), "--reduce", f.source.toStdString(), f.target.toStdString()}, state);
}
// Real time, because the work runs in a child process whose CPU time this process's timer would
// not see.
BENCHMARK(BM_ReduceProgram)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Vipsthumbnail(benchmark::State& state)
{
    const PhotoFiles& f = photoFiles();
    for (auto _ : state)
        runProgram({"vipsthumbnail", f.source.toStdString(), "-s", "270x", "-o", f.target.toStdString() + "[Q=65]"},
                   state);
}
BENCHMARK(BM_Vipsthumbnail)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ImageMagickConvert(benchmark::State& state)
{
    const PhotoFiles& f = photoFiles();
    for (auto _ : state)
        runProgram({"convert", f.source.toStdString(), "-resize", "270x", "-quality", "65", f.target.toStdString()},
                   state);
}
BENCHMARK(BM_ImageMagickConvert)->Unit(benchmark::kMillisecond)->UseRealTime();

// Answers every prompt without a window: yes to questions, 1 for the vehicle choice, an empty
// manual order number and no table password.
class QuietDialogs : public ui::Dialogs {
public:
    void warning(const QString&, const QString&) override {}
    void message(const QString&) override {}
    bool question(const QString&, const QString&) override { return true; }
    QString manualOrderNumber(const QString&) override { return {}; }
    int chooseVehicle(const ui::VehicleChoice&, const ui::VehicleChoice&) override { return 1; }
    std::optional<QString> tablePassword(const QString&) override { return std::nullopt; }
};

class NoProgress : public imports::ImportProgress {};

// One offer of the list, each a little different.
QStringList offerLines(int i)
{
    QStringList lines(58);
    const std::map<int, QString> values = {
        {2, "Osobné"}, {3, "Škoda"}, {4, "Octavia"}, {5, "1.9 TDI Elegance"}, {6, "5/2009"}, {7, "2009"},
        {8, "4"}, {9, "kombi"}, {10, "5"}, {12, "1896"}, {13, "D"}, {14, "nafta"}, {15, "7"},
        {16, "modrá metalíza"}, {18, "P"}, {19, "ojeté"}, {20, QString::number(100000 + i)}, {21, "201803"},
        {22, QString::number(150000 + 100 * i)}, {33, "12.3.2017"}, {36, "77"}, {45, "Poznámka k vozidlu"},
        {46, "klimatizace, ABS, tažné zařízení"}, {47, QStringLiteral("SKL-%1").arg(i)},
        {58, QString(20, QLatin1Char('-'))}};
    for (const auto& [line, text] : values)
        lines[line - 1] = text;
    return lines;
}

// A new installation in a temporary directory under the current one, with a fixed clock so mapped
// dates do not depend on when the bench runs; dir is declared first because program and data use
// its path.
struct Lot {
    QTemporaryDir dir{QDir::currentPath() + QStringLiteral("/import_bench-XXXXXX")};
    store::Session session;
    QuietDialogs dialogs;
    platform::FixedClock clock{QDate(2017, 6, 15)};
    QString program = dir.path() + QStringLiteral("/PRG/");
    QString data = dir.path() + QStringLiteral("/DATA/");

    Lot()
    {
        // The installation must exist before loadAliases reads the program directory.
        tools::createInstallation(dir.path());
        session.loadAliases(program);
    }
    // Recreates the order tables so each timed pass starts on empty tables.
    void emptyTables() { tools::createOrderTables(data); }
};

void BM_DataPass500Offers(benchmark::State& state)
{
    Lot lot;
    const environment::DataEnvironment environment(lot.data, QStringLiteral("ZURUV1"), QStringLiteral("Firma"));
    imports::PortalImport import(imports::PortalSource::AutoVia, lot.session, lot.dialogs, lot.clock, lot.program,
                                 environment);
    import.createDirectories();
    QStringList list;
    for (int i = 0; i < kOffers; ++i)
        list << offerLines(i);
    // The list is written once; every iteration imports the same file.
    platform::TextFile::writeLines(import.listPath(), list);
    NoProgress progress;
    for (auto _ : state) {
        // Emptying the tables and loading the settings stay outside the measured time.
        state.PauseTiming();
        lot.emptyTables();
        import.loadSettings();
        state.ResumeTiming();
        benchmark::DoNotOptimize(import.dataPass(kOffers, progress));
    }
}
// Each repetition is a single pass over the 500 offers on fresh tables, repeated three times.
BENCHMARK(BM_DataPass500Offers)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(3);

// The same rows with bare SQLite calls: each table's file opened once, the
// number located by its index, the row inserted as its own transaction.
struct BareTable {
    sqlite3* db = nullptr;
    sqlite3_stmt* locate = nullptr;
    sqlite3_stmt* insert = nullptr;
    std::vector<QString> fields;

    BareTable(const QString& path, const QString& table, const imports::RowValues& sample)
    {
        sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
        // Rollback journal and full sync, so each insert outside an explicit transaction commits
        // and syncs on its own.
        sqlite3_exec(db, "PRAGMA journal_mode=DELETE; PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
        // The one parameter is compared twice, case-insensitively and exactly; the rows found are
        // stepped through and discarded, to cost the lookup the import also makes.
        const std::string locateSql = "SELECT rowid FROM " + table.toStdString()
                                      + " WHERE CIS_ZAK = ?1 COLLATE NOCASE AND CIS_ZAK = ?1";
        sqlite3_prepare_v2(db, locateSql.c_str(), -1, &locate, nullptr);
        std::string names, marks;
        // The column list follows the sample row's field order, e.g. fields A, B, C give "A,B,C"
        // and "?,?,?".
        for (const auto& [name, value] : sample.fields()) {
            fields.push_back(name);
            names += (names.empty() ? "" : ",") + name.toStdString();
            marks += marks.empty() ? "?" : ",?";
        }
        const std::string insertSql = "INSERT INTO " + table.toStdString() + " (" + names + ") VALUES (" + marks + ")";
        sqlite3_prepare_v2(db, insertSql.c_str(), -1, &insert, nullptr);
    }
    ~BareTable()
    {
        sqlite3_finalize(locate);
        sqlite3_finalize(insert);
        sqlite3_close(db);
    }

    void write(const imports::RowValues& row, const QString& number)
    {
        const QByteArray key = number.toUtf8();
        // SQLITE_TRANSIENT makes SQLite copy the text, so the temporary UTF-8 buffers may go away
        // once the call returns.
        sqlite3_bind_text(locate, 1, key.constData(), -1, SQLITE_TRANSIENT);
        while (sqlite3_step(locate) == SQLITE_ROW) {
        }
        sqlite3_reset(locate);
        int i = 1;
        // Binding goes by position, so every row must list the same fields in the same order as
        // the sample given to the constructor.
        for (const auto& [name, value] : row.fields()) {
            std::visit(
                [&](const auto& v) {
                    using T = std::decay_t<decltype(v)>;
                    // Text and 64-bit integers bind as they are, bool as 0 or 1, and any other
                    // alternative as the day count from Dates::toDays.
                    if constexpr (std::is_same_v<T, QString>)
                        sqlite3_bind_text(insert, i, v.toUtf8().constData(), -1, SQLITE_TRANSIENT);
                    else if constexpr (std::is_same_v<T, qint64>)
                        sqlite3_bind_int64(insert, i, v);
                    else if constexpr (std::is_same_v<T, bool>)
                        sqlite3_bind_int(insert, i, v ? 1 : 0);
                    else
                        sqlite3_bind_int64(insert, i, platform::Dates::toDays(v));
                },
                value);
            ++i;
        }
        sqlite3_step(insert);
        sqlite3_reset(insert);
    }
};

void BM_BareSqlite500Offers(benchmark::State& state)
{
    Lot lot;
    imports::ImportSettings settings;
    std::vector<imports::OrderRows> rows;
    for (int i = 0; i < kOffers; ++i) {
        // Mapping happens once, outside the timing; numbers run "1/17" to "500/17", and PORADI is
        // set after mapping to the offer's position.
        rows.push_back(imports::mapPortalOffer(imports::OfferRecord(offerLines(i)), imports::PortalSource::AutoVia,
                                               QStringLiteral("%1/17").arg(i + 1), settings, lot.clock.today(), i + 1));
        rows.back().prehledy.set(QStringLiteral("PORADI"), qint64(i + 1));
    }
    for (auto _ : state) {
        state.PauseTiming();
        lot.emptyTables();
        {
            // Opening the four files and preparing statements happens while paused.
            BareTable prijeti(lot.data + "Prijeti.DB", "Prijeti", rows[0].prijeti);
            BareTable prehledy(lot.data + "Prehledy.DB", "Prehledy", rows[0].prehledy);
            BareTable tsVyb(lot.data + "TSvyb.DB", "TSvyb", rows[0].tsVyb);
            BareTable tsCheck(lot.data + "TScheck.DB", "TScheck", rows[0].tsCheck);
            state.ResumeTiming();
            // Each order writes one row into each table in turn, each insert its own transaction.
            for (const imports::OrderRows& order : rows) {
                prijeti.write(order.prijeti, order.number);
                prehledy.write(order.prehledy, order.number);
                tsVyb.write(order.tsVyb, order.number);
                tsCheck.write(order.tsCheck, order.number);
            }
            // Paused before the block ends, so finalizing and closing the four files is not timed.
            state.PauseTiming();
        }
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BareSqlite500Offers)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(3);

// The list as the window counts and imports it; what was left out goes to
// the standard error.
int importList(const std::string& source, const QString& listPath)
{
    // Names must match exactly in lower case; an unknown name returns 2, as does an unreadable
    // list.
    const std::map<std::string, imports::PortalSource> sources = {
        {"autovia", imports::PortalSource::AutoVia},
        {"tipmoto", imports::PortalSource::TipMoto},
        {"sauto", imports::PortalSource::Sauto}};
    if (!sources.count(source))
        return 2;
    Lot lot;
    const environment::DataEnvironment environment(lot.data, QStringLiteral("ZURUV1"), QStringLiteral("Firma"));
    imports::PortalImport import(sources.at(source), lot.session, lot.dialogs, lot.clock, lot.program, environment);
    import.createDirectories();
    const auto list = platform::SafeFiles::readPlainFile(listPath);
    if (!list)
        return 2;
    // The list is copied to where the import reads it before settings are loaded and the list is
    // reviewed.
    platform::SafeFiles::writeReplacing(import.listPath(), *list);
    import.loadSettings();
    const imports::PortalImport::Review review = import.review();
    // Each offer the review leaves out is reported with its reason on standard error.
    for (const auto& skipped : review.skipped)
        std::fprintf(stderr, "%s\n", qPrintable(skipped.reason));
    NoProgress progress;
    const auto counts = import.count();
    // The data pass runs over the offer count from count(); the printed "imported" is the number
    // of order numbers it returns.
    const QStringList numbers = import.dataPass(counts.offers, progress);
    std::printf("offers %d, photos %d, imported %lld, left out %zu\n", counts.offers, counts.photos,
                static_cast<long long>(numbers.size()), review.skipped.size());
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    // Set before any benchmark runs, since BM_ReduceProgram starts this same executable.
    g_self = QCoreApplication::applicationFilePath();
    // Exactly four arguments select the whole-program reduction; an exception from it prints its
    // message and exits with 1.
    if (argc == 4 && std::string(argv[1]) == "--reduce") {
        try {
            imports::reducePhoto(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
        } catch (const std::exception& error) {
            std::fprintf(stderr, "%s\n", error.what());
            return 1;
        }
        return 0;
    }
    if (argc == 4 && std::string(argv[1]) == "--import")
        return importList(argv[2], QString::fromLocal8Bit(argv[3]));
    // Any other command line goes to Google Benchmark, which parses its own flags and runs the
    // registered benchmarks.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
