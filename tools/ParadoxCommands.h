#pragma once

#include <QString>
#include <QStringList>

namespace vigilo::tools {

// A command line the Paradox commands cannot use; the tool shows its usage.
struct CommandLineProblem {
    QString text;
};

// vigilo-admin import-paradox: 0 when every table converted, 1 when some
// failed (each named with its reason). Progress and reports go to standard output.
int importParadoxCommand(const QStringList& args);
// vigilo-admin export-paradox SOURCE_DIR TARGET_DIR [--replace]: the same for the way back.
int exportParadoxCommand(const QStringList& args);

} // namespace vigilo::tools
