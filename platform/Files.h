#pragma once

#include <QByteArray>
#include <QString>

namespace vigilo::platform {

// Writes the bytes as the file at path, replacing what is there: the new
// content arrives whole or not at all (a half-written file never carries
// the name), and a link at the path is replaced, never followed. Throws
// UserError with the system's reason.
void writeReplacing(const QString& path, const QByteArray& bytes);

} // namespace vigilo::platform
