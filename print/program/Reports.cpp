/*
 * Turns scratch-table rows into a Report for each of the four report kinds. makeReport sets the
 * title, print date, orientation and the company head taken from the first row. It also stores a
 * body function that builds the page flow only when handed a Canvas, so every width and height is
 * measured on the device that prints. A flow is a list of Blocks, each with a height and a paint
 * function, plus continuation blocks repeated at the top of later pages; keepWithNext and newPage
 * steer the page breaks. The discount list is a table fitted to the page width, the expiry list is
 * monospaced text lines, and the protocols are labelled pairs followed by a reason and signature
 * lines.
 */
#include "print/program/Reports.h"

#include "platform/Dates.h"
#include "print/PrintJob.h"
#include "print/PrintTexts.h"

#include <QPainter>
#include <QRegularExpression>
#include <QTextLayout>

#include <algorithm>

namespace vigilo::print {

using environment::Language;

namespace {

// The light grey shades every second data row; the darker one fills the table's head row.
const QColor kShade(236, 236, 236);
const QColor kHeadShade(214, 214, 214);

// ---- blocks every report uses ----

Block gap(qreal height)
{
    // A block that takes up height on the page but paints nothing.
    return {height, [](QPainter&, const QRectF&) {}};
}

Block textBlock(const Canvas& canvas, const QFont& font, const QString& text, Qt::Alignment align = Qt::AlignLeft)
{
    // The text is wrapped across the full canvas width but stays one block, unlike paragraphLines,
    // which gives each line a block of its own.
    const qreal height = canvas.wrappedHeight(font, text, canvas.width());
    return {height, [font, text, align](QPainter& painter, const QRectF& rect) {
                painter.setFont(font);
                painter.drawText(rect, int(align | Qt::AlignTop) | Qt::TextWordWrap, text);
            }};
}

Block heading(const Canvas& canvas, const QString& text)
{
    const QFont font = Canvas::font(10, true);
    const qreal rule = canvas.mm(0.25);
    // The text area is the font's line height plus 1.2 mm, with the rule drawn along its bottom; a
    // further 1.5 mm below the rule separates the heading from what follows.
    const qreal height = canvas.lineHeight(font) + canvas.mm(1.2);
    Block block{height + canvas.mm(1.5), [font, text, rule, height](QPainter& painter, const QRectF& rect) {
                    painter.setFont(font);
                    painter.drawText(QRectF(rect.left(), rect.top(), rect.width(), height),
                                     Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
                    painter.setPen(QPen(Qt::black, rule));
                    painter.drawLine(QPointF(rect.left(), rect.top() + height), QPointF(rect.right(), rect.top() + height));
                }};
    // keepWithNext ties the heading to the block that follows it.
    block.keepWithNext = true;
    return block;
}

// A paragraph broken into its lines, each a block, so a long text goes on
// over the page end.
std::vector<Block> paragraphLines(const Canvas& canvas, const QFont& font, const QString& text)
{
    std::vector<Block> blocks;
    const qreal lineHeight = canvas.lineHeight(font);
    QString normalised = text;
    // Windows line ends become plain newlines first, so no stray carriage return is left at the
    // end of a line.
    normalised.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    for (const QString& paragraph : normalised.split(QLatin1Char('\n'))) {
        // A blank or whitespace-only paragraph becomes a gap of one line height, which keeps the
        // spacing of the typed text.
        if (paragraph.trimmed().isEmpty()) {
            blocks.push_back(gap(lineHeight));
            continue;
        }
        QTextLayout layout(paragraph, font, canvas.device());
        QTextOption option;
        // WrapAtWordBoundaryOrAnywhere breaks a word longer than the width instead of letting it
        // run past the margin.
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine())
            line.setLineWidth(canvas.width());
        layout.endLayout();
        for (int i = 0; i < layout.lineCount(); ++i) {
            const QTextLine line = layout.lineAt(i);
            // Each laid-out line is cut from the paragraph by its start and length and drawn as
            // its own single-line block, so a page can end between any two lines.
            const QString part = paragraph.mid(line.textStart(), line.textLength());
            blocks.push_back({lineHeight, [font, part](QPainter& painter, const QRectF& rect) {
                                  painter.setFont(font);
                                  painter.drawText(rect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, part);
                              }});
        }
    }
    return blocks;
}

void append(std::vector<Block>& to, std::vector<Block> blocks)
{
    for (Block& block : blocks)
        to.push_back(std::move(block));
}

// ---- the company block ----

CompanyHead companyOf(const ScratchRow& row, Language language)
{
    CompanyHead head;
    // The trade name and its supplement are kept even when empty; the address lines below are
    // added only when they hold text.
    head.tradeName = row[QStringLiteral("ZURUV_OBCHJMENO")].trimmed();
    head.supplement = row[QStringLiteral("ZURUV_DODATEK_OBCHJM")].trimmed();
    auto addIfAny = [](QStringList& to, const QString& text) {
        if (!text.trimmed().isEmpty())
            to << text.trimmed();
    };
    addIfAny(head.left, row[QStringLiteral("ZURUV_ULICE")]);
    addIfAny(head.left, row[QStringLiteral("ZURUV_PSC_MESTO")]);
    QStringList numbers;
    // "IČ " stands alone when the lot has no company number.
    if (row[QStringLiteral("ZURUV_ICO")].trimmed() != QStringLiteral("IČ"))
        addIfAny(numbers, row[QStringLiteral("ZURUV_ICO")]);
    addIfAny(numbers, row[QStringLiteral("ZURUV_DIC")]);
    // The company number and the tax number share one line, three spaces apart; when both are
    // empty, no line is added.
    addIfAny(head.left, numbers.join(QStringLiteral("   ")));
    QStringList branch;
    addIfAny(branch, row[QStringLiteral("ZURUV_POBOCKA_NAZEV")]);
    addIfAny(branch, row[QStringLiteral("ZURUV_POBOCKA_SIDLO")]);
    // The branch name and seat, whichever are present, are joined with a comma into the kBranch
    // text.
    if (!branch.isEmpty())
        head.left << filled(kBranch, {branch.join(QStringLiteral(", "))}).in(language);
    for (const char* field : {"ZURUV_TELEFON", "ZURUV_FAX", "ZURUV_MOBIL", "ZURUV_EMAIL", "ZURUV_WWW"})
        addIfAny(head.right, row[QString::fromLatin1(field)]);
    return head;
}

Report frameOf(const std::vector<ScratchRow>& rows, const ReportSettings& settings, const QString& title,
               const QString& day)
{
    Report report;
    report.title = title;
    report.dateLine = filled(kPrintDate, {day}).in(settings.language);
    // The company head always comes from the first row, whatever the following rows hold.
    report.company = companyOf(rows.front(), settings.language);
    report.language = settings.language;
    return report;
}

// ---- the discount list ----

struct Column {
    // caption points to a bilingual text, and field names the scratch-table column whose text
    // fills the cells.
    const environment::Text* caption;
    const char* field;
    Qt::Alignment align = Qt::AlignLeft;
    bool flexible = false; // takes what the page leaves, wrapping its text
    bool bold = false;
};

struct Table {
    // Cells use the regular 7-point font, while head cells and bold columns use the bold one; the
    // caller sets the padding.
    QFont font = Canvas::font(7);
    QFont headFont = Canvas::font(7, true);
    qreal padding = 0;
    std::vector<Column> columns;
    std::vector<qreal> widths;
};

struct ColumnWidths {
    qreal whole = 0; // the caption on one line and every cell on one line
    qreal words = 0; // the caption broken between its words
    qreal least = 0; // the widest single word: narrower would cut words
};

ColumnWidths measureColumn(const Canvas& canvas, const Table& table, const Column& column,
                           const std::vector<ScratchRow>& rows, Language language)
{
    // All three widths end up including the padding on both sides of the cell.
    ColumnWidths widths;
    const QString caption = column.caption->in(language);
    // A bold column's cells are measured in the head font, the font they are drawn in.
    const QFont& font = column.bold ? table.headFont : table.font;
    auto widestWord = [&canvas](const QFont& f, const QString& text) {
        qreal widest = 0;
        for (const QString& word : text.split(QLatin1Char(' ')))
            widest = std::max(widest, canvas.textWidth(f, word));
        return widest;
    };
    // Caption words are measured in the head font because the caption is drawn in it.
    widths.words = widestWord(table.headFont, caption);
    widths.least = widths.words;
    qreal cells = 0;
    for (const ScratchRow& row : rows) {
        const QString text = row[QString::fromLatin1(column.field)];
        cells = std::max(cells, canvas.textWidth(font, text));
        widths.least = std::max(widths.least, widestWord(font, text));
    }
    // Example: a caption 20 wide on one line with widest word 12, and a one-word cell 15 wide,
    // gives whole 20, words 15 and least 15, each then plus twice the padding.
    widths.whole = std::max(canvas.textWidth(table.headFont, caption), cells);
    widths.words = std::max(widths.words, cells);
    const qreal padding = 2 * table.padding;
    widths.whole += padding;
    widths.words += padding;
    widths.least += padding;
    return widths;
}

// Fixed columns as wide as their texts, so prices and dates never break,
// with their captions on one line when the page has room for it; the
// flexible ones share the rest, never narrower than their longest word.
void fitColumns(const Canvas& canvas, Table& table, const std::vector<ScratchRow>& rows, Language language)
{
    // Example: on a page 100 wide, fixed columns take 60 with whole captions and 50 with broken
    // ones, and the flexible columns have least 20 and whole 50. Since 60 + 20 fits, captions stay
    // whole and 40 is left. That lies between 20 and 50, so a flexible column with least 10 and
    // whole 30 gets 10 + 20 × 20 / 30 ≈ 23.3. One with least 10 and whole 20 gets ≈ 16.7, and the
    // two together fill the 40.
    const size_t n = table.columns.size();
    std::vector<ColumnWidths> measured;
    for (const Column& column : table.columns)
        measured.push_back(measureColumn(canvas, table, column, rows, language));
    auto fixedWidth = [&](bool wholeCaptions) {
        qreal sum = 0;
        for (size_t c = 0; c < n; ++c) {
            if (!table.columns[c].flexible)
                sum += wholeCaptions ? measured[c].whole : measured[c].words;
        }
        return sum;
    };
    qreal leastFlexible = 0;
    qreal wholeFlexible = 0;
    for (size_t c = 0; c < n; ++c) {
        if (table.columns[c].flexible) {
            leastFlexible += measured[c].least;
            wholeFlexible += measured[c].whole;
        }
    }
    // Whole captions are chosen only if the flexible columns still get at least their longest
    // words beside them.
    const bool wholeCaptions = fixedWidth(true) + leastFlexible <= canvas.width();
    const qreal left = canvas.width() - fixedWidth(wholeCaptions);
    table.widths.assign(n, 0);
    // left can fall below leastFlexible only when wholeCaptions is false, since the true case was
    // just checked against the same sum.
    if (left < leastFlexible) {
        // Not even that fits (a narrow page): everything shrinks and wraps.
        const qreal scale = canvas.width() / (fixedWidth(false) + leastFlexible);
        for (size_t c = 0; c < n; ++c)
            table.widths[c] = (table.columns[c].flexible ? measured[c].least : measured[c].words) * scale;
        return;
    }
    const qreal wanted = wholeFlexible - leastFlexible;
    for (size_t c = 0; c < n; ++c) {
        const ColumnWidths& m = measured[c];
        if (!table.columns[c].flexible) {
            table.widths[c] = wholeCaptions ? m.whole : m.words;
        } else if (left >= wholeFlexible) {
            table.widths[c] = left * m.whole / wholeFlexible;
        } else {
            // Otherwise each flexible column gets its least width plus a share of the spare room
            // in proportion to how much wider it would like to be; wanted is tested against zero
            // so the share is never a division by zero.
            table.widths[c] = m.least + (wanted > 0 ? (left - leastFlexible) * (m.whole - m.least) / wanted : 0);
        }
    }
}

Block tableRow(const Canvas& canvas, const Table& table, const QStringList& cells, bool head, bool shaded)
{
    // The row is as tall as its tallest wrapped cell, measured inside the padding, plus the
    // padding itself; half of it sits above the text and half below.
    qreal height = 0;
    for (size_t c = 0; c < table.columns.size(); ++c) {
        const QFont& font = head || table.columns[c].bold ? table.headFont : table.font;
        height = std::max(height, canvas.wrappedHeight(font, cells[int(c)], table.widths[c] - 2 * table.padding));
    }
    height += table.padding;
    const qreal rule = canvas.mm(0.2);
    // The lambda copies the columns, widths and fonts, so the block can still paint after the
    // local Table is gone.
    return {height, [cells, head, shaded, rule, columns = table.columns,
                     widths = table.widths, font = table.font, headFont = table.headFont,
                     padding = table.padding](QPainter& painter, const QRectF& rect) {
                if (head || shaded)
                    painter.fillRect(rect, head ? kHeadShade : kShade);
                qreal x = rect.left();
                for (size_t c = 0; c < columns.size(); ++c) {
                    painter.setFont(head || columns[c].bold ? headFont : font);
                    const QRectF cell(x + padding, rect.top() + padding / 2, widths[c] - 2 * padding,
                                      rect.height() - padding);
                    // Head cells sit at the bottom of the row, so captions with different line
                    // counts line up on their last line; data cells follow their column's
                    // alignment from the top.
                    const Qt::Alignment align = head ? Qt::AlignLeft | Qt::AlignBottom : columns[c].align | Qt::AlignTop;
                    painter.drawText(cell, int(align) | Qt::TextWordWrap, cells[int(c)]);
                    x += widths[c];
                }
                // Only the head row gets a rule under it.
                if (head) {
                    painter.setPen(QPen(Qt::black, rule));
                    painter.drawLine(rect.bottomLeft(), rect.bottomRight());
                }
            }};
}

Flow discountFlow(const Canvas& canvas, const std::vector<ScratchRow>& rows, const ReportSettings& settings)
{
    Table table;
    table.padding = canvas.mm(1);
    // PORADI, TACH_KM and the two amounts align right, and the four flexible columns share the
    // spare width. SLEVA_CENA is bold, and its caption depends on cutsAreAmounts.
    table.columns = {
        {&kColumnPoradi, "PORADI", Qt::AlignRight},
        {&kColumnCisZak, "CIS_ZAK"},
        {&kColumnPrijato, "DAT_PRIJETI"},
        {&kColumnZnackaTyp, "ZNACKA_TYP", Qt::AlignLeft, true},
        {&kColumnRokVyr, "ROKVYR"},
        {&kColumnProvozOd, "V_PROVOZU_OD"},
        {&kColumnTachometr, "TACH_KM", Qt::AlignRight},
        {&kColumnBarva, "BARVA", Qt::AlignLeft, true},
        {&kColumnPalivo, "PALIVO", Qt::AlignLeft, true},
        {&kColumnSpz, "SPZ"},
        {&kColumnVin, "VIN"},
        {&kColumnProdavajici, "PRODAVAJICI", Qt::AlignLeft, true},
        {&kColumnDatSlevy, "DAT_SLEVY"},
        {&kColumnPuvodniCena, "PUVODNI_CENA", Qt::AlignRight},
        {settings.cutsAreAmounts ? &kColumnSlevaO : &kColumnNovaCena, "SLEVA_CENA", Qt::AlignRight, false, true},
    };
    fitColumns(canvas, table, rows, settings.language);

    QStringList captions;
    for (const Column& column : table.columns)
        captions << column.caption->in(settings.language);
    Flow flow;
    flow.blocks.push_back(tableRow(canvas, table, captions, true, false));
    // The head row is also the continuation, so it repeats at the top of every later page.
    flow.continuation.push_back(flow.blocks.front());
    for (size_t r = 0; r < rows.size(); ++r) {
        QStringList cells;
        for (const Column& column : table.columns)
            cells << rows[r][QString::fromLatin1(column.field)];
        // r % 2 == 1 shades the second, fourth and every further even-numbered row.
        flow.blocks.push_back(tableRow(canvas, table, cells, false, r % 2 == 1));
    }
    flow.blocks.push_back(gap(canvas.mm(3)));
    // The vehicle count is the number of rows.
    flow.blocks.push_back(textBlock(canvas, Canvas::font(8.5, true),
                                    filled(kVehicleCount, {QString::number(rows.size())}).in(settings.language)));
    return flow;
}

// ---- the STK and insurance lists ----

struct ExpiryLines {
    QStringList lines;
    int dashes = -1; // the line of dashes under the column heading, if any
};

ExpiryLines expiryLinesOf(const std::vector<ScratchRow>& rows)
{
    // A line of ten or more dashes, followed by nothing but whitespace, marks the end of the
    // column heading.
    static const QRegularExpression dashes(QStringLiteral("^-{10,}\\s*$"));
    ExpiryLines list;
    for (const ScratchRow& row : rows)
        list.lines << row[QStringLiteral("RADEK")];
    // Only the first five lines are searched; a dash line further down counts as list content and
    // leaves dashes at -1.
    for (int i = 0; i < std::min<int>(list.lines.size(), 5); ++i) {
        if (dashes.match(list.lines[i]).hasMatch()) {
            list.dashes = i;
            break;
        }
    }
    return list;
}

// The list's own column heading tells the STK list from the insurance list.
const environment::Text& expiryTitle(const ExpiryLines& list)
{
    // The heading is the lines above the dashes, or the first three lines when there are none.
    // Within one line, the insurance caption in either language is checked before the STK caption.
    const QStringList head = list.lines.mid(0, list.dashes < 0 ? 3 : list.dashes);
    for (const QString& line : head) {
        if (line.contains(kColumnInsurance.cs) || line.contains(kColumnInsurance.sk))
            return kInsuranceCaption;
        if (line.contains(kColumnStk))
            return kStkCaption;
    }
    // A list whose heading names neither caption gets the general kExpiryTitle.
    return kExpiryTitle;
}

Flow expiryFlow(const Canvas& canvas, const ExpiryLines& list, Language language)
{
    // As large as the page allows, up to 8.5 points, so the longest line stays whole.
    qreal size = 8.5;
    qreal longest = 0;
    for (const QString& line : list.lines)
        longest = std::max(longest, canvas.textWidth(Canvas::mono(size), line));
    // Example: a longest line of 200 on a page 100 wide gives 8.5 × 100 / 200 × 0.99 ≈ 4.21
    // points; the 0.99 leaves a little slack, and the size never drops below 4 points.
    if (longest > canvas.width())
        size = std::max(4.0, size * canvas.width() / longest * 0.99);
    const QFont font = Canvas::mono(size);
    const qreal height = canvas.lineHeight(font);
    auto lineBlock = [&](const QString& text) {
        return Block{height, [font, text](QPainter& painter, const QRectF& rect) {
                         painter.setFont(font);
                         painter.drawText(rect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
                     }};
    };
    Flow flow;
    // With dashes at -1, no line is repeated on later pages and no vehicle count is printed.
    for (int i = 0; i < list.lines.size(); ++i) {
        flow.blocks.push_back(lineBlock(list.lines[i]));
        // The column heading and its dashes head every following page.
        if (i <= list.dashes && !list.lines[i].trimmed().isEmpty())
            flow.continuation.push_back(lineBlock(list.lines[i]));
    }
    if (list.dashes >= 0) {
        qsizetype vehicles = 0;
        // Every non-blank line below the dashes counts as one vehicle.
        for (int i = list.dashes + 1; i < list.lines.size(); ++i)
            vehicles += list.lines[i].trimmed().isEmpty() ? 0 : 1;
        flow.blocks.push_back(gap(canvas.mm(3)));
        flow.blocks.push_back(textBlock(canvas, Canvas::font(8.5, true),
                                        filled(kVehicleCount, {QString::number(vehicles)}).in(language)));
    }
    return flow;
}

// ---- the protocols ----

struct Pair {
    // label may be null for an empty half; pairRow then draws an empty label there.
    const environment::Text* label;
    QString value;
};

// Two labelled values side by side; a value too long for its half wraps.
Block pairRow(const Canvas& canvas, const Pair& left, const Pair& right, Language language)
{
    const QFont labelFont = Canvas::font(8.5);
    const QFont valueFont = Canvas::font(9.5, true);
    const qreal half = canvas.width() / 2;
    const qreal labelWidth = canvas.mm(32);
    // Each half holds a 32 mm label column and a value column, leaving 3 mm free before the middle
    // or the right edge.
    const qreal valueWidth = half - labelWidth - canvas.mm(3);
    const QString leftLabel = left.label ? left.label->in(language) : QString();
    const QString rightLabel = right.label ? right.label->in(language) : QString();
    // The row is as tall as the tallest of its four wrapped texts, plus 1.5 mm between rows.
    const qreal height = std::max({canvas.wrappedHeight(valueFont, left.value, valueWidth),
                                   canvas.wrappedHeight(valueFont, right.value, valueWidth),
                                   canvas.wrappedHeight(labelFont, leftLabel, labelWidth),
                                   canvas.wrappedHeight(labelFont, rightLabel, labelWidth)})
                         + canvas.mm(1.5);
    return {height, [=, leftValue = left.value, rightValue = right.value](QPainter& painter, const QRectF& rect) {
                for (int side = 0; side < 2; ++side) {
                    const qreal x = rect.left() + side * half;
                    painter.setFont(labelFont);
                    // Labels are grey and values black; font and pen are set again for each side,
                    // so both halves paint alike.
                    painter.setPen(Qt::darkGray);
                    painter.drawText(QRectF(x, rect.top(), labelWidth, rect.height()),
                                     Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, side ? rightLabel : leftLabel);
                    painter.setFont(valueFont);
                    painter.setPen(Qt::black);
                    painter.drawText(QRectF(x + labelWidth, rect.top(), valueWidth, rect.height()),
                                     Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, side ? rightValue : leftValue);
                }
            }};
}

Block signatures(const Canvas& canvas, Language language)
{
    const QFont font = Canvas::font(8.5);
    // The two dotted lines lie 18 mm below the block's top, leaving room for a signature above
    // each, with the captions beneath the lines.
    const qreal lineGap = canvas.mm(18);
    const qreal height = lineGap + canvas.lineHeight(font) + canvas.mm(1);
    const qreal width = canvas.mm(60);
    const QString signedBy = kSignedBy.in(language);
    const QString approvedBy = kApprovedBy.in(language);
    const qreal rule = canvas.mm(0.2);
    Block block{height, [=](QPainter& painter, const QRectF& rect) {
                    painter.setFont(font);
                    painter.setPen(QPen(Qt::black, rule, Qt::DotLine));
                    const qreal y = rect.top() + lineGap;
                    // Two spots 60 mm wide, one at the left edge and one at the right edge.
                    const QRectF spots[] = {QRectF(rect.left(), y, width, height - lineGap),
                                            QRectF(rect.right() - width, y, width, height - lineGap)};
                    for (const QRectF& spot : spots)
                        painter.drawLine(spot.topLeft(), spot.topRight());
                    painter.setPen(Qt::black);
                    painter.drawText(spots[0], Qt::AlignHCenter | Qt::AlignBottom, signedBy);
                    painter.drawText(spots[1], Qt::AlignHCenter | Qt::AlignBottom, approvedBy);
                }};
    return block;
}

// A bare number of the overview (the invoiced price, the further costs)
// printed as the lists print amounts.
QString amountText(const QString& value, const QString& currency)
{
    // Only an optional minus sign and 1 to 15 digits, with surrounding whitespace, count as a
    // number; anything else is returned trimmed. Example: " 125000 " becomes
    // groupedAmount(125000), a space and the currency.
    static const QRegularExpression digits(QStringLiteral("^\\s*(-?\\d{1,15})\\s*$"));
    const QRegularExpressionMatch match = digits.match(value);
    if (!match.hasMatch())
        return value.trimmed();
    return groupedAmount(match.captured(1).toLongLong()) + QLatin1Char(' ') + currency;
}

std::vector<Block> protocolBlocks(const Canvas& canvas, const ScratchRow& row, bool storno,
                                  const ReportSettings& settings)
{
    const Language language = settings.language;
    auto field = [&row](const char* name) { return row[QString::fromLatin1(name)]; };
    std::vector<Block> blocks;
    blocks.push_back(heading(canvas, kSectionVehicle.in(language)));
    // Each entry is one printed row of two labelled values; the last row has an empty right half.
    const Pair vehicle[][2] = {
        {{&kLabelCisZak, field("CIS_ZAK")}, {&kLabelPrijato, field("DAT_PRIJETI")}},
        {{&kColumnZnackaTyp, field("ZNACKA_TYP")}, {&kLabelRokVyr, field("ROKVYR")}},
        {{&kColumnProvozOd, field("V_PROVOZU_OD")}, {&kLabelTachometr, field("TACH_KM")}},
        {{&kColumnBarva, field("BARVA")}, {&kColumnPalivo, field("PALIVO")}},
        {{&kColumnSpz, field("SPZ")}, {&kColumnVin, field("VIN")}},
        {{&kColumnProdavajici, field("PRODAVAJICI")}, {&kLabelNaklady, amountText(field("DOPROVODNE_NAKLADY"), settings.currency)}},
        {{&kLabelPuvodniCena, field("PUVODNI_CENA")},
         {settings.cutsAreAmounts ? &kColumnSlevaO : &kColumnNovaCena, field("SLEVA_CENA")}},
        {{&kColumnDatSlevy, field("DAT_SLEVY")}, {nullptr, QString()}},
    };
    for (const auto& pair : vehicle)
        blocks.push_back(pairRow(canvas, pair[0], pair[1], language));

    const QString invoiced = amountText(field("FAKTUROVANA_CENA"), settings.currency);
    // The vehicle counts as sold when the invoice number, the buyer or the invoiced amount holds
    // any text.
    const bool sold = !(field("CISLO_FAKTURY").trimmed().isEmpty() && field("KUPUJICI").trimmed().isEmpty()
                        && invoiced.isEmpty());
    // The sale part: always on the storno protocol, on the deletion protocol of a sold vehicle.
    if (storno || sold) {
        blocks.push_back(gap(canvas.mm(4)));
        blocks.push_back(heading(canvas, kSectionSale.in(language)));
        QString saleDay = field("DATUM_PRODEJE");
        // A sale date equal to the formatted empty date is printed blank.
        if (saleDay.trimmed() == platform::Dates::formatDate(platform::Dates::emptyDate()))
            saleDay.clear();
        blocks.push_back(pairRow(canvas, {&kLabelFaktura, field("CISLO_FAKTURY")}, {&kLabelDatumProdeje, saleDay},
                                 language));
        blocks.push_back(pairRow(canvas, {&kLabelFakturovano, invoiced}, {&kLabelKupujici, field("KUPUJICI")},
                                 language));
    }

    blocks.push_back(gap(canvas.mm(4)));
    blocks.push_back(heading(canvas, (storno ? kSectionStornoReason : kSectionDeletionReason).in(language)));
    const QString reason = field("DUVOD_STORNO_VYMAZ").trimmed();
    // A given reason is laid out line by line, so a long reason can run onto the next page.
    if (reason.isEmpty()) {
        // Room to write the reason by hand.
        for (int i = 0; i < 3; ++i)
            blocks.push_back(gap(canvas.lineHeight(Canvas::font(10)) * 1.6));
    } else {
        append(blocks, paragraphLines(canvas, Canvas::font(10), reason));
    }

    blocks.push_back(gap(canvas.mm(10)));
    QString day = field("DNESNI_DATUM").trimmed();
    // The protocol's date is the row's DNESNI_DATUM, or today's date when that is blank.
    if (day.isEmpty())
        day = platform::Dates::formatDate(settings.today);
    const QString town = field("ZURUV_MESTO").trimmed();
    // Without a town, only the date is printed.
    const QString placeAndDate = town.isEmpty() ? filled(kDateOnly, {day}).in(language)
                                                : filled(kPlaceAndDate, {town, day}).in(language);
    Block closing = textBlock(canvas, Canvas::font(9.5), placeAndDate);
    // keepWithNext joins the place and date to the signature block.
    closing.keepWithNext = true;
    blocks.push_back(closing);
    blocks.push_back(signatures(canvas, language));
    return blocks;
}

} // namespace

Report makeReport(ReportKind kind, const std::vector<ScratchRow>& rows, const ReportSettings& settings)
{
    const Language language = settings.language;
    // The two lists always carry today's date, while the protocols use the first row's
    // DNESNI_DATUM when it is set.
    const QString today = platform::Dates::formatDate(settings.today);
    switch (kind) {
    case ReportKind::DiscountList: {
        Report report = frameOf(rows, settings, kDiscountTitle.in(language), today);
        // The discount table is laid out on a landscape page.
        report.orientation = QPageLayout::Landscape;
        // The body captures rows and settings by value, so the flow can be built later for any
        // canvas, independent of the caller's data.
        report.body = [rows, settings](const Canvas& canvas) { return discountFlow(canvas, rows, settings); };
        return report;
    }
    case ReportKind::ExpiryList: {
        // The lines are read and the dash line is found once here, so the title and every later
        // layout use the same result.
        const ExpiryLines list = expiryLinesOf(rows);
        Report report = frameOf(rows, settings, expiryTitle(list).in(language), today);
        report.body = [list, language](const Canvas& canvas) { return expiryFlow(canvas, list, language); };
        return report;
    }
    case ReportKind::StornoProtocol:
    case ReportKind::DeletionProtocol: {
        const bool storno = kind == ReportKind::StornoProtocol;
        const QString day = rows.front()[QStringLiteral("DNESNI_DATUM")].trimmed();
        Report report = frameOf(rows, settings, (storno ? kStornoTitle : kDeletionTitle).in(language),
                                day.isEmpty() ? today : day);
        report.body = [rows, settings, storno](const Canvas& canvas) {
            Flow flow;
            for (const ScratchRow& row : rows) {
                std::vector<Block> blocks = protocolBlocks(canvas, row, storno, settings);
                // Every row's protocol except the first starts on a new page, so each row prints
                // as a protocol of its own.
                blocks.front().newPage = !flow.blocks.empty();
                append(flow.blocks, std::move(blocks));
            }
            return flow;
        };
        return report;
    }
    }
    // Reached only for a kind value outside the enum, which gets an empty Report.
    return {};
}

} // namespace vigilo::print
