#pragma once

#include "ScriptedDialogs.h"
#include "TestServer.h"
#include "environment/Context.h"
#include "orders/TData.h"
#include "platform/Dates.h"
#include "store/Session.h"

#include <QTemporaryDir>

#include <memory>

namespace vigilo::test {

// A whole installation in a temporary directory, laid out as vigilo-admin
// lays it out, with a context prepared as the program's start prepares it
// (environment DATA, alias ZURUV1, its settings) and a fixed today.
// With Engine::Server every alias's tables are on a database of its own on
// the test cluster ([Server] of Vigilo.ini), the rest stays in the directories;
// the mixed engines put ZURUV1 and the other aliases apart, and
// Engine::Workstation signs in with a workstation's role (TestServer.h).
class TestInstallation {
public:
    explicit TestInstallation(const QDate& today = QDate(2024, 12, 9), Engine engine = Engine::Files);
    explicit TestInstallation(Engine engine) : TestInstallation(QDate(2024, 12, 9), engine) {}

    Engine engine() const { return m_engine; }
    // True when a server installation was asked for and no test cluster answers:
    // the tables are then files, and the test is to skip (see serverRequired).
    bool serverMissing() const { return m_serverMissing; }

    QString root() const;               // ends with "/"
    QString programDirectory() const;   // ROOT/PRG/
    QString dataDirectory(const QString& environment = QStringLiteral("DATA")) const;

    // Re-reads Route.ddd and parametry.ini into the context, as a start does.
    void reloadContext();
    // Writes a key of DATA's parametry.ini (or another environment's).
    void setSetting(const QString& section, const QString& key, const QString& value,
                    const QString& environment = QStringLiteral("DATA"));
    // Removes a table of an alias from whichever engine holds it; false when there was none.
    bool dropTable(const QString& alias, const QString& tableName);
    // A session as the lot's administrator has it, for making and dropping
    // tables: with Engine::Workstation the tables' owner, else session itself.
    store::Session& owner() { return m_owner ? *m_owner : session; }
    // The role the program signs in with under Engine::Workstation; empty otherwise.
    QString workstationRole() const { return m_role ? m_role->name() : QString(); }
    // Writes a file under ROOT (a relative path with "\" or "/") in Windows-1250, CR LF.
    void writeFile(const QString& relativePath, const QStringList& lines);

    store::Session session;
    ScriptedDialogs dialogs;
    platform::FixedClock clock;
    environment::Context context;
    std::unique_ptr<orders::TData> data;

private:
    void moveTablesToServer();

    QTemporaryDir m_dir;
    Engine m_engine;
    bool m_serverMissing = false;
    std::unique_ptr<ScratchRole> m_role; // Engine::Workstation; dropped after the database
    std::unique_ptr<store::Session> m_owner;
    std::unique_ptr<ScratchDatabase> m_database;
    std::unique_ptr<ScratchDatabase> m_otherDatabase; // Engine::TwoServers
};

} // namespace vigilo::test
