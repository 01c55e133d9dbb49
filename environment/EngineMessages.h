#pragma once

#include "environment/Settings.h"
#include "platform/Error.h"

namespace vigilo::environment {

// The text of an error as the user reads it. The table engine speaks
// English and names the file it failed on; its messages are put into the
// user's language here, with the table and its directory on lines of their
// own. Every other error already speaks the user's language.
QString userMessage(const UserError& error, Language language);

// An engine message alone, as userMessage puts it.
QString engineMessage(const QString& engineText, Language language);

} // namespace vigilo::environment
