#pragma once

#include <QString>

namespace vigilo::platform {

// Qt keeps its sockets and locks in $XDG_RUNTIME_DIR and warns on every start
// of a session that has none (a bare terminal, ssh, cron). Called before the
// application object is made, this gives it a private one: the temporary
// directory's "vigilo-runtime-<uid>", mode 0700. Returns the directory set,
// or an empty string when the environment already names one.
QString provideRuntimeDirectory();

// The private runtime directory under a parent: "vigilo-runtime-<uid>" when
// it is (or can be made) a real directory of this user with mode 0700, else
// a fresh one beside it. Never a link or a directory of another user, whose
// owner could read our sockets. Empty when none can be made.
QString privateRuntimeDirectory(const QString& parent);

} // namespace vigilo::platform
