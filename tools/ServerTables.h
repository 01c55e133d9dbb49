#pragma once

#include <QString>

namespace vigilo::tools {

// What becomes of an alias's table files once their rows are on the server.
enum class OldTables {
    MoveAside, // into a dated backup directory beside them
    Remove,    // only for tables the same command has just made (init --server)
};

struct TablesMoved {
    int tables = 0;
    qint64 rows = 0;
    QString backup; // the backup directory or the renamed schema
};

// Moves every table file of an alias into the schema of the alias on the
// server of the URI: creates the tables with the files' layouts, copies every
// row, reads every value back and compares, then writes "[Server]
// ALIAS=URI" into Vigilo.ini of the program directory and moves the files
// aside. Refused before anything changes: an alias already on a server, a
// protected table, a server that does not answer or admit us, a schema that
// holds tables (unless replace). A later failure leaves the files in use and
// Vigilo.ini unchanged; the tables made on the server stay there unused.
// Throws UserError.
TablesMoved moveTablesToServer(const QString& programDirectory, const QString& alias, const QString& uri,
                               bool replace, OldTables old = OldTables::MoveAside);

// The way back: every table of the alias's schema becomes a table file in
// its directory (refused when one is there already), verified the same way,
// then the alias's [Server] value is emptied and the schema is renamed to
// "<ALIAS>_ZALOHA_<yyyyMMdd_HHmmss>", never dropped. A failure removes the
// files made so far and leaves the server in use.
TablesMoved moveTablesToFiles(const QString& programDirectory, const QString& alias);

} // namespace vigilo::tools
