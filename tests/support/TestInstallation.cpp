/*
 * Builds a throwaway installation for tests. The constructor lays out the directories and, for
 * server engines, moves alias tables onto scratch databases. It then loads aliases into the
 * session, sends password prompts to the scripted dialogs and creates the order data before
 * reading the context. moveTablesToServer decides per engine which aliases go to which database
 * and records each one in Vigilo.ini. The other helpers resolve paths under the temporary root,
 * rewrite settings and drop tables from whichever engine holds them. setSetting calls
 * reloadContext so that context keeps up with the files.
 */
#include "TestInstallation.h"

#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "platform/TextFile.h"
#include "store/server/PgTable.h"
#include "environment/DataEnvironment.h"
#include "tools/Installation.h"
#include "tools/ServerTables.h"

#include <QDir>
#include <QFileInfo>

namespace vigilo::test {

// context takes references to session, dialogs and clock, which are declared before it and so are
// built first.
TestInstallation::TestInstallation(const QDate& today, Engine engine)
    : clock(today), context(session, dialogs, clock), m_engine(engine)
{
    tools::createInstallation(m_dir.path());
    context.programDirectory = programDirectory();
    // The move runs before loadAliases, which is given the program directory holding the
    // Vigilo.ini that the move writes.
    if (engine != Engine::Files)
        moveTablesToServer();
    session.loadAliases(context.programDirectory);
    // The prompt captures this, so table passwords are answered from dialogs.passwords for as long
    // as the installation lives.
    session.setPasswordPrompt([this](const QString& table) { return dialogs.tablePassword(table); });
    data = std::make_unique<orders::TData>(session, QStringLiteral("ZURUV1"));
    // reloadContext calls data->setAlias, so data has to exist before it.
    reloadContext();
}

void TestInstallation::moveTablesToServer()
{
    const auto cluster = testServer();
    if (!cluster) {
        // Without a cluster the tables stay as files, and nothing else about the engine is set up.
        m_serverMissing = true;
        return;
    }
    m_database = std::make_unique<ScratchDatabase>(*cluster);
    if (m_engine == Engine::TwoServers)
        m_otherDatabase = std::make_unique<ScratchDatabase>(*cluster);
    // The server database of an alias; empty when it keeps its files.
    const auto serverOf = [this](const QString& alias) -> QString {
        const bool current = alias == QLatin1String("ZURUV1");
        switch (m_engine) {
        case Engine::Server:
        case Engine::Workstation:
            return m_database->uri();
        case Engine::FilesToServer:
            return current ? QString() : m_database->uri();
        case Engine::ServerToFiles:
            return current ? m_database->uri() : QString();
        case Engine::TwoServers:
            return current ? m_database->uri() : m_otherDatabase->uri();
        case Engine::Files:
            break;
        }
        return QString();
    };
    // Under Workstation the tables are made through setup, with the plain cluster URI. m_owner
    // mirrors them so that owner() can still make and drop tables.
    if (m_engine == Engine::Workstation) {
        m_role = std::make_unique<ScratchRole>(*cluster);
        m_owner = std::make_unique<store::Session>();
    }
    platform::IniFile vigiloIni(programDirectory() + QStringLiteral("Vigilo.ini"));
    store::Session setup;
    for (const auto& env : environment::kEnvironments) {
        const QString alias = QString::fromLatin1(env.alias);
        const QString uri = serverOf(alias);
        if (uri.isEmpty())
            continue;
        const QString directory = dataDirectory(QString::fromLatin1(env.directory));
        // Vigilo.ini gets the role's URI under Workstation, so the program signs in as the role
        // rather than as the setup user.
        vigiloIni.setText(QStringLiteral("Server"), alias, m_role ? m_role->uriOf(uri) : uri);
        setup.setAlias(alias, directory);
        setup.setServer(alias, uri);
        tools::createOrderTables(setup, alias);
        if (m_role) {
            // As a lot's administrator sets a workstation up.
            tools::createProgramTables(setup, alias);
            const store::pg::Connection conn = test::connectServer(setup, alias);
            for (const QString& grant : tools::workstationGrants(setup.schemaOf(alias), m_role->name()))
                store::pg::exec(conn.get(), grant.toStdString(), uri);
            m_owner->setAlias(alias, directory);
            m_owner->setServer(alias, uri);
        }
        // The files stay out of the way: a test that reached them would pass for the wrong reason.
        for (const QString& file : QDir(directory).entryList({QStringLiteral("*.DB")}, QDir::Files))
            QFile::remove(directory + file);
    }
    // Saved once, after every alias has been written.
    vigiloIni.save();
}

QString TestInstallation::root() const
{
    return m_dir.path() + QLatin1Char('/');
}

QString TestInstallation::programDirectory() const
{
    return root() + QStringLiteral("PRG/");
}

QString TestInstallation::dataDirectory(const QString& environment) const
{
    return root() + environment + QLatin1Char('/');
}

void TestInstallation::reloadContext()
{
    context.environment = environment::DataEnvironment::read(context.programDirectory);
    // The settings come from the environment's data directory, so the environment must be read
    // first.
    context.settings = environment::StartupSettings::read(context.environment.dataDirectory());
    context.identity = environment::InstallationIdentity::read(context.programDirectory);
    data->setAlias(context.environment.alias());
}

void TestInstallation::setSetting(const QString& section, const QString& key, const QString& value,
                                  const QString& environment)
{
    platform::IniFile ini(dataDirectory(environment) + QStringLiteral("INI/parametry.ini"));
    ini.setText(section, key, value);
    ini.save();
    reloadContext();
}

bool TestInstallation::dropTable(const QString& alias, const QString& tableName)
{
    // The owner session is used so that, under Workstation, the drop runs with the tables' owner
    // and not the restricted role.
    store::Session& admin = owner();
    if (!admin.isOnServer(alias))
        return QFile::remove(admin.tablePath(alias, tableName));
    const store::pg::Connection conn = test::connectServer(admin, alias);
    const QString locator = admin.serverTableLocator(alias, tableName);
    // A missing table returns false here instead of failing on DROP TABLE.
    if (!store::PgTable::exists(conn.get(), admin.schemaOf(alias), tableName))
        return false;
    const store::PgTable table(conn.get(), locator, admin.schemaOf(alias), tableName);
    store::pg::exec(conn.get(), "DROP TABLE " + table.qualifiedName(), locator);
    return true;
}

void TestInstallation::writeFile(const QString& relativePath, const QStringList& lines)
{
    const QString path = platform::Paths::resolve(root(), relativePath);
    // Missing parent directories are made before the lines are written.
    QDir().mkpath(QFileInfo(path).absolutePath());
    platform::TextFile::writeLines(path, lines);
}

} // namespace vigilo::test
