#pragma once

#include <QByteArray>
#include <QDate>
#include <QHash>
#include <QString>

#include <functional>
#include <vector>

namespace vigilo::formats {

// The values of one dBase record by field name (letter case ignored), each
// as DbaseTable::text reads it. The TipCars rules work on these.
class DbaseRecord {
public:
    QString text(const QString& field) const { return m_values.value(field.toUpper()); }
    void set(const QString& field, const QString& value) { m_values.insert(field.toUpper(), value); }
    bool has(const QString& field) const { return m_values.contains(field.toUpper()); }

private:
    QHash<QString, QString> m_values;
};

// A dBase table of another program (dBase III or IV, with its memo file
// ".dbt", or FoxPro's ".fpt"), read only. The whole file is read at open;
// records marked deleted are passed over as the dBase driver passes them.
// Text is decoded by the code page the header names: 852 for the DOS
// Eastern-European drivers, Windows-1250 for every other (docs/dbase.md).
class DbaseTable {
public:
    struct Field {
        QString name;   // upper case
        char type = 'C'; // C, N, F, D, L, M (others read as text)
        int length = 0;
        int decimals = 0;
        int offset = 0; // in the record, after the deletion flag
    };

    // Where the table's file is, asked at every open: the directory behind
    // an alias may be set after the handle was made.
    using Locator = std::function<QString()>;

    explicit DbaseTable(Locator locate);

    QString path() const { return m_locate(); }
    bool exists() const;

    // Throws EngineError naming the file when it is missing or damaged.
    void open();
    void close();
    bool isOpen() const { return m_open; }

    void first();
    void next();
    bool eof() const { return m_current >= m_records.size(); }
    qint64 recordCount() const { return static_cast<qint64>(m_records.size()); }

    const std::vector<Field>& fields() const { return m_fields; }
    bool hasField(const QString& name) const { return fieldIndex(name) >= 0; }
    // Character fields without their trailing blanks; numbers as written,
    // trimmed; dates as the short date text (empty when blank); logical
    // fields "True", "False" or empty; memos whole. An unknown field throws.
    QString text(const QString& field) const;
    // The number of a numeric field rounded to whole units; blank gives 0.
    qint64 integer(const QString& field) const;
    // Invalid for a blank date.
    QDate date(const QString& field) const;
    // Every field of the current record.
    DbaseRecord record() const;

private:
    int fieldIndex(const QString& name) const;
    const Field& requireField(const QString& name) const;
    QByteArray raw(const Field& field) const;
    QString decode(const QByteArray& bytes) const;
    QString memo(const QByteArray& pointer) const;
    void readMemoFile();
    [[noreturn]] void damaged(const QString& reason) const;

    Locator m_locate;
    QString m_path;
    bool m_open = false;
    QByteArray m_data;
    QByteArray m_memoData;
    enum class MemoKind { None, Dbase, FoxPro } m_memoKind = MemoKind::None;
    int m_memoBlockSize = 512;
    unsigned char m_languageDriver = 0;
    int m_recordLength = 0;
    std::vector<Field> m_fields;
    std::vector<qsizetype> m_records; // offsets of the records not deleted, in table order
    size_t m_current = 0;
};

} // namespace vigilo::formats
