/*
 * Checks the operation log. formatLine lays an entry out in fixed-width columns. unscramble and
 * signedInUser recover the signed-in user from Volba.TXT, using the key that userNameKey reads.
 * OperationLog appends one CRLF-terminated Cp1250 line per operation to a file per year under
 * DataMenu, and the last test runs a storno and reads back the line it logged.
 */
#include "MaintenanceFixture.h"

#include "orders/maintenance/MaintenanceOperation.h"
#include "orders/maintenance/OperationLog.h"
#include "platform/Codec.h"
#include "platform/TextFile.h"

#include <QFile>

using namespace vigilo;
using namespace vigilo::maintenance;

namespace {

// Day, month and hour print without leading zeros, as head below shows: 9.12.2024-8:05:03.
const QDateTime kAt(QDate(2024, 12, 9), QTime(8, 5, 3));

QString blanks(int count)
{
    return QString(count, QLatin1Char(' '));
}

LogEntry entry(const QString& make, const QString& number, const QString& price, const QString& user)
{
    // Every entry built here has the SMAZAT operation word and the same time.
    return LogEntry{"SMAZAT", kAt, make, number, price, user};
}

} // namespace

TEST(OperationLog, LaysOutItsFixedWidthFields)
{
    struct Case {
        const char* name;
        LogEntry entry;
        QString line;
    };
    // The operation word fills 10 columns and the time 20.
    const QString head = "SMAZAT    9.12.2024-8:05:03   ";
    // After the time: the make padded or cut to 30, a space, the number padded to 12, the price
    // caption, the price right-aligned in 13, two spaces, and the user right-aligned in 3. A
    // longer number or user is kept whole.
    const Case cases[] = {
        {"every field within its width", entry("Skoda Fabia", "55", "89000,- Kč", "JN"),
         head + "Skoda Fabia" + blanks(19) + " " + "55" + blanks(10) + "  částka: " + blanks(3) + "89000,- Kč"
             + "  " + " JN"},
        {"make cut to 30, long number and user written whole",
         entry(QString(35, 'M'), "1234567890123", "1,- Kč", "Novák"),
         head + QString(30, 'M') + " " + "1234567890123" + "  částka: " + blanks(7) + "1,- Kč" + "  " + "Novák"},
        {"an empty vehicle", entry("", "55", "", ""),
         head + blanks(30) + " " + "55" + blanks(10) + "  částka: " + blanks(13) + "  " + blanks(3)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(OperationLog::formatLine(c.entry), c.line);
    }
    // Widths up to the price: 10 + 20 + 30 + 1 + 12 + 10 + 13.
    EXPECT_EQ(OperationLog::formatLine(entry("", "", "", "")).size(), 96 + 2 + 3);
    // The line is capped at 150 characters, so after the 98 fixed ones only 52 of the 100 user
    // characters remain.
    const QString cut = OperationLog::formatLine(entry("", "", "", QString(100, 'u')));
    EXPECT_EQ(cut.size(), 150);
    EXPECT_TRUE(cut.endsWith(QString(150 - 98, 'u')));
}

TEST(OperationLog, UnscramblesTheSignedInUser)
{
    const QByteArray key = "KLICOVAC";
    EXPECT_EQ(unscramble(test::scrambled("Novák", key), key), "Novák");
    // An empty key leaves the text as it is.
    EXPECT_EQ(unscramble("abc", ""), "abc");
    // every key character is subtracted in turn, modulo 256
    EXPECT_EQ(unscramble(QByteArray(1, '\x05'), QByteArray("\x03\x04", 2)), QByteArray(1, '\xFE'));
}

class OperationLogFiles : public test::MaintenanceFixture {};

TEST_F(OperationLogFiles, ReadsTheUserFromVolbaWithTheKeyOfVigiloIni)
{
    const QByteArray key = "KLICOVAC";
    EXPECT_EQ(signedInUser(windowsDirectory, key), QString()); // no Volba.TXT
    signIn("uzivatel c", platform::toCp1250("Šimková"), key);
    // After signIn, userNameKey reads the same key from the program directory, and the Cp1250 name
    // comes back decoded.
    EXPECT_EQ(userNameKey(inst.programDirectory()), key);
    EXPECT_EQ(signedInUser(windowsDirectory, key), QStringLiteral("Šimková"));

    // A Volba.TXT holding only its first line has no name in it, which also yields no user.
    QFile volba(windowsDirectory + "Volba.TXT");
    ASSERT_TRUE(volba.open(QIODevice::WriteOnly | QIODevice::Truncate));
    volba.write("uzivatel c\r\n");
    volba.close();
    EXPECT_EQ(signedInUser(windowsDirectory, key), QString());
}

TEST_F(OperationLogFiles, AppendsOneLinePerOperationToTheYearsFile)
{
    const OperationLog log(data());
    // The file name carries the date's two-digit year.
    EXPECT_EQ(log.pathFor(QDate(2024, 12, 9)), data() + "DataMenu/stor_24.txt");
    log.append(entry("Škoda Fabia", "55", "1,- Kč", "JN"));
    log.append(entry("Audi", "56", "2,- Kč", "JN"));
    QFile file(data() + "DataMenu/stor_24.txt");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // Two appends give two CRLF-terminated lines, and the text is written in Cp1250.
    EXPECT_EQ(bytes.count("\r\n"), 2);
    EXPECT_TRUE(bytes.contains(platform::toCp1250("Škoda Fabia")));

    // A log that cannot be written loses its line, nothing more.
    const OperationLog nowhere(inst.root() + "no/such/dir/");
    EXPECT_NO_THROW(nowhere.append(entry("Audi", "56", "2,- Kč", "")));
}

TEST_F(OperationLogFiles, AnOperationLogsTheValuesOnScreenAndTheUser)
{
    // The sign-in supplies JN, which ends the logged line.
    signIn("a", "JN", "AB");
    addOrder("55", {}, {{"PRODEJ_CENA", 89000}});

    MaintenanceRequest request;
    request.mode = "STORNO";
    request.order.typedNumber = request.order.number = "55";
    request.order.vehicle.makeAndModel = "Skoda Fabia";
    // The order rows hold no make, so the logged make and price are these request strings, the
    // values on screen.
    request.order.vehicle.price = "89000,- Kč";
    StornoOperation(inst.context, *inst.data).run(request);

    const auto lines = platform::TextFile::readLines(data() + "DataMenu/stor_24.txt");
    ASSERT_TRUE(lines);
    ASSERT_EQ(lines->size(), 1);
    // The time is 9:00:00 from the installation's clock, not kAt.
    EXPECT_EQ(lines->at(0), "STORNO    9.12.2024-9:00:00   Skoda Fabia" + blanks(19) + " 55" + blanks(10) + "  částka: "
                                + blanks(3) + "89000,- Kč" + "   JN");
}
