#pragma once

#include "platform/Error.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace vigilo::platform {

// Text files shared with the records program: Windows-1250, CR LF.
// Readers accept LF alone as well.
class TextFile {
public:
    class TooLarge : public UserError {
    public:
        using UserError::UserError;
    };
    // The program's own text and settings files take kilobytes: one past
    // this limit is not one of them and is never read whole into memory.
    static constexpr qint64 kMaxLocalFileBytes = 64 * 1024 * 1024;

    // The file's bytes, or nullopt when it cannot be opened. Throws
    // TooLarge, in English, when the file is longer than maxBytes.
    static std::optional<QByteArray> readBytes(const QString& path, qint64 maxBytes = kMaxLocalFileBytes);
    // All lines of the file, or nullopt when it cannot be opened; a file past
    // kMaxLocalFileBytes throws TooLarge.
    static std::optional<QStringList> readLines(const QString& path);
    // The lines of a file's contents already read.
    static QStringList linesOf(const QByteArray& bytes);

    // A file of a known shape read without trusting its size.
    struct Lines {
        QStringList head;     // the first lines, at most as many as asked for
        qsizetype count = 0;  // the lines of the whole file
        qsizetype filled = 0; // the number of its last line that is not empty, 0 for none
    };
    // Throws TooLarge, in English, when the file is longer than maxBytes;
    // lines after the first headLines are counted, not kept.
    static std::optional<Lines> readLines(const QString& path, qint64 maxBytes, qsizetype headLines);
    // Writes the lines, each ended by CR LF, replacing the file.
    // Throws UserError with the system's message on failure.
    static void writeLines(const QString& path, const QStringList& lines);
    static void appendLines(const QString& path, const QStringList& lines);
};

// Reads a file line by line as the records program's fixed-width readers do:
// a value read into a bounded text is cut silently to its width, and a
// missing line reads as empty.
class LineReader {
public:
    explicit LineReader(QStringList lines) : m_lines(std::move(lines)) {}
    static std::optional<LineReader> open(const QString& path);

    QString next(int width);
    bool atEnd() const { return m_pos >= m_lines.size(); }

private:
    QStringList m_lines;
    qsizetype m_pos = 0;
};

} // namespace vigilo::platform
