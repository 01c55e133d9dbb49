/*
 * Paints reports onto a paged device. Each page gets the company head with title and date line, a
 * slice of the report's body, and a foot with the trade name and page count. paintPages measures
 * head and foot on the device, asks the report's body for its blocks on that Canvas and splits
 * them into pages with paginate. It then paints each page in turn, repeating the flow's
 * continuation blocks at the top of any page that carries on from the one before. writePdf chains
 * several reports through one QPdfWriter and one painter, switching the page layout before each
 * later report's first page.
 */
#include "print/program/Sheet.h"

#include "print/PrintTexts.h"
#include "print/program/PrintRequest.h"

#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QPdfWriter>
#include <QPainter>
#include <QPen>

namespace vigilo::print {

namespace {

// Margins on every side of the A4 page, in millimetres; the rule thickness is turned into pixels
// through Canvas::mm.
constexpr qreal kMarginMm = 12;
constexpr qreal kRuleMm = 0.25;

// The pages of a report: which blocks each page's body holds.
using Pages = std::vector<std::vector<size_t>>;

struct Frame {
    qreal headHeight = 0;
    qreal footHeight = 0;
};

QFont tradeNameFont() { return Canvas::font(12.5, true); }
QFont supplementFont() { return Canvas::font(7); }
QFont companyFont() { return Canvas::font(8); }
QFont titleFont() { return Canvas::font(14, true); }
QFont dateFont() { return Canvas::font(9); }
QFont footFont() { return Canvas::font(7.5); }

// The left column adds the trade name and supplement lines when present; both columns then add one
// company-font line per entry. For example, a trade name plus three left entries gives one 12.5 pt
// bold line and three 8 pt lines.
qreal columnHeight(const Canvas& canvas, const CompanyHead& company, bool left)
{
    qreal height = 0;
    if (left) {
        if (!company.tradeName.isEmpty())
            height += canvas.lineHeight(tradeNameFont());
        if (!company.supplement.isEmpty())
            height += canvas.lineHeight(supplementFont());
    }
    height += canvas.lineHeight(companyFont()) * (left ? company.left.size() : company.right.size());
    return height;
}

Frame measureFrame(const Canvas& canvas, const Report& report)
{
    Frame frame;
    const qreal company = std::max(columnHeight(canvas, report.company, true),
                                   columnHeight(canvas, report.company, false));
    // This must match paintHead: the taller column, 1.5 mm down to the rule plus 2 mm below it,
    // the title line, then a 5 mm gap before the body.
    frame.headHeight = company + canvas.mm(3.5) + canvas.lineHeight(titleFont()) + canvas.mm(5);
    frame.footHeight = canvas.mm(3) + canvas.lineHeight(footFont());
    return frame;
}

void rule(QPainter& painter, const Canvas& canvas, qreal y)
{
    painter.save();
    painter.setPen(QPen(Qt::black, canvas.mm(kRuleMm)));
    painter.drawLine(QPointF(0, y), QPointF(canvas.width(), y));
    painter.restore();
}

// One line of text at y; returns the y below it.
qreal line(QPainter& painter, const Canvas& canvas, const QFont& font, const QString& text, qreal y,
           Qt::Alignment align)
{
    const qreal height = canvas.lineHeight(font);
    painter.setFont(font);
    // A single line, vertically centred in a box one line high across the full width; the
    // alignment picks the side, so two calls at the same y share a line.
    painter.drawText(QRectF(0, y, canvas.width(), height), int(align | Qt::AlignVCenter) | Qt::TextSingleLine, text);
    return y + height;
}

void paintHead(QPainter& painter, const Canvas& canvas, const Report& report)
{
    const CompanyHead& company = report.company;
    qreal y = 0;
    if (!company.tradeName.isEmpty())
        y = line(painter, canvas, tradeNameFont(), company.tradeName, y, Qt::AlignLeft);
    if (!company.supplement.isEmpty())
        y = line(painter, canvas, supplementFont(), company.supplement, y, Qt::AlignLeft);
    for (const QString& text : company.left)
        y = line(painter, canvas, companyFont(), text, y, Qt::AlignLeft);
    // The right column starts again at the top beside the left one; the rule goes below whichever
    // column ends lower.
    qreal right = 0;
    for (const QString& text : company.right)
        right = line(painter, canvas, companyFont(), text, right, Qt::AlignRight);
    y = std::max(y, right) + canvas.mm(1.5);
    rule(painter, canvas, y);
    y += canvas.mm(2);
    // Title and date share the line below the rule; y is not advanced because the body starts at
    // the measured headHeight.
    line(painter, canvas, titleFont(), report.title, y, Qt::AlignLeft);
    line(painter, canvas, dateFont(), report.dateLine, y, Qt::AlignRight);
}

void paintFoot(QPainter& painter, const Canvas& canvas, const Report& report, qreal top, int page, int pages)
{
    // top is the upper edge of the foot area; the rule sits 1.5 mm below it and the text 3 mm
    // below it.
    rule(painter, canvas, top + canvas.mm(1.5));
    const qreal y = top + canvas.mm(3);
    // The grey pen stays inside save and restore, so later painting keeps the painter's previous
    // pen.
    painter.save();
    painter.setPen(Qt::darkGray);
    line(painter, canvas, footFont(), report.company.tradeName, y, Qt::AlignLeft);
    line(painter, canvas, footFont(),
         filled(kPage, {QString::number(page), QString::number(pages)}).in(report.language), y, Qt::AlignRight);
    painter.restore();
}

qreal heightOf(const std::vector<Block>& blocks)
{
    qreal height = 0;
    for (const Block& block : blocks)
        height += block.height;
    return height;
}

// Fills pages from the top; a block that does not fit goes to the next page,
// a heading with the block after it.
Pages paginate(const Flow& flow, qreal bodyHeight)
{
    // On a continuing page the repeated continuation blocks take space first, so used starts at
    // their height there.
    const qreal continued = heightOf(flow.continuation);
    Pages pages(1);
    qreal used = 0;
    for (size_t i = 0; i < flow.blocks.size(); ++i) {
        const Block& block = flow.blocks[i];
        qreal needed = block.height;
        // A heading moves on only if it and its successor together overflow; the last block has no
        // successor and counts alone.
        if (block.keepWithNext && i + 1 < flow.blocks.size())
            needed += flow.blocks[i + 1].height;
        const bool pageHasBlocks = !pages.back().empty();
        // An empty page always takes the block, even one taller than the body, so pagination
        // always ends. Example: with body 100, continuation 10 and blocks 60, 30, 20, page one
        // holds 60 and 30 (used 90). Then 90 + 20 exceeds 100, so the 20 opens page two with used
        // starting at 10.
        if (pageHasBlocks && (block.newPage || used + needed > bodyHeight)) {
            pages.emplace_back();
            // A newPage block gets no continuation painted above it, so its page counts from zero.
            used = block.newPage ? 0 : continued;
        }
        pages.back().push_back(i);
        used += block.height;
    }
    return pages;
}

} // namespace

Canvas::Canvas(QPaintDevice& device, qreal width) : m_device(&device), m_width(width) {}

qreal Canvas::mm(qreal millimetres) const
{
    // Uses the device's logical horizontal DPI; at 300 dpi, 12 mm is 12 × 300 / 25.4 ≈ 141.7
    // pixels.
    return millimetres * m_device->logicalDpiX() / 25.4;
}

QFont Canvas::font(qreal points, bool bold)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

QFont Canvas::mono(qreal points)
{
    QFont font(QStringLiteral("DejaVu Sans Mono"));
    font.setStyleHint(QFont::Monospace);
    font.setFixedPitch(true);
    font.setPointSizeF(points);
    return font;
}

qreal Canvas::lineHeight(const QFont& font) const
{
    return QFontMetricsF(font, m_device).lineSpacing();
}

qreal Canvas::textWidth(const QFont& font, const QString& text) const
{
    return QFontMetricsF(font, m_device).horizontalAdvance(text);
}

qreal Canvas::wrappedHeight(const QFont& font, const QString& text, qreal width) const
{
    // Empty text still takes one line, and wrapped text never takes less than one; the 1e9 height
    // leaves the wrap unbounded downwards.
    if (text.isEmpty())
        return lineHeight(font);
    const QRectF bounds = QFontMetricsF(font, m_device)
                              .boundingRect(QRectF(0, 0, width, 1e9), Qt::TextWordWrap | Qt::AlignLeft, text);
    return std::max(bounds.height(), lineHeight(font));
}

QPageLayout pageLayoutFor(const Report& report)
{
    return QPageLayout(QPageSize(QPageSize::A4), report.orientation,
                       QMarginsF(kMarginMm, kMarginMm, kMarginMm, kMarginMm), QPageLayout::Millimeter);
}

namespace {

// The pages of one report, the painter already on the device.
int paintPages(const Report& report, QPagedPaintDevice& device, QPainter& painter)
{
    // The page area inside the margins, in device pixels at the device's DPI; its width is the
    // canvas width that every block spans.
    const QRect area = device.pageLayout().paintRectPixels(device.logicalDpiX());
    const Canvas canvas(device, area.width());
    const Frame frame = measureFrame(canvas, report);
    const qreal bodyTop = frame.headHeight;
    const qreal bodyHeight = area.height() - frame.headHeight - frame.footHeight;
    // A report without a body gives an empty flow, which paginate still turns into one page with
    // head and foot.
    const Flow flow = report.body ? report.body(canvas) : Flow{};
    const Pages pages = paginate(flow, bodyHeight);
    for (size_t p = 0; p < pages.size(); ++p) {
        if (p > 0)
            device.newPage();
        paintHead(painter, canvas, report);
        qreal y = bodyTop;
        // Continuation blocks are painted only on later pages whose first block did not open a
        // fresh page, matching the space paginate reserved for them.
        const bool continues = p > 0 && !pages[p].empty() && !flow.blocks[pages[p].front()].newPage;
        if (continues) {
            for (const Block& block : flow.continuation) {
                block.paint(painter, QRectF(0, y, canvas.width(), block.height));
                y += block.height;
            }
        }
        for (size_t index : pages[p]) {
            const Block& block = flow.blocks[index];
            // Each block paints inside save and restore, so its pen, font or clipping does not
            // reach the next block or the foot.
            painter.save();
            block.paint(painter, QRectF(0, y, canvas.width(), block.height));
            painter.restore();
            y += block.height;
        }
        paintFoot(painter, canvas, report, area.height() - frame.footHeight, int(p) + 1, int(pages.size()));
    }
    return int(pages.size());
}

} // namespace

int paintReport(const Report& report, QPagedPaintDevice& device)
{
    QPainter painter;
    // If the painter cannot start on the device, nothing is painted and the count is 0.
    if (!painter.begin(&device))
        return 0;
    const int pages = paintPages(report, device, painter);
    painter.end();
    return pages;
}

int writePdf(const Report& report, QIODevice& device)
{
    return writePdf(std::vector<Report>{report}, device);
}

int writePdf(const std::vector<Report>& reports, QIODevice& device)
{
    // An empty list writes nothing; otherwise the first report sets the document's title and its
    // first page layout.
    if (reports.empty())
        return 0;
    QPdfWriter writer(&device);
    writer.setPageLayout(pageLayoutFor(reports.front()));
    writer.setTitle(reports.front().title);
    writer.setCreator(QStringLiteral("Vigilo"));
    QPainter painter;
    if (!painter.begin(&writer))
        return 0;
    int pages = 0;
    for (const Report& report : reports) {
        // paintPages always yields at least one page, so from the second report on, pages is
        // positive and a new page is started.
        if (pages > 0) {
            // The next report's page layout applies from the page it starts.
            writer.setPageLayout(pageLayoutFor(report));
            writer.newPage();
        }
        pages += paintPages(report, writer, painter);
    }
    painter.end();
    return pages;
}

} // namespace vigilo::print
