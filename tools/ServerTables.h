#pragma once

#include "store/Session.h"

#include <QString>

#include <initializer_list>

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
    // Moved now; only the end of an earlier move that was cut off was left
    // to do; or the tables were where the command puts them already.
    enum class Done { Now, FinishedEarlier, Already };
    Done done = Done::Now;
};

// Moves every table file of an alias into the schema of the alias on the
// server of the URI. Refused before anything changes: an alias already on a
// server, a table name that could not come back as a file (movableTableName),
// an alias too long for a schema name, a protected table the installation's
// password does not open, a table another program holds, a server that does
// not answer or admit us, a role without the rights the move needs, a schema
// that holds tables (unless replace).
//
// Then Vigilo.ini notes the move ([PresunTabulek], store::TableMove); each
// table is created on the server with the file's layout, its rows copied and
// read back and compared, and the tables the program makes at their first use
// are made too (a workstation's role need not make tables); then Vigilo.ini
// gets [Server] ALIAS=URI in one atomic write, the switch; then the files,
// held throughout, go into ZALOHA_<stamp> of their directory. At every moment
// either the files or the server hold the whole alias. Cut off anywhere, the
// same command again finishes the move (tables the cut-off run made on the
// same server are its own to replace); run again after the move ended it has
// nothing to do. A failure before the switch leaves the files in use. Throws
// UserError.
TablesMoved moveTablesToServer(const QString& programDirectory, const QString& alias, const QString& uri,
                               bool replace, OldTables old = OldTables::MoveAside);

// The way back. Refused before anything changes: a table name that cannot be
// a file, a table file of that name already there, a role that may not read
// the tables or rename the schema. Then Vigilo.ini notes the move, every table
// of the alias's schema becomes a table file in its directory, verified the
// same way, and the schema is renamed to "<ALIAS>_ZALOHA_<stamp>", never
// dropped: that is the switch, which retires the server side for every
// workstation at once; then the alias's [Server] value goes. A failure before
// the switch removes the files made and leaves the server in use; cut off,
// the same command again finishes the move.
TablesMoved moveTablesToFiles(const QString& programDirectory, const QString& alias);

// The installation's protection, as a start with "GDPR_activ.ddd" sets it
// up, in each session: a protected table opens with its password, and a copy
// takes the same. Answers the table password.
QString preparedForProtection(const QString& programDirectory, std::initializer_list<store::Session*> sessions);

// Makes on the alias's server the tables the program would make at their
// first use (the pending file work; the print program's scratch table of
// the print alias, with every printout's fields): a workstation's role may
// write into tables but not make them.
void createProgramTables(store::Session& server, const QString& alias);

// The one rule of the names of tables that move between files and a server,
// both ways: letters A-Z, digits and "_", at most 63 of them (the server's
// limit), as the stem of a file name ("Prijeti" of "Prijeti.DB").
bool movableTableName(const QString& stem);

// The statements that give a workstation's role what the program needs on
// an alias's schema, and no more: it reads and writes rows and draws keys,
// but makes, changes and drops no table (the moves made every one).
QStringList workstationGrants(const QString& schema, const QString& role);

} // namespace vigilo::tools
