/*
 * Builds and appends the fixed-width line that records a deletion or storno in a yearly text file
 * of the data directory, and reads the signed-in user's name that goes into it. formatLine pads
 * the fields, pathFor picks the file by the entry's two-digit year, and append writes the line
 * while swallowing a write failure. The user name is the third line of Volba.TXT, undone with the
 * key that userNameKey reads from Vigilo.ini.
 */
#include "orders/maintenance/OperationLog.h"

#include "orders/maintenance/MaintenanceTexts.h"
#include "platform/Codec.h"
#include "platform/Dates.h"
#include "platform/Error.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "platform/TextFile.h"

#include <QFile>

namespace vigilo::maintenance {

using platform::Dates::formatDate;
using platform::Dates::formatTime;

QString OperationLog::formatLine(const LogEntry& e)
{
    QString line;
    // Widths: mode 10, timestamp 20, make and model cut to 30, a space, number 12, the amount
    // label, price right-aligned in 13, two spaces, user right-aligned in 3; only make and model
    // are truncated, so a longer other field shifts the rest right until the final cut at
    // kMaxLine.
    line += e.mode.leftJustified(10);
    line += (formatDate(e.at.date()) + QLatin1Char('-') + formatTime(e.at.time())).leftJustified(20);
    line += e.makeAndModel.left(30).leftJustified(30);
    line += QLatin1Char(' ');
    line += e.typedNumber.leftJustified(12);
    line += texts::kLogAmount;
    line += e.price.rightJustified(13);
    line += QStringLiteral("  ");
    line += e.userName.rightJustified(3);
    return line.left(kMaxLine);
}

QString OperationLog::pathFor(const QDate& today) const
{
    // The file follows the year of the entry being logged, not of the program start: a two-digit
    // year of 24 gives DataMenu\stor_24.txt.
    return platform::Paths::resolve(m_dataDirectory, QStringLiteral("DataMenu\\stor_%1.txt")
                                                         .arg(platform::Dates::twoDigitYear(today)));
}

void OperationLog::append(const LogEntry& entry) const
{
    try {
        platform::TextFile::appendLines(pathFor(entry.at.date()), {formatLine(entry)});
    } catch (const UserError&) {
        // Not writable: no line, and the deletion or storno still runs.
    }
}

QByteArray unscramble(QByteArray name, const QByteArray& key)
{
    // Each key byte is subtracted once from every name byte, wrapping modulo 256, so the order of
    // the key bytes does not matter: with key bytes 3 and 5, a name byte 0x41 becomes 0x39.
    for (const char k : key) {
        for (char& c : name)
            c = static_cast<char>(static_cast<unsigned char>(c) - static_cast<unsigned char>(k));
    }
    return name;
}

QString signedInUser(const QString& windowsDirectory, const QByteArray& key)
{
    // The scrambled bytes may be any byte at all, so the line is taken raw
    // and decoded only once it is plain again.
    QFile file(platform::Paths::resolve(windowsDirectory, QStringLiteral("Volba.TXT")));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QList<QByteArray> lines = file.readAll().split('\n');
    // A file with fewer than three lines, such as one with only two, yields an empty name just as
    // a missing file does.
    if (lines.size() < 3)
        return {};
    QByteArray line = lines[2];
    if (line.endsWith('\r'))
        line.chop(1);
    return platform::fromCp1250(unscramble(line, key));
}

QByteArray userNameKey(const QString& programDirectory)
{
    const platform::IniFile ini(platform::Paths::resolve(programDirectory, QStringLiteral("Vigilo.ini")));
    return platform::toCp1250(ini.text(QStringLiteral("Uzivatel"), QStringLiteral("Klic")));
}

} // namespace vigilo::maintenance
