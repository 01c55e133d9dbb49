/*
 * Reads a portal list record by record. The constructor trims trailing empty lines and end-of-file
 * marks. nextRecord takes a fixed number of lines for the source, cuts each to its field width and
 * checks that the last one is a separator. A shifted record makes the reader skip to just past the
 * next separator, so the following record starts on an offer boundary. count walks from the
 * current position to the end, so afterwards the same reader has nothing left to give.
 */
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
    // Pads with empty lines so that a line beyond the record's end can be set; number must be 1 or
    // more.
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
    // Drops what follows the last ";", so "a;b;" gives a and b, and a line with no ";" gives none.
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

int photoCount(const OfferRecord& offer, PortalSource source)
{
    int photos = 0;
    for (int line = Line::FirstPhoto; line <= Line::LastPhoto; ++line) {
        if (namesPhoto(offer.line(line)))
            ++photos;
    }
    if (source == PortalSource::Sauto)
        photos += static_cast<int>(offer.line(Line::SautoExtraPhotos).count(QLatin1Char(';')));
    return photos;
}

PortalListFile::PortalListFile(QStringList lines, PortalSource source)
    : m_lines(std::move(lines)), m_end(m_lines.size()), m_source(source)
{
    // Empty lines and end-of-file marks after the last offer are no record.
    while (m_end > 0 && !namesPhoto(m_lines[m_end - 1]))
        --m_end;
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
    // Past the last line a field reads as empty, so a truncated final record still has all its
    // lines.
    if (m_pos >= m_lines.size())
        return {};
    return m_lines[m_pos++].left(width);
}

ListRecord PortalListFile::nextRecord()
{
    const qsizetype start = m_pos;
    const int count = linesPerOffer(m_source);
    QStringList lines;
    lines.reserve(count);
    for (int line = 1; line <= count; ++line)
        lines << take(widthOf(line, m_source));
    ListRecord record;
    record.position = ++m_position;
    record.aligned = isSeparator(lines.back());
    record.offer = OfferRecord(std::move(lines));
    if (record.aligned)
        return record;
    // The search starts from the record's first line, not its end, because a record with one line
    // too few has already read the separator among its fields.
    qsizetype separator = start;
    while (separator < m_lines.size() && !isSeparator(m_lines[separator]))
        ++separator;
    if (separator < m_lines.size()) {
        // The separator is counted too: a record with one extra line starting at index 0 has its
        // separator at index 58, which gives 59.
        record.linesToSeparator = static_cast<int>(separator - start + 1);
        m_pos = separator + 1;
    } else {
        // When no separator follows, the rest of the file is consumed and linesToSeparator stays
        // 0.
        m_pos = m_lines.size();
    }
    return record;
}

PortalListFile::Counts PortalListFile::count()
{
    Counts counts;
    while (!atEnd()) {
        const ListRecord record = nextRecord();
        if (!record.aligned)
            continue;
        ++counts.offers;
        counts.photos += photoCount(record.offer, m_source);
    }
    return counts;
}

} // namespace vigilo::imports
