#include "formats/ParadoxTable.h"

#include "platform/Codec.h"
#include "store/EngineError.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>

namespace vigilo::formats {

// The records program met these tables through its engine's drivers; their
// failures are the engine's, in its words.
using store::EngineError;
using store::namingTable;
namespace {

// Substitution A of the format's block cipher.
const std::array<unsigned char, 256> kTableA = {
    0xB2, 0xA5, 0x0C, 0xDD, 0x38, 0xFE, 0xCB, 0x5B, 0x0C, 0x23, 0xEC, 0x6A, 0x95, 0x3E, 0xD5, 0x2D,
    0x2C, 0xF7, 0x2D, 0x30, 0xEA, 0x15, 0x98, 0xB4, 0x5F, 0x82, 0xD3, 0xAF, 0xF4, 0x4C, 0x84, 0x16,
    0x74, 0x17, 0x05, 0x11, 0xAC, 0xDB, 0x43, 0x91, 0x9C, 0x77, 0xA0, 0x38, 0xBE, 0xD6, 0x8F, 0x25,
    0xB1, 0xEE, 0x6D, 0x80, 0x37, 0x14, 0xA9, 0x7A, 0x57, 0x38, 0x6C, 0x2F, 0xA6, 0x4F, 0x7C, 0x38,
    0x71, 0xD4, 0x0B, 0x51, 0xF6, 0xB9, 0x45, 0x21, 0x1D, 0x6C, 0x4D, 0x87, 0x6E, 0xA7, 0xE7, 0x21,
    0x0D, 0x85, 0xF4, 0xCE, 0x3A, 0x81, 0x6A, 0x3E, 0xD7, 0x32, 0xA4, 0x23, 0xAC, 0xE9, 0x01, 0x91,
    0xB0, 0xED, 0xC7, 0x46, 0x12, 0xAC, 0x15, 0x3D, 0xFF, 0x1B, 0x7B, 0x3B, 0xBA, 0xEE, 0x2C, 0x2C,
    0x68, 0xA6, 0x62, 0x60, 0xED, 0x5B, 0x84, 0x33, 0x61, 0x62, 0x39, 0x79, 0xD4, 0xD2, 0xEB, 0x60,
    0xB8, 0x25, 0x1D, 0xDB, 0xFF, 0x3A, 0x21, 0x9A, 0xB0, 0xC3, 0xF7, 0x63, 0x52, 0xF5, 0x22, 0x94,
    0xF9, 0xB4, 0xB7, 0xBE, 0x9F, 0x54, 0x3B, 0xCE, 0xE1, 0x3C, 0x73, 0xCB, 0xEA, 0x2D, 0x45, 0x00,
    0x9D, 0xC2, 0x78, 0xE7, 0x96, 0x0F, 0x14, 0x3A, 0xA4, 0xDC, 0x01, 0x64, 0x8D, 0xD6, 0x59, 0x4E,
    0x39, 0x0F, 0x15, 0x7D, 0xF0, 0x8C, 0x8A, 0xC5, 0x78, 0x03, 0x4A, 0xE8, 0xFB, 0xEF, 0x18, 0xB4,
    0x52, 0x31, 0x79, 0xD0, 0x8E, 0xAA, 0xC3, 0xC6, 0xCE, 0xED, 0xE9, 0x42, 0x5A, 0xD6, 0x2D, 0x06,
    0xC7, 0x9A, 0xB1, 0x38, 0x62, 0xD9, 0x7E, 0x61, 0x74, 0xD2, 0x46, 0xDE, 0xCB, 0x2B, 0x0C, 0x59,
    0x0B, 0x64, 0x9D, 0x1C, 0x4F, 0xB2, 0x06, 0x91, 0x9B, 0x63, 0xB5, 0xB2, 0xA9, 0xFD, 0xAD, 0x5A,
    0x38, 0xF9, 0x13, 0x6E, 0x9D, 0x2D, 0x4B, 0x02, 0xF9, 0x13, 0x6F, 0x50, 0xCB, 0x21, 0x09, 0xFA,
};
// Substitution B of the format's block cipher.
const std::array<unsigned char, 256> kTableB = {
    0x61, 0xA7, 0x79, 0x02, 0x37, 0x34, 0x6F, 0x81, 0x01, 0xC2, 0xB2, 0xB3, 0xD6, 0x4D, 0x3E, 0x03,
    0x06, 0x60, 0x98, 0x44, 0x46, 0x68, 0x1C, 0xEB, 0x10, 0x4A, 0x5B, 0xAE, 0x22, 0x48, 0x24, 0x42,
    0x9F, 0x55, 0x90, 0xC1, 0x7D, 0x2F, 0x6C, 0x41, 0x4E, 0x82, 0x56, 0xD8, 0x1E, 0x32, 0x28, 0xC6,
    0xED, 0xBC, 0x3C, 0x3A, 0xE9, 0x87, 0x3B, 0x8F, 0x86, 0x08, 0xA3, 0xFB, 0xA4, 0x62, 0x99, 0xFF,
    0x59, 0xB9, 0xDE, 0x2D, 0x58, 0x93, 0x1B, 0xB1, 0x76, 0x2B, 0xAA, 0xD9, 0x2A, 0xAC, 0xCA, 0xF9,
    0xE0, 0xB7, 0x05, 0x11, 0x77, 0xA9, 0x8E, 0xEF, 0xB5, 0xBB, 0x26, 0xEA, 0x8D, 0x18, 0x9B, 0xFE,
    0xC7, 0xF8, 0x5A, 0x83, 0xFD, 0x2E, 0x6B, 0x84, 0x33, 0xFA, 0x69, 0xD4, 0x74, 0xBF, 0xCB, 0xC4,
    0x19, 0x96, 0x3F, 0xE5, 0x25, 0xF2, 0xA5, 0xD5, 0x95, 0xF3, 0xA0, 0x39, 0xDC, 0xE4, 0xA1, 0x7F,
    0x7B, 0x49, 0x7A, 0xF1, 0xEE, 0xF7, 0x75, 0x09, 0x91, 0x67, 0x97, 0x38, 0xD3, 0x89, 0x47, 0x31,
    0x1F, 0x2C, 0x0E, 0xCE, 0x20, 0xCC, 0x9C, 0x23, 0x17, 0x92, 0x0F, 0xF4, 0x13, 0x64, 0x71, 0xC8,
    0xCD, 0x3D, 0xB4, 0xCF, 0xE1, 0x50, 0x52, 0xAF, 0x6D, 0x27, 0xB6, 0x94, 0x30, 0x04, 0x8C, 0x53,
    0x4B, 0xD2, 0x4F, 0x21, 0x29, 0x6A, 0x1A, 0xEC, 0x5C, 0x7E, 0x51, 0x9A, 0x0D, 0x85, 0xE6, 0x1D,
    0xC5, 0x88, 0xA8, 0xDD, 0x9E, 0xF6, 0x5F, 0xDA, 0xBD, 0x6E, 0x9D, 0x54, 0xDB, 0x5E, 0xC0, 0x80,
    0x5D, 0xB8, 0x40, 0x63, 0x15, 0x12, 0xA2, 0x0C, 0x07, 0xAD, 0x70, 0x14, 0x72, 0x16, 0xD0, 0xA6,
    0x65, 0x35, 0xBA, 0xE7, 0xAB, 0xFC, 0xC3, 0xC9, 0xBE, 0x0B, 0xB0, 0xF5, 0x45, 0xE2, 0x4C, 0x73,
    0x0A, 0x36, 0x78, 0x43, 0x8B, 0x8A, 0xF0, 0x66, 0xD1, 0x00, 0xDF, 0x7C, 0xE3, 0xE8, 0x57, 0xD7,
};
// Substitution C of the format's block cipher.
const std::array<unsigned char, 256> kTableC = {
    0xF9, 0x08, 0x03, 0x0F, 0xAD, 0x52, 0x10, 0xD8, 0x39, 0x87, 0xF0, 0xE9, 0xD7, 0xBC, 0x92, 0x9A,
    0x18, 0x53, 0xD5, 0x9C, 0xDB, 0xD4, 0xDD, 0x98, 0x5D, 0x70, 0xB6, 0x46, 0x16, 0xBF, 0x2C, 0x90,
    0x94, 0xB3, 0x1C, 0x97, 0x1E, 0x74, 0x5A, 0xA9, 0x2E, 0xB4, 0x4C, 0x49, 0x91, 0x43, 0x65, 0x25,
    0xAC, 0x8F, 0x2D, 0x68, 0x05, 0xE1, 0xF1, 0x04, 0x8B, 0x7B, 0x33, 0x36, 0x32, 0xA1, 0x0E, 0x72,
    0xD2, 0x27, 0x1F, 0xF3, 0x13, 0xEC, 0x14, 0x8E, 0x1D, 0x81, 0x19, 0xB0, 0xEE, 0x0D, 0x28, 0xB2,
    0xA5, 0xBA, 0xA6, 0xAF, 0xCB, 0x21, 0x2A, 0xFE, 0x44, 0x40, 0x62, 0x1A, 0xB8, 0xD0, 0xCD, 0xC6,
    0x11, 0x00, 0x3D, 0xD3, 0x9D, 0xE0, 0xF7, 0x89, 0x15, 0x6A, 0xB5, 0x66, 0x26, 0xA8, 0xC9, 0x06,
    0xDA, 0x9E, 0xDC, 0xEF, 0x6C, 0x86, 0x48, 0x54, 0xF2, 0x02, 0x82, 0x80, 0xFB, 0x24, 0xB9, 0x7F,
    0xCF, 0x07, 0x29, 0x63, 0x67, 0xBD, 0x38, 0x35, 0xC1, 0x8D, 0xF5, 0xF4, 0xAE, 0x5C, 0x56, 0x37,
    0x22, 0x88, 0x99, 0x45, 0xAB, 0x78, 0x71, 0x8A, 0x12, 0x3E, 0xBB, 0x5E, 0x96, 0xCA, 0xC4, 0x20,
    0x7A, 0x7E, 0xD6, 0x3A, 0x3C, 0x76, 0xDF, 0x01, 0xC2, 0x55, 0x4A, 0xE4, 0x4D, 0xD9, 0x1B, 0xA7,
    0xEA, 0x47, 0x0A, 0x0B, 0xA2, 0x58, 0xAA, 0x51, 0xD1, 0x41, 0xE2, 0x59, 0x31, 0xC8, 0xE8, 0x6D,
    0xCE, 0x23, 0x09, 0xE6, 0x6F, 0xC0, 0x2F, 0x60, 0x9F, 0xE7, 0x4E, 0x6E, 0x95, 0xA0, 0x93, 0xA3,
    0xDE, 0xF8, 0xB1, 0x8C, 0x6B, 0x77, 0x0C, 0xFF, 0x2B, 0x4B, 0xC7, 0xCC, 0x7C, 0xC3, 0x42, 0xFA,
    0x50, 0xA4, 0xED, 0xFC, 0x7D, 0x73, 0xBE, 0xE3, 0xFD, 0x34, 0x5B, 0x17, 0xB7, 0x30, 0x84, 0x57,
    0xF6, 0x83, 0x75, 0x79, 0x9B, 0xEB, 0xC5, 0x85, 0x61, 0x4F, 0x69, 0x3B, 0xE5, 0x64, 0x5F, 0x3F,
};

constexpr int kDataHeaderEnd = 0x78;   // header of a later-format data table
constexpr int kCommonHeaderEnd = 0x58; // header of the oldest format
constexpr int kBlockHeader = 6;
constexpr int kChunk = 256;

quint32 le32(const char* p)
{
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return quint32(u[0]) | quint32(u[1]) << 8 | quint32(u[2]) << 16 | quint32(u[3]) << 24;
}

int le16(const char* p)
{
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return u[0] | u[1] << 8;
}

bool allZero(const char* p, int length)
{
    for (int i = 0; i < length; ++i) {
        if (p[i] != 0)
            return false;
    }
    return true;
}

// Integers are big-endian with the sign bit inverted; all zero bytes are a blank.
std::optional<qint64> storedInteger(const char* p, int length)
{
    if (allZero(p, length))
        return std::nullopt;
    quint64 bits = static_cast<unsigned char>(p[0]) ^ 0x80u;
    for (int i = 1; i < length; ++i)
        bits = bits << 8 | static_cast<unsigned char>(p[i]);
    const int unused = 64 - 8 * length;
    return static_cast<qint64>(bits << unused) >> unused;
}

// Doubles are big-endian; a positive one has its sign bit set, a negative one all bits inverted.
std::optional<double> storedDouble(const char* p)
{
    if (allZero(p, 8))
        return std::nullopt;
    quint64 bits = 0;
    for (int i = 0; i < 8; ++i)
        bits = bits << 8 | static_cast<unsigned char>(p[i]);
    bits = (bits & (quint64(1) << 63)) ? bits & ~(quint64(1) << 63) : ~bits;
    double value = 0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Thirty-two digits after a byte of sign and scale; a negative number has its nibbles inverted.
QString storedBcd(const char* p, int decimals)
{
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    const bool negative = !(u[0] & 0x80);
    const unsigned flip = negative ? 0x0F : 0x00;
    QString digits;
    for (int n = 2; n < 34; ++n) {
        const unsigned nibble = ((n % 2) ? u[n / 2] & 0x0F : u[n / 2] >> 4) ^ flip;
        digits.append(QLatin1Char(static_cast<char>('0' + std::min(nibble, 9u))));
    }
    QString whole = digits.left(32 - decimals);
    while (whole.size() > 1 && whole.startsWith(QLatin1Char('0')))
        whole.remove(0, 1);
    if (whole.isEmpty())
        whole = QStringLiteral("0");
    const QString text = decimals > 0 ? whole + QLatin1Char('.') + digits.right(decimals) : whole;
    const bool zero = std::all_of(digits.cbegin(), digits.cend(), [](QChar c) { return c == QLatin1Char('0'); });
    return negative && !zero ? QLatin1Char('-') + text : text;
}

void decryptChunk(unsigned char* chunk, unsigned char a, unsigned char b, unsigned char c, unsigned char d)
{
    unsigned char plain[kChunk];
    for (int x = 0; x < kChunk; ++x) {
        const int y = (kTableC[static_cast<size_t>(x)] - d) & 0xFF;
        plain[x] = chunk[y] ^ kTableA[static_cast<size_t>((x + a) & 0xFF)]
            ^ kTableB[static_cast<size_t>((y + b) & 0xFF)] ^ kTableC[static_cast<size_t>((y + c) & 0xFF)];
    }
    std::memcpy(chunk, plain, kChunk);
}

void decryptBlock(QByteArray& block, quint32 key, int blockNumber)
{
    auto* data = reinterpret_cast<unsigned char*>(block.data());
    for (int chunk = 0; chunk < block.size() / kChunk; ++chunk)
        decryptChunk(data + chunk * kChunk, key & 0xFF, (key >> 8) & 0xFF, static_cast<unsigned char>(chunk),
                     static_cast<unsigned char>(blockNumber));
}

void decryptMemo(QByteArray& bytes, quint32 key)
{
    const auto a = static_cast<unsigned char>(key & 0xFF);
    const auto b = static_cast<unsigned char>((key >> 8) & 0xFF);
    auto* data = reinterpret_cast<unsigned char*>(bytes.data());
    for (qsizetype chunk = 0; chunk + kChunk <= bytes.size(); chunk += kChunk)
        decryptChunk(data + chunk, a, b, static_cast<unsigned char>(a + 1), static_cast<unsigned char>(b + 1));
}

} // namespace

bool ParadoxTable::isKnownType(int type)
{
    switch (static_cast<ParadoxTable::Type>(type)) {
    case ParadoxTable::Type::Alpha:
    case ParadoxTable::Type::Date:
    case ParadoxTable::Type::Short:
    case ParadoxTable::Type::Long:
    case ParadoxTable::Type::Money:
    case ParadoxTable::Type::Number:
    case ParadoxTable::Type::Logical:
    case ParadoxTable::Type::Memo:
    case ParadoxTable::Type::Binary:
    case ParadoxTable::Type::FormattedMemo:
    case ParadoxTable::Type::Ole:
    case ParadoxTable::Type::Graphic:
    case ParadoxTable::Type::Time:
    case ParadoxTable::Type::Timestamp:
    case ParadoxTable::Type::AutoInc:
    case ParadoxTable::Type::Bcd:
    case ParadoxTable::Type::Bytes:
        return true;
    }
    return false;
}

int ParadoxTable::fixedSize(Type type)
{
    switch (type) {
    case ParadoxTable::Type::Short:
        return 2;
    case ParadoxTable::Type::Date:
    case ParadoxTable::Type::Long:
    case ParadoxTable::Type::Time:
    case ParadoxTable::Type::AutoInc:
        return 4;
    case ParadoxTable::Type::Money:
    case ParadoxTable::Type::Number:
    case ParadoxTable::Type::Timestamp:
        return 8;
    case ParadoxTable::Type::Logical:
        return 1;
    case ParadoxTable::Type::Bcd:
        return kBcdBytes;
    default:
        return 0;
    }
}

namespace {

// The text of the code page's 256 bytes, made once per code page and run.
const QString& codePageTable(int codePage)
{
    static QHash<int, QString> tables;
    auto it = tables.find(codePage);
    if (it == tables.end())
        it = tables.insert(codePage, platform::singleByteCodePage(codePage));
    return it.value();
}

} // namespace

ParadoxTable::ParadoxTable(QString path) : m_path(std::move(path)) {}

ParadoxTable::~ParadoxTable() = default;

int ParadoxTable::leastBlobFieldBytes(Type type)
{
    return kBlobPointerBytes + (type == Type::Memo ? 1 : 0);
}

bool ParadoxTable::isBlobType(Type type)
{
    return type == Type::Memo || type == Type::Binary || type == Type::FormattedMemo || type == Type::Ole
        || type == Type::Graphic;
}

void ParadoxTable::damaged(const QString& reason) const
{
    throw EngineError(namingTable(QStringLiteral("Table is damaged: %1.").arg(reason), m_path));
}

QByteArray ParadoxTable::readAt(QFile& file, qint64 offset, qint64 length) const
{
    if (offset < 0 || length < 0 || !file.seek(offset))
        return {};
    return file.read(length);
}

void ParadoxTable::open()
{
    m_file.setFileName(m_path);
    if (!QFileInfo(m_path).isFile())
        throw EngineError(namingTable(QStringLiteral("Table does not exist."), m_path));
    if (!m_file.open(QIODevice::ReadOnly))
        throw EngineError(namingTable(QStringLiteral("Table cannot be read: %1").arg(m_file.errorString()), m_path));
    m_fileSize = m_file.size();
    if (m_fileSize > kMaxTableBytes)
        damaged(QStringLiteral("it is larger than a Paradox table can be"));
    readHeader();
    openMemoFile();
    rewind();
}

void ParadoxTable::readHeader()
{
    const QByteArray head = readAt(m_file, 0, qMin<qint64>(m_fileSize, 0x10000));
    if (head.size() < kCommonHeaderEnd)
        damaged(QStringLiteral("its header is cut short"));
    const char* h = head.constData();
    m_recordSize = le16(h + 0x00);
    m_headerSize = le16(h + 0x02);
    const int fileType = static_cast<unsigned char>(h[0x04]);
    const int blockKilobytes = static_cast<unsigned char>(h[0x05]);
    m_headerRecords = le32(h + 0x06);
    m_fileBlocks = le16(h + 0x0C);
    m_firstBlock = le16(h + 0x0E);
    const int fieldCount = le16(h + 0x21);
    m_keyFields = le16(h + 0x23);
    m_version = static_cast<unsigned char>(h[0x39]);
    if (fileType != 0 && fileType != 2)
        damaged(QStringLiteral("it is not a Paradox data table (file type %1)").arg(fileType));
    if (m_version < 3 || m_version > 12)
        damaged(QStringLiteral("its header is not a Paradox header (version %1)").arg(m_version));
    if (blockKilobytes < 1 || blockKilobytes > 32)
        damaged(QStringLiteral("its block size is %1 KB").arg(blockKilobytes));
    m_blockSize = blockKilobytes * 0x400;
    if (m_recordSize <= 0 || m_recordSize > m_blockSize - kBlockHeader)
        damaged(QStringLiteral("its records are %1 bytes long").arg(m_recordSize));
    if (fieldCount <= 0)
        damaged(QStringLiteral("it describes no field"));
    if (m_keyFields < 0 || m_keyFields > fieldCount)
        damaged(QStringLiteral("its key has %1 fields").arg(m_keyFields));
    if (m_headerSize > m_fileSize || m_headerSize > head.size())
        damaged(QStringLiteral("its header is cut short"));

    const bool laterFormat = m_version >= 5;
    if (laterFormat && head.size() < kDataHeaderEnd)
        damaged(QStringLiteral("its header is cut short"));
    m_encryption = le32(h + (laterFormat ? 0x5C : 0x25));
    m_declaredCodePage = laterFormat ? le16(h + 0x6A) : 0;
    if (codePageTable(codePage()).isEmpty())
        throw EngineError(namingTable(
            QStringLiteral("Table uses code page %1, which cannot be read.").arg(codePage()), m_path));

    int at = laterFormat ? kDataHeaderEnd : kCommonHeaderEnd;
    const int tableNameLength = m_version >= 12 ? 261 : 79;
    const qsizetype namesAt = at + fieldCount * 2 + 4 + fieldCount * 4 + tableNameLength;
    if (namesAt > qMin<qsizetype>(m_headerSize, head.size()))
        damaged(QStringLiteral("its header is cut short"));
    int offset = 0;
    m_fields.clear();
    for (int i = 0; i < fieldCount; ++i, at += 2) {
        const int type = static_cast<unsigned char>(h[at]);
        const int size = static_cast<unsigned char>(h[at + 1]);
        if (!isKnownType(type))
            damaged(QStringLiteral("field %1 has the unknown type %2").arg(i + 1).arg(type, 2, 16, QLatin1Char('0')));
        Field field;
        field.type = static_cast<Type>(type);
        field.size = field.type == Type::Bcd ? kBcdBytes : size;
        field.decimals = field.type == Type::Bcd ? size : 0;
        field.offset = offset;
        const int required = fixedSize(field.type);
        if ((required > 0 && field.size != required) || field.size <= 0 || field.decimals > kMaxBcdDigits
            || (isBlobType(field.type)
                && (field.size < leastBlobFieldBytes(field.type) || field.size > kMaxBlobFieldBytes)))
            damaged(QStringLiteral("field %1 has the impossible size %2").arg(i + 1).arg(size));
        offset += field.size;
        m_fields.push_back(field);
    }
    if (offset != m_recordSize)
        damaged(QStringLiteral("its fields do not fill its records"));

    qsizetype name = namesAt;
    const qsizetype end = qMin<qsizetype>(m_headerSize, head.size());
    for (Field& field : m_fields) {
        const qsizetype zero = head.indexOf('\0', name);
        if (zero < 0 || zero >= end)
            damaged(QStringLiteral("its field names are cut short"));
        field.name = decode(head.mid(name, zero - name));
        name = zero + 1;
    }
    for (size_t i = 0; i < m_fields.size(); ++i) {
        if (m_fields[i].name.isEmpty())
            damaged(QStringLiteral("field %1 has no name").arg(i + 1));
    }
    if (m_fileBlocks > 0 && m_firstBlock == 0 && m_headerRecords > 0)
        damaged(QStringLiteral("it counts records but has no first block"));
}

void ParadoxTable::openMemoFile()
{
    bool hasBlobs = false;
    for (const Field& field : m_fields)
        hasBlobs = hasBlobs || isBlobType(field.type);
    m_memo.reset();
    if (!hasBlobs)
        return;
    const QFileInfo info(m_path);
    QString memoPath;
    const QDir dir = info.absoluteDir();
    for (const QString& entry : dir.entryList(QDir::Files)) {
        if (entry.compare(info.completeBaseName() + QStringLiteral(".MB"), Qt::CaseInsensitive) == 0) {
            memoPath = dir.filePath(entry);
            break;
        }
    }
    if (memoPath.isEmpty())
        damaged(QStringLiteral("its memo file %1.MB is missing").arg(info.completeBaseName()));
    m_memo = std::make_unique<QFile>(memoPath);
    if (!m_memo->open(QIODevice::ReadOnly))
        throw EngineError(namingTable(QStringLiteral("Memo file cannot be read: %1").arg(m_memo->errorString()), memoPath));
}

void ParadoxTable::rewind()
{
    m_nextBlock = m_fileBlocks > 0 ? m_firstBlock : 0;
    m_blocksWalked = 0;
    m_recordsInBlock = 0;
    m_recordInBlock = -1;
    m_recordsRead = 0;
}

bool ParadoxTable::loadBlock(int number)
{
    if (number < 1 || number > m_fileBlocks)
        damaged(QStringLiteral("block %1 lies outside its %2 blocks").arg(number).arg(m_fileBlocks));
    if (++m_blocksWalked > m_fileBlocks)
        damaged(QStringLiteral("its blocks form a loop"));
    const qint64 at = m_headerSize + qint64(number - 1) * m_blockSize;
    m_block = readAt(m_file, at, m_blockSize);
    if (m_block.size() < m_blockSize)
        damaged(QStringLiteral("the file is cut short in block %1").arg(number));
    if (m_encryption != 0)
        decryptBlock(m_block, m_encryption, number);
    m_blockNumber = number;
    m_nextBlock = le16(m_block.constData());
    const int lastRecordOffset = static_cast<qint16>(le16(m_block.constData() + 4));
    const int capacity = (m_blockSize - kBlockHeader) / m_recordSize;
    if (lastRecordOffset < 0) {
        m_recordsInBlock = 0;
    } else {
        if (lastRecordOffset % m_recordSize != 0 || lastRecordOffset / m_recordSize + 1 > capacity)
            damaged(QStringLiteral("block %1 has an impossible record count").arg(number));
        m_recordsInBlock = lastRecordOffset / m_recordSize + 1;
    }
    m_recordInBlock = -1;
    return true;
}

bool ParadoxTable::next()
{
    while (m_recordInBlock + 1 >= m_recordsInBlock) {
        if (m_nextBlock == 0) {
            if (m_recordsRead != m_headerRecords)
                damaged(QStringLiteral("its blocks hold %1 records, its header counts %2")
                            .arg(m_recordsRead)
                            .arg(m_headerRecords));
            m_recordsInBlock = 0;
            m_recordInBlock = -1;
            return false;
        }
        loadBlock(m_nextBlock);
    }
    ++m_recordInBlock;
    if (++m_recordsRead > m_headerRecords)
        damaged(QStringLiteral("its blocks hold more records than its header counts (%1)").arg(m_headerRecords));
    return true;
}

QString ParadoxTable::decode(const QByteArray& bytes) const
{
    const QString& table = codePageTable(codePage());
    QString text(bytes.size(), Qt::Uninitialized);
    QChar* out = text.data();
    for (qsizetype i = 0; i < bytes.size(); ++i)
        out[i] = table.at(static_cast<unsigned char>(bytes[i]));
    return text;
}

QByteArray ParadoxTable::memoBytes(qint64 offset, qint64 length) const
{
    if (m_encryption == 0) {
        QByteArray bytes = readAt(*m_memo, offset, length);
        if (bytes.size() != length)
            damaged(QStringLiteral("a memo lies beyond the end of its memo file"));
        return bytes;
    }
    // The memo file is enciphered in chunks of 256 bytes of its own.
    const qint64 start = offset / kChunk * kChunk;
    const qint64 end = (offset + length + kChunk - 1) / kChunk * kChunk;
    QByteArray chunks = readAt(*m_memo, start, end - start);
    if (chunks.size() < offset + length - start)
        damaged(QStringLiteral("a memo lies beyond the end of its memo file"));
    chunks.resize(chunks.size() / kChunk * kChunk);
    decryptMemo(chunks, m_encryption);
    return chunks.mid(offset - start, length);
}

void ParadoxTable::damagedBlob(const Field& field, const QString& reason) const
{
    damaged(QStringLiteral("field %1 of record %2 %3").arg(field.name).arg(m_recordsRead).arg(reason));
}

// Where the memo file keeps the memo a pointer leads to (the offset of its
// block and an index, low byte): a block of its own (type 2, index FF) or an
// entry of a shared block (type 3: 64 entries of offset and length in
// 16-byte units after 12 bytes). nullopt where it keeps none.
std::optional<ParadoxTable::HeldMemo> ParadoxTable::heldMemo(const Field& field, quint32 pointer) const
{
    const qint64 block = pointer & 0xFFFFFF00u;
    const int index = static_cast<int>(pointer & 0xFF);
    const QByteArray head = memoBytes(block, 12);
    switch (head[0]) {
    case 2: {
        if (index != 0xFF)
            return std::nullopt;
        // A graphic's own header is 17 bytes, and its first 8 are not the picture.
        const bool graphic = field.type == Type::Graphic;
        return HeldMemo{block + (graphic ? 17 : 9), le32(head.constData() + 3), graphic ? 8 : 0};
    }
    case 3: {
        if (index > 63)
            return std::nullopt;
        const QByteArray entry = memoBytes(block + 12 + index * 5, 5);
        const auto* e = reinterpret_cast<const unsigned char*>(entry.constData());
        if (e[1] == 0)
            return std::nullopt; // a free entry
        return HeldMemo{block + e[0] * 16, (qint64(e[1]) - 1) * 16 + e[4], 0};
    }
    default:
        return std::nullopt;
    }
}

QByteArray ParadoxTable::blob(const Field& field, const char* data) const
{
    const int leader = field.size - kBlobPointerBytes;
    const quint32 pointer = le32(data + leader);
    const qint64 length = le32(data + leader + 4);
    const qint64 block = pointer & 0xFFFFFF00u;
    const bool intoMemoFile = block != 0;
    if (length == 0) {
        // A blank points nowhere: a pointer to a memo the memo file holds has lost its length.
        if (intoMemoFile && block + 12 <= m_memo->size()) {
            if (const auto held = heldMemo(field, pointer); held && held->length > 0)
                damagedBlob(field, QStringLiteral("is empty, yet points at a memo of %1 bytes in the memo file")
                                       .arg(held->length));
        }
        return {};
    }
    if (length <= leader)
        return QByteArray(data, static_cast<qsizetype>(length));
    if (length > kMaxBlobBytes)
        damagedBlob(field, QStringLiteral("holds a memo of %1 bytes").arg(length));
    if (!intoMemoFile)
        damagedBlob(field, QStringLiteral("points into the memo file's header"));
    const auto held = heldMemo(field, pointer);
    if (!held)
        damagedBlob(field, QStringLiteral("points at no memo"));
    if (held->length != length)
        damagedBlob(field, QStringLiteral("points at a memo of another size"));
    return memoBytes(held->offset, length).mid(held->skip);
}

ParadoxValue ParadoxTable::value(int index) const
{
    if (m_recordInBlock < 0 || index < 0 || index >= static_cast<int>(m_fields.size()))
        return {};
    const Field& field = m_fields[static_cast<size_t>(index)];
    const char* data = m_block.constData() + kBlockHeader + m_recordInBlock * m_recordSize + field.offset;
    ParadoxValue v;
    auto integer = [&v](std::optional<qint64> n) {
        if (n) {
            v.kind = ParadoxValue::Kind::Integer;
            v.integer = *n;
        }
    };
    switch (field.type) {
    case Type::Alpha: {
        const auto* end = static_cast<const char*>(std::memchr(data, 0, static_cast<size_t>(field.size)));
        const qsizetype length = end ? end - data : field.size;
        if (length > 0) {
            v.kind = ParadoxValue::Kind::Text;
            v.text = decode(QByteArray(data, length));
        }
        break;
    }
    case Type::Date:
    case Type::Short:
    case Type::Long:
    case Type::Time:
    case Type::AutoInc:
        integer(storedInteger(data, field.size));
        break;
    case Type::Logical:
        if (data[0] != 0) {
            v.kind = ParadoxValue::Kind::Integer;
            v.integer = (static_cast<unsigned char>(data[0]) & 0x7F) != 0 ? 1 : 0;
        }
        break;
    case Type::Money:
    case Type::Number:
    case Type::Timestamp:
        if (const auto d = storedDouble(data)) {
            v.kind = ParadoxValue::Kind::Real;
            v.real = *d;
        }
        break;
    case Type::Bcd:
        if (data[0] != 0) {
            v.kind = ParadoxValue::Kind::Text;
            v.text = storedBcd(data, field.decimals);
        }
        break;
    case Type::Bytes:
        if (!allZero(data, field.size)) {
            v.kind = ParadoxValue::Kind::Bytes;
            v.bytes = QByteArray(data, field.size);
        }
        break;
    case Type::Memo: {
        const QByteArray bytes = blob(field, data);
        if (!bytes.isEmpty()) {
            v.kind = ParadoxValue::Kind::Text;
            v.text = decode(bytes);
        }
        break;
    }
    case Type::Binary:
    case Type::FormattedMemo:
    case Type::Ole:
    case Type::Graphic: {
        QByteArray bytes = blob(field, data);
        if (!bytes.isEmpty()) {
            v.kind = ParadoxValue::Kind::Bytes;
            v.bytes = std::move(bytes);
        }
        break;
    }
    }
    return v;
}

} // namespace vigilo::formats
