/*
 * Reads a dBase or FoxPro table file wholly into memory on open. It parses the header and field
 * descriptors, lists the offsets of live records and loads the memo file when a memo field exists.
 * first and next move a cursor over those offsets, and text, integer, date and record read fields
 * of the current record, decoding characters by the table's language driver. Reading requires an
 * open table, and every failure is thrown as an EngineError that names the table file.
 */
#include "formats/DbaseTable.h"

#include "platform/Codec.h"
#include "platform/Dates.h"
#include "platform/Paths.h"
#include "store/EngineError.h"

#include <QFile>
#include <QFileInfo>

#include <cmath>

namespace vigilo::formats {

// The records program met these tables through its engine's drivers; their
// failures are the engine's, in its words.
using store::EngineError;
using store::namingTable;

namespace {

constexpr int kHeaderSize = 32;
constexpr int kDescriptorSize = 32;
constexpr char kDescriptorEnd = 0x0D;
constexpr char kDeleted = '*';
constexpr char kEndOfFile = 0x1A;
constexpr int kDbaseMemoBlock = 512;

// Builds the value from the highest byte down, so the bytes 0x10 0x27 read as 0x2710, which is
// 10000.
quint32 littleEndian(const QByteArray& data, qsizetype at, int bytes)
{
    quint32 value = 0;
    for (int i = bytes - 1; i >= 0; --i)
        value = (value << 8) | static_cast<unsigned char>(data[at + i]);
    return value;
}

// Reads the most significant byte first, so 0x02 0x00 gives 512. FoxPro memo files store their
// numbers this way.
quint32 bigEndian(const QByteArray& data, qsizetype at, int bytes)
{
    quint32 value = 0;
    for (int i = 0; i < bytes; ++i)
        value = (value << 8) | static_cast<unsigned char>(data[at + i]);
    return value;
}

// The language drivers of code page 852: Czech, Hungarian, Polish,
// Romanian, Slovenian and plain Eastern-European DOS.
bool isDosEasternEuropean(unsigned char driver)
{
    return driver == 0x1F || driver == 0x22 || driver == 0x23 || driver == 0x40 || driver == 0x64 || driver == 0x87;
}

// These version bytes make readMemoFile try ".fpt" before ".dbt".
bool isFoxProVersion(unsigned char version)
{
    return version == 0xF5 || version == 0x30 || version == 0x31 || version == 0x32;
}

// Strips only trailing spaces and NUL characters; leading blanks stay.
QString withoutTrailingBlanks(QString text)
{
    qsizetype end = text.size();
    while (end > 0 && (text[end - 1] == QLatin1Char(' ') || text[end - 1] == QChar(0)))
        --end;
    text.truncate(end);
    return text;
}

// Expects exactly eight digits (year, month, day) after trimming. A blank date field or any other
// length gives an invalid QDate.
QDate dateOf(const QByteArray& bytes)
{
    const QByteArray digits = bytes.trimmed();
    if (digits.size() != 8)
        return {};
    return QDate::fromString(QString::fromLatin1(digits), QStringLiteral("yyyyMMdd"));
}

} // namespace

DbaseTable::DbaseTable(Locator locate) : m_locate(std::move(locate)) {}

bool DbaseTable::exists() const
{
    return QFileInfo(path()).isFile();
}

void DbaseTable::damaged(const QString& reason) const
{
    throw EngineError(namingTable(QStringLiteral("Table is damaged: %1.").arg(reason), m_path));
}

// An open table is not read again. The file is read in one piece, so changes made to it on disk
// are not seen until close and open.
void DbaseTable::open()
{
    if (m_open)
        return;
    m_path = path();
    QFile file(m_path);
    if (!QFileInfo(m_path).isFile() || !file.open(QIODevice::ReadOnly))
        throw EngineError(namingTable(QStringLiteral("Table does not exist."), m_path));
    m_data = file.readAll();
    file.close();
    try {
        // Byte 4 holds the record count, byte 8 the header length and byte 10 the record length,
        // all little-endian, and byte 29 holds the language driver. 33 bytes is a bare header plus
        // its terminator.
        if (m_data.size() < kHeaderSize + 1)
            damaged(QStringLiteral("its header is cut short"));
        const qsizetype count = littleEndian(m_data, 4, 4);
        const qsizetype headerLength = littleEndian(m_data, 8, 2);
        m_recordLength = static_cast<int>(littleEndian(m_data, 10, 2));
        m_languageDriver = static_cast<unsigned char>(m_data[29]);
        if (headerLength < kHeaderSize + 1 || headerLength > m_data.size() || m_recordLength < 1)
            damaged(QStringLiteral("its header is not a dBase header"));

        m_fields.clear();
        // Each record starts with one deletion-flag byte, so the first field sits at offset 1. For
        // example, fields of 10 and 20 bytes need a record length of 31.
        int offset = 1; // after the deletion flag
        bool memos = false;
        // Descriptors are 32 bytes each, starting at byte 32 and running until the 0x0D terminator
        // or the header's end. A name is its bytes up to the first NUL, trimmed and upper-cased,
        // and fieldIndex upper-cases the name it is asked for to match.
        for (qsizetype at = kHeaderSize; at + kDescriptorSize <= headerLength && m_data[at] != kDescriptorEnd;
             at += kDescriptorSize) {
            Field field;
            const QByteArray name = m_data.mid(at, 11);
            field.name = QString::fromLatin1(name.left(name.indexOf('\0') < 0 ? 11 : name.indexOf('\0')))
                             .trimmed()
                             .toUpper();
            field.type = static_cast<char>(QChar::toUpper(static_cast<unsigned char>(m_data[at + 11])));
            field.length = static_cast<unsigned char>(m_data[at + 16]);
            field.decimals = static_cast<unsigned char>(m_data[at + 17]);
            field.offset = offset;
            offset += field.length;
            memos = memos || field.type == 'M';
            m_fields.push_back(field);
        }
        if (m_fields.empty())
            damaged(QStringLiteral("it describes no field"));
        if (offset != m_recordLength)
            damaged(QStringLiteral("its fields do not fill its records"));

        // A count beyond the file's end is a table cut short: what is there is read.
        const qsizetype available = (m_data.size() - headerLength) / m_recordLength;
        m_records.clear();
        // For example, a 1000-byte file with a 97-byte header and 30-byte records holds 30 whole
        // records, so a count of 40 reads only 30.
        for (qsizetype i = 0; i < qMin(count, available); ++i) {
            const qsizetype at = headerLength + i * m_recordLength;
            // An end-of-file byte in the flag position ends the records early. Records marked '*'
            // are left out, so m_current counts live records only.
            if (m_data[at] == kEndOfFile)
                break;
            if (m_data[at] != kDeleted)
                m_records.push_back(at);
        }
        m_memoKind = MemoKind::None;
        m_memoData.clear();
        if (memos)
            readMemoFile();
    } catch (...) {
        // A failed open drops the data read, and m_open stays false.
        m_data.clear();
        m_records.clear();
        throw;
    }
    m_open = true;
    m_current = 0;
}

void DbaseTable::readMemoFile()
{
    const auto version = static_cast<unsigned char>(m_data[0]);
    const QFileInfo table(m_path);
    const QString directory = table.absolutePath();
    const QString stem = table.completeBaseName();
    // FoxPro versions look for the .fpt file first and others for .dbt first. The missing-file
    // message names the first candidate.
    const QStringList candidates = isFoxProVersion(version) ? QStringList{QStringLiteral(".fpt"), QStringLiteral(".dbt")}
                                                            : QStringList{QStringLiteral(".dbt"), QStringLiteral(".fpt")};
    QString memoPath;
    for (const QString& extension : candidates) {
        memoPath = platform::Paths::findExisting(directory, stem + extension);
        if (!memoPath.isEmpty())
            break;
    }
    if (memoPath.isEmpty())
        damaged(QStringLiteral("its memo file %1 is missing").arg(stem + candidates.front()));
    QFile file(memoPath);
    if (!file.open(QIODevice::ReadOnly))
        damaged(QStringLiteral("its memo file %1 cannot be read").arg(memoPath));
    m_memoData = file.readAll();
    if (m_memoData.size() < kHeaderSize)
        damaged(QStringLiteral("its memo file %1 is cut short").arg(memoPath));
    // The memo kind follows the extension found, not the version byte. FoxPro keeps a big-endian
    // block size at bytes 6 and 7.
    if (memoPath.endsWith(QLatin1String(".fpt"), Qt::CaseInsensitive)) {
        m_memoKind = MemoKind::FoxPro;
        m_memoBlockSize = static_cast<int>(bigEndian(m_memoData, 6, 2));
    } else {
        m_memoKind = MemoKind::Dbase;
        // dBase III keeps 512-byte blocks; dBase IV writes its block size here.
        m_memoBlockSize = version == 0x83 ? kDbaseMemoBlock : static_cast<int>(littleEndian(m_memoData, 20, 2));
    }
    // A zero block size read from the file falls back to 512, so block numbers still map to
    // offsets.
    if (m_memoBlockSize <= 0)
        m_memoBlockSize = kDbaseMemoBlock;
}

void DbaseTable::close()
{
    // m_path is kept, and the next open takes it again from path().
    m_open = false;
    m_data.clear();
    m_memoData.clear();
    m_fields.clear();
    m_records.clear();
    m_current = 0;
}

void DbaseTable::first()
{
    m_current = 0;
}

void DbaseTable::next()
{
    // The cursor stops one past the last live record and goes no further.
    if (m_current < m_records.size())
        ++m_current;
}

int DbaseTable::fieldIndex(const QString& name) const
{
    const QString upper = name.toUpper();
    for (size_t i = 0; i < m_fields.size(); ++i) {
        if (m_fields[i].name == upper)
            return static_cast<int>(i);
    }
    return -1;
}

const DbaseTable::Field& DbaseTable::requireField(const QString& name) const
{
    if (!m_open)
        throw EngineError(namingTable(QStringLiteral("Table is not open."), path()));
    const int index = fieldIndex(name);
    if (index < 0)
        throw EngineError(namingTable(QStringLiteral("Field '%1' not found.").arg(name), m_path));
    return m_fields[static_cast<size_t>(index)];
}

QByteArray DbaseTable::raw(const Field& field) const
{
    if (eof())
        throw EngineError(namingTable(QStringLiteral("At end of table."), m_path));
    return m_data.mid(m_records[m_current] + field.offset, field.length);
}

QString DbaseTable::decode(const QByteArray& bytes) const
{
    // These driver bytes choose code page 852. Any other driver byte, 0 included, is decoded as
    // code page 1250.
    return isDosEasternEuropean(m_languageDriver) ? platform::fromCp852(bytes) : platform::fromCp1250(bytes);
}

QString DbaseTable::memo(const QByteArray& pointer) const
{
    // A 4-byte pointer is a binary little-endian block number. Wider pointers hold the number as
    // ASCII digits, and text that is not a number gives an empty memo.
    qint64 block = 0;
    if (pointer.size() == 4) {
        block = littleEndian(pointer, 0, 4);
    } else {
        bool ok = false;
        block = pointer.trimmed().toLongLong(&ok);
        if (!ok)
            return {};
    }
    // For example, block 3 with 64-byte blocks starts at byte 192. Block 0, or a block whose first
    // 8 bytes lie beyond the memo file, gives an empty memo.
    const qint64 at = block * m_memoBlockSize;
    if (block <= 0 || at + 8 > m_memoData.size())
        return {};
    QByteArray bytes;
    if (m_memoKind == MemoKind::FoxPro) {
        // In FoxPro memos the big-endian length sits at offset 4 of the block and the text starts
        // at offset 8, clipped to the file's end.
        const qint64 length = bigEndian(m_memoData, at + 4, 4);
        bytes = m_memoData.mid(at + 8, qMin(length, m_memoData.size() - at - 8));
    } else if (static_cast<unsigned char>(m_memoData[at]) == 0xFF && static_cast<unsigned char>(m_memoData[at + 1]) == 0xFF
               && m_memoData[at + 2] == 0x08 && m_memoData[at + 3] == 0x00) {
        // dBase IV: a block header with the length, the header's eight bytes included.
        const qint64 length = static_cast<qint64>(littleEndian(m_memoData, at + 4, 4)) - 8;
        bytes = m_memoData.mid(at + 8, qBound<qint64>(0, length, m_memoData.size() - at - 8));
    } else {
        // dBase III: the text runs to its end-of-file mark.
        const qsizetype end = m_memoData.indexOf(kEndOfFile, at);
        bytes = m_memoData.mid(at, (end < 0 ? m_memoData.size() : end) - at);
    }
    return decode(bytes);
}

QString DbaseTable::text(const QString& name) const
{
    const Field& field = requireField(name);
    const QByteArray bytes = raw(field);
    // Character fields keep leading blanks, while numbers are trimmed at both ends. Dates come
    // back formatted by platform::Dates or empty, and memo fields go through memo.
    switch (field.type) {
    case 'C':
        return withoutTrailingBlanks(decode(bytes));
    case 'N':
    case 'F':
        return QString::fromLatin1(bytes).trimmed();
    case 'D': {
        const QDate date = dateOf(bytes);
        return date.isValid() ? platform::Dates::formatDate(date) : QString();
    }
    case 'L': {
        const char flag = bytes.isEmpty() ? ' ' : bytes[0];
        // T, t, Y or y reads as "True" and F, f, N or n as "False". Any other flag, such as '?',
        // gives an empty text.
        if (QByteArrayView("TtYy").contains(flag))
            return QStringLiteral("True");
        if (QByteArrayView("FfNn").contains(flag))
            return QStringLiteral("False");
        return {};
    }
    case 'M':
        return memo(bytes);
    default:
        return withoutTrailingBlanks(decode(bytes)).trimmed();
    }
}

qint64 DbaseTable::integer(const QString& name) const
{
    // Goes through text, so any field type is accepted. "12.5" gives 13, while "True", an empty
    // field or any other non-number gives 0.
    const QString written = text(name);
    bool ok = false;
    const double value = written.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return 0;
    // No whole number of ours holds it: taken for anything, it would be another value.
    if (std::abs(value) >= 0x1p63)
        throw EngineError(namingTable(QStringLiteral("Field '%1' holds a number out of range: %2").arg(name, written), m_path));
    return qRound64(value);
}

QDate DbaseTable::date(const QString& name) const
{
    const Field& field = requireField(name);
    // Only 'D' fields give a date; a character field holding eight digits still gives an invalid
    // QDate.
    return field.type == 'D' ? dateOf(raw(field)) : QDate();
}

DbaseRecord DbaseTable::record() const
{
    DbaseRecord record;
    // Needs a current record, since raw throws at the end of the table.
    for (const Field& field : m_fields)
        record.set(field.name, text(field.name));
    return record;
}

} // namespace vigilo::formats
