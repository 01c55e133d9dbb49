#pragma once

#include <QString>

#include <optional>

namespace vigilo::store {

// A move of an alias's tables between its directory and a database server
// that has begun and not yet ended, as vigilo-admin notes it in Vigilo.ini
// ([PresunTabulek] ALIAS=...) before it changes anything. The same command
// run again reads it and finishes the move.
//
// To the server: [Server] ALIAS=URI is the switch; until it is written the
// files serve, after it the server does, and the record says which files are
// still to go into ZALOHA_<stamp>. To the files: the server's schema renamed
// to its backup name is the switch; until the name changed the server
// serves, after it the files do, so a reader of Vigilo.ini that finds the
// record asks the server whether the schema is still there (Session).
inline constexpr char kTableMoveSection[] = "PresunTabulek";

struct TableMove {
    enum class Direction { ToServer, ToFiles };

    Direction direction = Direction::ToServer;
    // Names the backups: the directory ZALOHA_<stamp>, the schema <ALIAS>_ZALOHA_<stamp>.
    QString stamp;
    // To the server: the server the tables are copied to.
    QString uri;

    // nullopt for a value of no known form.
    static std::optional<TableMove> parse(const QString& value);
    QString text() const;
};

} // namespace vigilo::store
