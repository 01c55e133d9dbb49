/*
 * Exports every table of an alias into Paradox .DB files, with .MB memo files where needed. For
 * each table, run forks a child that maps each engine field to a Paradox field, encodes values
 * into the table's code page and writes the records with pxlib into a scratch directory. Any
 * reason for failure goes back to the parent through a pipe. The parent waits for the child with a
 * silence limit, then reads the written file back with its own reader. It checks the field layout,
 * key count and code page, and compares every value with the source. Only when nothing differs are
 * the memo file and then the table moved over the target names and the old index files removed. A
 * UserError in one table becomes that table's report failure, and the other tables still run.
 */
#include "tools/ParadoxExport.h"

#include "formats/ParadoxTable.h"
#include "platform/Codec.h"
#include "platform/Dates.h"
#include "platform/Error.h"
#include "platform/ScratchDirectory.h"
#include "store/Table.h"
#include "store/server/PgTable.h"
#include "tools/ParadoxImport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>

extern "C" {
#include <paradox.h>
}

#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <unordered_set>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vigilo::tools {
namespace {

using store::FieldDef;
using store::FieldType;
using store::Value;
using PxType = formats::ParadoxTable::Type;

// The widest alpha field. An Alpha field without an origin that is wider than this, or has width
// 0, becomes a memo field instead (see paradoxFieldOf).
constexpr int kMaxAlphaWidth = 255;
// The in-record part of a memo field; the rest goes into the memo file.
constexpr int kMemoFieldBytes = 40;
// A child that writes no row for this long is taken for hung.
constexpr int kChildSilenceMs = 120000;

// Integers whose bits are all zero once stored read as blank: the most negative one is left out.
constexpr qint64 kMaxShort = 32767;
// putInteger checks both signs against these limits, so a short takes -32767..32767 and a long
// takes -2147483647..2147483647.
constexpr qint64 kMaxLong = 2147483647;

// The Paradox layout chosen for one engine field. bytes is its width in the record, and writeTable
// advances the record offset by it in defs order. key comes only from an import origin.
struct PxFieldOf {
    char type = pxfAlpha;
    int bytes = 0;
    int decimals = 0; // digits after the point of a BCD field
    bool key = false;
};

// Every message starts with "field NAME". In the child, the catch in writeTable sends this message
// down the pipe with exit status 7.
[[noreturn]] void unfit(const FieldDef& def, const QString& why)
{
    throw UserError(QStringLiteral("field %1 %2").arg(def.name, why));
}

bool isBlobType(int type)
{
    return formats::ParadoxTable::isBlobType(static_cast<PxType>(type));
}

// The engine field kind an import makes of each Paradox type.
enum class Kind { Text, Integer, Date, Logical };

// Collapses engine types into the four kinds an import produces. AutoInc counts as Integer and
// Memo as Text, so fieldOfOrigin accepts a field whose type changed only within one kind.
Kind engineKind(FieldType type)
{
    switch (type) {
    case FieldType::Integer:
    case FieldType::AutoInc:
        return Kind::Integer;
    case FieldType::Date:
        return Kind::Date;
    case FieldType::Logical:
        return Kind::Logical;
    case FieldType::Alpha:
    case FieldType::Memo:
        break;
    }
    return Kind::Text;
}

// The field as the Paradox table it was imported from had it.
PxFieldOf fieldOfOrigin(const FieldDef& def, const store::ParadoxOrigin& origin)
{
    // An unknown origin type is refused before it is cast to the reader's enum.
    if (!formats::ParadoxTable::isKnownType(origin.type))
        unfit(def, QStringLiteral("has the unknown Paradox type %1").arg(origin.type));
    const auto type = static_cast<PxType>(origin.type);
    const int fixed = formats::ParadoxTable::fixedSize(type);
    // Asks engineFieldOf what an import would make of this Paradox type and compares kinds. For
    // example, a Paradox date origin on a field that is now Integer is refused.
    if (engineKind(engineFieldOf({def.name, type, fixed}, false).type) != engineKind(def.type))
        unfit(def, QStringLiteral("is no longer of its Paradox type %1").arg(origin.type));
    // Starts from the type's fixed size. The branches below then set decimals for BCD, check the
    // size of fixed types, or take the size of variable ones.
    PxFieldOf px{static_cast<char>(origin.type), fixed, 0, origin.key};
    // For BCD, origin.size holds the digits after the point, not bytes. px.bytes keeps the fixed
    // size.
    if (origin.type == pxfBCD) {
        if (origin.size < 0 || origin.size > formats::ParadoxTable::kMaxBcdDigits)
            unfit(def, QStringLiteral("has %1 digits after the point, a BCD field at most %2")
                           .arg(origin.size)
                           .arg(formats::ParadoxTable::kMaxBcdDigits));
        px.decimals = origin.size;
    } else if (fixed > 0) {
        if (origin.size != fixed)
            unfit(def, QStringLiteral("has the size %1, its Paradox type %2 is %3 bytes")
                           .arg(origin.size).arg(origin.type).arg(fixed));
    } else {
        // For variable sizes, a blob type takes leastBlobFieldBytes..kMaxBlobFieldBytes in-record
        // bytes and an alpha field takes 1..255.
        const bool blob = isBlobType(origin.type);
        const int least = blob ? formats::ParadoxTable::leastBlobFieldBytes(type) : 1;
        const int most = blob ? formats::ParadoxTable::kMaxBlobFieldBytes : kMaxAlphaWidth;
        if (origin.size < least || origin.size > most)
            unfit(def, QStringLiteral("has the size %1, its Paradox type %2 takes %3 to %4")
                           .arg(origin.size).arg(origin.type).arg(least).arg(most));
        px.bytes = origin.size;
    }
    return px;
}

// A field without origin: the nearest Paradox type of its engine type.
PxFieldOf paradoxFieldOf(const FieldDef& def)
{
    // A field with an origin reproduces the imported layout, key flag included. Every other field
    // gets no key.
    if (def.origin)
        return fieldOfOrigin(def, *def.origin);
    switch (def.type) {
    case FieldType::Alpha:
        // For example, width 30 gives an alpha field of 30 bytes, while width 0 or 300 gives a
        // memo with 40 in-record bytes.
        if (def.width > 0 && def.width <= kMaxAlphaWidth)
            return {pxfAlpha, def.width};
        return {pxfMemoBLOb, kMemoFieldBytes};
    case FieldType::Logical:
        return {pxfLogical, 1};
    case FieldType::Date:
        return {pxfDate, 4};
    case FieldType::Integer:
        return {pxfLong, 4};
    case FieldType::AutoInc:
        return {pxfAutoInc, 4};
    case FieldType::Memo:
        return {pxfMemoBLOb, kMemoFieldBytes};
    }
    // Reached only for a type value outside the cases of the switch.
    return {pxfMemoBLOb, kMemoFieldBytes};
}

// The number of leading key fields; a key field after one that is none cannot be a Paradox key.
int keyFieldsOf(const std::vector<FieldDef>& defs, const std::vector<PxFieldOf>& px)
{
    // Counts the leading run of key fields and then refuses any key after it. Flags true, true,
    // false give 2; true, false, true throws at the third field.
    int keys = 0;
    while (keys < static_cast<int>(px.size()) && px[static_cast<size_t>(keys)].key)
        ++keys;
    for (size_t i = static_cast<size_t>(keys); i < px.size(); ++i) {
        if (px[i].key)
            unfit(defs[i], QStringLiteral("belongs to the key but follows a field that does not"));
    }
    return keys;
}

// Paradox keeps each key once; the key fields lead the record, so their bytes are the key.
class KeysSeen {
public:
    // The key width is the sum of the widths of the leading key fields. Because the record begins
    // with them, the first m_bytes of a record are its key.
    KeysSeen(const std::vector<FieldDef>& defs, const std::vector<PxFieldOf>& px, int keys)
    {
        for (int i = 0; i < keys; ++i) {
            m_bytes += static_cast<size_t>(px[static_cast<size_t>(i)].bytes);
            m_names << defs[static_cast<size_t>(i)].name;
        }
    }

    // With no key fields, m_bytes is 0 and nothing is checked. Keys are compared as their record
    // bytes after encoding and zero padding. row is the 1-based count passed by writeTable.
    void add(const std::vector<char>& record, qint64 row)
    {
        if (m_bytes > 0 && !m_seen.emplace(record.data(), m_bytes).second)
            throw UserError(QStringLiteral("row %1 repeats the key (%2) of an earlier row")
                                .arg(row)
                                .arg(m_names.join(QStringLiteral(", "))));
    }

private:
    size_t m_bytes = 0;
    QStringList m_names;
    std::unordered_set<std::string> m_seen;
};

// The table's code page: as the source had it, else Windows-1250.
int codePageOf(const std::vector<FieldDef>& defs)
{
    // The first field whose origin names a positive code page decides. The other fields are not
    // checked for agreement.
    for (const FieldDef& def : defs) {
        if (def.origin && def.origin->codePage > 0)
            return def.origin->codePage;
    }
    return ParadoxExport::kCodePage;
}

// Text into the bytes of a single-byte code page; a character it lacks is refused.
class CodePageEncoder {
public:
    // Builds the reverse map from character to byte. Index 0 is skipped, so no character maps to
    // byte 0. Replacement characters mark unused bytes and are skipped. When a character appears
    // at several bytes, the lowest byte keeps it.
    explicit CodePageEncoder(int codePage) : m_codePage(codePage)
    {
        const QString characters = platform::singleByteCodePage(codePage);
        // An empty string means the platform has no table for this code page.
        if (characters.isEmpty())
            throw UserError(QStringLiteral("the code page %1 cannot be written").arg(codePage));
        for (int b = 1; b < characters.size(); ++b) {
            if (characters[b] != QChar(QChar::ReplacementCharacter) && !m_bytes.contains(characters[b]))
                m_bytes.insert(characters[b], static_cast<char>(b));
        }
    }

    // Produces one byte per QChar, so the byte count equals text.size(). writeTable also uses this
    // for field names.
    QByteArray encode(const FieldDef& def, const QString& text) const
    {
        QByteArray bytes;
        bytes.reserve(text.size());
        for (const QChar c : text) {
            const auto found = m_bytes.constFind(c);
            if (found == m_bytes.constEnd())
                unfit(def, QStringLiteral("holds \"%1\", which code page %2 cannot hold").arg(c).arg(m_codePage));
            bytes.append(found.value());
        }
        return bytes;
    }

private:
    int m_codePage;
    QHash<QChar, char> m_bytes;
};

// Empty text and the empty date are the blank of a Paradox field.
bool isBlank(const FieldDef& def, const Value& v)
{
    // A value is blank when it is null, empty text, or a Date whose day number is 0. An integer 0
    // in any other field is not blank.
    return v.kind == Value::Kind::Null || (v.kind == Value::Kind::Text && v.text.empty())
        || (def.type == FieldType::Date && v.kind == Value::Kind::Integer && v.number == 0);
}

// compareWritten normalizes both sides, so either blank form matches a blank read back.
Value normalized(const FieldDef& def, const Value& v)
{
    return isBlank(def, v) ? Value{} : v;
}

// The kinds must match. Integers compare by number, null equals null, and every other kind
// compares by text.
bool sameValue(const Value& a, const Value& b)
{
    if (a.kind != b.kind)
        return false;
    if (a.kind == Value::Kind::Integer)
        return a.number == b.number;
    return a.kind == Value::Kind::Null || a.text == b.text;
}

// Digits as a BCD field of these decimals holds them: "-1234.567".
bool fitsBcd(const QString& text, int decimals)
{
    // An optional minus, integer digits and an optional fraction. For decimals 3, "-1234.567"
    // passes if 4 <= kMaxBcdDigits - 3. "1e5", "+1", ".5" and "1.2345" fail.
    static const QRegularExpression form(QStringLiteral("^-?(\\d+)(?:\\.(\\d+))?$"));
    const auto m = form.match(text);
    return m.hasMatch() && m.capturedLength(2) <= decimals && m.capturedLength(1) <= formats::ParadoxTable::kMaxBcdDigits - decimals;
}

// AbortOnBase64DecodingErrors returns an empty result on malformed input, and that is reported as
// unfit.
QByteArray decodedBytes(const FieldDef& def, const Value& v)
{
    const auto decoded = QByteArray::fromBase64Encoding(QByteArray::fromStdString(v.text),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        unfit(def, QStringLiteral("holds no Base64 of bytes"));
    return *decoded;
}

// Both signs have the same bound, so -32768 is refused for a short even though it fits 16 bits.
void putInteger(pxdoc_t* doc, char* at, const FieldDef& def, const PxFieldOf& px, qint64 number)
{
    // Every type that is not short and reaches here, including long and autoincrement, is checked
    // against the long bound.
    const qint64 most = px.type == pxfShort ? kMaxShort : kMaxLong;
    if (number < -most || number > most)
        unfit(def, QStringLiteral("holds %1, beyond a Paradox %2 integer")
                       .arg(number)
                       .arg(px.type == pxfShort ? QStringLiteral("short") : QStringLiteral("long")));
    if (px.type == pxfShort)
        PX_put_data_short(doc, at, 2, static_cast<short>(number));
    else
        PX_put_data_long(doc, at, 4, static_cast<int>(number));
}

// px.bytes is the in-record part handed to pxlib. A negative return names the field.
void putBlob(pxdoc_t* doc, char* at, const FieldDef& def, const PxFieldOf& px, QByteArray bytes)
{
    if (PX_put_data_blob(doc, at, px.bytes, bytes.data(), static_cast<int>(bytes.size())) < 0)
        unfit(def, QStringLiteral("cannot be written into the memo file"));
}

// Puts one engine value into its place in a record; throws naming the field when it does not fit.
void putValue(pxdoc_t* doc, char* at, const FieldDef& def, const PxFieldOf& px, const CodePageEncoder& encoder,
              const Value& v)
{
    // A blank leaves this field's bytes as zeroed by writeTable.
    if (isBlank(def, v))
        return;
    // Non-text values give empty text. The numeric cases below read v.number instead.
    const QString text = v.kind == Value::Kind::Text ? QString::fromStdString(v.text) : QString();
    switch (px.type) {
    case pxfAlpha: {
        const QByteArray bytes = encoder.encode(def, text);
        // The code page is single-byte, so this byte count is the character count.
        if (bytes.size() > px.bytes)
            unfit(def, QStringLiteral("holds %1 characters, its Paradox field %2").arg(bytes.size()).arg(px.bytes));
        std::memcpy(at, bytes.constData(), static_cast<size_t>(bytes.size()));
        return;
    }
    case pxfMemoBLOb:
        putBlob(doc, at, def, px, encoder.encode(def, text));
        return;
    case pxfBLOb:
    case pxfFmtMemoBLOb:
    case pxfOLE:
    case pxfGraphic:
        putBlob(doc, at, def, px, decodedBytes(def, v));
        return;
    case pxfBytes: {
        const QByteArray bytes = decodedBytes(def, v);
        if (bytes.size() > px.bytes)
            unfit(def, QStringLiteral("holds %1 bytes, its Paradox field %2").arg(bytes.size()).arg(px.bytes));
        std::memcpy(at, bytes.constData(), static_cast<size_t>(bytes.size()));
        return;
    }
    // The high bit is always set, so false (0x80) stays distinct from blank (0).
    case pxfLogical:
        *at = static_cast<char>(0x80 | (v.number ? 1 : 0));
        return;
    case pxfDate: {
        // Engine day numbers become Julian days and are shifted by kParadoxDayZero, the day that
        // Paradox date values count from.
        const qint64 day = platform::Dates::fromDays(v.number).toJulianDay() - kParadoxDayZero;
        PX_put_data_long(doc, at, 4, static_cast<int>(day));
        return;
    }
    case pxfCurrency:
    // Currency and Number are stored as doubles. The text must parse completely and be finite, so
    // "inf" and "nan" are refused.
    case pxfNumber: {
        bool ok = false;
        const double number = text.toDouble(&ok);
        if (!ok || !std::isfinite(number))
            unfit(def, QStringLiteral("holds \"%1\", no number").arg(text));
        PX_put_data_double(doc, at, 8, number);
        return;
    }
    case pxfBCD: {
        if (!fitsBcd(text, px.decimals))
            unfit(def, QStringLiteral("holds \"%1\", which a BCD field of %2 digits after the point cannot hold")
                           .arg(text)
                           .arg(px.decimals));
        // fitsBcd let through only ASCII digits, '-' and '.', so toLatin1 loses nothing.
        QByteArray digits = text.toLatin1();
        PX_put_data_bcd(doc, at, px.decimals, digits.data());
        return;
    }
    case pxfTime: {
        // timeOfText gives milliseconds, which are stored as a long.
        const std::optional<qint64> ms = timeOfText(text);
        if (!ms)
            unfit(def, QStringLiteral("holds \"%1\", no time").arg(text));
        PX_put_data_long(doc, at, 4, static_cast<int>(*ms));
        return;
    }
    case pxfTimestamp: {
        const std::optional<double> ms = timestampOfText(text);
        if (!ms)
            unfit(def, QStringLiteral("holds \"%1\", no timestamp").arg(text));
        PX_put_data_double(doc, at, 8, *ms);
        return;
    }
    // The remaining types (short, long and autoincrement among them) go to the range check in
    // putInteger.
    default:
        putInteger(doc, at, def, px, v.number);
    }
}

// The child's work: the table written with pxlib. Its exit status says whether
// that went well; a reason goes down the pipe.
int writeTable(store::Session& session, const QString& alias, const QString& tableName, const QString& dbPath,
               const QString& mbPath, int reasons)
{
    // Sends the reason down the pipe and returns the status for _exit. The write result is
    // ignored, because the exit status alone already tells the parent about the failure.
    auto fail = [reasons](const std::string& reason, int status) {
        [[maybe_unused]] const ssize_t written = ::write(reasons, reason.data(), reason.size());
        return status;
    };
    try {
        store::Table table(session, alias, tableName);
        table.open();
        const std::vector<FieldDef> defs = table.fields();
        std::vector<PxFieldOf> px;
        for (const FieldDef& def : defs)
            px.push_back(paradoxFieldOf(def));
        const int keys = keyFieldsOf(defs, px);
        const int codePage = codePageOf(defs);
        const CodePageEncoder encoder(codePage);
        pxdoc_t* doc = PX_new();
        const int n = static_cast<int>(defs.size());
        // The field array and each name come from doc->malloc, which is pxlib's allocator for this
        // document.
        auto* fields = static_cast<pxfield_t*>(doc->malloc(doc, sizeof(pxfield_t) * static_cast<size_t>(n), "fields"));
        bool memos = false;
        for (int i = 0; i < n; ++i) {
            const PxFieldOf& f = px[static_cast<size_t>(i)];
            // Field names are encoded in the table's code page too. The copy takes size+1 bytes to
            // include the NUL that QByteArray keeps after its data.
            const QByteArray name = encoder.encode(defs[static_cast<size_t>(i)], defs[static_cast<size_t>(i)].name);
            fields[i].px_fname = static_cast<char*>(doc->malloc(doc, static_cast<size_t>(name.size()) + 1, "name"));
            std::memcpy(fields[i].px_fname, name.constData(), static_cast<size_t>(name.size()) + 1);
            fields[i].px_ftype = f.type;
            fields[i].px_flen = f.bytes;
            fields[i].px_fdc = f.decimals;
            // A memo file is created only if some field is a blob type.
            memos = memos || isBlobType(f.type);
        }
        // A table with key fields is created as an indexed DB file, any other as a non-indexed
        // one.
        if (PX_create_file(doc, fields, n, QFile::encodeName(dbPath).constData(),
                           keys > 0 ? pxfFileTypIndexDB : pxfFileTypNonIndexDB) < 0)
            return fail("pxlib cannot create the table", 2);
        if (keys > 0 && PX_set_value(doc, "numprimkeys", static_cast<float>(keys)) < 0)
            return fail("pxlib cannot set the key", 2);
        PX_set_parameter(doc, "tablename", QFile::encodeName(tableName).constData());
        if (PX_set_value(doc, "codepage", static_cast<float>(codePage)) < 0)
            return fail("pxlib cannot set the code page", 3);
        if (memos && PX_set_blob_file(doc, QFile::encodeName(mbPath).constData()) < 0)
            return fail("pxlib cannot create the memo file", 4);
        // One record buffer is sized by pxlib and zeroed for each row, so every blank field stays
        // zero.
        std::vector<char> record(static_cast<size_t>(PX_get_recordsize(doc)));
        KeysSeen keysSeen(defs, px, keys);
        qint64 row = 0;
        for (table.first(); !table.eof(); table.next()) {
            std::fill(record.begin(), record.end(), 0);
            int offset = 0;
            for (int i = 0; i < n; ++i) {
                putValue(doc, record.data() + offset, defs[static_cast<size_t>(i)], px[static_cast<size_t>(i)], encoder,
                         table.value(i));
                offset += px[static_cast<size_t>(i)].bytes;
            }
            // The key is checked after the whole record is built, and before the record is
            // written.
            keysSeen.add(record, ++row);
            if (PX_put_record(doc, record.data()) < 0)
                return fail("pxlib cannot write a record", 6);
        }
        PX_close(doc);
        PX_delete(doc);
        return 0;
    } catch (const UserError& error) {
        return fail(error.message().toStdString(), 7);
    }
}

// Waits for the child, reading its reason; a child silent too long is stopped.
QString awaitChild(pid_t child, int reasons)
{
    // The reason is capped: appending stops once it holds 4096 bytes, so it keeps at most 4096 +
    // 511.
    QByteArray reason;
    pollfd fd{reasons, POLLIN, 0};
    for (;;) {
        // Each chunk of data restarts the 120 s wait, so only that long a silence counts, not the
        // total time. read returns 0 once every write end is closed, which happens when the child
        // exits.
        const int ready = ::poll(&fd, 1, kChildSilenceMs);
        // On a timeout the child is killed. waitpid below then reaps it, and its status reports
        // signal 9.
        if (ready == 0) {
            ::kill(child, SIGKILL);
            break;
        }
        char buffer[512];
        const ssize_t got = ::read(reasons, buffer, sizeof buffer);
        if (got <= 0)
            break;
        if (reason.size() < 4096)
            reason.append(buffer, got);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // An empty result means success. A signal, a reason from the pipe, or a bare nonzero status
    // becomes the failure text.
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
        return {};
    if (!WIFEXITED(status))
        return QStringLiteral("the Paradox writer stopped (signal %1)").arg(WTERMSIG(status));
    return reason.isEmpty() ? QStringLiteral("the Paradox writer failed (%1)").arg(WEXITSTATUS(status))
                            : QString::fromUtf8(reason);
}

// What of the fields, key and code page pxlib did not write as asked.
QStringList writtenLayoutProblems(const formats::ParadoxTable& written, const std::vector<FieldDef>& defs)
{
    // Expects as many written fields as defs; compareWritten checks this before calling.
    QStringList problems;
    std::vector<PxFieldOf> px;
    for (const FieldDef& def : defs)
        px.push_back(paradoxFieldOf(def));
    for (size_t i = 0; i < defs.size(); ++i) {
        const formats::ParadoxTable::Field& f = written.fields()[i];
        // The type byte is compared as unsigned, so types above 127 still match. Size and decimals
        // must match too.
        if (static_cast<int>(f.type) != static_cast<unsigned char>(px[i].type) || f.size != px[i].bytes
            || f.decimals != px[i].decimals)
            problems << QStringLiteral("field %1 was written as type %2 of %3 bytes")
                            .arg(defs[i].name)
                            .arg(static_cast<int>(f.type))
                            .arg(f.size);
    }
    if (written.keyFields() != keyFieldsOf(defs, px))
        problems << QStringLiteral("the written table has %1 key fields").arg(written.keyFields());
    if (written.codePage() != codePageOf(defs))
        problems << QStringLiteral("the written table has the code page %1").arg(written.codePage());
    return problems;
}

// Reads the written file with our reader and counts, per field, the values that differ.
QStringList compareWritten(store::Table& table, const QString& dbPath, ParadoxExportReport& report)
{
    // Walks the written file and the source in step. A written row past the end of the source
    // counts against every field, and so does each source row left over. With 5 source rows and 3
    // written rows, every field gets 2.
    formats::ParadoxTable written(dbPath);
    written.open();
    // The code page goes into the report as it was read back from the written file.
    report.codePage = written.codePage();
    const auto& defs = table.fields();
    if (written.fields().size() != defs.size())
        return {QStringLiteral("the written table has %1 fields").arg(written.fields().size())};
    QStringList wrong = writtenLayoutProblems(written, defs);
    if (!wrong.isEmpty())
        return wrong;
    std::vector<qint64> perField(defs.size(), 0);
    table.first();
    while (written.next()) {
        for (size_t i = 0; i < defs.size(); ++i) {
            // The value read back goes through the same conversion an import uses and is
            // normalized before it is compared.
            const Value back = engineValueOf(written.fields()[i], written.value(static_cast<int>(i)));
            const Value mine = normalized(defs[i], table.eof() ? Value{} : table.value(static_cast<int>(i)));
            if (table.eof() || !sameValue(normalized(defs[i], back), mine))
                ++perField[i];
        }
        if (!table.eof())
            table.next();
    }
    // The row count in the report is the records read back, not the source rows.
    report.rows = written.recordsRead();
    for (; !table.eof(); table.next()) {
        for (qint64& d : perField)
            ++d;
    }
    QStringList differing;
    for (size_t i = 0; i < perField.size(); ++i) {
        report.differences += perField[i];
        if (perField[i] > 0)
            differing << QStringLiteral("%1 (%2)").arg(defs[i].name).arg(perField[i]);
    }
    return differing;
}

void moveInto(const QString& built, const QString& target)
{
    // rename replaces an existing target file in one step.
    if (::rename(QFile::encodeName(built).constData(), QFile::encodeName(target).constData()) != 0)
        throw UserError(QStringLiteral("%1 cannot be moved to %2.").arg(built, target));
}

QString existingFile(const QString& directory, const QString& name)
{
    // The lookup ignores case, so an existing "cust.db" is replaced under its own name instead of
    // getting "CUST.DB" beside it.
    for (const QString& entry : QDir(directory).entryList(QDir::Files)) {
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return QDir(directory).filePath(entry);
    }
    return {};
}

// The primary index (.PX) and secondary indexes (.Xnn, .Ynn) of a replaced
// table describe its old rows; left beside the new table they would be taken
// for its indexes.
void removeIndexesOf(const QString& directory, const QString& stem)
{
    // The suffix is PX, or X or Y followed by two hex digits. CUST.PX and CUST.X0A are removed,
    // CUST.TXT is kept, and symlinks are not touched.
    static const QRegularExpression indexSuffix(QStringLiteral("^(PX|[XY][0-9A-F]{2})$"),
                                                QRegularExpression::CaseInsensitiveOption);
    for (const QFileInfo& entry : QDir(directory).entryInfoList(QDir::Files | QDir::NoSymLinks)) {
        if (entry.completeBaseName().compare(stem, Qt::CaseInsensitive) == 0
            && indexSuffix.match(entry.suffix()).hasMatch())
            QFile::remove(entry.filePath());
    }
}

} // namespace

ParadoxExport::ParadoxExport(store::Session& session, QString alias, Progress progress)
    : m_session(session), m_alias(std::move(alias)), m_progress(std::move(progress))
{
}

std::vector<ParadoxExportReport> ParadoxExport::run(const QString& targetDirectory, bool replace)
{
    // The target directory is created if missing. Scratch directories from earlier runs are
    // removed before any table starts.
    if (!QDir().mkpath(targetDirectory))
        throw UserError(QStringLiteral("The directory %1 cannot be made.").arg(targetDirectory));
    removeStaleParadoxScratch(targetDirectory);
    const QStringList tables = tablesOfAlias();
    std::vector<ParadoxExportReport> reports;
    // Every table gets a report, failed ones included. Progress reads, for example, "table 2 of 5:
    // cust.db".
    for (qsizetype i = 0; i < tables.size(); ++i) {
        ParadoxExportReport report;
        report.tableName = tables[i];
        if (m_progress)
            m_progress(QStringLiteral("table %1 of %2: %3").arg(i + 1).arg(tables.size()).arg(tables[i]));
        QElapsedTimer timer;
        timer.start();
        try {
            exportTable(tables[i], targetDirectory, replace, report);
        } catch (const UserError& error) {
            report.failure = error.message();
        }
        // The time is recorded for failed tables as well.
        report.milliseconds = timer.elapsed();
        reports.push_back(report);
    }
    return reports;
}

QStringList ParadoxExport::tablesOfAlias() const
{
    // Server aliases list the table names of their schema. Directory aliases list the *.db files
    // that are not symlinks, sorted by name, so the names carry ".db".
    if (m_session.isOnServer(m_alias)) {
        const store::pg::Lease conn = m_session.sharedServer(m_alias);
        return store::PgTable::tableNames(conn.get(), m_session.schemaOf(m_alias));
    }
    return QDir(m_session.directoryOf(m_alias))
        .entryList({QStringLiteral("*.db")}, QDir::Files | QDir::NoSymLinks, QDir::Name);
}

void ParadoxExport::exportTable(const QString& tableName, const QString& targetDirectory, bool replace,
                                ParadoxExportReport& report)
{
    // For example, "cust.db" gives the stem "cust", and the files written are named stem + ".DB"
    // and stem + ".MB".
    const QString stem = QFileInfo(tableName).completeBaseName();
    const QString oldDb = existingFile(targetDirectory, stem + QStringLiteral(".DB"));
    // An existing table without --replace is refused before any work is done.
    if (!oldDb.isEmpty() && !replace)
        throw UserError(QStringLiteral("%1 exists already; --replace replaces it.").arg(oldDb));
    // The new files stay in this scratch directory until they pass the comparison.
    const platform::ScratchDirectory scratch(targetDirectory, platform::kParadoxScratch);
    if (!scratch.isValid())
        throw UserError(QStringLiteral("No scratch directory can be made in %1.").arg(targetDirectory));
    const QString db = QDir(scratch.path()).filePath(stem + QStringLiteral(".DB"));
    const QString mb = QDir(scratch.path()).filePath(stem + QStringLiteral(".MB"));

    int pipeEnds[2];
    // O_CLOEXEC keeps the pipe out of programs that get executed. The parent closes its write end
    // after the fork so that its reads see the end when the child exits.
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0)
        throw UserError(QStringLiteral("No pipe for the Paradox writer."));
    // pxlib runs in a child process, so a crash or a hang while writing becomes a failure in this
    // table's report.
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(pipeEnds[0]);
        ::close(pipeEnds[1]);
        throw UserError(QStringLiteral("The Paradox writer cannot be started."));
    }
    if (child == 0) {
        ::close(pipeEnds[0]);
        // The parent's connections to a server stay the parent's: a copy of the session makes its own.
        store::Session own = m_session;
        ::_exit(writeTable(own, m_alias, tableName, db, mb, pipeEnds[1]));
    }
    ::close(pipeEnds[1]);
    // The child's exit status and reason decide whether anything is compared at all.
    const QString failure = awaitChild(child, pipeEnds[0]);
    ::close(pipeEnds[0]);
    if (!failure.isEmpty())
        throw UserError(QStringLiteral("%1: %2.").arg(tableName, failure));

    // The parent reopens the source with its own session and compares it with the file the child
    // wrote.
    store::Table table(m_session, m_alias, tableName);
    table.open();
    report.fields = static_cast<int>(table.fields().size());
    const QStringList differing = compareWritten(table, db, report);
    table.close();
    // A difference throws before anything is moved, so no target file has changed yet.
    if (!differing.isEmpty())
        throw UserError(QStringLiteral("%1: values read back differ in %2; nothing was written.")
                            .arg(tableName, differing.join(QStringLiteral(", "))));
    // The memo file first: a table is never in place without the memos it points into.
    const QString oldMb = existingFile(targetDirectory, stem + QStringLiteral(".MB"));
    // True only when the child created a memo file, which it does when some field is a blob type.
    const bool hasMemos = QFileInfo::exists(mb);
    if (hasMemos)
        moveInto(mb, oldMb.isEmpty() ? QDir(targetDirectory).filePath(stem + QStringLiteral(".MB")) : oldMb);
    // The table is moved onto the existing file's own name when there is one.
    moveInto(db, oldDb.isEmpty() ? QDir(targetDirectory).filePath(stem + QStringLiteral(".DB")) : oldDb);
    // A new table without memos drops the old memo file, but only after the new table is in place.
    if (!hasMemos && !oldMb.isEmpty())
        QFile::remove(oldMb);
    // Index files are removed only when an existing table was replaced.
    if (!oldDb.isEmpty())
        removeIndexesOf(targetDirectory, stem);
}

} // namespace vigilo::tools
