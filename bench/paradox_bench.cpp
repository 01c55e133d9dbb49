// import-paradox measured beside what does the same work with the library:
//
// - the import of ROWS orders (the four order tables, every field filled) with tools::ParadoxImport: read, written into
//   one transaction per table, read back and compared, moved in;
// - pxlib reading the same rows alone, plus the engine writing them in one
//   transaction per table (no verification), in the same run;
// - our reader and pxlib reading alone.
//
// Each step runs in a child process of its own, so its peak memory is its
// own. Run from a directory on a real disk (the build directory will do):
//   paradox_bench [ROWS]          ROWS defaults to 100000
#include "PxFixture.h"

#include "formats/ParadoxTable.h"
#include "platform/Codec.h"
#include "platform/Dates.h"
#include "store/OrderLayouts.h"
#include "store/Session.h"
#include "store/Table.h"
#include "store/Transaction.h"
#include "tools/ParadoxImport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

extern "C" {
#include <paradox.h>
}

#include <cstdio>
#include <cstring>
#include <functional>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace vigilo;

namespace {

// pxlib aborts opening a memo file for reading (stack smashing): the memos
// stay in the records, which both readers read without the memo file.
constexpr int kMemoBytes = 40;

const QStringList kTables = {QStringLiteral("Prijeti.DB"), QStringLiteral("Prehledy.DB"), QStringLiteral("TSvyb.DB"),
                             QStringLiteral("TScheck.DB")};

struct Measured {
    double wallSeconds = 0;
    double cpuSeconds = 0;
    long peakKb = 0;
};

// The work in a child of its own: wall time, CPU time and peak resident memory.
Measured inChild(const std::function<void()>& work)
{
    std::fflush(stdout);
    QElapsedTimer timer;
    timer.start();
    const pid_t child = fork();
    if (child == 0) {
        work();
        std::fflush(stdout);
        _exit(0);
    }
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        std::fprintf(stderr, "a measured step failed\n");
    Measured m;
    m.wallSeconds = timer.elapsed() / 1000.0;
    m.cpuSeconds = usage.ru_utime.tv_sec + usage.ru_stime.tv_sec
        + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    m.peakKb = usage.ru_maxrss;
    return m;
}

const store::TableLayout& layoutOf(const QString& table)
{
    if (table == kTables[0])
        return store::layouts::prijeti();
    if (table == kTables[1])
        return store::layouts::prehledy();
    if (table == kTables[2])
        return store::layouts::tsVyb();
    return store::layouts::tsCheck();
}

int le16(const QByteArray& b, int at) { return static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8; }

void putLe16(QByteArray& b, qsizetype at, int v)
{
    b[at] = static_cast<char>(v & 0xFF);
    b[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}

// pxlib writes some 200 records a second: it writes a few hundred, and the
// table is grown to ROWS by repeating them in blocks of 32 KB (the format's
// largest, as the engine uses for wide records), each record with a key of
// its own (PORADI, the first field, a long integer in the format's
// encoding), the block chain and the header's counts made to fit.
void growTable(const QString& path, int rows)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        std::abort();
    const QByteArray written = file.readAll();
    const int recordSize = le16(written, 0);
    const int headerSize = le16(written, 2);
    const int writtenBlockSize = static_cast<unsigned char>(written[5]) * 0x400;
    QByteArrayList records;
    for (int b = 0; b < le16(written, 0x0C); ++b) {
        const qsizetype at = headerSize + qsizetype(b) * writtenBlockSize;
        const int count = static_cast<qint16>(le16(written, static_cast<int>(at) + 4)) / recordSize + 1;
        for (int r = 0; r < count; ++r)
            records << written.mid(at + 6 + r * recordSize, recordSize);
    }
    constexpr int kBlockSize = 32 * 0x400;
    const int perBlock = (kBlockSize - 6) / recordSize;
    const int blocks = (rows + perBlock - 1) / perBlock;
    if (records.isEmpty() || blocks > 0xFFFF)
        std::abort();
    QByteArray out = written.left(headerSize);
    out.reserve(headerSize + qsizetype(blocks) * kBlockSize);
    int key = 0;
    for (int b = 1; b <= blocks; ++b) {
        QByteArray block(kBlockSize, '\0');
        const int count = b < blocks ? perBlock : rows - (blocks - 1) * perBlock;
        putLe16(block, 0, b < blocks ? b + 1 : 0);
        putLe16(block, 2, b - 1);
        putLe16(block, 4, (count - 1) * recordSize);
        for (int r = 0; r < count; ++r) {
            char* at = block.data() + 6 + r * recordSize;
            std::memcpy(at, records[key % records.size()].constData(), static_cast<size_t>(recordSize));
            const quint32 stored = static_cast<quint32>(++key) ^ 0x80000000u;
            for (int i = 0; i < 4; ++i)
                at[i] = static_cast<char>((stored >> (8 * (3 - i))) & 0xFF);
        }
        out += block;
    }
    const quint32 count = static_cast<quint32>(rows);
    for (int i = 0; i < 4; ++i)
        out[0x06 + i] = static_cast<char>((count >> (8 * i)) & 0xFF);
    out[0x05] = 32;
    putLe16(out, 0x0A, blocks);
    putLe16(out, 0x0C, blocks);
    putLe16(out, 0x0E, 1);
    putLe16(out, 0x10, blocks);
    file.seek(0);
    file.write(out);
    file.resize(out.size());
}

void writeSources(const QString& directory, int rows)
{
    for (const QString& name : kTables) {
        test::PxTable table = test::pxTableOf(layoutOf(name), kMemoBytes);
        table.keyFields = 1;
        for (int i = 1; i <= 300; ++i)
            table.rows.push_back(test::pxRowOf(table, i));
        const QString path = QDir(directory).filePath(name);
        test::writeWithPxlib(path, table);
        growTable(path, rows);
    }
}

// pxlib's values as the engine keeps them, written in one transaction per table.
void pxlibReadAndWrite(const QString& sourceDirectory, const QString& targetDirectory, bool write)
{
    store::Session session;
    session.setAlias(QStringLiteral("BENCH"), targetDirectory);
    qint64 values = 0;
    for (const QString& name : kTables) {
        store::Table created(session, QStringLiteral("BENCH"), name);
        if (write)
            created.create(layoutOf(name));
        pxdoc_t* doc = PX_new();
        const QString path = QDir(sourceDirectory).filePath(name);
        PX_open_file(doc, QFile::encodeName(path).constData());
        const int fields = PX_get_num_fields(doc);
        pxfield_t* defs = PX_get_fields(doc);
        std::vector<char> record(static_cast<size_t>(PX_get_recordsize(doc)));
        std::unique_ptr<store::Transaction> transaction;
        std::unique_ptr<store::Table> table;
        if (write) {
            transaction = std::make_unique<store::Transaction>(session, std::vector<store::Transaction::Member>{{QStringLiteral("BENCH"), name}});
            table = std::make_unique<store::Table>(*transaction, QStringLiteral("BENCH"), name);
            table->open();
        }
        for (int r = 0; r < PX_get_num_records(doc); ++r) {
            PX_get_record(doc, r, record.data());
            if (table)
                table->append();
            int offset = 0;
            for (int f = 0; f < fields; ++f) {
                char* at = record.data() + offset;
                offset += defs[f].px_flen;
                store::Value v;
                switch (defs[f].px_ftype) {
                case pxfAlpha: {
                    char* text = nullptr;
                    if (PX_get_data_alpha(doc, at, defs[f].px_flen, &text) > 0) {
                        v.kind = store::Value::Kind::Text;
                        v.text = platform::fromCp1250(QByteArray(text)).toStdString();
                        doc->free(doc, text);
                    }
                    break;
                }
                case pxfMemoBLOb: {
                    char* blob = nullptr;
                    int mod = 0;
                    int size = 0;
                    if (PX_get_data_blob(doc, at, defs[f].px_flen, &mod, &size, &blob) > 0 && blob) {
                        v.kind = store::Value::Kind::Text;
                        v.text = platform::fromCp1250(QByteArray(blob, size)).toStdString();
                        doc->free(doc, blob);
                    }
                    break;
                }
                case pxfLogical: {
                    char flag = 0;
                    if (PX_get_data_byte(doc, at, 1, &flag) > 0) {
                        v.kind = store::Value::Kind::Integer;
                        v.number = flag ? 1 : 0;
                    }
                    break;
                }
                default: {
                    long number = 0;
                    if (PX_get_data_long(doc, at, 4, &number) > 0) {
                        v.kind = store::Value::Kind::Integer;
                        v.number = defs[f].px_ftype == pxfDate
                            ? platform::Dates::toDays(QDate::fromJulianDay(number + 1721425))
                            : number;
                    }
                }
                }
                ++values;
                if (table && v.kind != store::Value::Kind::Null)
                    table->setValue(f, std::move(v));
            }
            if (table)
                table->post();
        }
        if (transaction)
            transaction->commit();
        PX_close(doc);
        PX_delete(doc);
    }
    std::printf("    pxlib read %lld values\n", static_cast<long long>(values));
}

void ourReader(const QString& sourceDirectory)
{
    qint64 values = 0;
    for (const QString& name : kTables) {
        formats::ParadoxTable table(QDir(sourceDirectory).filePath(name));
        table.open();
        while (table.next()) {
            for (int i = 0; i < static_cast<int>(table.fields().size()); ++i)
                values += table.value(i).isBlank() ? 0 : 1;
        }
    }
    std::printf("    our reader read %lld values\n", static_cast<long long>(values));
}

void ourImport(const QString& sourceDirectory, const QString& targetDirectory)
{
    store::Session session;
    session.setAlias(QStringLiteral("BENCH"), targetDirectory);
    tools::ParadoxImport run(session, QStringLiteral("BENCH"), {});
    for (const tools::ParadoxTableReport& r : run.run(sourceDirectory)) {
        if (!r.converted())
            std::fprintf(stderr, "%s: %s\n", qPrintable(r.tableName), qPrintable(r.failure));
    }
}

void show(const char* what, const Measured& m)
{
    std::printf("%-44s %8.2f s wall %8.2f s CPU %8ld KB peak\n", what, m.wallSeconds, m.cpuSeconds, m.peakKb);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    const int rows = argc > 1 ? std::atoi(argv[1]) : 100000;
    QTemporaryDir work(QDir::current().filePath(QStringLiteral("paradox-bench-XXXXXX")));
    const QString source = work.filePath(QStringLiteral("source"));
    QDir().mkpath(source);
    std::printf("%d orders in the four order tables\n", rows);
    show("writing the sources with pxlib", inChild([&] { writeSources(source, rows); }));
    show("our reader alone", inChild([&] { ourReader(source); }));
    show("pxlib reading alone", inChild([&] { pxlibReadAndWrite(source, work.filePath(QStringLiteral("none")), false); }));
    const QString plain = work.filePath(QStringLiteral("pxlib"));
    QDir().mkpath(plain);
    const Measured baseline = inChild([&] { pxlibReadAndWrite(source, plain, true); });
    show("pxlib reading + engine writing, 1 transaction", baseline);
    const QString target = work.filePath(QStringLiteral("import"));
    QDir().mkpath(target);
    const Measured ours = inChild([&] { ourImport(source, target); });
    show("import-paradox (write, read back, compare)", ours);
    std::printf("ratio (wall) %.2f, (CPU) %.2f\n", ours.wallSeconds / baseline.wallSeconds,
                ours.cpuSeconds / baseline.cpuSeconds);
    return 0;
}
