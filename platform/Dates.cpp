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

qint64 toDays(const QDate& date)
{
    return emptyDate().daysTo(date);
}

QDate fromDays(qint64 days)
{
    return emptyDate().addDays(days);
}

QString formatDate(const QDate& date)
{
    const QDate d = date.isValid() ? date : emptyDate();
    return QStringLiteral("%1.%2.%3").arg(d.day()).arg(d.month()).arg(d.year(), 4, 10, QLatin1Char('0'));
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
