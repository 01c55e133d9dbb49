#pragma once

#include "store/server/Pg.h"
#include "store/Session.h"

#include <QString>

#include <optional>

namespace vigilo::test {

// Which engine holds the tables of a test's installation. The mixed kinds
// put the current environment's alias (ZURUV1) on one side and every other
// alias on the other, as for a transfer between them.
enum class Engine {
    Files,
    Server,
    FilesToServer, // ZURUV1 on files, the others on the server
    ServerToFiles, // ZURUV1 on the server, the others on files
    TwoServers,    // ZURUV1 on one server database, the others on another
    // Every alias on the server as with Server, its tables made by their owner
    // as vigilo-admin makes them; the program works through a role of its own
    // that holds only the workstation's rights (tools::workstationGrants).
    Workstation,
};

// The PostgreSQL cluster CTest starts for a run (tests/support/pg-cluster):
// the URI in $VIGILO_TEST_SERVER, else the one the fixture wrote into the
// build tree. nullopt when none answers.
std::optional<QString> testServer();

// A connection of its own to the alias's server, as another workstation
// (or an administrator) has, apart from the session's.
store::pg::Connection connectServer(const store::Session& session, const QString& alias);

// True under CTest, whose fixture starts the cluster: a missing one is then
// a failure, not a reason to skip.
bool serverRequired();

// A database of its own on the test cluster for one test, dropped with it,
// so tests running at once never share a schema.
class ScratchDatabase {
public:
    explicit ScratchDatabase(const QString& clusterUri);
    ~ScratchDatabase();
    ScratchDatabase(const ScratchDatabase&) = delete;
    ScratchDatabase& operator=(const ScratchDatabase&) = delete;

    const QString& uri() const { return m_uri; }

private:
    QString m_clusterUri;
    QString m_name;
    QString m_uri;
};

// A role of its own on the test cluster for one test, dropped with it (after
// the databases it was given rights in).
class ScratchRole {
public:
    explicit ScratchRole(const QString& clusterUri);
    ~ScratchRole();
    ScratchRole(const ScratchRole&) = delete;
    ScratchRole& operator=(const ScratchRole&) = delete;

    const QString& name() const { return m_name; }
    // The URI of a database of the cluster, signing in as this role.
    QString uriOf(const QString& databaseUri) const;

private:
    QString m_clusterUri;
    QString m_name;
};

// Another program in the middle of a write to one table of an alias, on
// whichever engine holds it: its write lock stands until this goes.
class OtherProgramWrite {
public:
    OtherProgramWrite(const store::Session& session, const QString& alias, const QString& tableName);
    ~OtherProgramWrite();
    OtherProgramWrite(const OtherProgramWrite&) = delete;
    OtherProgramWrite& operator=(const OtherProgramWrite&) = delete;

private:
    store::Connection m_file;
    store::pg::Connection m_server;
};

} // namespace vigilo::test
