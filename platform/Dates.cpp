#include "platform/Dates.h"

#include <QRegularExpression>

namespace vigilo::platform::Dates {

QDate emptyDate()
{
    return QDate(1899, 12, 30);
}

bool isEmptyDate(const QDate& date)
{
    return !date.isValid() || date == emptyDate();
}

namespace {

// The Julian day of 30.12.1899; day numbers count from it.
constexpr qint64 kJulianDayOfEmptyDate = 2415019;

// Appends a number's decimal digits, at least minDigits of them.
char* appendNumber(char* out, int value, int minDigits)
{
    char digits[12];
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value > 0);
    while (n < minDigits)
        digits[n++] = '0';
    while (n > 0)
        *out++ = digits[--n];
    return out;
}

} // namespace

qint64 toDays(const QDate& date)
{
    // No date is the empty date, as formatDate writes it.
    return date.isValid() ? date.toJulianDay() - kJulianDayOfEmptyDate : 0;
}

QDate fromDays(qint64 days)
{
    return QDate::fromJulianDay(kJulianDayOfEmptyDate + days);
}

// Every date field of every walked row comes through here, so it avoids
// QString::arg.
QString formatDate(const QDate& date)
{
    int year = 1899, month = 12, day = 30;
    if (date.isValid())
        date.getDate(&year, &month, &day);
    if (year < 0)
        return QStringLiteral("%1.%2.%3").arg(day).arg(month).arg(year);
    char text[24];
    char* end = appendNumber(text, day, 1);
    *end++ = '.';
    end = appendNumber(end, month, 1);
    *end++ = '.';
    end = appendNumber(end, year, 4);
    return QString::fromLatin1(text, end - text);
}

QString formatTime(const QTime& time)
{
    return QStringLiteral("%1:%2:%3")
        .arg(time.hour())
        .arg(time.minute(), 2, 10, QLatin1Char('0'))
        .arg(time.second(), 2, 10, QLatin1Char('0'));
}

std::optional<QDate> parseDate(const QString& text)
{
    static const QRegularExpression form(QStringLiteral("^\\s*(\\d{1,2})\\.\\s*(\\d{1,2})\\.\\s*(\\d{4})\\s*$"));
    const auto match = form.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const QDate date(match.captured(3).toInt(), match.captured(2).toInt(), match.captured(1).toInt());
    if (!date.isValid())
        return std::nullopt;
    return date;
}

QString twoDigitYear(const QDate& today)
{
    return formatDate(today).right(2);
}

} // namespace vigilo::platform::Dates
