#pragma once

#include <QString>

namespace vigilo::platform {

// File steps on names that came from outside or that other programs share:
// they never follow a symbolic link and never replace a file by accident.
namespace SafeFiles {

// A regular file, the name itself not a symbolic link.
bool isPlainFile(const QString& path);

// Copies a regular file (the source opened without following a link) to a
// temporary name beside the target, flushed, then renamed over the target.
// Throws UserError naming both files.
void copyReplacing(const QString& from, const QString& to);

enum class Outcome { Done, SourceMissing, TargetExists, Failed };
// Renames unless the target exists; atomic where the file system allows.
// A target that is the source itself (a rename interrupted after its link)
// is completed, not refused.
Outcome renameNoReplace(const QString& from, const QString& to);
// Copies unless the target exists.
Outcome copyNoReplace(const QString& from, const QString& to);
// Removes a regular file; a link or a directory is left alone (false).
bool removePlainFile(const QString& path);

} // namespace SafeFiles
} // namespace vigilo::platform
