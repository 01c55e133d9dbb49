#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

#include <optional>

namespace vigilo::platform {

// The one place where dates and times become text and back.
// Short date form d.M.yyyy, time form H:mm:ss; day 0 is 30.12.1899,
// the records program's empty date.
namespace Dates {

QDate emptyDate();                       // 30.12.1899
bool isEmptyDate(const QDate& date);     // invalid or 30.12.1899
qint64 toDays(const QDate& date);        // days since 30.12.1899; invalid gives 0
QDate fromDays(qint64 days);

QString formatDate(const QDate& date);   // 5.3.2008; invalid gives "30.12.1899"
QString formatTime(const QTime& time);   // 7:05:09
std::optional<QDate> parseDate(const QString& text); // d.M.yyyy, leading/trailing blanks ignored
QString twoDigitYear(const QDate& today); // last two characters of the date text

} // namespace Dates

// Where "today" comes from; tests set their own.
class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;
    QDate today() const { return now().date(); }
};

class SystemClock : public Clock {
public:
    QDateTime now() const override { return QDateTime::currentDateTime(); }
};

class FixedClock : public Clock {
public:
    explicit FixedClock(QDateTime at) : m_at(std::move(at)) {}
    explicit FixedClock(QDate day) : m_at(day, QTime(9, 0, 0)) {}
    QDateTime now() const override { return m_at; }
    void set(QDateTime at) { m_at = std::move(at); }

private:
    QDateTime m_at;
};

} // namespace vigilo::platform
