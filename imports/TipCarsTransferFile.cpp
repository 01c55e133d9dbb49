/*
 * Reads the offer files of the TipCars form by line position. Each offer is a fixed block of
 * lines, and the block's length is its scheme's separator number. next() takes one block from the
 * cursor m_pos and cuts each line to the width widthOf gives for its place in the block. atEnd()
 * lets callers stop once only empty lines remain, and countExternalOffers counts separator lines
 * without reading any offers.
 */
#include "imports/TipCarsTransferFile.h"

#include "platform/TextFile.h"

namespace vigilo::imports {

namespace {

// Given to QString::left, a negative width returns the whole line, so lines with this width are
// never cut.
constexpr int kUnbounded = -1;

// What each line keeps when read back, lines 1 to 47 of both files.
constexpr int kCommonWidths[] = {
    5,  kUnbounded, 50, 50, 50, 30, 15, 5,  50, 5,          // 1-10
    20, 20,         5,  50, 15, kUnbounded, 15, 30, 50, 20, // 11-20
    20, 20,         30, 50, 30, 50, 30, 20, 30, 50,         // 21-30
    30, 50,         50, kUnbounded, 30, 20, 30, 30, 30, 5,  // 31-40
    20, 20,         30, 30, kUnbounded, kUnbounded, 20};    // 41-47
// Keeps the common table at one entry per line up to StockNumber, so widthOf may index it with
// line - 1.
static_assert(std::size(kCommonWidths) == Line::StockNumber);

// Lines 48 to 66 of the TipCars transfer file, 48 to 56 of an external file.
constexpr int kTipCarsWidths[] = {kUnbounded, kUnbounded, kUnbounded, kUnbounded, kUnbounded, kUnbounded,
                                  kUnbounded, kUnbounded, kUnbounded, 30, 30, 200, kUnbounded, 5, 30,
                                  kUnbounded, 50, 50, 50};
static_assert(std::size(kTipCarsWidths) == TipLine::Archive - Line::FirstPhoto + 1);
constexpr int kExternalWidths[] = {150, kUnbounded, 30, 30, 200, kUnbounded, 50, 50, 50};
static_assert(std::size(kExternalWidths) == ExternalLine::Unused - Line::FirstPhoto + 1);

int widthOf(int line, TransferScheme scheme)
{
    if (line == Line::TruckDoors && scheme == TransferScheme::External)
        return 30;
    if (line <= Line::StockNumber)
        return kCommonWidths[line - 1];
    const int tail = line - Line::FirstPhoto;
    if (scheme == TransferScheme::TipCars)
        return tail < static_cast<int>(std::size(kTipCarsWidths)) ? kTipCarsWidths[tail] : kUnbounded;
    return tail < static_cast<int>(std::size(kExternalWidths)) ? kExternalWidths[tail] : kUnbounded;
}

const QString kExternalSeparator(10, QLatin1Char('-'));

} // namespace

int linesPerOffer(TransferScheme scheme)
{
    // Lines are numbered from 1 and the separator is an offer's last line, so its number is also
    // the offer's line count.
    return scheme == TransferScheme::TipCars ? TipLine::Separator : ExternalLine::Separator;
}

bool isExternalSeparator(const QString& line)
{
    return line.left(kExternalSeparator.size()) == kExternalSeparator;
}

std::optional<TransferFile> TransferFile::open(const QString& path, TransferScheme scheme)
{
    auto lines = platform::TextFile::readLines(path);
    if (!lines)
        return std::nullopt;
    return TransferFile(std::move(*lines), scheme);
}

bool TransferFile::atEnd() const
{
    for (qsizetype i = m_pos; i < m_lines.size(); ++i) {
        if (!m_lines[i].isEmpty())
            return false;
    }
    return true;
}

OfferRecord TransferFile::next()
{
    const int count = linesPerOffer(m_scheme);
    QStringList lines;
    lines.reserve(count);
    for (int line = 1; line <= count; ++line)
        lines << (m_pos < m_lines.size() ? m_lines[m_pos++].left(widthOf(line, m_scheme)) : QString());
    return OfferRecord(std::move(lines));
}

int TransferFile::countExternalOffers(const QString& path)
{
    const auto lines = platform::TextFile::readLines(path);
    if (!lines)
        return 0;
    int offers = 0;
    for (const QString& line : *lines) {
        if (isExternalSeparator(line))
            ++offers;
    }
    return offers;
}

} // namespace vigilo::imports
