/*
 * Checks ParadoxWriter against ParadoxTable: a layout and rows go out through the writer and come
 * back through the reader, or the writer throws a UserError whose message is examined. The
 * fixture's writeAndRead always appends, then closes, then opens and reads, in a temporary
 * directory owned by the test. Round trips compare each field's name, type, size and decimals and
 * each value by position. Refusal cases each get a directory of their own, so a file left by one
 * case cannot be taken for another's.
 */
#include "ParadoxValues.h"

#include "formats/ParadoxTable.h"
#include "formats/ParadoxWriter.h"
#include "platform/Error.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <limits>

#include <gtest/gtest.h>

using namespace vigilo;
using formats::ParadoxTable;
using formats::ParadoxValue;
using formats::ParadoxWriter;
using test::blank;
using test::bytes;
using test::integer;
using test::real;
using test::shown;
using test::text;
using Type = ParadoxTable::Type;

namespace {

// The values run 0 to 250 and start again (i % 251), so a 3000-byte blob wraps about a dozen times
// and a byte read from a wrong offset shows up as a mismatch; the first byte is zero whenever
// length is positive.
QByteArray memoOf(int length)
{
    QByteArray b;
    for (int i = 0; i < length; ++i)
        b += static_cast<char>(i % 251);
    return b;
}

class ParadoxWriterTest : public ::testing::Test {
protected:
    QString path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }

    // Writes the rows, then reads the table back with the reader.
    std::vector<std::vector<ParadoxValue>> writeAndRead(const ParadoxWriter::Layout& layout,
                                                        const std::vector<std::vector<ParadoxValue>>& rows,
                                                        ParadoxTable& back)
    {
        ParadoxWriter writer(path("Tabulka.DB"), path("Tabulka.MB"), QStringLiteral("Tabulka"), layout);
        for (const auto& row : rows)
            writer.append(row);
        // Closing comes before back.open(), so the reader only ever sees files the writer has
        // finished.
        writer.close();
        back.open();
        std::vector<std::vector<ParadoxValue>> read;
        while (back.next()) {
            read.emplace_back();
            for (int i = 0; i < static_cast<int>(back.fields().size()); ++i)
                read.back().push_back(back.value(i));
        }
        return read;
    }

    // Must stay declared before dir: members are initialised in declaration order, and dir is
    // built from tmp.path().
    QTemporaryDir tmp;
    QDir dir{tmp.path()};
};

} // namespace

// Every field type goes out and our reader gives the same layout and values
// back: text in the table's code page, memos in the record and in the memo
// file, blanks as blanks.
TEST_F(ParadoxWriterTest, EveryTypeReadsBackAsWritten)
{
    struct Case {
        ParadoxTable::Field field;
        ParadoxValue value;
    };
    // Values sit at edges the refusal test also probes: 2147483647 is the largest 32-bit long
    // while -2147483648 is refused, and 86399999 ms is one below the 86400000 refused as past the
    // day. KRATKA's text fits its size 30, DLOUHA's is far longer than size 11, and the blobs run
    // from 5 to 3000 bytes.
    const std::vector<Case> cases = {
        {{"JMENO", Type::Alpha, 20}, text("Žluťoučký kůň")},
        {{"KDY", Type::Date, 4}, integer(739000)},
        {{"POCET", Type::Short, 2}, integer(-32767)},
        {{"CISLO", Type::Long, 4}, integer(2147483647)},
        {{"CENA", Type::Money, 8}, real(1234.5)},
        {{"PODIL", Type::Number, 8}, real(-0.125)},
        {{"PRODANO", Type::Logical, 1}, integer(1)},
        {{"KRATKA", Type::Memo, 30}, text("krátká poznámka")},
        {{"DLOUHA", Type::Memo, 11}, text("dlouhá poznámka, která se do záznamu nevejde a jde do souboru poznámek")},
        {{"DATA", Type::Binary, 10}, bytes(memoOf(3000))},
        {{"FORMAT", Type::FormattedMemo, 12}, bytes(memoOf(5))},
        {{"OLE", Type::Ole, 10}, bytes(memoOf(700))},
        {{"OBRAZ", Type::Graphic, 10}, bytes(memoOf(70))},
        {{"CAS", Type::Time, 4}, integer(86399999)},
        {{"RAZITKO", Type::Timestamp, 8}, real(63871545600000.0)},
        {{"PORADI", Type::AutoInc, 4}, integer(7)},
        {{"PRESNE", Type::Bcd, 17, 3}, text("-1234.567")},
        {{"BAJTY", Type::Bytes, 4}, bytes(QByteArray("\x01\x00\x02\xff", 4))},
    };
    ParadoxWriter::Layout layout;
    // The Czech alpha and memo texts must be encodable in code page 852 for the round trip to
    // compare equal, and the reader is expected to report 852 back.
    layout.codePage = 852;
    std::vector<ParadoxValue> row;
    for (const Case& c : cases) {
        layout.fields.push_back(c.field);
        row.push_back(c.value);
    }
    // Makes the first field, JMENO, the key, so the two rows must differ in it.
    layout.keyFields = 1;
    std::vector<ParadoxValue> blanks(cases.size());
    blanks[0] = text("Z"); // the key is never blank twice

    ParadoxTable back(path("Tabulka.DB"));
    const auto read = writeAndRead(layout, {row, blanks}, back);
    EXPECT_EQ(back.codePage(), 852);
    EXPECT_EQ(back.keyFields(), 1);
    // ASSERT rather than EXPECT: the loop below indexes back.fields() and read[0] and read[1] by
    // the case count.
    ASSERT_EQ(back.fields().size(), cases.size());
    ASSERT_EQ(read.size(), 2u);
    for (size_t i = 0; i < cases.size(); ++i) {
        const ParadoxTable::Field& f = back.fields()[i];
        SCOPED_TRACE(cases[i].field.name.toStdString());
        EXPECT_EQ(f.name, cases[i].field.name);
        EXPECT_EQ(f.type, cases[i].field.type);
        EXPECT_EQ(f.size, cases[i].field.size);
        EXPECT_EQ(f.decimals, cases[i].field.decimals);
        EXPECT_EQ(read[0][i], cases[i].value) << shown(read[0][i]);
        EXPECT_EQ(read[1][i], blanks[i]) << shown(read[1][i]);
    }
    EXPECT_TRUE(QFile::exists(path("Tabulka.MB")));
}

// A table without memo or blob fields has no memo file.
TEST_F(ParadoxWriterTest, NoMemoFileWithoutMemoFields)
{
    // Aggregate order is fields, key field count, code page: one alpha field, no key, code page
    // 1250.
    ParadoxWriter::Layout layout{{{"JMENO", Type::Alpha, 10}}, 0, 1250};
    ParadoxTable back(path("Tabulka.DB"));
    const auto read = writeAndRead(layout, {{text("A")}, {text("B")}}, back);
    EXPECT_EQ(read.size(), 2u);
    EXPECT_FALSE(QFile::exists(path("Tabulka.MB")));
}

// What the format cannot hold is refused naming the field, in the layout
// before a file is made, in a value before its record goes.
TEST_F(ParadoxWriterTest, RefusesWhatTheFormatCannotHold)
{
    struct Case {
        const char* what;
        ParadoxTable::Field field;
        ParadoxValue value; // blank: the layout itself is refused
        const char* named;
    };
    // The first eight cases carry blank values and must fail in the constructor; the rest pass the
    // layout and fail on append. Worked numbers: "Dlouhé jméno" is 12 characters against an alpha
    // of 5, 1 << 40 is 1099511627776, and "1.125" has three decimals against two.
    const std::vector<Case> cases = {
        {"an unknown type", {"POZN", static_cast<Type>(0x42), 8}, blank(), "unknown Paradox type"},
        {"a short of four bytes", {"POCET", Type::Short, 4}, blank(), "size 4"},
        {"an alpha of no bytes", {"JMENO", Type::Alpha, 0}, blank(), "size 0"},
        {"an alpha over 255", {"JMENO", Type::Alpha, 256}, blank(), "size 256"},
        {"a memo without its leader", {"POZN", Type::Memo, 10}, blank(), "size 10"},
        {"a blob over its most", {"DATA", Type::Binary, 251}, blank(), "size 251"},
        {"a BCD of 33 decimals", {"CENA", Type::Bcd, 17, 33}, blank(), "33 digits"},
        {"decimals of a long", {"CISLO", Type::Long, 4, 2}, blank(), "no BCD"},
        {"text longer than its alpha", {"JMENO", Type::Alpha, 5}, text("Dlouhé jméno"), "12 characters"},
        {"text the code page lacks", {"JMENO", Type::Alpha, 20}, text("Жук"), "code page 1250"},
        {"a short too big", {"POCET", Type::Short, 2}, integer(40000), "40000"},
        {"the long that reads as blank", {"CISLO", Type::Long, 4}, integer(-2147483648LL), "-2147483648"},
        {"a long beyond 32 bits", {"CISLO", Type::Long, 4}, integer(qint64(1) << 40), "1099511627776"},
        {"a BCD with too many decimals", {"CENA", Type::Bcd, 17, 2}, text("1.125"), "1.125"},
        {"a BCD of no digits", {"CENA", Type::Bcd, 17, 2}, text("sto"), "sto"},
        {"a time past the day", {"CAS", Type::Time, 4}, integer(86400000), "86400000"},
        {"a number no double holds", {"CENA", Type::Number, 8}, real(std::numeric_limits<double>::infinity()), "inf"},
        {"bytes longer than their field", {"DATA", Type::Bytes, 2}, bytes(QByteArray("\x01\x02\x03", 3)), "3 bytes"},
        {"text in a long", {"CISLO", Type::Long, 4}, text("1"), "another kind"},
        {"a number in an alpha", {"JMENO", Type::Alpha, 5}, integer(1), "another kind"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh directory per case, so the existence check below sees only this case's table.
        QTemporaryDir out;
        const QString db = QDir(out.path()).filePath(QStringLiteral("Tabulka.DB"));
        ParadoxWriter::Layout layout{{c.field}, 0, 1250};
        try {
            ParadoxWriter writer(db, QDir(out.path()).filePath(QStringLiteral("Tabulka.MB")), QStringLiteral("Tabulka"),
                                 layout);
            EXPECT_FALSE(c.value.isBlank()) << "the layout went through";
            writer.append({c.value});
            ADD_FAILURE() << "the value went through";
        } catch (const UserError& e) {
            EXPECT_TRUE(e.message().contains(c.field.name)) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.named))) << e.message().toStdString();
        }
        // Only layout refusals are checked for the absence of the table file; value refusals are
        // not.
        if (c.value.isBlank()) {
            EXPECT_FALSE(QFile::exists(db));
        }
    }
}

// Paradox keeps each key once: the record that repeats one is named by its row.
TEST_F(ParadoxWriterTest, RefusesAKeyTwice)
{
    // The key is the first two fields, JMENO and CISLO; POZN is not part of it.
    ParadoxWriter::Layout layout{{{"JMENO", Type::Alpha, 10}, {"CISLO", Type::Short, 2}, {"POZN", Type::Alpha, 10}}, 2, 1250};
    ParadoxWriter writer(path("Klice.DB"), path("Klice.MB"), QStringLiteral("Klice"), layout);
    // These records repeat A and 1 separately, but the pairs (A,1), (A,2) and (B,1) are all
    // distinct, so they must go through.
    writer.append({text("A"), integer(1), text("x")});
    writer.append({text("A"), integer(2), text("x")});
    writer.append({text("B"), integer(1), text("x")});
    try {
        // Repeats the key (A,2) of row 2 with a different POZN; rows count from 1, so the message
        // must name row 4 and list the key fields.
        writer.append({text("A"), integer(2), text("y")});
        FAIL() << "the repeated key went through";
    } catch (const UserError& e) {
        EXPECT_TRUE(e.message().contains(QLatin1String("row 4"))) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(QLatin1String("JMENO, CISLO"))) << e.message().toStdString();
    }
}
