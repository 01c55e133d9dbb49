#pragma once

#include "store/Session.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace vigilo::store {

// Whole table files, as a backup or a check before they are replaced.
namespace TableFiles {

// True when another program has the table in use: it holds a lock that an
// exclusive open cannot pass at once. A missing table is in no one's use.
bool heldByAnotherProgram(const Session& session, const QString& alias, const QString& tableName);

// Copies the table file byte for byte (a protected table stays protected)
// to the target, which is replaced whole or not at all. The file is read
// under a read lock through the engine's own handle, so no other program's
// write lands halfway and no lock of this program is dropped. Throws
// EngineError or UserError naming the file.
void copy(const Session& session, const QString& alias, const QString& tableName, const QString& targetPath);

// The directory <alias's directory><prefix><stamp> a backup of now would
// take (backupStamp), free at this moment.
QString freeBackupDirectory(const Session& session, const QString& alias, const QString& prefix, const QDateTime& now);

// Makes the directory <head><stamp> under the first stamp of now that
// names none yet; answers it.
QString makeBackupDirectory(const QString& head, const QDateTime& now);

// Copies those of the tables whose files exist into a directory of their
// own, made under the first free name of now (another run of the same
// second takes the next). Answers the directory, empty when there was no
// table to copy.
QString backUp(const Session& session, const QString& alias, const QStringList& tableNames, const QString& prefix,
               const QDateTime& now);

// Copies every table file of the directory over the alias's table of its
// name, each replaced whole; none when another program has one in use.
QStringList restore(const Session& session, const QString& alias, const QString& directory);

} // namespace TableFiles
} // namespace vigilo::store
