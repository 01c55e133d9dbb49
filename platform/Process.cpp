/*
 * Starts another program without waiting for it, with its standard input, output and error all
 * tied to the null device.
 */
#include "platform/Process.h"

#include <QProcess>

namespace vigilo::platform {

bool startDetached(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.setStandardInputFile(QProcess::nullDevice());
    return process.startDetached();
}

} // namespace vigilo::platform
