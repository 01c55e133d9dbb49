#pragma once

#include "store/Session.h"

#include <QString>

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

} // namespace TableFiles
} // namespace vigilo::store
