#pragma once

#include <QString>

namespace vigilo::app {

// Arguments a person types, which the records program never passes: they
// are answered on the terminal before anything else starts. Every other
// argument is a launch request.
enum class OwnOption { None, Help, Version };

OwnOption ownOption(const QString& argument);

// The usage text of --help: the argument's form and every mode word.
QString usageText();
// "PROGRAM VERSION": every program of the project answers --version so.
QString versionText(const QString& program);

} // namespace vigilo::app
