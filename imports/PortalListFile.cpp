#include "imports/PortalListFile.h"

#include "platform/TextFile.h"

namespace vigilo::imports {

namespace {

constexpr int kUnbounded = -1;

// The widths of the fields, lines 1 to 56; what a longer line keeps.
constexpr int kWidths[] = {
    5,  kUnbounded, 50, 50, 50, 40, 15, 5,  50, 5,  20, 20, 5,  50, 50, kUnbounded, 15, 2,  50, 20,
    20, 20,         2,  50, 2,  50, 2,  20, 2,  50, 2,  50, 50, kUnbounded, 2, 20,  2,  2,  2,  5,
    20, 20,         2,  2,  kUnbounded, kUnbounded, 20,
    kUnbounded, kUnbounded, kUnbounded, kUnbounded, kUnbounded, kUnbounded, kUnbounded, kUnbounded, kUnbounded};
static_assert(std::size(kWidths) == Line::LastPhoto);

int widthOf(int line, PortalSource source)
{
    if (line <= Line::LastPhoto)
        return kWidths[line - 1];
    const bool sauto = source == PortalSource::Sauto;
    if (line == Line::ConditionAgain)
        return sauto ? kUnbounded : 2;
    if (line == Line::SautoVin && sauto)
        return 50;
    return kUnbounded; // the separator
}

const QString kSeparator(20, QLatin1Char('-'));

} // namespace

int linesPerOffer(PortalSource source)
{
    return source == PortalSource::Sauto ? 59 : 58;
}

void OfferRecord::setLine(int number, const QString& text)
{
    while (m_lines.size() < number)
        m_lines << QString();
    m_lines[number - 1] = text;
}

bool namesPhoto(const QString& line)
{
    return !line.isEmpty() && line != QString(QChar(0x1A));
}

QStringList extraPhotoUrls(const QString& line)
{
    QStringList parts = line.split(QLatin1Char(';'));
    parts.removeLast();
    QStringList urls;
    for (const QString& part : parts) {
        if (namesPhoto(part))
            urls << part;
    }
    return urls;
}

bool isSeparator(const QString& line)
{
    return line.left(kSeparator.size()) == kSeparator;
}

std::optional<PortalListFile> PortalListFile::open(const QString& path, PortalSource source)
{
    auto lines = platform::TextFile::readLines(path);
    if (!lines)
        return std::nullopt;
    return PortalListFile(std::move(*lines), source);
}

QString PortalListFile::take(int width)
{
    if (m_pos >= m_lines.size())
        return {};
    return m_lines[m_pos++].left(width);
}

OfferRecord PortalListFile::next()
{
    const int count = linesPerOffer(m_source);
    QStringList lines;
    lines.reserve(count);
    for (int line = 1; line <= count; ++line)
        lines << take(widthOf(line, m_source));
    return OfferRecord(std::move(lines));
}

PortalListFile::Counts PortalListFile::count()
{
    Counts counts;
    while (!atEnd()) {
        const OfferRecord offer = next();
        for (int line = Line::FirstPhoto; line <= Line::LastPhoto; ++line) {
            if (namesPhoto(offer.line(line)))
                ++counts.photos;
        }
        if (m_source == PortalSource::Sauto)
            counts.photos += static_cast<int>(offer.line(Line::SautoExtraPhotos).count(QLatin1Char(';')));
        if (isSeparator(offer.line(linesPerOffer(m_source))))
            ++counts.offers;
    }
    return counts;
}

} // namespace vigilo::imports
