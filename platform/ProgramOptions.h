#pragma once

#include <QString>

namespace vigilo::platform {

// Arguments a person types, which the records program never passes: every
// program of the project answers them on the terminal before anything else
// starts. Every other argument is the program's own.
enum class OwnOption { None, Help, Version };

OwnOption ownOption(const QString& argument);

// "PROGRAM VERSION": every program of the project answers --version so.
QString versionText(const QString& program);

} // namespace vigilo::platform
