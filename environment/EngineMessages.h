#pragma once

#include "environment/Settings.h"
#include "platform/Error.h"

namespace vigilo::platform {
class HttpError;
}
namespace vigilo::ui {
class Dialogs;
}

namespace vigilo::environment {

// The text of an error as the user reads it. The table engine speaks
// English and names the file it failed on; its messages are put into the
// user's language here, with the table and its directory on lines of their
// own. So are the HTTP client's: the reason, then the address and curl's
// words on lines of their own. Every other error already speaks the user's
// language. No password of a server address passes (pg::withoutPasswords).
QString userMessage(const UserError& error, Language language);

// What went wrong with a request, one sentence without the address.
QString httpReason(const platform::HttpError& error, Language language);

// A failure shown to the user: its text as userMessage puts it, in a
// warning under the lot's caption, as every user message is.
void showUserError(ui::Dialogs& dialogs, const UserError& error, Language language);

// An engine message alone, as userMessage puts it.
QString engineMessage(const QString& engineText, Language language);

} // namespace vigilo::environment
