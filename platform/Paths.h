#pragma once

#include <QString>

namespace vigilo::platform {

// Paths stored by the records program use "\" and ignore letter case.
// These helpers map them onto the file system here.
namespace Paths {

// Joins a directory and a relative path written with "\" or "/", resolving
// each component without regard to case. Components that do not exist yet
// keep the spelling given, so the result can name a file to be created.
QString resolve(const QString& directory, const QString& relativePath);

// The existing file or directory the path names, ignoring case, or an empty
// string when there is none.
QString findExisting(const QString& directory, const QString& relativePath);

// True when a name taken from a file of another program would stay inside
// the directory it is joined to: no "..", no absolute path, no drive letter.
bool isContainedRelative(const QString& relativePath);

// The directory text of a path with "\" or "/" separators, ending with one.
QString withTrailingSeparator(const QString& directory);

// "C:\LOT\DATA2\" -> "C:\LOT\": the text up to and including the second
// separator counted from the end.
QString parentOfDirectory(const QString& directory);

// The directory of a program started as argv0: made absolute, links not
// resolved, so an installation may hold a link to the build. A bare name
// (found on PATH) gives the directory of the running executable. Needs no
// application object.
QString directoryOfProgram(const QString& argv0);

// The program directory: argv[0] made absolute, links not resolved.
void setProgramDirectory(const QString& directory);
QString programDirectory();

// The counterpart of the Windows directory: $WINDIR, else the program directory.
QString windowsDirectory();

} // namespace Paths
} // namespace vigilo::platform
