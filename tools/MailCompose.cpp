/*
 * Builds the morning mail from the lists of each environment: a subject counting what is due
 * across all of them, a plain-text body of fixed-width tables and an HTML body of bordered tables.
 * composeMail sums the three counts for mailSubject, then walks each environment with news and its
 * discount, STK and insurance tables in that order. It appends to the text lines and the HTML
 * string side by side, so both bodies carry the same headings, tables and notes. The closing note
 * differs by whether PDFs go along.
 */
#include "tools/MailCompose.h"

#include "platform/Dates.h"
#include "tools/MailTexts.h"

#include <algorithm>

namespace vigilo::tools {

using environment::Language;

namespace {

const QString kLineEnd = QStringLiteral("\r\n");
constexpr int kColumnGap = 2;

// The word form follows the count: 1 takes the one form, 2 to 4 the few form, and every other
// count, 0 and 5 upward included, the many form; 3 gives "3 " and the few form.
QString counted(int count, const mail::CountWords& words, Language language)
{
    const mail::Text& word = count == 1 ? words.one : count >= 2 && count <= 4 ? words.few : words.many;
    return QString::number(count) + QLatin1Char(' ') + word.in(language);
}

// A table in fixed-width columns, as wide as their widest cell.
QStringList textTable(const MailTable& table)
{
    // Widths start from the headings, so the headings fix the column count: row cells beyond it
    // are neither measured here nor printed by line.
    std::vector<qsizetype> widths;
    for (const QString& heading : table.headings)
        widths.push_back(heading.size());
    for (const QStringList& row : table.rows) {
        for (qsizetype c = 0; c < row.size() && c < qsizetype(widths.size()); ++c)
            widths[size_t(c)] = std::max(widths[size_t(c)], row[c].size());
    }
    // Each cell is padded to its column's width and followed by a two-space gap; trailing spaces,
    // the last gap included, are then cut, so no line ends in spaces.
    auto line = [&](const QStringList& cells) {
        QString text;
        for (qsizetype c = 0; c < cells.size() && c < qsizetype(widths.size()); ++c) {
            const int width = int(widths[size_t(c)]);
            const bool right = size_t(c) < table.rightAligned.size() && table.rightAligned[size_t(c)];
            text += right ? cells[c].rightJustified(width) : cells[c].leftJustified(width);
            text += QString(kColumnGap, QLatin1Char(' '));
        }
        while (!text.isEmpty() && text.back().isSpace())
            text.chop(1);
        return text;
    };
    QStringList lines{line(table.headings)};
    // The rule spans every column and the gaps between them but not the last gap: widths 4 and 6
    // give 4+2+6+2 = 14, less 2, so 12 dashes; with no headings it is empty.
    qsizetype rule = 0;
    for (const qsizetype width : widths)
        rule += width + kColumnGap;
    lines << QString(std::max<qsizetype>(rule - kColumnGap, 0), QLatin1Char('-'));
    for (const QStringList& row : table.rows)
        lines << line(row);
    return lines;
}

QString escaped(const QString& text)
{
    return text.toHtmlEscaped();
}

QString htmlTable(const MailTable& table)
{
    QString html = QStringLiteral("<table border=\"1\" cellspacing=\"0\" cellpadding=\"4\" "
                                  "style=\"border-collapse:collapse\">\r\n<tr>");
    for (const QString& heading : table.headings)
        html += QStringLiteral("<th>") + escaped(heading) + QStringLiteral("</th>");
    html += QStringLiteral("</tr>\r\n");
    for (const QStringList& row : table.rows) {
        html += QStringLiteral("<tr>");
        // Unlike the text table, every cell of a row is written, even beyond the headings; a
        // column with no rightAligned flag stays left-aligned.
        for (qsizetype c = 0; c < row.size(); ++c) {
            const bool right = size_t(c) < table.rightAligned.size() && table.rightAligned[size_t(c)];
            html += (right ? QStringLiteral("<td align=\"right\">") : QStringLiteral("<td>")) + escaped(row[c])
                + QStringLiteral("</td>");
        }
        html += QStringLiteral("</tr>\r\n");
    }
    return html + QStringLiteral("</table>\r\n");
}

std::vector<const MailTable*> tablesOf(const EnvironmentLists& lists)
{
    // This order is the order in which the tables appear in both bodies.
    return {&lists.discounts, &lists.stk, &lists.insurance};
}

QString tableTitle(const MailTable& table)
{
    // The title with its row count, such as "STK (2)".
    return QStringLiteral("%1 (%2)").arg(table.title).arg(table.count());
}

} // namespace

QString mailSubject(int discounts, int stk, int insurance, const MailOccasion& occasion)
{
    const Language language = occasion.language;
    return QStringLiteral("%1, %2, %3 — %4, %5")
        .arg(counted(discounts, mail::kDiscountWords, language), counted(stk, mail::kStkWords, language),
             counted(insurance, mail::kInsuranceWords, language), occasion.lotName,
             platform::Dates::formatDate(occasion.day));
}

MailContent composeMail(const std::vector<EnvironmentLists>& environments, const MailOccasion& occasion)
{
    const Language language = occasion.language;
    // The totals take every environment, those without news too, so the subject counts the whole
    // installation.
    int discounts = 0;
    int stk = 0;
    int insurance = 0;
    for (const EnvironmentLists& lists : environments) {
        discounts += lists.discounts.count();
        stk += lists.stk.count();
        insurance += lists.insurance.count();
    }
    MailContent content;
    content.subject = mailSubject(discounts, stk, insurance, occasion);
    const QString heading = QStringLiteral("%1 – %2, %3")
                                .arg(mail::kMailHeading.in(language), occasion.lotName,
                                     platform::Dates::formatDate(occasion.day));
    QStringList text{heading, QString()};
    QString html = QStringLiteral("<!DOCTYPE html>\r\n<html><head><meta charset=\"utf-8\"><title>")
        + escaped(content.subject) + QStringLiteral("</title></head>\r\n<body>\r\n<h1>") + escaped(heading)
        + QStringLiteral("</h1>\r\n");
    const bool nothingDue = discounts + stk + insurance == 0;
    if (nothingDue) {
        text << mail::kNothingDueLine.in(language) << QString();
        html += QStringLiteral("<p>") + escaped(mail::kNothingDueLine.in(language)) + QStringLiteral("</p>\r\n");
    }
    for (const EnvironmentLists& lists : environments) {
        // Environments without news get no section at all.
        if (!lists.hasNews())
            continue;
        const QString place = mail::kEnvironmentHeading.in(language).arg(lists.name, lists.alias);
        text << QStringLiteral("== %1 ==").arg(place) << QString();
        html += QStringLiteral("<h2>") + escaped(place) + QStringLiteral("</h2>\r\n");
        for (const MailTable* table : tablesOf(lists)) {
            // A table without rows is still shown when stoppedBy is set, so the note on why the
            // list ended is seen; its title then reads a count of 0.
            if (table->count() == 0 && table->stoppedBy.isEmpty())
                continue;
            text << tableTitle(*table) << textTable(*table);
            html += QStringLiteral("<h3>") + escaped(tableTitle(*table)) + QStringLiteral("</h3>\r\n")
                + htmlTable(*table);
            if (!table->stoppedBy.isEmpty()) {
                const QString note = mail::kListEnds.in(language).arg(table->stoppedBy);
                text << note;
                html += QStringLiteral("<p><b>") + escaped(note) + QStringLiteral("</b></p>\r\n");
            }
            text << QString();
        }
    }
    // The closing note is chosen by whether the lists also go along as PDF.
    const QString note = (occasion.withPdf ? mail::kNoPeopleNote : mail::kNoPeopleNoteWithoutPdf).in(language);
    text << QStringLiteral("-- ") << note;
    html += QStringLiteral("<hr>\r\n<p><small>") + escaped(note) + QStringLiteral("</small></p>\r\n</body></html>\r\n");
    // Joining with CR LF and adding one more ends the last line too, as MailContent's text
    // promises.
    content.text = text.join(kLineEnd) + kLineEnd;
    content.html = html;
    return content;
}

} // namespace vigilo::tools
