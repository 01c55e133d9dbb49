/*
 * Checks a Paradox table reader, ParadoxTable, against tables written by pxlib through fixture
 * helpers, against an old-format table written by a test helper, and against copies of pxlib
 * output with chosen bytes overwritten. Each test writes files into a temporary directory and then
 * opens them. It walks the records with rewind, next and value, and compares each value through a
 * text rendering, so the kind and the payload are checked together. The typeCases table holds one
 * field of each type with the cell written and the value expected, and the fixture turns it into a
 * one-row table. The damage tests expect store::EngineError, with a message that names the file
 * and the fault.
 */
#include "PxFixture.h"

#include "formats/ParadoxTable.h"
#include "platform/Codec.h"
#include "store/EngineError.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

extern "C" {
#include <paradox.h>
}

#include <gtest/gtest.h>

using namespace vigilo;
using formats::ParadoxTable;
using formats::ParadoxValue;
using test::PxCell;
using test::PxField;
using test::PxTable;

namespace {

// Gives the CP1250 bytes of a UTF-8 literal, the form the tables below store their text in; the
// first test shows that a table written without a code page reports 1250.
QByteArray cp1250(const char* utf8) { return platform::toCp1250(QString::fromUtf8(utf8)); }

// Expected-value builders: each sets the kind and the one payload member that kind uses, and
// leaves the rest as a default ParadoxValue has them.
ParadoxValue blank() { return {}; }
ParadoxValue integer(qint64 n) { ParadoxValue v; v.kind = ParadoxValue::Kind::Integer; v.integer = n; return v; }
ParadoxValue real(double d) { ParadoxValue v; v.kind = ParadoxValue::Kind::Real; v.real = d; return v; }
ParadoxValue text(const char* utf8) { ParadoxValue v; v.kind = ParadoxValue::Kind::Text; v.text = QString::fromUtf8(utf8); return v; }
ParadoxValue bytes(const QByteArray& b) { ParadoxValue v; v.kind = ParadoxValue::Kind::Bytes; v.bytes = b; return v; }

// Renders kind and payload as one string, so EXPECT_EQ compares both and prints a readable
// difference. Reals go through std::to_string with six decimals, so 0.1 shows as "real 0.100000",
// and reals that differ only past the sixth decimal compare equal.
std::string shown(const ParadoxValue& v)
{
    switch (v.kind) {
    case ParadoxValue::Kind::Blank: return "blank";
    case ParadoxValue::Kind::Integer: return "integer " + std::to_string(v.integer);
    case ParadoxValue::Kind::Real: return "real " + std::to_string(v.real);
    case ParadoxValue::Kind::Text: return "text '" + v.text.toStdString() + "'";
    case ParadoxValue::Kind::Bytes: return "bytes " + v.bytes.toHex().toStdString();
    }
    // Reached only for a kind outside the listed cases; the empty string then differs from every
    // rendering above.
    return {};
}

// One field of every type, written by pxlib, and what the reader must give.
struct TypeCase {
    // Label streamed into each failure message; leftOut also matches on it.
    const char* what;
    PxField field;
    // Cell handed to pxlib; std::monostate writes a blank.
    PxCell stored;
    ParadoxValue expected;
};

// The sentence is 40 characters and one byte each in CP1250, so 400 copies give 16000 bytes, far
// more than the field's leader can hold.
QByteArray longMemo()
{
    QByteArray memo;
    for (int i = 0; i < 400; ++i)
        memo += cp1250("Příliš žluťoučký kůň úpěl ďábelské ódy. ");
    return memo;
}

const std::vector<TypeCase>& typeCases()
{
    // Order matters: everyType adds fields in this order and the tests index columns by it. Dates,
    // times and logicals come back as raw integers. For example, 13 h 5 min 7.25 s is 46800000 +
    // 300000 + 7000 + 250 = 47107250 ms. BCD comes back as decimal text. Plain memos come back as
    // decoded text, while formatted memo, OLE and binary come back as bytes.
    static const std::vector<TypeCase> cases = {
        {"alpha", {"Jmeno", pxfAlpha, 20}, cp1250("Žluťoučký kůň"), text("Žluťoučký kůň")},
        {"alpha blank", {"Prazdne", pxfAlpha, 10}, std::monostate{}, blank()},
        {"date", {"Datum", pxfDate, 4}, test::pxDay(2008, 3, 5), integer(test::pxDay(2008, 3, 5))},
        {"date blank", {"BezData", pxfDate, 4}, std::monostate{}, blank()},
        {"short negative", {"Kratke", pxfShort, 2}, -1234LL, integer(-1234)},
        {"short zero", {"Nula", pxfShort, 2}, 0LL, integer(0)},
        {"long", {"Dlouhe", pxfLong, 4}, 2000000000LL, integer(2000000000)},
        {"long negative", {"Zaporne", pxfLong, 4}, -7LL, integer(-7)},
        {"number", {"Cislo", pxfNumber, 8}, 0.1, real(0.1)},
        {"number negative", {"Minus", pxfNumber, 8}, -12345.678, real(-12345.678)},
        {"money", {"Cena", pxfCurrency, 8}, 199990.5, real(199990.5)},
        {"logical true", {"Ano", pxfLogical, 1}, 1LL, integer(1)},
        {"logical false", {"Ne", pxfLogical, 1}, 0LL, integer(0)},
        {"logical blank", {"Nevim", pxfLogical, 1}, std::monostate{}, blank()},
        {"time", {"Cas", pxfTime, 4}, 13LL * 3600000 + 5 * 60000 + 7000 + 250, integer(47107250)},
        {"time blank", {"BezCasu", pxfTime, 4}, std::monostate{}, blank()},
        {"timestamp", {"Okamzik", pxfTimestamp, 8}, double(test::pxDay(2024, 2, 29)) * 86400000.0 + 3600000.0,
         real(double(test::pxDay(2024, 2, 29)) * 86400000.0 + 3600000.0)},
        {"autoincrement", {"Poradi", pxfAutoInc, 4}, 42LL, integer(42)},
        {"BCD", {"Presne", pxfBCD, 2}, QByteArray("0.12"), text("0.12")},
        {"BCD negative", {"PresneMinus", pxfBCD, 3}, QByteArray("-1234.567"), text("-1234.567")},
        {"bytes", {"Bajty", pxfBytes, 6}, QByteArray("\x01\x00\xFF\x10\x20\x30", 6), bytes(QByteArray("\x01\x00\xFF\x10\x20\x30", 6))},
        {"memo in the record", {"Poznamka", pxfMemoBLOb, 30}, cp1250("krátká"), text("krátká")},
        {"memo in the memo file", {"Dlouha", pxfMemoBLOb, 20}, longMemo(), ParadoxValue{ParadoxValue::Kind::Text, 0, 0, platform::fromCp1250(longMemo()), {}}},
        {"memo blank", {"Nic", pxfMemoBLOb, 15}, std::monostate{}, blank()},
        {"binary", {"Binarni", pxfBLOb, 12}, QByteArray(3000, '\x5A'), bytes(QByteArray(3000, '\x5A'))},
        {"formatted memo", {"Format", pxfFmtMemoBLOb, 12}, QByteArray("{\\rtf1 x}"), bytes(QByteArray("{\\rtf1 x}"))},
        {"OLE", {"Ole", pxfOLE, 12}, QByteArray(100, '\x07'), bytes(QByteArray(100, '\x07'))},
    };
    return cases;
}

// Each test gets its own temporary directory, removed with the fixture, so every table and the
// memo file written beside it go away after the test.
class ParadoxReaderTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString path(const QString& name) const { return dir.path() + QLatin1Char('/') + name; }

    // Every row of the table, every field.
    static std::vector<std::vector<ParadoxValue>> rowsOf(ParadoxTable& table)
    {
        std::vector<std::vector<ParadoxValue>> rows;
        // Rewinding first reads the whole table even after next has already advanced it.
        table.rewind();
        while (table.next()) {
            std::vector<ParadoxValue> row;
            for (int i = 0; i < static_cast<int>(table.fields().size()); ++i)
                row.push_back(table.value(i));
            rows.push_back(row);
        }
        return rows;
    }

    // pxlib's writer spoils a shared memo block of a protected table when it
    // adds a further small memo to it: the protected case keeps the first.
    static bool leftOut(const TypeCase& c, bool forProtected)
    {
        // Matches on the case labels, so renaming either case in typeCases quietly puts it back
        // into the protected table.
        return forProtected && (std::string(c.what) == "OLE" || std::string(c.what) == "formatted memo");
    }

    // Fields and cells are pushed in the same loop, so cell i of the single row always belongs to
    // field i, with or without the left-out cases.
    PxTable everyType(bool forProtected = false) const
    {
        PxTable t;
        std::vector<PxCell> row;
        for (const TypeCase& c : typeCases()) {
            if (leftOut(c, forProtected))
                continue;
            t.fields.push_back(c.field);
            row.push_back(c.stored);
        }
        t.rows.push_back(row);
        return t;
    }
};

// The table holds every type at once, and each field is checked for its name, its pxlib type code
// and its value.
TEST_F(ParadoxReaderTest, ReadsEveryFieldTypeAsPxlibWroteIt)
{
    test::writeWithPxlib(path(QStringLiteral("Typy.DB")), everyType());
    ParadoxTable table(path(QStringLiteral("Typy.DB")));
    table.open();
    // ASSERT because the loop below indexes fields and row cells by case position.
    ASSERT_EQ(table.fields().size(), typeCases().size());
    const auto rows = rowsOf(table);
    ASSERT_EQ(rows.size(), 1u);
    for (size_t i = 0; i < typeCases().size(); ++i) {
        const TypeCase& c = typeCases()[i];
        EXPECT_EQ(table.fields()[i].name, QString::fromStdString(c.field.name)) << c.what;
        // Compared as int with pxlib's constant, so the reader's type enum must carry pxlib's
        // numeric codes.
        EXPECT_EQ(static_cast<int>(table.fields()[i].type), c.field.type) << c.what;
        EXPECT_EQ(shown(rows[0][i]), shown(c.expected)) << c.what;
    }
    EXPECT_EQ(table.codePage(), 1250);
    EXPECT_FALSE(table.isProtected());
}

// The password is set only when writing; open is called without one, and the memos must still read
// back.
TEST_F(ParadoxReaderTest, ReadsAProtectedTableWithItsMemos)
{
    PxTable t = everyType(true);
    t.password = "tajne";
    test::writeWithPxlib(path(QStringLiteral("Prijeti.DB")), t);
    ParadoxTable table(path(QStringLiteral("Prijeti.DB")));
    table.open();
    EXPECT_TRUE(table.isProtected());
    const auto rows = rowsOf(table);
    ASSERT_EQ(rows.size(), 1u);
    // Advances only for the cases everyType kept, so column positions line up with typeCases minus
    // the left-out ones.
    size_t field = 0;
    for (const TypeCase& c : typeCases()) {
        if (!leftOut(c, true)) {
            EXPECT_EQ(shown(rows[0][field++]), shown(c.expected)) << c.what;
        }
    }
}

// The same text is stored under two code pages, and both must decode to the same QString.
TEST_F(ParadoxReaderTest, DecodesTextAndFieldNamesInTheCodePageOfTheHeader)
{
    struct Case {
        int codePage;
        QByteArray encoded;
    };
    const QString czech = QStringLiteral("Řízení čtyřkolky, ďábelské úskalí");
    const std::vector<Case> cases = {
        {1250, platform::toCp1250(czech)},
        {852, test::encoded(czech, "CP852")},
    };
    // Each of the 33 characters became one byte, so the text fits the 60-byte alpha field
    // unchanged.
    ASSERT_EQ(cases[1].encoded.size(), czech.size());
    for (const Case& c : cases) {
        PxTable t;
        t.codePage = c.codePage;
        // The memo field of size 11 keeps a one-byte leader, so the 33-byte text must leave the
        // record, and decoding the memo contents is tested along with the alpha field.
        t.fields = {{"Pozn\xE1mka", pxfAlpha, 60}, {"Memo", pxfMemoBLOb, 11}};
        // The name bytes differ between the two code pages, yet both must read back as "Poznámka",
        // so field names are decoded with the header's code page too.
        if (c.codePage == 852)
            t.fields[0].name = "Pozn\xA0mka"; // á in 852
        t.rows = {{c.encoded, c.encoded}};
        const QString file = path(QStringLiteral("T%1.DB").arg(c.codePage));
        test::writeWithPxlib(file, t);
        ParadoxTable table(file);
        table.open();
        // The header must report the code page it was written with.
        EXPECT_EQ(table.declaredCodePage(), c.codePage);
        EXPECT_EQ(table.fields()[0].name, QStringLiteral("Poznámka")) << c.codePage;
        ASSERT_TRUE(table.next());
        EXPECT_EQ(table.value(0).text, czech) << c.codePage;
        EXPECT_EQ(table.value(1).text, czech) << c.codePage;
    }
}

// Covers 0 records, where next must yield nothing at once, 1 record, and 5000 records, which span
// many blocks.
TEST_F(ParadoxReaderTest, WalksEmptyAndManyBlockTablesInOrder)
{
    for (const int count : {0, 1, 5000}) {
        PxTable t;
        // One key field, read back through keyFields.
        t.keyFields = 1;
        t.fields = {{"PORADI", pxfLong, 4}, {"CIS_ZAK", pxfAlpha, 10}};
        for (int i = 1; i <= count; ++i)
            t.rows.push_back({static_cast<long long>(i), QByteArray::number(i)});
        const QString file = path(QStringLiteral("R%1.DB").arg(count));
        test::writeWithPxlib(file, t);
        ParadoxTable table(file);
        table.open();
        EXPECT_EQ(table.headerRecordCount(), count);
        EXPECT_EQ(table.keyFields(), 1);
        qint64 seen = 0;
        bool inOrder = true;
        table.rewind();
        while (table.next()) {
            ++seen;
            // The && keeps the flag false after the first row out of place, while counting still
            // goes on to the end.
            inOrder = inOrder && table.value(0).integer == seen && table.value(1).text == QString::number(seen);
        }
        EXPECT_EQ(seen, count);
        EXPECT_TRUE(inOrder) << count;
    }
}

// The table comes from the fixture's own old-format writer rather than pxlib, and it reports file
// version 4 and declared code page 0.
TEST_F(ParadoxReaderTest, ReadsTheOldFormatWrittenFromTheDescription)
{
    PxTable t;
    t.fields = {{"CIS_ZAK", pxfAlpha, 10}, {"POCET", pxfShort, 2}, {"SUMA", pxfLong, 4},
                {"DATUM", pxfDate, 4}, {"CENA", pxfNumber, 8}, {"PRODANO", pxfLogical, 1}};
    // Row i holds "Zi", i - 50, i * 100000, the day after 1999-12-31 plus i, -0.5 * i and i % 2.
    // For example, row 0 is "Z0", -50, 0, that day, -0.0 and 0.
    for (int i = 0; i < 100; ++i)
        t.rows.push_back({QByteArray("Z") + QByteArray::number(i), static_cast<long long>(i - 50),
                          static_cast<long long>(i * 100000), test::pxDay(1999, 12, 31) + i, -0.5 * i,
                          static_cast<long long>(i % 2)});
    // A 101st row blank in every field, including the numeric and logical ones.
    t.rows.push_back({std::monostate{}, std::monostate{}, std::monostate{}, std::monostate{}, std::monostate{},
                      std::monostate{}});
    // Blocks chained 3, 1, 2: the walk follows the chain, not the file.
    test::writeOldFormat(path(QStringLiteral("Stare.DB")), t, {3, 1, 2}, 40);
    ParadoxTable table(path(QStringLiteral("Stare.DB")));
    table.open();
    EXPECT_EQ(table.fileVersion(), 4);
    EXPECT_EQ(table.declaredCodePage(), 0);
    const auto rows = rowsOf(table);
    ASSERT_EQ(rows.size(), 101u);
    for (int i = 0; i < 100; ++i) {
        const auto& r = rows[static_cast<size_t>(i)];
        EXPECT_EQ(r[0].text, QStringLiteral("Z%1").arg(i));
        EXPECT_EQ(r[1].integer, i - 50);
        EXPECT_EQ(r[2].integer, i * 100000);
        EXPECT_EQ(r[3].integer, test::pxDay(1999, 12, 31) + i);
        // For row 0 the stored value -0.5 * 0 is negative zero, but the expected value is positive
        // zero. Its rendering "real 0.000000" differs from "real -0.000000", so the reader must
        // not give back a negative zero there.
        EXPECT_EQ(shown(r[4]), shown(i == 0 ? real(0.0) : real(-0.5 * i)));
        EXPECT_EQ(r[5].integer, i % 2);
    }
    // A blank must come back as Kind::Blank, not as zero or empty text.
    for (const ParadoxValue& v : rows[100])
        EXPECT_TRUE(v.isBlank()) << shown(v);
}

// A memo field keeps a leader of 1 to 240 bytes before its ten-byte pointer,
// a binary, formatted memo, OLE or graphic field one of 0 to 240: the Paradox
// engine writes the latter three with no leader at all (size 10).
TEST_F(ParadoxReaderTest, ReadsBlobFieldsOfEverySizeTheFormatAllows)
{
    struct Case {
        const char* what;
        char type;
        int size;
    };
    // Sizes at both ends of each allowed range: 11 and 250 for memo, 10 for the types that may
    // have no leader, and 250 for formatted memo.
    const std::vector<Case> cases = {
        {"memo, leader of one byte", pxfMemoBLOb, 11},    {"memo, longest leader", pxfMemoBLOb, 250},
        {"binary without leader", pxfBLOb, 10},           {"formatted memo without leader", pxfFmtMemoBLOb, 10},
        {"OLE without leader", pxfOLE, 10},               {"graphic without leader", pxfGraphic, 10},
        {"formatted memo, longest leader", pxfFmtMemoBLOb, 250},
    };
    // In the record, in a block shared with other small ones, in blocks of its own, blank.
    const std::vector<QByteArray> values = {QByteArray("abc"), QByteArray("{\\rtf1 ") + QByteArray(300, 'r') + '}',
                                            QByteArray(5000, 'L'), QByteArray()};
    // Each case writes four rows, one per value: a short one, a 300-odd-byte one, a 5000-byte one
    // and a blank.
    for (const Case& c : cases) {
        PxTable t;
        t.fields = {{"CIS_ZAK", pxfAlpha, 10}, {"OBSAH", c.type, c.size}};
        for (size_t i = 0; i < values.size(); ++i) {
            // A graphic in blocks of its own has a header of its own: not this case's business.
            const bool skip = c.type == pxfGraphic && values[i].size() > 2048;
            t.rows.push_back({QByteArray::number(static_cast<int>(i)),
                              values[i].isEmpty() || skip ? PxCell{std::monostate{}} : PxCell{values[i]}});
        }
        // The type code and size in the name keep each case's file apart within the shared
        // directory.
        const QString file = path(QStringLiteral("Velikost%1_%2.DB").arg(static_cast<int>(c.type)).arg(c.size));
        test::writeWithPxlib(file, t);
        ParadoxTable table(file);
        try {
            table.open();
            const auto rows = rowsOf(table);
            ASSERT_EQ(rows.size(), values.size()) << c.what;
            // The declared size must read back unchanged.
            EXPECT_EQ(table.fields()[1].size, c.size) << c.what;
            for (size_t i = 0; i < values.size(); ++i) {
                // The expected value is derived from the cell actually written, so a skipped
                // graphic value or an empty one expects blank. The values are ASCII, so Latin-1
                // decoding gives the same text as the table's code page.
                const QByteArray stored = std::get_if<QByteArray>(&t.rows[i][1]) ? std::get<QByteArray>(t.rows[i][1]) : QByteArray();
                const ParadoxValue expected = stored.isEmpty() ? blank()
                    : c.type == pxfMemoBLOb ? ParadoxValue{ParadoxValue::Kind::Text, 0, 0, QString::fromLatin1(stored), {}}
                                            : bytes(stored);
                EXPECT_EQ(shown(rows[i][1]), shown(expected)) << c.what << ", value " << i;
            }
        } catch (const store::EngineError& error) {
            // An EngineError fails only this case and names it, so the later cases still run.
            ADD_FAILURE() << c.what << ": " << error.message().toStdString();
        }
    }
}

// Sizes the format has for no blob type are damage, named with the field.
TEST_F(ParadoxReaderTest, RefusesBlobFieldSizesTheFormatDoesNotAllow)
{
    struct Case {
        const char* what;
        char type;
        int size;
    };
    const std::vector<Case> cases = {
        {"memo without leader", pxfMemoBLOb, 10}, {"binary shorter than its pointer", pxfBLOb, 9},
        {"graphic shorter than its pointer", pxfGraphic, 9}, {"memo with a leader beyond 240", pxfMemoBLOb, 251},
        {"OLE with a leader beyond 240", pxfOLE, 255},
    };
    for (const Case& c : cases) {
        PxTable t;
        // Written with the legal size 11; the size byte is overwritten afterwards, because the
        // illegal size is one the test does not hand to pxlib.
        t.fields = {{"OBSAH", c.type, 11}};
        t.rows = {{QByteArray("x")}};
        const QString file = path(QStringLiteral("Spatna%1_%2.DB").arg(static_cast<int>(c.type)).arg(c.size));
        test::writeWithPxlib(file, t);
        QFile db(file);
        ASSERT_TRUE(db.open(QIODevice::ReadWrite));
        ASSERT_TRUE(db.seek(0x79));
        // 251 and 255 do not fit a signed char, but the cast keeps their bit pattern, so the byte
        // written is the case's size.
        const char size = static_cast<char>(c.size);
        ASSERT_EQ(db.write(&size, 1), 1);
        db.close();
        ParadoxTable table(file);
        try {
            table.open();
            ADD_FAILURE() << c.what << ": opened without complaint";
        } catch (const store::EngineError& error) {
            EXPECT_TRUE(error.message().contains(QStringLiteral("field 1 has the impossible size %1").arg(c.size)))
                << c.what << ": " << error.message().toStdString();
            // The message must carry the full path of the table.
            EXPECT_TRUE(error.message().contains(file)) << c.what;
        }
    }
}

// A pointer whose length says "empty" while the memo file holds the memo it
// points at is damage, not a blank: named with the table, record and field.
TEST_F(ParadoxReaderTest, AnEmptyPointerToAMemoTheMemoFileHoldsIsDamage)
{
    struct Case {
        const char* what;
        PxField field;
        int valueBytes;
    };
    const std::vector<Case> cases = {
        {"memo in a shared block", {"POZN", pxfMemoBLOb, 11}, 100},
        {"memo in blocks of its own", {"POZN", pxfMemoBLOb, 11}, 6000},
        {"formatted memo without leader", {"FORMAT", pxfFmtMemoBLOb, 10}, 100},
    };
    for (const Case& c : cases) {
        PxTable t;
        t.fields = {{"CIS_ZAK", pxfAlpha, 10}, c.field};
        for (int i = 1; i <= 3; ++i)
            t.rows.push_back({QByteArray::number(i), QByteArray(c.valueBytes, static_cast<char>('a' + i))});
        // A directory per case lets every case use the name Vadna.DB, which the message check
        // looks for, and no memo file carries over from the previous case.
        QTemporaryDir caseDir;
        const QString file = caseDir.filePath(QStringLiteral("Vadna.DB"));
        test::writeWithPxlib(file, t);
        QFile db(file);
        ASSERT_TRUE(db.open(QIODevice::ReadWrite));
        const QByteArray head = db.read(4);
        // The first four bytes are read as two little-endian 16-bit values, record size then
        // header size.
        const int recordSize = static_cast<unsigned char>(head[0]) | static_cast<unsigned char>(head[1]) << 8;
        const int headerSize = static_cast<unsigned char>(head[2]) | static_cast<unsigned char>(head[3]) << 8;
        // The second record's memo length, after its alpha field, leader and block pointer.
        const qint64 length = headerSize + 6 + recordSize + 10 + (c.field.size - 10) + 4;
        ASSERT_TRUE(db.seek(length));
        // Four zero bytes make the length say empty, while the memo block it points at still holds
        // the memo.
        ASSERT_EQ(db.write(QByteArray(4, '\0')), 4);
        db.close();

        ParadoxTable table(file);
        try {
            table.open();
            // Each memo is decoded, since the fault can only show once the pointer of record 2 is
            // read.
            while (table.next())
                table.value(1);
            ADD_FAILURE() << c.what << ": read as blank without complaint";
        } catch (const store::EngineError& error) {
            const QString message = error.message();
            EXPECT_TRUE(message.contains(QLatin1String("Vadna.DB"))) << c.what << ": " << message.toStdString();
            EXPECT_TRUE(message.contains(QLatin1String("record 2"))) << c.what << ": " << message.toStdString();
            EXPECT_TRUE(message.contains(QString::fromStdString(c.field.name))) << c.what << ": " << message.toStdString();
        }
    }
}

// Damaged files: each is refused with a message naming the file and the fault.
TEST_F(ParadoxReaderTest, RefusesDamagedTablesNamingTheFault)
{
    struct Case {
        const char* what;
        // Edits the table bytes in place; clearing memoName leaves the memo file unwritten.
        std::function<void(QByteArray& db, QString& memoName)> damage;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"version out of range", [](QByteArray& db, QString&) { db[0x39] = 99; }, "not a Paradox header"},
        {"header cut short", [](QByteArray& db, QString&) { db.truncate(0x40); }, "header is cut short"},
        {"file cut short", [](QByteArray& db, QString&) { db.chop(2000); }, "cut short"},
        {"unknown field type", [](QByteArray& db, QString&) { db[0x78] = 0x30; }, "unknown type 30"},
        {"more records counted", [](QByteArray& db, QString&) { db[0x06] = static_cast<char>(db[0x06] + 1); },
         "its header counts"},
        {"fewer records counted", [](QByteArray& db, QString&) { db[0x06] = static_cast<char>(db[0x06] - 1); },
         "more records than its header counts"},
        {"memo file missing", [](QByteArray&, QString& memo) { memo.clear(); }, "memo file"},
        {"fields do not fill the record", [](QByteArray& db, QString&) { db[0x79] = 9; }, "do not fill its records"},
    };
    // 300 records with 100-byte memos in a 20-byte field make a table whose memos live in a memo
    // file. It is written once, and each case damages its own copy of the bytes.
    PxTable t;
    t.fields = {{"CIS_ZAK", pxfAlpha, 10}, {"POZN", pxfMemoBLOb, 20}};
    for (int i = 0; i < 300; ++i)
        t.rows.push_back({QByteArray::number(i), QByteArray(100, 'm')});
    test::writeWithPxlib(path(QStringLiteral("Zdroj.DB")), t);
    QFile original(path(QStringLiteral("Zdroj.DB")));
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    const QByteArray db = original.readAll();
    QFile memoFile(path(QStringLiteral("Zdroj.MB")));
    ASSERT_TRUE(memoFile.open(QIODevice::ReadOnly));
    const QByteArray mb = memoFile.readAll();

    for (const Case& c : cases) {
        QTemporaryDir caseDir;
        QByteArray damaged = db;
        // The memo file is named to match the renamed table, so it sits where the reader would
        // look beside Vadna.DB.
        QString memoName = QStringLiteral("Vadna.MB");
        c.damage(damaged, memoName);
        QFile out(caseDir.filePath(QStringLiteral("Vadna.DB")));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(damaged);
        out.close();
        if (!memoName.isEmpty()) {
            QFile m(caseDir.filePath(memoName));
            ASSERT_TRUE(m.open(QIODevice::WriteOnly));
            m.write(mb);
        }
        ParadoxTable table(caseDir.filePath(QStringLiteral("Vadna.DB")));
        try {
            table.open();
            // Every value of every record is read, so faults that surface only while records or
            // memos are decoded are reached as well.
            while (table.next()) {
                for (int i = 0; i < static_cast<int>(table.fields().size()); ++i)
                    table.value(i);
            }
            ADD_FAILURE() << c.what << ": read without complaint";
        } catch (const store::EngineError& error) {
            EXPECT_TRUE(error.message().contains(QLatin1String(c.message))) << c.what << ": " << error.message().toStdString();
            // Every fault must name the table file as well as the fault.
            EXPECT_TRUE(error.message().contains(QLatin1String("Vadna.DB"))) << c.what;
        }
    }
}

} // namespace
