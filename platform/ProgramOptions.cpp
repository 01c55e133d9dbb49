/*
 * Recognises the help and version arguments each program answers itself, and builds the version
 * line from the build's VIGILO_VERSION text.
 */
#include "platform/ProgramOptions.h"

namespace vigilo::platform {

OwnOption ownOption(const QString& argument)
{
    if (argument == QLatin1String("--help") || argument == QLatin1String("-h"))
        return OwnOption::Help;
    if (argument == QLatin1String("--version"))
        return OwnOption::Version;
    return OwnOption::None;
}

QString versionText(const QString& program)
{
    return QStringLiteral("%1 %2\n").arg(program, QStringLiteral(VIGILO_VERSION));
}

} // namespace vigilo::platform
