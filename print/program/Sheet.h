#pragma once

#include "environment/Settings.h"

#include <QFont>
#include <QPageLayout>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class QIODevice;
class QPagedPaintDevice;
class QPaintDevice;
class QPainter;

namespace vigilo::print {

// Measures on the device a report is painted on: its resolution turns
// millimetres and points into device pixels, so the same report lays out
// alike on a printer, a PDF and the preview.
class Canvas {
public:
    Canvas(QPaintDevice& device, qreal width);

    QPaintDevice* device() const { return m_device; }
    qreal width() const { return m_width; }
    qreal mm(qreal millimetres) const;

    static QFont font(qreal points, bool bold = false);
    static QFont mono(qreal points);

    qreal lineHeight(const QFont& font) const;
    qreal textWidth(const QFont& font, const QString& text) const;
    // The height of text wrapped at word boundaries into the width.
    qreal wrappedHeight(const QFont& font, const QString& text, qreal width) const;

private:
    QPaintDevice* m_device;
    qreal m_width;
};

// A piece of a page's body, as wide as the body: its height, how it is
// painted into its rectangle, and how it binds to its neighbours.
struct Block {
    qreal height = 0;
    std::function<void(QPainter&, const QRectF&)> paint;
    bool keepWithNext = false; // a heading is never the last thing on a page
    bool newPage = false;      // starts a page of its own (the next protocol)
};

// The body of a report, measured for one canvas: its blocks in order, and
// those repeated at the top of every following page (a table's head).
struct Flow {
    std::vector<Block> blocks;
    std::vector<Block> continuation;
};

// The company block at the head of every page.
struct CompanyHead {
    QString tradeName;
    QString supplement;
    QStringList left;  // address, company and tax number, branch
    QStringList right; // phones, e-mail, web
};

// A printout ready to be laid out on any page size.
struct Report {
    QString title;
    QString dateLine;
    CompanyHead company;
    environment::Language language = environment::Language::Czech;
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    std::function<Flow(const Canvas&)> body;
};

// A4 with the report's orientation and the margins of every printout.
QPageLayout pageLayoutFor(const Report& report);

// Paints every page of the report onto the device (a printer or a PDF
// writer already set up with its page layout); returns the page count.
int paintReport(const Report& report, QPagedPaintDevice& device);

// Writes the report as a PDF document on A4; returns the page count, 0 when
// the device could not be written.
int writePdf(const Report& report, QIODevice& device);
// The same with several reports, each from a new page in its orientation.
int writePdf(const std::vector<Report>& reports, QIODevice& device);

} // namespace vigilo::print
