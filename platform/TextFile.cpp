/*
 * Reads and writes the text files shared with the records program. Bytes come in through readBytes
 * under a size limit. decode turns them into text: a byte order mark picks Unicode, and anything
 * else is read as Windows-1250. eachLine then splits that text, accepting CR LF or LF alone.
 * Writing goes the other way through encode, which ends every line with CR LF. writeLines replaces
 * a file whole through QSaveFile, while appendLines adds to it in place. LineReader reads all
 * lines of a file at once and hands them out one at a time.
 */
#include "platform/TextFile.h"

#include "platform/Codec.h"
#include "platform/Error.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>

namespace vigilo::platform {
namespace {

// Every line gets CR LF, the last one too, so an empty list gives no bytes and a later append
// needs no separator.
QByteArray encode(const QStringList& lines)
{
    QByteArray out;
    for (const QString& line : lines) {
        out += toCp1250(line);
        out += "\r\n";
    }
    return out;
}

void writeBytes(const QString& path, const QByteArray& bytes, QIODevice::OpenMode mode)
{
    QFile file(path);
    if (!file.open(mode))
        throw UserError(QStringLiteral("Cannot write file %1: %2").arg(path, file.errorString()));
    if (file.write(bytes) != bytes.size())
        throw UserError(QStringLiteral("Cannot write file %1: %2").arg(path, file.errorString()));
}

// True for a missing or empty file too: there is no line to run on from.
bool endsWithLineEnd(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() == 0)
        return true;
    char last = 0;
    // Only the last byte is read, so a file ending in a lone CR counts as not ended and gets CR LF
    // prepended.
    return file.seek(file.size() - 1) && file.getChar(&last) && last == '\n';
}

// Windows-1250 unless a byte order mark says the file was saved as Unicode.
QString decode(const QByteArray& bytes)
{
    // A UTF-8 mark is stripped here, and encodingForData is left for the other marks it
    // recognises, such as UTF-16.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.sliced(3));
    if (const auto encoding = QStringConverter::encodingForData(bytes)) {
        QStringDecoder decoder(*encoding); // drops the mark
        return decoder(bytes);
    }
    return fromCp1250(bytes);
}

} // namespace

namespace {

// Calls take with every line of the text, without its line end, until it answers false.
template <typename Take>
void eachLine(const QString& text, Take take)
{
    // A final line end adds no empty line: "a\r\nb\n" gives "a" and "b", "\n" alone gives one
    // empty line, and empty text gives none.
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = text.indexOf(QLatin1Char('\n'), start);
        if (end < 0)
            end = text.size();
        qsizetype stop = end;
        // Only a CR right before the LF is dropped; a CR anywhere else stays in the line.
        if (stop > start && text[stop - 1] == QLatin1Char('\r'))
            --stop;
        if (!take(QStringView(text).mid(start, stop - start)))
            return;
        start = end + 1;
    }
}

} // namespace

std::optional<QByteArray> TextFile::readBytes(const QString& path, qint64 maxBytes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // The size asked first, and then no more read than the limit: a file
    // growing meanwhile is caught too.
    const auto tooLarge = [&] {
        return TooLarge(QStringLiteral("File %1 is larger than %2 bytes").arg(path).arg(maxBytes));
    };
    if (file.size() > maxBytes)
        throw tooLarge();
    // One byte past the limit is asked for: with maxBytes 10, reading 11 bytes means the file grew
    // past the limit after its size was checked.
    QByteArray bytes = file.read(maxBytes + 1);
    if (bytes.size() > maxBytes)
        throw tooLarge();
    return bytes;
}

std::optional<QStringList> TextFile::readLines(const QString& path)
{
    const std::optional<QByteArray> bytes = readBytes(path);
    if (!bytes)
        return std::nullopt;
    return linesOf(*bytes);
}

QStringList TextFile::linesOf(const QByteArray& bytes)
{
    QStringList lines;
    eachLine(decode(bytes), [&lines](QStringView line) {
        lines << line.toString();
        return true;
    });
    return lines;
}

std::optional<TextFile::Lines> TextFile::readLines(const QString& path, qint64 maxBytes, qsizetype headLines)
{
    const std::optional<QByteArray> bytes = readBytes(path, maxBytes);
    if (!bytes)
        return std::nullopt;
    Lines lines;
    // filled keeps the number of the last non-empty line: for "a", "", "b", "" the count is 4 and
    // filled is 3.
    eachLine(decode(*bytes), [&](QStringView line) {
        ++lines.count;
        if (!line.isEmpty())
            lines.filled = lines.count;
        if (lines.head.size() < headLines)
            lines.head << line.toString();
        return true;
    });
    return lines;
}

void TextFile::writeLines(const QString& path, const QStringList& lines)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw UserError(QStringLiteral("Cannot write file %1: %2").arg(path, file.errorString()));
    const QByteArray bytes = encode(lines);
    // When the write or the commit fails, the QSaveFile is discarded and the old file stays as it
    // was.
    if (file.write(bytes) != bytes.size() || !file.commit())
        throw UserError(QStringLiteral("Cannot write file %1: %2").arg(path, file.errorString()));
}

void TextFile::appendLines(const QString& path, const QStringList& lines)
{
    QByteArray bytes = encode(lines);
    if (!endsWithLineEnd(path))
        bytes.prepend("\r\n"); // else the first new line would run on from the file's last one
    writeBytes(path, bytes, QIODevice::WriteOnly | QIODevice::Append);
}

std::optional<LineReader> LineReader::open(const QString& path)
{
    auto lines = TextFile::readLines(path);
    if (!lines)
        return std::nullopt;
    return LineReader(std::move(*lines));
}

QString LineReader::next(int width)
{
    if (m_pos >= m_lines.size())
        return {};
    return m_lines[m_pos++].left(width);
}

} // namespace vigilo::platform
