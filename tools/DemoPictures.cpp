/*
 * Draws the demo pictures with QPainter: vehicle photographs and scanned document pages. It writes
 * them, with each order's note and scan list, into the data directory. writePhotos encodes each
 * photograph in memory and passes it to the photo store. writeNoteAndScans writes the note text
 * and the scan pages under the order's intake year.
 */
#include "tools/DemoPictures.h"

#include "imports/PhotoStore.h"
#include "orders/OrderRecords.h"
#include "platform/Error.h"
#include "platform/Paths.h"
#include "platform/TextFile.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace vigilo::tools::demo {

using platform::Paths::resolve;
namespace OrderRecords = orders::OrderRecords;

namespace {

// Maps a colour name to a paint colour by comparing it with each decoded table name; any unknown
// name gives mid grey.
QColor paintColour(const QString& colour)
{
    static const std::pair<const char*, QRgb> colours[] = {
        {"bílá", 0xf4f4f2},   {"černá", 0x1e1f22},   {"stříbrná", 0xb8bcc2}, {"šedá", 0x6d7278},
        {"modrá", 0x1f4e9a},  {"červená", 0xb81d24}, {"zelená", 0x2f6b3a},   {"žlutá", 0xe8c31c},
        {"oranžová", 0xe0701c}, {"hnědá", 0x6b4526},  {"béžová", 0xd8c8a4},
    };
    for (const auto& [name, rgb] : colours) {
        if (colour == text(name))
            return QColor(rgb);
    }
    return QColor(0x80, 0x80, 0x80);
}

// A side view with the front to the right.
void drawCar(QPainter& p, const QColor& paint)
{
    QPainterPath body;
    body.addRoundedRect(QRectF(110, 300, 580, 105), 40, 40);
    QPainterPath cabin;
    cabin.moveTo(215, 305);
    cabin.lineTo(300, 215);
    cabin.lineTo(520, 215);
    cabin.lineTo(610, 305);
    cabin.closeSubpath();
    p.setPen(QPen(paint.darker(150), 4));
    p.setBrush(paint);
    // Body and cabin are merged into one path so the outline is drawn once, without a seam where
    // they meet.
    p.drawPath(cabin.united(body));
    p.setBrush(QColor(0x9f, 0xb8, 0xc8));
    p.setPen(QPen(QColor(0x30, 0x30, 0x30), 3));
    p.drawPolygon(QPolygonF({QPointF(245, 298), QPointF(310, 228), QPointF(400, 228), QPointF(400, 298)}));
    p.drawPolygon(QPolygonF({QPointF(415, 298), QPointF(415, 228), QPointF(510, 228), QPointF(580, 298)}));
    p.setBrush(QColor(0xff, 0xe0, 0x70));
    p.drawRect(QRectF(668, 322, 20, 16));
    // Two wheels, each a dark tyre with a light hub, drawn last so they overlap the lower edge of
    // the body.
    for (const double x : {235.0, 565.0}) {
        p.setBrush(QColor(0x1a, 0x1a, 0x1a));
        p.drawEllipse(QPointF(x, 405), 58, 58);
        p.setBrush(QColor(0xc8, 0xc8, 0xc8));
        p.drawEllipse(QPointF(x, 405), 26, 26);
    }
}

// A side view with hollow wheels, a frame drawn as thick lines, a tank and a seat.
void drawMotorcycle(QPainter& p, const QColor& paint)
{
    p.setBrush(Qt::NoBrush);
    for (const double x : {230.0, 570.0}) {
        p.setPen(QPen(QColor(0x1a, 0x1a, 0x1a), 16));
        p.drawEllipse(QPointF(x, 400), 75, 75);
        p.setPen(QPen(QColor(0x90, 0x90, 0x90), 2));
        for (int spoke = 0; spoke < 12; ++spoke) {
            // Twelve spokes at 30-degree steps, each 70 px long inside a rim of radius 75.
            const double angle = spoke * M_PI / 6;
            p.drawLine(QPointF(x, 400), QPointF(x + 70 * std::cos(angle), 400 + 70 * std::sin(angle)));
        }
    }
    p.setPen(QPen(QColor(0x50, 0x50, 0x50), 12));
    p.drawLine(QPointF(230, 400), QPointF(360, 300));
    p.drawLine(QPointF(360, 300), QPointF(520, 300));
    p.drawLine(QPointF(520, 300), QPointF(570, 400));
    p.drawLine(QPointF(520, 300), QPointF(500, 220));
    p.setPen(QPen(paint.darker(150), 3));
    p.setBrush(paint);
    p.drawEllipse(QRectF(380, 240, 140, 70));
    p.setBrush(QColor(0x20, 0x20, 0x20));
    p.drawRoundedRect(QRectF(270, 265, 120, 28), 12, 12);
}

// A photograph of the lot: the vehicle in its colour before a sky, with the
// order number on a sign, seen from alternating sides.
QImage vehiclePhoto(const Prepared& order, int index)
{
    QImage image(800, 600, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, 420);
    // The sky's hue moves 12 degrees per photo index, so photos of one vehicle differ from each
    // other.
    sky.setColorAt(0, QColor::fromHsv((200 + 12 * index) % 360, 120, 235));
    sky.setColorAt(1, QColor(0xee, 0xf2, 0xf6));
    p.fillRect(QRect(0, 0, 800, 420), sky);
    p.fillRect(QRect(0, 420, 800, 180), QColor(0x70, 0x72, 0x74));
    p.fillRect(QRect(0, 470, 800, 8), QColor(0xe8, 0xe8, 0xe8));

    p.save();
    // Even indices are mirrored horizontally, so the vehicle faces the other way.
    if (index % 2 == 0) {
        p.translate(800, 0);
        p.scale(-1, 1);
    }
    const QColor paint = paintColour(text(order.plan->vehicle.colour));
    // A door count of 0 marks a motorcycle.
    if (order.plan->vehicle.doors == 0)
        drawMotorcycle(p, paint);
    else
        drawCar(p, paint);
    // The mirroring is undone before the sign is drawn, so its text is never reversed.
    p.restore();

    p.setPen(QPen(QColor(0x20, 0x20, 0x20), 2));
    p.setBrush(QColor(0xff, 0xff, 0xff, 225));
    p.drawRoundedRect(QRectF(20, 20, 420, 110), 10, 10);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(40);
    font.setBold(true);
    p.setFont(font);
    // The first line of the sign shows the order number.
    p.drawText(QRectF(36, 26, 400, 52), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("č. zak. ") + order.number);
    font.setPixelSize(22);
    font.setBold(false);
    p.setFont(font);
    // The second line shows make, model and the photo's place, for example "(2/3)".
    p.drawText(QRectF(36, 78, 400, 40), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("%1  (%2/%3)").arg(makeAndModel(*order.plan)).arg(index).arg(order.plan->photos));
    // Painting is finished before the image is returned.
    p.end();
    return image;
}

// A scanned document: a white page with its title.
QImage documentScan(const Prepared& order, const QString& title)
{
    QImage image(600, 840, QImage::Format_RGB32);
    image.fill(QColor(0xfb, 0xfb, 0xf8));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(30);
    font.setBold(true);
    p.setFont(font);
    p.setPen(QColor(0x20, 0x20, 0x40));
    p.drawText(QRectF(40, 40, 520, 50), Qt::AlignCenter, title);
    font.setPixelSize(20);
    font.setBold(false);
    p.setFont(font);
    p.drawText(QRectF(40, 100, 520, 40), Qt::AlignCenter, makeAndModel(*order.plan) + QStringLiteral(", ") + order.number);
    p.setPen(QPen(QColor(0xb0, 0xb0, 0xb0), 2));
    // Ruled lines every 36 px from y 180 to y 744. Each line is 480 − (y·37 mod 160) px long, so
    // between 321 and 480 px. At y 180 the remainder is 100, so the line ends at x 440.
    for (int y = 180; y < 780; y += 36)
        p.drawLine(60, y, 60 + 480 - (y * 37 % 160), y);
    p.end();
    return image;
}

void saveJpeg(const QImage& image, const QString& path, int quality)
{
    // The target directory is created first, because saving fails into a directory that does not
    // exist.
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (!image.save(path, "JPG", quality))
        throw UserError(QStringLiteral("Cannot write the picture %1").arg(path));
}

} // namespace

void writePhotos(const QString& dataDir, const Prepared& order)
{
    const imports::PhotoStore store(dataDir, order.year);
    // Loops over the prepared photo paths, one picture per path; the paths are used only in the
    // error text.
    for (int k = 1; k <= order.photos.size(); ++k) {
        QByteArray large;
        QBuffer buffer(&large);
        buffer.open(QIODevice::WriteOnly);
        // Encoded as JPEG at quality 85 in memory; the photo store receives the bytes along with
        // the order number and index.
        if (!vehiclePhoto(order, k).save(&buffer, "JPG", 85))
            throw UserError(QStringLiteral("Cannot make the picture %1").arg(order.photos[k - 1]));
        store.store(large, order.number, k);
    }
}

void writeNoteAndScans(const QString& dataDir, const Prepared& order)
{
    const DemoOrder& o = *order.plan;
    // The note's lines are split at '\n' and written one per line, after the note's directory has
    // been made.
    if (o.note) {
        const QString path = resolve(dataDir, OrderRecords::notePath(order.number, order.year));
        QDir().mkpath(QFileInfo(path).absolutePath());
        platform::TextFile::writeLines(path, text(o.note).split(QLatin1Char('\n')));
    }
    // Orders without scans stop after the note and get no scan list.
    if (o.scans == 0)
        return;
    static const char* const titles[] = {"Technický průkaz", "Osvědčení o registraci vozidla", "Kupní smlouva"};
    QStringList list;
    for (int k = 1; k <= o.scans; ++k) {
        const QString name = QStringLiteral("%1_sken%2.jpg").arg(order.fileForm).arg(k);
        // The three titles repeat in turn if there are more than three scans.
        const QString title = text(titles[(k - 1) % 3]);
        saveJpeg(documentScan(order, title), resolve(dataDir, QStringLiteral("Info\\%1\\%2").arg(order.year, name)), 75);
        // The list alternates file name and title, two lines per scan.
        list << name << title;
    }
    platform::TextFile::writeLines(resolve(dataDir, OrderRecords::scanListPath(order.number, order.year)), list);
}

} // namespace vigilo::tools::demo
