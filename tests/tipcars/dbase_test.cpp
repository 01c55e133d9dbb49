/*
 * Checks formats::DbaseTable against tables made either by the external Python writer or, for
 * dBase IV, byte by byte. The cases cover dBase III, FoxPro and dBase IV memos, code pages 1250
 * and 852, deleted records, the 64-bit number range, and missing or damaged files. Each test gets
 * a fresh temporary directory registered as alias TIP, and tables are located through the
 * session's tablePath. column() walks from first() to eof() and leaves the cursor at the end, so
 * tests that read single records afterwards call first() again.
 */
#include "TipCarsFixture.h"

#include "formats/DbaseTable.h"
#include "store/EngineError.h"
#include "store/Session.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vigilo;
using formats::DbaseTable;

namespace {

class DbaseTableTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    store::Session session;

    // Members are built before SetUp runs, so the temporary directory already exists when it
    // becomes the alias.
    void SetUp() override { session.setAlias(QStringLiteral("TIP"), dir.path()); }
    QString path(const QString& name) const { return dir.path() + QLatin1Char('/') + name; }
    DbaseTable table(const QString& name)
    {
        // The table receives a lookup function instead of a path. Because the lambda captures
        // this, a DbaseTable made here must not outlive the fixture.
        return DbaseTable([this, name] { return session.tablePath(QStringLiteral("TIP"), name); });
    }

    static QString repeated(const QString& text, int times)
    {
        QString out;
        for (int i = 0; i < times; ++i)
            out += text;
        return out;
    }

    // The values of every record of one field, in table order.
    static QStringList column(DbaseTable& t, const QString& field)
    {
        QStringList values;
        for (t.first(); !t.eof(); t.next())
            values << t.text(field);
        return values;
    }
};

// A dBase IV table with its memo file, written byte by byte as the format
// lays it out (the python writer makes dBase III and FoxPro tables only).
void writeDbaseFour(const QString& tablePath, const QString& memoPath)
{
    // The header's two-byte header length (bytes 8 and 9) and two-byte record length (bytes 10 and
    // 11) both fit their low byte here, so the high bytes stay zero.
    QByteArray header(32, '\0');
    header[0] = static_cast<char>(0x8B);
    header[4] = 2;                      // records
    // 32 bytes of header, two 32-byte field descriptors and one terminator byte give 32 + 64 + 1 =
    // 97.
    header[8] = static_cast<char>(32 + 2 * 32 + 1);
    // 15 bytes per record: one deletion-flag byte, 4 for KLIC and 10 for the memo block number.
    header[10] = 1 + 4 + 10;            // record length
    header[29] = static_cast<char>(0xC8); // Windows EE
    auto descriptor = [](const char* name, char type, int length) {
        // Each descriptor puts the name zero-padded at offset 0, the type at offset 11 and the
        // length at offset 16.
        QByteArray d(32, '\0');
        d.replace(0, static_cast<int>(qstrlen(name)), name);
        d[11] = type;
        d[16] = static_cast<char>(length);
        return d;
    };
    QByteArray table = header + descriptor("KLIC", 'C', 4) + descriptor("POZN", 'M', 10) + QByteArray(1, 0x0D);
    // Each record is the live flag (a space), KLIC padded to 4, and the starting memo block
    // right-aligned in 10 characters: block 1 for OA and block 3 for OB.
    table += " OA  " + QByteArray("         1");
    table += " OB  " + QByteArray("         3");
    // Closes the table with the end-of-file byte after the last record.
    table += QByteArray(1, 0x1A);
    test::writeFile(tablePath, table);

    constexpr int kBlock = 64; // dBase IV names its block size in the header
    // Block 0 is the memo header. Offset 20 gives the block size, so the reader has to use 64 here
    // rather than a size of its own.
    QByteArray memo(kBlock, '\0');
    memo[20] = kBlock;
    auto block = [](const QByteArray& text) {
        // Each memo starts with 4 marker bytes, followed by a little-endian length that counts
        // those 8 header bytes plus the text. The text comes next, zero-padded to a whole block.
        QByteArray b("\xFF\xFF\x08\x00", 4);
        const quint32 length = static_cast<quint32>(text.size()) + 8;
        for (int i = 0; i < 4; ++i)
            b += static_cast<char>((length >> (8 * i)) & 0xFF);
        b += text;
        while (b.size() % kBlock != 0)
            b += '\0';
        return b;
    };
    // The text is 14 bytes plus 70, so 84. With the 8 header bytes that makes 92, padded to 128:
    // it fills blocks 1 and 2, and the second memo starts at block 3, where OB points.
    const QByteArray first = block(QByteArray("\x8Elu\x9Dou\xE8k\xFD k\xF9\xF2 ") + QByteArray(70, 'x')); // two blocks
    memo += first + block("druh\xE1");
    test::writeFile(memoPath, memo);
}

} // namespace

TEST_F(DbaseTableTest, ReadsDbaseThreeWithMemosWindows1250AndSkipsDeletedRecords)
{
    const QString longNote = repeated(QStringLiteral("Řádek poznámky, žluťoučký kůň.\r\n"), 40); // many memo blocks
    // Row 1 (XX) is marked deleted and must be skipped. OB leaves memo, numbers and date empty,
    // and its MODEL has trailing spaces, which must come back trimmed.
    test::writeDbase({path("caoffer.dbf"), "KLIC C(5); MODEL C(30); POZN M; CENA N(10,0); OBJEM N(6,2); DATUM D; OK L",
                      {{"OA", "Škoda Octavia", longNote, 189000, 1.5, test::dbaseDate(2009, 5, 1), true},
                       {"XX", "smazaný", "pryč", 1, 1, test::dbaseDate(2001, 1, 1), false},
                       {"OB", "Žiguli  ", QVariant(), QVariant(), QVariant(), QVariant(), false}},
                      "db3", "cp1250", {1}});
    DbaseTable t = table(QStringLiteral("Caoffer.dbf")); // found without regard to case
    t.open();
    EXPECT_EQ(t.recordCount(), 2);
    EXPECT_EQ(column(t, "KLIC"), QStringList({"OA", "OB"}));
    // Field names are looked up without regard to case, as "model" here and "Model" below show.
    EXPECT_EQ(column(t, "model"), QStringList({"Škoda Octavia", "Žiguli"}));
    EXPECT_EQ(column(t, "POZN"), QStringList({longNote, ""}));
    EXPECT_EQ(column(t, "CENA"), QStringList({"189000", ""}));
    EXPECT_EQ(column(t, "DATUM"), QStringList({"1.5.2009", ""}));
    // Logical fields read back as the texts True and False.
    EXPECT_EQ(column(t, "OK"), QStringList({"True", "False"}));
    t.first();
    EXPECT_EQ(t.integer("OBJEM"), 2); // 1.50 rounded
    EXPECT_EQ(t.date("DATUM"), QDate(2009, 5, 1));
    EXPECT_EQ(t.record().text("Model"), "Škoda Octavia");
    t.next();
    // A blank number reads as 0 through integer() and as "" through text(). A blank date gives an
    // invalid QDate.
    EXPECT_EQ(t.integer("CENA"), 0);
    EXPECT_FALSE(t.date("DATUM").isValid());
    // The deleted record is not visited: after the two live records, next() reaches eof, matching
    // recordCount 2.
    t.next();
    EXPECT_TRUE(t.eof());
}

TEST_F(DbaseTableTest, ANumberBeyondSixtyFourBitsIsTheEnginesErrorNamingTheField)
{
    // The first value, 9×10^18, still fits qint64, whose maximum is about 9.22×10^18. The third,
    // 9.3×10^18, does not.
    test::writeDbase({path("big.dbf"), "CENA N(19,0)",
                      {{QVariant(qlonglong(9'000'000'000'000'000'000))}, {QVariant(-12345)}, {QVariant(9.3e18)}},
                      "db3"});
    DbaseTable t = table(QStringLiteral("big.dbf"));
    t.open();
    EXPECT_EQ(t.integer("CENA"), 9'000'000'000'000'000'000);
    t.next();
    EXPECT_EQ(t.integer("CENA"), -12345);
    t.next();
    try {
        // The third read must throw. The call inside ADD_FAILURE runs only to show what was read
        // instead.
        t.integer("CENA");
        ADD_FAILURE() << "a number beyond 64 bits was read as " << t.integer("CENA");
    } catch (const store::EngineError& e) {
        // The message has to name the field, begin the value with its first digit, and end with
        // the table's file name.
        EXPECT_TRUE(e.message().startsWith("Field 'CENA' holds a number out of range: 9")) << e.message().toStdString();
        EXPECT_TRUE(e.message().endsWith("big.dbf")) << e.message().toStdString();
    }
}

TEST_F(DbaseTableTest, ReadsFoxProMemosAndTheDosCodePage)
{
    // "fp" makes a FoxPro table. Its null memo in OB reads as an empty text.
    test::writeDbase({path("fox.dbf"), "KLIC C(5); POZN M", {{"OA", "poznámka FoxPro"}, {"OB", QVariant()}}, "fp"});
    DbaseTable fox = table(QStringLiteral("fox.dbf"));
    fox.open();
    EXPECT_EQ(column(fox, "POZN"), QStringList({"poznámka FoxPro", ""}));

    // The DOS code page 852 applies both to the character field and to the memo.
    test::writeDbase({path("dos.dbf"), "TEXT C(20); POZN M", {{"Příliš žluťoučký", "kůň úpěl ďábelské ódy"}}, "db3",
                      "cp852"});
    DbaseTable dos = table(QStringLiteral("dos.dbf"));
    dos.open();
    EXPECT_EQ(column(dos, "TEXT"), QStringList({"Příliš žluťoučký"}));
    EXPECT_EQ(column(dos, "POZN"), QStringList({"kůň úpěl ďábelské ódy"}));
}

TEST_F(DbaseTableTest, ReadsDbaseFourMemoBlocksOfTheSizeItsHeaderNames)
{
    writeDbaseFour(path("ctyri.dbf"), path("ctyri.dbt"));
    DbaseTable t = table(QStringLiteral("ctyri.dbf"));
    t.open();
    // The first memo crosses a block boundary and must come back whole, without padding from
    // either block.
    EXPECT_EQ(column(t, "POZN"), QStringList({"Žluťoučký kůň " + QString(70, 'x'), "druhá"}));
}

TEST_F(DbaseTableTest, MissingOrDamagedFilesAreTheEnginesErrorNamingTheTable)
{
    test::writeDbase({path("good.dbf"), "KLIC C(5); POZN M", {{"OA", "text"}}});
    // The writer also leaves good.dbt beside the table, and the cases copy it as their memo file.
    const QByteArray good = test::readFile(path("good.dbf"));

    struct Case {
        const char* name;
        QByteArray bytes; // empty: no table file at all
        bool withMemo;
        const char* reason;
    };
    QByteArray wrongLength = good;
    // Byte 10 is the low byte of the record length: adding one makes the records one byte longer
    // than the fields add up to.
    wrongLength[10] = static_cast<char>(wrongLength[10] + 1); // records longer than the fields
    // missing.dbf has a memo but no table, short.dbf keeps 20 of the 32 header bytes, and
    // nomemo.dbf is a sound table without its memo.
    const Case cases[] = {
        {"missing.dbf", {}, true, "Table does not exist."},
        {"short.dbf", good.left(20), true, "its header is cut short"},
        {"fields.dbf", wrongLength, true, "its fields do not fill its records"},
        {"nomemo.dbf", good, false, "its memo file nomemo.dbt is missing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Empty bytes mean no table file is written, although the memo is still copied.
        if (!c.bytes.isEmpty())
            test::writeFile(path(c.name), c.bytes);
        if (c.withMemo)
            QFile::copy(path("good.dbt"), path(QString(c.name).replace(".dbf", ".dbt")));
        DbaseTable t = table(QString::fromLatin1(c.name));
        try {
            t.open();
            ADD_FAILURE() << "opened";
        } catch (const store::EngineError& error) {
            EXPECT_TRUE(error.message().contains(QLatin1String(c.reason))) << error.message().toStdString();
            // Besides the reason, the message must carry the table's full path.
            EXPECT_TRUE(error.message().contains(path(c.name))) << error.message().toStdString();
        }
        // A failed open leaves the table closed.
        EXPECT_FALSE(t.isOpen());
    }
    DbaseTable t = table(QStringLiteral("good.dbf"));
    t.open();
    // Asking for a field the table lacks throws rather than returning an empty text.
    EXPECT_THROW(t.text(QStringLiteral("NENI")), store::EngineError);
}
