#pragma once

#include <QByteArray>
#include <QString>

namespace vigilo::platform {

// The records program's files are single-byte Windows-1250.
QByteArray toCp1250(const QString& text);
QString fromCp1250(const QByteArray& bytes);
// DOS Eastern-European, as older dBase tables of Czech programs hold text.
QString fromCp852(const QByteArray& bytes);

} // namespace vigilo::platform
