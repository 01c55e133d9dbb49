#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace vigilo::formats {

// One value of a Paradox record as the table holds it.
struct ParadoxValue {
    enum class Kind : unsigned char { Blank, Integer, Real, Text, Bytes };
    Kind kind = Kind::Blank;
    // Short, long, autoincrement; logical 0/1; date as days since 1.1.0001
    // (day 1); time as milliseconds since midnight.
    qint64 integer = 0;
    // Number, money; timestamp as milliseconds since 1.1.0001 (day 1, 0:00).
    double real = 0;
    // Alpha and memo decoded by the table's code page; BCD as its decimal digits.
    QString text;
    // Bytes, binary, formatted memo, OLE and graphic, as stored.
    QByteArray bytes;

    bool isBlank() const { return kind == Kind::Blank; }
    bool operator==(const ParadoxValue&) const = default;
};

// A table of the records program's Paradox engine (".DB" with its memo file
// ".MB"), read only: the files are opened read-only and never written.
// Protected tables are read too: the engine keeps the key in the header.
// Every failure is an EngineError naming the file (docs/paradox.md).
class ParadoxTable {
public:
    enum class Type : unsigned char {
        Alpha = 0x01, Date = 0x02, Short = 0x03, Long = 0x04, Money = 0x05, Number = 0x06,
        Logical = 0x09, Memo = 0x0C, Binary = 0x0D, FormattedMemo = 0x0E, Ole = 0x0F,
        Graphic = 0x10, Time = 0x14, Timestamp = 0x15, AutoInc = 0x16, Bcd = 0x17, Bytes = 0x18,
    };
    struct Field {
        QString name;
        Type type = Type::Alpha;
        int size = 0;     // bytes in the record
        int decimals = 0; // digits after the point of a BCD field
        int offset = 0;   // in the record
    };

    // The format's field sizes: a BCD field's bytes and most digits; a memo
    // or blob field's pointer into the memo file and the longest leader (the
    // value's first bytes, or all of a short one) before it.
    static constexpr int kBcdBytes = 17;
    static constexpr int kMaxBcdDigits = 32;
    static constexpr int kBlobPointerBytes = 10;
    static constexpr int kMaxBlobFieldBytes = kBlobPointerBytes + 240;
    // The least size of a field of a blob type: a memo has a leader of one
    // byte at least, the other kinds may have none.
    static int leastBlobFieldBytes(Type type);
    // A type code of the format's field types.
    static bool isKnownType(int type);
    // The size a field of the type must have; 0 where the header chooses it.
    static int fixedSize(Type type);

    // Limits of what is read, so a damaged or hostile file cannot take the memory.
    static constexpr qint64 kMaxTableBytes = qint64(4) << 30;
    static constexpr qint64 kMaxBlobBytes = qint64(64) << 20;

    explicit ParadoxTable(QString path);
    ~ParadoxTable();
    ParadoxTable(const ParadoxTable&) = delete;
    ParadoxTable& operator=(const ParadoxTable&) = delete;

    // Reads the header; throws EngineError when the table is missing or damaged,
    // or when it has memo fields and its memo file is missing.
    void open();
    const QString& path() const { return m_path; }

    const std::vector<Field>& fields() const { return m_fields; }
    // The number of leading fields that make the primary key.
    int keyFields() const { return m_keyFields; }
    // As the header counts them; the walk checks it.
    qint64 headerRecordCount() const { return m_headerRecords; }
    // The code page the header names (0 when it names none) and the one text is read in.
    int declaredCodePage() const { return m_declaredCodePage; }
    int codePage() const { return m_declaredCodePage > 0 ? m_declaredCodePage : kDefaultCodePage; }
    bool isProtected() const { return m_encryption != 0; }
    int fileVersion() const { return m_version; }

    // Walks the records in table order: rewind, then next() until it answers
    // false. The walk ends with an EngineError when the blocks hold another
    // number of records than the header counts.
    void rewind();
    bool next();
    qint64 recordsRead() const { return m_recordsRead; }
    ParadoxValue value(int field) const;

    static constexpr int kDefaultCodePage = 1250;
    static bool isBlobType(Type type);

private:
    void readHeader();
    void openMemoFile();
    bool loadBlock(int number);
    QByteArray readAt(QFile& file, qint64 offset, qint64 length) const;
    QByteArray blob(const Field& field, const char* data) const;
    struct HeldMemo {
        qint64 offset = 0; // of its bytes in the memo file
        qint64 length = 0; // as the memo file gives it
        qint64 skip = 0;   // bytes before the value
    };
    std::optional<HeldMemo> heldMemo(const Field& field, quint32 pointer) const;
    [[noreturn]] void damagedBlob(const Field& field, const QString& reason) const;
    QByteArray memoBytes(qint64 offset, qint64 length) const;
    QString decode(const QByteArray& bytes) const;
    [[noreturn]] void damaged(const QString& reason) const;

    QString m_path;
    QFile m_file;
    std::unique_ptr<QFile> m_memo;
    qint64 m_fileSize = 0;
    int m_recordSize = 0;
    int m_headerSize = 0;
    int m_blockSize = 0;
    int m_fileBlocks = 0;
    int m_firstBlock = 0;
    int m_version = 0;
    int m_keyFields = 0;
    qint64 m_headerRecords = 0;
    int m_declaredCodePage = 0;
    quint32 m_encryption = 0;
    std::vector<Field> m_fields;

    QByteArray m_block;
    int m_blockNumber = 0;
    int m_nextBlock = 0;
    int m_blocksWalked = 0;
    int m_recordsInBlock = 0;
    int m_recordInBlock = -1;
    qint64 m_recordsRead = 0;
};

} // namespace vigilo::formats
