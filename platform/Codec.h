#pragma once

#include <QByteArray>
#include <QString>

namespace vigilo::platform {

// The records program's files are single-byte Windows-1250.
QByteArray toCp1250(const QString& text);
QString fromCp1250(const QByteArray& bytes);
// DOS Eastern-European, as older dBase tables of Czech programs hold text.
QString fromCp852(const QByteArray& bytes);
// The characters of the 256 byte values of a single-byte code page ("CP<n>");
// a byte the code page leaves undefined is U+FFFD. Empty when iconv knows no such
// code page or it is not a single-byte one.
QString singleByteCodePage(int codePage);

} // namespace vigilo::platform
