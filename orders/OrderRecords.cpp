/*
 * Shared helpers that find, change and delete an order's rows by CIS_ZAK, and that derive the file
 * names of an order's note, scan list and photographs from its number and photo list.
 */
#include "orders/OrderRecords.h"

#include "platform/Dates.h"
#include "store/Transaction.h"

#include <QRegularExpression>

namespace vigilo::orders::OrderRecords {

using store::Session;
using store::Table;
using store::Transaction;

namespace {
// Every lookup, change and delete in this file matches rows on this field alone.
const QString kOrderField = QStringLiteral("CIS_ZAK");
}

bool find(Table& table, const QString& orderNumber)
{
    table.open();
    return table.locate(kOrderField, orderNumber);
}

qint64 changeRows(Table& table, const QString& orderNumber, const store::FieldValues& values)
{
    table.open();
    return table.changeWhere(kOrderField, orderNumber, values);
}

bool deleteRow(Table& table, const QString& orderNumber)
{
    // Only the row that find lands on is deleted; any later rows with the same number remain.
    if (!find(table, orderNumber))
        return false;
    table.deleteRecord();
    return true;
}

int deleteAllRows(Table& table, const QString& orderNumber)
{
    table.open();
    return static_cast<int>(table.deleteWhere(kOrderField, orderNumber));
}

int deleteAllRowsAtOnce(Session& session, const QString& alias, const QString& tableName, const QString& orderNumber)
{
    Transaction transaction(session, {{alias, tableName}});
    Table table(transaction, alias, tableName);
    const int deleted = deleteAllRows(table, orderNumber);
    // The commit is reached only if deleteAllRows returns normally.
    transaction.commit();
    return deleted;
}

namespace {
const char* const kReservationFields[] = {"REZ_JMENO",  "REZ_TEL",   "REZ_ADRESA", "REZ_RC_ICO",
                                          "REZ_EMAIL", "REZ_DOKDY", "REZ_ZALOHA", "REZ_POZN"};
}

void clearReservation(Table& prehledy)
{
    for (const char* field : kReservationFields)
        prehledy.setText(QString::fromLatin1(field), QString());
}

void clearReservation(store::FieldValues& prehledy)
{
    for (const char* field : kReservationFields)
        prehledy.text(QString::fromLatin1(field), QString());
}

qint64 nextPoradi(Table& prehledy)
{
    prehledy.open();
    // Moving to the last row relies on the table's current order. If that is PORADI order, then
    // with rows 1, 2 and 7 the result is 8.
    prehledy.last();
    if (prehledy.isEmpty())
        return 1;
    return prehledy.integer(QStringLiteral("PORADI")) + 1;
}

QString fileForm(const QString& orderNumber)
{
    QString form = orderNumber;
    form.replace(QLatin1Char('/'), QLatin1Char('_'));
    return form;
}

QString intakeYear(const QDate& intakeDate)
{
    // For example, a formatted date ending in "2024" gives "2024". This assumes the format puts
    // the four-digit year at the end.
    return platform::Dates::formatDate(intakeDate).right(4);
}

QString notePath(const QString& orderNumber, const QString& year)
{
    return QStringLiteral("Info\\%1\\Pozn_%2.txt").arg(year, fileForm(orderNumber));
}

QString scanListPath(const QString& orderNumber, const QString& year)
{
    return QStringLiteral("Info\\%1\\Scan_%2.txt").arg(year, fileForm(orderNumber));
}

QStringList photoEntries(const QString& fotky)
{
    QStringList entries;
    // Splitting on '\n' and then dropping a trailing '\r' accepts both LF and CRLF lists. Lines
    // that are only whitespace are skipped, but kept lines are not trimmed.
    for (QString line : fotky.split(QLatin1Char('\n'))) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (!line.trimmed().isEmpty())
            entries << line;
    }
    return entries;
}

bool isPhotoEntry(const QString& entry)
{
    // The pattern uses \z rather than $, so a trailing newline cannot slip through. The file name
    // may not contain path separators, ':', wildcards or control characters.
    static const QRegularExpression shape(
        QStringLiteral("^FOTO[\\\\/]FOTO\\d{4}[\\\\/][^\\\\/:*?\"<>|\\x00-\\x1f]+\\.JPG\\z"),
        QRegularExpression::CaseInsensitiveOption);
    if (!shape.match(entry).hasMatch())
        return false;
    const QString name = entry.mid(entry.lastIndexOf(QRegularExpression(QStringLiteral("[\\\\/]"))) + 1);
    return !name.startsWith(QLatin1Char('.'));
}

bool isInfoEntry(const QString& entry)
{
    static const QRegularExpression shape(QStringLiteral("^INFO[\\\\/]\\d{4}[\\\\/]([^\\\\/:*?\"<>|\\x00-\\x1f]+)\\z"),
                                          QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = shape.match(entry);
    return match.hasMatch() && !match.captured(1).startsWith(QLatin1Char('.'));
}

QString photoKey(const QString& entry)
{
    QString key = entry.toUpper();
    key.replace(QLatin1Char('/'), QLatin1Char('\\'));
    return key;
}

QString photoCompanion(const QString& entry, const QString& suffix)
{
    // This assumes a four-character extension such as ".JPG". For example, "A.JPG" with "_WEB"
    // becomes "A_WEB.JPG".
    return entry.left(entry.size() - 4) + suffix + entry.right(4);
}

} // namespace vigilo::orders::OrderRecords
