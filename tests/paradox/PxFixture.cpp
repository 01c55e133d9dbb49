/*
 * Writes Paradox source tables for the import tests in two ways. writeWithPxlib forks a child that
 * builds the table through pxlib and reports each failing step by its exit code; the parent then
 * fixes up the memo file of a protected table. writeOldFormat lays out a version 4 file byte by
 * byte from the field list, with data blocks chained in a given order. pxTableOf and pxRowOf turn
 * an engine layout into a field list and fill rows deterministically from a row number, using
 * encoded() and pxDay() for text and dates.
 */
#include "PxFixture.h"

#include <QFile>
#include <QString>

extern "C" {
#include <paradox.h>
// Exported by libpx, not declared by its header.
void px_encrypt_mb_block(unsigned char* src, unsigned char* dest, unsigned long encryption, unsigned long blocksize);
}

#include <gtest/gtest.h>

#include <cstring>
#include <iconv.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vigilo::test {
namespace {

// Allocates through the document's own allocator and copies the terminating zero as well.
char* copyOf(pxdoc_t* doc, const std::string& text)
{
    char* out = static_cast<char*>(doc->malloc(doc, text.size() + 1, "test field name"));
    std::memcpy(out, text.c_str(), text.size() + 1);
    return out;
}

// These type codes hold their contents in the ".MB" memo file. A table with any of them needs that
// file named before its rows are written.
bool isBlob(char type)
{
    return type == pxfMemoBLOb || type == pxfBLOb || type == pxfFmtMemoBLOb || type == pxfOLE || type == pxfGraphic;
}

// Gives the bytes a field takes in the record. Fixed types have fixed widths and BCD always takes
// 17. Alpha, bytes and blob fields use the declared size, which for blobs is the part kept in the
// record.
int bytesOf(const PxField& field)
{
    switch (field.type) {
    case pxfShort:
        return 2;
    case pxfDate:
    case pxfLong:
    case pxfTime:
    case pxfAutoInc:
        return 4;
    case pxfCurrency:
    case pxfNumber:
    case pxfTimestamp:
        return 8;
    case pxfLogical:
        return 1;
    case pxfBCD:
        return 17;
    default:
        return field.size;
    }
}

// The child's work; its exit status says whether pxlib managed.
int writeInChild(const QString& path, const PxTable& table)
{
    // Exit codes 2 to 8 each name the pxlib step that failed, and 0 means the whole table was
    // written.
    pxdoc_t* doc = PX_new();
    const int n = static_cast<int>(table.fields.size());
    auto* fields = static_cast<pxfield_t*>(doc->malloc(doc, sizeof(pxfield_t) * static_cast<size_t>(n), "fields"));
    bool blobs = false;
    for (int i = 0; i < n; ++i) {
        const PxField& f = table.fields[static_cast<size_t>(i)];
        fields[i].px_fname = copyOf(doc, f.name);
        fields[i].px_ftype = f.type;
        fields[i].px_flen = bytesOf(f);
        // Only BCD fields pass a digit count, which is taken from PxField::size, the digits after
        // the point.
        fields[i].px_fdc = f.type == pxfBCD ? f.size : 0;
        blobs = blobs || isBlob(f.type);
    }
    const QByteArray file = QFile::encodeName(path);
    // A table with key fields is created as an indexed file and any other table as a non-indexed
    // one. A negative result stops the child with code 2.
    if (PX_create_file(doc, fields, n, file.constData(), table.keyFields > 0 ? pxfFileTypIndexDB : pxfFileTypNonIndexDB) < 0)
        return 2;
    // PX_set_value takes a float, so the key count and the code page are passed as floats.
    if (table.keyFields > 0 && PX_set_value(doc, "numprimkeys", static_cast<float>(table.keyFields)) < 0)
        return 3;
    if (PX_set_value(doc, "codepage", static_cast<float>(table.codePage)) < 0)
        return 4;
    if (!table.password.empty() && PX_set_parameter(doc, "password", table.password.c_str()) < 0)
        return 5;
    // Derives the memo file name by replacing the last three characters with ".MB", so "Typy.DB"
    // becomes "Typy.MB".
    if (blobs) {
        QByteArray memo = file;
        memo.chop(3);
        memo += ".MB";
        if (PX_set_blob_file(doc, memo.constData()) < 0)
            return 6;
    }
    // Each row is built in a buffer of pxlib's record size, zero-filled first so blank cells stay
    // all zero. Field offsets add up bytesOf, so they must match the order and widths given to
    // PX_create_file.
    const int recordSize = PX_get_recordsize(doc);
    std::vector<char> record(static_cast<size_t>(recordSize));
    for (const auto& row : table.rows) {
        std::fill(record.begin(), record.end(), 0);
        int offset = 0;
        for (int i = 0; i < n; ++i) {
            const PxField& f = table.fields[static_cast<size_t>(i)];
            char* at = record.data() + offset;
            const int length = bytesOf(f);
            offset += length;
            const PxCell& cell = row[static_cast<size_t>(i)];
            // A blank cell is skipped after its width has already been added to the offset, so the
            // following fields keep their places.
            if (std::holds_alternative<std::monostate>(cell))
                continue;
            switch (f.type) {
            case pxfShort:
                PX_put_data_short(doc, at, 2, static_cast<short>(std::get<long long>(cell)));
                break;
            case pxfDate:
            case pxfLong:
            case pxfTime:
            case pxfAutoInc:
                PX_put_data_long(doc, at, 4, static_cast<int>(std::get<long long>(cell)));
                break;
            case pxfLogical:
                *at = static_cast<char>(0x80 | (std::get<long long>(cell) ? 1 : 0));
                break;
            case pxfCurrency:
            case pxfNumber:
            case pxfTimestamp:
                PX_put_data_double(doc, at, 8, std::get<double>(cell));
                break;
            case pxfBCD: {
                // Copied because PX_put_data_bcd takes a non-const pointer. f.size is the count of
                // digits after the point, for example 2 for "-3.25".
                QByteArray digits = std::get<QByteArray>(cell);
                PX_put_data_bcd(doc, at, f.size, digits.data());
                break;
            }
            case pxfAlpha:
            case pxfBytes: {
                const QByteArray& bytes = std::get<QByteArray>(cell);
                // Alpha and bytes values are cut to the field width, and shorter ones leave the
                // rest zero. A 10-byte alpha holding "X1" keeps 8 trailing zero bytes.
                std::memcpy(at, bytes.constData(), static_cast<size_t>(std::min<qsizetype>(bytes.size(), length)));
                break;
            }
            default: {
                // Every remaining type is a blob. The bytes are handed to pxlib together with the
                // width kept in the record, which decides how much stays inline.
                QByteArray bytes = std::get<QByteArray>(cell);
                if (PX_put_data_blob(doc, at, length, bytes.data(), static_cast<int>(bytes.size())) < 0)
                    return 7;
            }
            }
        }
        if (PX_put_record(doc, record.data()) < 0)
            return 8;
    }
    // Closing flushes the file before the document is freed. The caller only sees the exit status,
    // so nothing is returned from the library itself.
    PX_close(doc);
    PX_delete(doc);
    return 0;
}

// Stores the low byte first: putLe16 with 0x0123 writes 23 then 01.
void putLe16(QByteArray& b, int at, int v)
{
    b[at] = static_cast<char>(v & 0xFF);
    b[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}

void putLe32(QByteArray& b, int at, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// Big-endian with the sign bit inverted, as the format keeps integers.
void putInteger(char* at, long long value, int length)
{
    // Example with value -12 and length 2: the low two bytes are FF F4, and flipping the top bit
    // gives 7F F4. Value 1 gives 80 01 the same way.
    const auto bits = static_cast<unsigned long long>(value);
    for (int i = 0; i < length; ++i)
        at[i] = static_cast<char>((bits >> (8 * (length - 1 - i))) & 0xFF);
    at[0] = static_cast<char>(at[0] ^ 0x80);
}

void putDouble(char* at, double value)
{
    unsigned long long bits = 0;
    std::memcpy(&bits, &value, 8);
    // Non-negative values only gain the sign bit, while negative ones have every bit inverted.
    // Bytes are then written most significant first, so 1.0 (0x3FF0...) is stored as BF F0 00 ...
    bits = value >= 0 ? bits | (1ULL << 63) : ~bits;
    for (int i = 0; i < 8; ++i)
        at[i] = static_cast<char>((bits >> (8 * (7 - i))) & 0xFF);
}

// pxlib writes the memo file of a protected table plain, though the engine
// enciphers it (and pxlib's own reader expects it so): done here after it.
void encipherMemoFile(const QString& path)
{
    // The table header is read only to take the 4 little-endian bytes at 0x5C as the key for
    // px_encrypt_mb_block. A header shorter than 0x78 bytes fails the test.
    QFile db(path);
    ASSERT_TRUE(db.open(QIODevice::ReadOnly));
    const QByteArray head = db.read(0x78);
    ASSERT_EQ(head.size(), 0x78);
    const auto* u = reinterpret_cast<const unsigned char*>(head.constData() + 0x5C);
    const unsigned long key = u[0] | u[1] << 8 | u[2] << 16 | static_cast<unsigned long>(u[3]) << 24;
    QString memoPath = path;
    memoPath.chop(3);
    QFile memo(memoPath + QStringLiteral(".MB"));
    // A protected table without blob fields has no memo file, and nothing is done then.
    if (!memo.exists())
        return;
    ASSERT_TRUE(memo.open(QIODevice::ReadWrite));
    QByteArray bytes = memo.readAll();
    // The engine's memo files are whole blocks of 4 KB; pxlib ends the last one early.
    bytes.append(QByteArray((4096 - bytes.size() % 4096) % 4096, '\0'));
    auto* data = reinterpret_cast<unsigned char*>(bytes.data());
    // Enciphers in place over the whole padded buffer, which is then written back from the start
    // of the file.
    px_encrypt_mb_block(data, data, key, static_cast<unsigned long>(bytes.size()));
    memo.seek(0);
    memo.write(bytes);
}

} // namespace

// Returns an empty array when iconv has no such code page.
QByteArray encoded(const QString& text, const char* codePage)
{
    iconv_t cd = iconv_open(codePage, "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1))
        return {};
    QByteArray in = text.toUtf8();
    // The buffer has room for twice the UTF-8 input plus four bytes. iconv's result is not
    // checked, so an unconvertible character leaves only what was converted before it.
    QByteArray out(in.size() * 2 + 4, '\0');
    char* inPtr = in.data();
    char* outPtr = out.data();
    size_t inLeft = static_cast<size_t>(in.size());
    size_t outLeft = static_cast<size_t>(out.size());
    iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    iconv_close(cd);
    // Drops the unused tail: outLeft is the space iconv did not fill.
    out.truncate(out.size() - static_cast<qsizetype>(outLeft));
    return out;
}

long long pxDay(int year, int month, int day)
{
    // Shifts pxlib's serial day number onto the format's day count described in the header.
    return PX_GregorianToSdn(year, month, day) - 1721425;
}

void writeWithPxlib(const QString& path, const PxTable& table)
{
    // The child runs pxlib and leaves through _exit with writeInChild's code, skipping the test
    // process's exit handlers. A crash inside pxlib only kills the child.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
        _exit(writeInChild(path, table));
    int status = 0;
    // A failed ASSERT returns early from this void function, so encipherMemoFile never runs after
    // a failed write.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "pxlib died writing " << path.toStdString();
    ASSERT_EQ(WEXITSTATUS(status), 0) << "pxlib failed writing " << path.toStdString();
    // Runs in the parent after the child has finished, because pxlib leaves the memo file of a
    // protected table plain.
    if (!table.password.empty())
        encipherMemoFile(path);
}

// The header is a fixed 2 KB with record size, header size, file type (0 when keyed, 2 otherwise),
// row count, block count, first block and field and key counts at fixed offsets. It is followed by
// a type and width byte per field from 0x58 and the zero-terminated field names.
void writeOldFormat(const QString& path, const PxTable& table, const std::vector<int>& blockOrder, int perBlock)
{
    constexpr int kBlockSize = 0x800;
    const int n = static_cast<int>(table.fields.size());
    int recordSize = 0;
    for (const PxField& f : table.fields)
        recordSize += bytesOf(f);
    QByteArray names;
    for (const PxField& f : table.fields)
        names += QByteArray::fromStdString(f.name) + '\0';
    const int headerSize = 0x800;
    QByteArray head(headerSize, '\0');
    putLe16(head, 0x00, recordSize);
    putLe16(head, 0x02, headerSize);
    head[0x04] = static_cast<char>(table.keyFields > 0 ? 0 : 2);
    head[0x05] = 2; // blocks of 2 KB
    putLe32(head, 0x06, static_cast<quint32>(table.rows.size()));
    putLe16(head, 0x0C, static_cast<int>(blockOrder.size()));
    putLe16(head, 0x0E, blockOrder.empty() ? 0 : blockOrder.front());
    putLe16(head, 0x21, n);
    putLe16(head, 0x23, table.keyFields);
    head[0x39] = 4;
    int at = 0x58;
    for (const PxField& f : table.fields) {
        head[at++] = f.type;
        head[at++] = static_cast<char>(bytesOf(f));
    }
    // The names follow the per-field type and width bytes after a gap that grows by four bytes per
    // field.
    at += 4 + 4 * n + 79;
    head.replace(at, names.size(), names);

    // The file holds exactly as many blocks as blockOrder lists, placed by block number. Numbers
    // must therefore run from 1 to its size, or the pointer arithmetic leaves the buffer.
    QByteArray blocks(static_cast<qsizetype>(blockOrder.size()) * kBlockSize, '\0');
    size_t row = 0;
    for (size_t b = 0; b < blockOrder.size(); ++b) {
        const int number = blockOrder[b];
        char* block = blocks.data() + (number - 1) * kBlockSize;
        // Each block links to its neighbours in chain order, with 0 at both ends. For the order
        // {2, 1}, block 2 says next 1 and prev 0, and block 1 says next 0 and prev 2.
        const int next = b + 1 < blockOrder.size() ? blockOrder[b + 1] : 0;
        const int prev = b > 0 ? blockOrder[b - 1] : 0;
        block[0] = static_cast<char>(next & 0xFF);
        block[1] = static_cast<char>(next >> 8);
        block[2] = static_cast<char>(prev & 0xFF);
        block[3] = static_cast<char>(prev >> 8);
        int count = 0;
        // Rows fill blocks in chain order, up to perBlock each, starting 6 bytes in after the link
        // words. With perBlock 3 and 5 rows, the first block in the chain gets rows 0 to 2 and the
        // second gets rows 3 and 4.
        for (; count < perBlock && row < table.rows.size(); ++count, ++row) {
            char* record = block + 6 + count * recordSize;
            int offset = 0;
            for (int i = 0; i < n; ++i) {
                const PxField& f = table.fields[static_cast<size_t>(i)];
                char* field = record + offset;
                offset += bytesOf(f);
                const PxCell& cell = table.rows[row][static_cast<size_t>(i)];
                if (std::holds_alternative<std::monostate>(cell))
                    continue;
                // Only the types named in the header are written. Any type other than alpha,
                // logical, number or money goes through putInteger with its bytesOf width, and
                // blob types are not handled.
                if (f.type == pxfAlpha) {
                    const QByteArray& bytes = std::get<QByteArray>(cell);
                    std::memcpy(field, bytes.constData(), static_cast<size_t>(std::min<qsizetype>(bytes.size(), f.size)));
                } else if (f.type == pxfLogical) {
                    *field = static_cast<char>(0x80 | (std::get<long long>(cell) ? 1 : 0));
                } else if (f.type == pxfNumber || f.type == pxfCurrency) {
                    putDouble(field, std::get<double>(cell));
                } else {
                    putInteger(field, std::get<long long>(cell), bytesOf(f));
                }
            }
        }
        // Bytes 4 and 5 hold the offset of the block's last record: one row gives 0 and three rows
        // give twice the record size. A block left with no rows stores minus one record size.
        const int lastOffset = (count - 1) * recordSize;
        block[4] = static_cast<char>(lastOffset & 0xFF);
        block[5] = static_cast<char>((lastOffset >> 8) & 0xFF);
    }
    // The header and the blocks are written back to back, so block 1 begins at 0x800 in the file.
    QFile out(path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(head);
    out.write(blocks);
}

} // namespace vigilo::test

namespace vigilo::test {

// Each field starts as alpha with the layout's width, and only non-alpha types are remapped. Memo
// fields take memoBytes in the record, 11 by default.
PxTable pxTableOf(const store::TableLayout& layout, int memoBytes)
{
    PxTable t;
    for (const store::FieldDef& f : layout.fields) {
        PxField field{f.name.toStdString(), pxfAlpha, f.width};
        switch (f.type) {
        case store::FieldType::Alpha: break;
        case store::FieldType::Logical: field.type = pxfLogical; field.size = 1; break;
        case store::FieldType::Date: field.type = pxfDate; field.size = 4; break;
        case store::FieldType::Integer: field.type = pxfLong; field.size = 4; break;
        case store::FieldType::AutoInc: field.type = pxfAutoInc; field.size = 4; break;
        case store::FieldType::Memo: field.type = pxfMemoBLOb; field.size = memoBytes; break;
        }
        t.fields.push_back(field);
    }
    return t;
}

std::vector<PxCell> pxRowOf(const PxTable& table, int number)
{
    std::vector<PxCell> row;
    // The field position counts from 1 and is mixed into the values, so fields of one row differ
    // from each other.
    int i = 0;
    for (const PxField& f : table.fields) {
        ++i;
        switch (f.type) {
        case pxfAlpha:
            // Row 7, field 2, gives "č7ř2" in CP1250, cut to the field size. A size of 3 keeps
            // "č7ř" because each letter is one byte.
            row.push_back(encoded(QStringLiteral("č%1ř%2").arg(number).arg(i), "CP1250").left(f.size));
            break;
        case pxfLogical: row.push_back(static_cast<long long>((number + i) % 2)); break;
        // Dates stay within about a thousand days after 1.1.2020: row 1500, field 3, is that day
        // plus 503.
        case pxfDate: row.push_back(pxDay(2020, 1, 1) + number % 1000 + i); break;
        case pxfLong:
        case pxfAutoInc: row.push_back(static_cast<long long>(number)); break;
        // Every other type, in practice the memo of an engine layout, gets a longer Czech note
        // carrying the row number.
        default: row.push_back(encoded(QStringLiteral("Poznámka %1 k zakázce").arg(number), "CP1250")); break;
        }
    }
    return row;
}

} // namespace vigilo::test
