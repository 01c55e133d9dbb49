#pragma once

#include <QString>

namespace vigilo::app {

// The usage text of --help: the argument's form and every mode word.
QString usageText();

} // namespace vigilo::app
