#pragma once

#include <QString>
#include <QStringList>

namespace vigilo::platform {

// Starts a program detached, not waited for, its output discarded.
// Returns false when it could not be started.
bool startDetached(const QString& program, const QStringList& arguments);

} // namespace vigilo::platform
