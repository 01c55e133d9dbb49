#pragma once

#include <QByteArray>
#include <QString>

#include <chrono>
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

// What is built under a scratch name: a file (".part") or a table (".new").
enum class Scratch { File, Table };
// A hidden name beside the target for a file built before it is moved in
// whole: ".<name>.<32 hex>.part" or ".new".
QString scratchBeside(const QString& target, Scratch kind = Scratch::File);
// Whether a file name is such a scratch name (or its SQLite journal).
bool isScratchName(const QString& fileName);
// Removes the scratch files of a directory that a step cut short left
// behind: regular files of a scratch name, not modified for the given age
// (a younger one may be another program's step in progress). The count removed.
int removeStaleScratch(const QString& directory, std::chrono::seconds age);

} // namespace SafeFiles
} // namespace vigilo::platform
