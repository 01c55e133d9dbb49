#include "platform/TextFile.h"

#include "platform/Codec.h"
#include "platform/Error.h"

#include <QFile>
#include <QSaveFile>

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

} // namespace

std::optional<QStringList> TextFile::readLines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    QStringList lines;
    qsizetype start = 0;
    while (start < bytes.size()) {
        qsizetype end = bytes.indexOf('\n', start);
        const bool lastLine = end < 0;
        if (lastLine)
            end = bytes.size();
        qsizetype stop = end;
        if (stop > start && bytes[stop - 1] == '\r')
            --stop;
        lines << fromCp1250(bytes.mid(start, stop - start));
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
    writeBytes(path, encode(lines), QIODevice::WriteOnly | QIODevice::Append);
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
