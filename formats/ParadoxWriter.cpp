/*
 * Writes Paradox tables through pxlib after checking each field and each value against the format,
 * so pxlib is only given values that fit. The constructor checks every field with checkField and
 * the key count. It then builds a Writing, which holds the pxlib document, the code-page encoder,
 * one reusable record buffer and the set of keys seen. Each append zero-fills that buffer, lays
 * the values into it field after field at offsets summed from the field sizes, checks the key
 * bytes for a repeat, and only then hands the record to pxlib. close() calls PX_close and frees
 * the document, after which append throws UserError.
 */
#include "formats/ParadoxWriter.h"

#include "platform/Codec.h"
#include "platform/Error.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QStringList>

extern "C" {
#include <paradox.h>
}

#include <cmath>
#include <cstring>
#include <string>
#include <unordered_set>

namespace vigilo::formats {
namespace {

using Type = ParadoxTable::Type;
using Field = ParadoxTable::Field;

// Integers whose bits are all zero once stored read as blank: the most negative one is left out.
constexpr qint64 kMaxShort = 32767;
// kMaxLong bounds Long, AutoInc and Date values alike and is symmetric about zero, so -2147483647
// is accepted and -2147483648 refused.
constexpr qint64 kMaxLong = 2147483647;
// Time fields hold milliseconds since midnight, so valid values run from 0 to 86399999.
constexpr qint64 kMillisecondsOfADay = 86400000;

// Every refusal of a field's layout or value goes through here, so the message starts with the
// field's name.
[[noreturn]] void unfit(const Field& field, const QString& why)
{
    throw UserError(QStringLiteral("field %1 %2").arg(field.name, why));
}

// Text into the bytes of a single-byte code page; a character it lacks is refused.
class CodePageEncoder {
public:
    // Builds a reverse map from character to byte. Byte 0 is skipped, so no character ever encodes
    // to a zero byte. Positions holding the replacement character stay unmapped, and when a
    // character sits at several bytes the lowest one wins. A code page the platform cannot list
    // throws at once.
    explicit CodePageEncoder(int codePage) : m_codePage(codePage)
    {
        const QString characters = platform::singleByteCodePage(codePage);
        if (characters.isEmpty())
            throw UserError(QStringLiteral("the code page %1 cannot be written").arg(codePage));
        for (int b = 1; b < characters.size(); ++b) {
            if (characters[b] != QChar(QChar::ReplacementCharacter) && !m_bytes.contains(characters[b]))
                m_bytes.insert(characters[b], static_cast<char>(b));
        }
    }

    // Encodes one QChar at a time, so a returned value has exactly text.size() bytes. The first
    // character with no byte aborts the whole value with a UserError naming the field and the code
    // page.
    QByteArray encode(const Field& field, const QString& text) const
    {
        QByteArray bytes;
        bytes.reserve(text.size());
        for (const QChar c : text) {
            const auto found = m_bytes.constFind(c);
            if (found == m_bytes.constEnd())
                unfit(field, QStringLiteral("holds \"%1\", which code page %2 cannot hold").arg(c).arg(m_codePage));
            bytes.append(found.value());
        }
        return bytes;
    }

private:
    int m_codePage;
    QHash<QChar, char> m_bytes;
};

// Paradox keeps each key once; the key fields lead the record, so their bytes are the key.
class KeysSeen {
public:
    // Sums the sizes of the first keys fields. The ParadoxWriter constructor has already checked
    // keys against fields.size(). With no key fields the width stays zero and add() checks
    // nothing.
    KeysSeen(const std::vector<Field>& fields, int keys)
    {
        for (int i = 0; i < keys; ++i) {
            m_bytes += static_cast<size_t>(fields[static_cast<size_t>(i)].size);
            m_names << fields[static_cast<size_t>(i)].name;
        }
    }

    void add(const std::vector<char>& record, qint64 row)
    {
        // Copies the key's leading bytes into a std::string, so zero bytes are kept and blank key
        // fields compare equal. emplace reports false for bytes stored before. Example: a 4-byte
        // Long key stores 4 bytes per row, and a later row with the same number throws naming that
        // row.
        if (m_bytes > 0 && !m_seen.emplace(record.data(), m_bytes).second)
            throw UserError(QStringLiteral("row %1 repeats the key (%2) of an earlier row")
                                .arg(row)
                                .arg(m_names.join(QStringLiteral(", "))));
    }

private:
    size_t m_bytes = 0;
    QStringList m_names;
    // Grows by one entry per row for the writer's whole life.
    std::unordered_set<std::string> m_seen;
};

// Digits as a BCD field of these decimals holds them: "-1234.567".
bool fitsBcd(const QString& text, int decimals)
{
    // Static, so the pattern is compiled once. It takes an optional minus, at least one digit,
    // then optionally a point followed by at least one digit; "+1", "1." and ".5" never match.
    static const QRegularExpression form(QStringLiteral("^-?(\\d+)(?:\\.(\\d+))?$"));
    const auto m = form.match(text);
    // Example for -1234.567 with 3 decimals: group 1 is 1234 (4 digits) and group 2 is 567 (3
    // digits). It fits when 3 <= 3 and 4 <= kMaxBcdDigits - 3. Fewer decimals than the field
    // allows also fit.
    return m.hasMatch() && m.capturedLength(2) <= decimals
        && m.capturedLength(1) <= ParadoxTable::kMaxBcdDigits - decimals;
}

// The kind of value the reader gives for a type, and so the one written.
ParadoxValue::Kind kindOf(Type type)
{
    // Every enumerator is listed; the integer-kinded ones break out to the shared return below,
    // which also answers any value outside the enumeration.
    switch (type) {
    case Type::Alpha:
    case Type::Memo:
    case Type::Bcd:
        return ParadoxValue::Kind::Text;
    case Type::Binary:
    case Type::FormattedMemo:
    case Type::Ole:
    case Type::Graphic:
    case Type::Bytes:
        return ParadoxValue::Kind::Bytes;
    case Type::Money:
    case Type::Number:
    case Type::Timestamp:
        return ParadoxValue::Kind::Real;
    case Type::Date:
    case Type::Short:
    case Type::Long:
    case Type::Logical:
    case Type::Time:
    case Type::AutoInc:
        break;
    }
    return ParadoxValue::Kind::Integer;
}

} // namespace

struct ParadoxWriter::Writing {
    Layout layout;
    CodePageEncoder encoder;
    // Null until the ParadoxWriter constructor sets it, and null again after close(); append and
    // the destructor both test it.
    pxdoc_t* doc = nullptr;
    std::vector<char> record;
    KeysSeen keysSeen;
    qint64 rows = 0;

    explicit Writing(const Layout& l) : layout(l), encoder(l.codePage), keysSeen(l.fields, l.keyFields) {}

    // Frees a document left open when construction fails part-way or the writer is destroyed
    // without close(); PX_close is not called here.
    ~Writing()
    {
        if (doc)
            PX_delete(doc);
    }
    Writing(const Writing&) = delete;
    Writing& operator=(const Writing&) = delete;

    void putInteger(char* at, const Field& field, qint64 number) const
    {
        // Short fields take -32767..32767, while Long and AutoInc take -2147483647..2147483647.
        // Example: 32768 in a Short throws, while -32767 is written.
        const qint64 most = field.type == Type::Short ? kMaxShort : kMaxLong;
        if (number < -most || number > most)
            unfit(field, QStringLiteral("holds %1, beyond a Paradox %2 integer")
                             .arg(number)
                             .arg(field.type == Type::Short ? QStringLiteral("short") : QStringLiteral("long")));
        if (field.type == Type::Short)
            PX_put_data_short(doc, at, 2, static_cast<short>(number));
        else
            PX_put_data_long(doc, at, 4, static_cast<int>(number));
    }

    void putBlob(char* at, const Field& field, QByteArray bytes) const
    {
        // A negative result from pxlib becomes a UserError naming the field.
        if (PX_put_data_blob(doc, at, field.size, bytes.data(), static_cast<int>(bytes.size())) < 0)
            unfit(field, QStringLiteral("cannot be written into the memo file"));
    }

    void putFixed(char* at, const Field& field, const QByteArray& bytes, const QString& unit) const
    {
        // A longer value is refused, never cut. A shorter one leaves the rest of the slot as the
        // zeros append() wrote. Example: "abc" in an Alpha field of 10 copies 3 bytes and leaves 7
        // zero bytes.
        if (bytes.size() > field.size)
            unfit(field, QStringLiteral("holds %1 %2, its Paradox field %3").arg(bytes.size()).arg(unit).arg(field.size));
        std::memcpy(at, bytes.constData(), static_cast<size_t>(bytes.size()));
    }

    // Puts one value into its place in the record.
    void put(char* at, const Field& field, const ParadoxValue& v) const
    {
        // A blank value writes nothing, so its slot stays all zero bytes from the fill in
        // append().
        if (v.isBlank())
            return;
        // The value's kind must match kindOf the field's type, so a Real given for a Short throws
        // instead of being converted.
        if (v.kind != kindOf(field.type))
            unfit(field, QStringLiteral("holds a value of another kind than its Paradox type %1")
                             .arg(static_cast<int>(field.type)));
        switch (field.type) {
        case Type::Alpha:
            putFixed(at, field, encoder.encode(field, v.text), QStringLiteral("characters"));
            return;
        case Type::Memo:
            putBlob(at, field, encoder.encode(field, v.text));
            return;
        case Type::Binary:
        case Type::FormattedMemo:
        case Type::Ole:
        case Type::Graphic:
            putBlob(at, field, v.bytes);
            return;
        case Type::Bytes:
            putFixed(at, field, v.bytes, QStringLiteral("bytes"));
            return;
        case Type::Logical:
            *at = static_cast<char>(0x80 | (v.integer ? 1 : 0));
            return;
        case Type::Date:
            // Day numbers share the symmetric Long range.
            if (v.integer < -kMaxLong || v.integer > kMaxLong)
                unfit(field, QStringLiteral("holds the day %1, beyond a Paradox date").arg(v.integer));
            PX_put_data_long(doc, at, 4, static_cast<int>(v.integer));
            return;
        case Type::Money:
        case Type::Number:
        case Type::Timestamp:
            // NaN and both infinities are refused before pxlib writes the 8-byte double.
            if (!std::isfinite(v.real))
                unfit(field, QStringLiteral("holds %1, no number a Paradox field holds").arg(v.real));
            PX_put_data_double(doc, at, 8, v.real);
            return;
        case Type::Bcd: {
            if (!fitsBcd(v.text, field.decimals))
                unfit(field, QStringLiteral("holds \"%1\", which a BCD field of %2 digits after the point cannot hold")
                                 .arg(v.text)
                                 .arg(field.decimals));
            // fitsBcd has already limited the text to ASCII digits, a minus and a point, so
            // toLatin1 keeps every character.
            QByteArray digits = v.text.toLatin1();
            PX_put_data_bcd(doc, at, field.decimals, digits.data());
            return;
        }
        case Type::Time:
            // Example: 86399999 is the last value accepted; 86400000 and any negative value throw.
            if (v.integer < 0 || v.integer >= kMillisecondsOfADay)
                unfit(field, QStringLiteral("holds %1 ms, no time of a day").arg(v.integer));
            PX_put_data_long(doc, at, 4, static_cast<int>(v.integer));
            return;
        case Type::Short:
        case Type::Long:
        case Type::AutoInc:
            // AutoInc takes whatever number the caller gives, checked like a Long.
            putInteger(at, field, v.integer);
            return;
        }
    }
};

// Checks in a fixed order: known type first, then decimals, then size. BCD decimals must lie in 0
// to kMaxBcdDigits, and every other type needs exactly 0. Fixed-size types must match fixedSize
// exactly and return there. Blob types take leastBlobFieldBytes to kMaxBlobFieldBytes, and other
// variable types take 1 to kMaxAlphaBytes.
void ParadoxWriter::checkField(const Field& field)
{
    const int type = static_cast<int>(field.type);
    if (!ParadoxTable::isKnownType(type))
        unfit(field, QStringLiteral("has the unknown Paradox type %1").arg(type));
    const int fixed = ParadoxTable::fixedSize(field.type);
    if (field.type == Type::Bcd) {
        if (field.decimals < 0 || field.decimals > ParadoxTable::kMaxBcdDigits)
            unfit(field, QStringLiteral("has %1 digits after the point, a BCD field at most %2")
                             .arg(field.decimals)
                             .arg(ParadoxTable::kMaxBcdDigits));
    } else if (field.decimals != 0) {
        unfit(field, QStringLiteral("has digits after the point, but its Paradox type %1 is no BCD").arg(type));
    }
    if (fixed > 0) {
        if (field.size != fixed)
            unfit(field, QStringLiteral("has the size %1, its Paradox type %2 is %3 bytes").arg(field.size).arg(type).arg(fixed));
        return;
    }
    const bool blob = ParadoxTable::isBlobType(field.type);
    const int least = blob ? ParadoxTable::leastBlobFieldBytes(field.type) : 1;
    const int most = blob ? ParadoxTable::kMaxBlobFieldBytes : kMaxAlphaBytes;
    if (field.size < least || field.size > most)
        unfit(field, QStringLiteral("has the size %1, its Paradox type %2 takes %3 to %4")
                         .arg(field.size).arg(type).arg(least).arg(most));
}

ParadoxWriter::ParadoxWriter(const QString& tablePath, const QString& memoPath, const QString& tableName,
                             const Layout& layout)
{
    // The whole layout is checked, and every field name encoded, before PX_create_file, so a
    // refused layout creates no file.
    if (layout.fields.empty())
        throw UserError(QStringLiteral("a Paradox table needs a field"));
    for (const Field& field : layout.fields)
        checkField(field);
    if (layout.keyFields < 0 || layout.keyFields > static_cast<int>(layout.fields.size()))
        throw UserError(QStringLiteral("%1 key fields in a table of %2").arg(layout.keyFields).arg(layout.fields.size()));
    // Once assigned, m_writing is a fully built member, so if a later step throws, its destructor
    // frees the pxlib document.
    m_writing = std::make_unique<Writing>(layout);
    Writing& w = *m_writing;
    w.doc = PX_new();
    if (!w.doc)
        throw UserError(QStringLiteral("pxlib cannot start"));
    const int n = static_cast<int>(layout.fields.size());
    // pxlib owns the field list from here on and frees it with the document.
    auto* fields = static_cast<pxfield_t*>(w.doc->malloc(w.doc, sizeof(pxfield_t) * static_cast<size_t>(n), "fields"));
    bool memos = false;
    for (int i = 0; i < n; ++i) {
        const Field& f = layout.fields[static_cast<size_t>(i)];
        // Field names go through the table's code page as values do, so a name it cannot hold
        // throws. QByteArray keeps a terminating zero after its data, so copying size()+1 bytes
        // includes it.
        const QByteArray name = w.encoder.encode(f, f.name);
        fields[i].px_fname = static_cast<char*>(w.doc->malloc(w.doc, static_cast<size_t>(name.size()) + 1, "name"));
        std::memcpy(fields[i].px_fname, name.constData(), static_cast<size_t>(name.size()) + 1);
        fields[i].px_ftype = static_cast<char>(f.type);
        fields[i].px_flen = f.size;
        fields[i].px_fdc = f.decimals;
        // A single blob type among the fields is enough to attach a memo file below.
        memos = memos || ParadoxTable::isBlobType(f.type);
    }
    // A table with key fields is created as an indexed file and gets its key count next; without
    // keys it is created non-indexed.
    if (PX_create_file(w.doc, fields, n, QFile::encodeName(tablePath).constData(),
                       layout.keyFields > 0 ? pxfFileTypIndexDB : pxfFileTypNonIndexDB) < 0)
        throw UserError(QStringLiteral("pxlib cannot create the table"));
    if (layout.keyFields > 0 && PX_set_value(w.doc, "numprimkeys", static_cast<float>(layout.keyFields)) < 0)
        throw UserError(QStringLiteral("pxlib cannot set the key"));
    PX_set_parameter(w.doc, "tablename", QFile::encodeName(tableName).constData());
    if (PX_set_value(w.doc, "codepage", static_cast<float>(layout.codePage)) < 0)
        throw UserError(QStringLiteral("pxlib cannot set the code page"));
    // memoPath is used only when some field is a blob type; otherwise no memo file is created.
    if (memos && PX_set_blob_file(w.doc, QFile::encodeName(memoPath).constData()) < 0)
        throw UserError(QStringLiteral("pxlib cannot create the memo file"));
    // The buffer is sized once from pxlib's own record size and reused for every append.
    w.record.resize(static_cast<size_t>(PX_get_recordsize(w.doc)));
}

ParadoxWriter::~ParadoxWriter() = default;

void ParadoxWriter::append(const std::vector<ParadoxValue>& values)
{
    Writing& w = *m_writing;
    // doc is null after close(), so appending to a closed writer throws rather than reaching
    // pxlib.
    if (!w.doc)
        throw UserError(QStringLiteral("the Paradox table is closed"));
    const std::vector<Field>& fields = w.layout.fields;
    if (values.size() != fields.size())
        throw UserError(QStringLiteral("a record of %1 values for %2 fields").arg(values.size()).arg(fields.size()));
    // Zeroing first gives blanks and the unused tail of short Alpha and Bytes values zero bytes,
    // and makes the key bytes of equal rows compare equal.
    std::fill(w.record.begin(), w.record.end(), 0);
    int offset = 0;
    for (size_t i = 0; i < fields.size(); ++i) {
        w.put(w.record.data() + offset, fields[i], values[i]);
        // Offsets are the running sum of field sizes in layout order. Example: sizes 4, 10 and 2
        // start at 0, 4 and 14.
        offset += fields[i].size;
    }
    // Rows count from 1, and the count advances even when the key check then throws. The key is
    // checked before PX_put_record, so a repeated row is never written.
    w.keysSeen.add(w.record, ++w.rows);
    if (PX_put_record(w.doc, w.record.data()) < 0)
        throw UserError(QStringLiteral("pxlib cannot write a record"));
}

void ParadoxWriter::close()
{
    Writing& w = *m_writing;
    // A second close() returns here, so closing twice does nothing more and the destructor does
    // not free the document again.
    if (!w.doc)
        return;
    PX_close(w.doc);
    PX_delete(w.doc);
    w.doc = nullptr;
}

} // namespace vigilo::formats
