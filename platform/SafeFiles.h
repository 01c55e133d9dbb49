#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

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

// Writes the bytes to a temporary name beside the target, flushed, then
// renamed over it: the target holds the old content or the new, never half
// of it, and a link at the name is replaced, not followed. Throws UserError.
void writeReplacing(const QString& path, const QByteArray& bytes);
// The content of a regular file, read without following a link; nullopt
// when there is none or it cannot be read.
std::optional<QByteArray> readPlainFile(const QString& path);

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
