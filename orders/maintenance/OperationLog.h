#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace vigilo::maintenance {

// One line of the log of deletions and stornos, with the values on screen.
struct LogEntry {
    QString mode;
    QDateTime at;
    QString makeAndModel;  // as displayed
    QString typedNumber;   // the text of CJ
    QString price;         // as displayed, e.g. "1500,- Kč"
    QString userName;
};

// "DataMenu\stor_" YY ".txt" of the data directory, one line per deletion
// or storno, appended (Windows-1250, CR LF).
class OperationLog {
public:
    static constexpr int kMaxLine = 150;

    explicit OperationLog(QString dataDirectory) : m_dataDirectory(std::move(dataDirectory)) {}

    // Fixed-width fields; longer values are written whole; the line is cut.
    static QString formatLine(const LogEntry& entry);
    QString pathFor(const QDate& today) const;
    // A log that cannot be written loses the line; the operation goes on.
    void append(const LogEntry& entry) const;

private:
    QString m_dataDirectory;
};

// The user signed in to the records program: the third line of Volba.TXT
// in the Windows directory, unscrambled with the records program's key.
// Empty when the file or the line is missing.
QString signedInUser(const QString& windowsDirectory, const QByteArray& key);
// Each key character's code is subtracted from every character of the name, modulo 256.
QByteArray unscramble(QByteArray name, const QByteArray& key);
// The eight-letter key: "Vigilo.ini" [Uzivatel] Klic of the program directory.
QByteArray userNameKey(const QString& programDirectory);

} // namespace vigilo::maintenance
