#include "platform/TextFile.h"

#include "platform/Codec.h"
#include "platform/Error.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>

namespace vigilo::platform {
namespace {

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
    return file.seek(file.size() - 1) && file.getChar(&last) && last == '\n';
}

// Windows-1250 unless a byte order mark says the file was saved as Unicode.
QString decode(const QByteArray& bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.sliced(3));
    if (const auto encoding = QStringConverter::encodingForData(bytes)) {
        QStringDecoder decoder(*encoding); // drops the mark
        return decoder(bytes);
    }
    return fromCp1250(bytes);
}

} // namespace

std::optional<QStringList> TextFile::readLines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QString text = decode(file.readAll());
    QStringList lines;
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = text.indexOf(QLatin1Char('\n'), start);
        if (end < 0)
            end = text.size();
        qsizetype stop = end;
        if (stop > start && text[stop - 1] == QLatin1Char('\r'))
            --stop;
        lines << text.mid(start, stop - start);
        start = end + 1;
    }
    return lines;
}

void TextFile::writeLines(const QString& path, const QStringList& lines)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw UserError(QStringLiteral("Cannot write file %1: %2").arg(path, file.errorString()));
    const QByteArray bytes = encode(lines);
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
