/*
 * PostgreSQL fixtures for tests. testServer finds a cluster URI, from the environment or the build
 * tree, and pings it. ScratchDatabase and ScratchRole create a uniquely named database or login
 * role when built and drop it when destroyed. OtherProgramWrite holds a write lock on a table, in
 * SQLite or on the server, until it is destroyed, as another program's open write would.
 */
#include "TestServer.h"

#include "platform/TextFile.h"
#include "store/server/Pg.h"
#include "store/server/PgTable.h"

#include <QCoreApplication>
#include <QUuid>

namespace vigilo::test {

std::optional<QString> testServer()
{
    // The environment variable takes precedence; the build tree's pg/uri file is read only when it
    // is empty.
    QString uri = qEnvironmentVariable("VIGILO_TEST_SERVER");
    if (uri.isEmpty()) {
        const auto lines = platform::TextFile::readLines(QStringLiteral(VIGILO_BUILD_DIR "/pg/uri"));
        if (lines && !lines->isEmpty())
            uri = lines->first().trimmed();
    }
    // A cluster that does not answer the ping counts as absent, so callers fall back to files.
    if (uri.isEmpty() || PQping(uri.toUtf8().constData()) != PQPING_OK)
        return std::nullopt;
    return uri;
}

store::pg::Connection connectServer(const store::Session& session, const QString& alias)
{
    return store::pg::connect(session.serverOf(alias), session.busyTimeout());
}

bool serverRequired()
{
    // Only the exact value "1" makes a missing server a failure.
    return qEnvironmentVariable("VIGILO_REQUIRE_SERVER") == QLatin1String("1");
}

namespace {

// The cluster URI with another database: the path of the URI is its name.
QString withDatabase(const QString& uri, const QString& database)
{
    const qsizetype query = uri.indexOf(QLatin1Char('?'));
    const QString head = query < 0 ? uri : uri.left(query);
    const QString tail = query < 0 ? QString() : uri.mid(query);
    const qsizetype slash = head.indexOf(QLatin1Char('/'), head.indexOf(QLatin1String("://")) + 3);
    return (slash < 0 ? head : head.left(slash)) + QLatin1Char('/') + database + tail;
}

} // namespace

ScratchDatabase::ScratchDatabase(const QString& clusterUri)
    : m_clusterUri(clusterUri),
      m_name(QStringLiteral("t_") + QUuid::createUuid().toString(QUuid::Id128).left(20)),
      m_uri(withDatabase(clusterUri, m_name))
{
    // The connection goes to the cluster URI, since the new database does not exist yet.
    const store::pg::Connection conn = store::pg::connect(m_clusterUri, 30000);
    store::pg::exec(conn.get(), "CREATE DATABASE " + store::pg::quote(m_name), m_clusterUri);
}

ScratchDatabase::~ScratchDatabase()
{
    try {
        const store::pg::Connection conn = store::pg::connect(m_clusterUri, 30000);
        // WITH (FORCE) also ends sessions still connected to the database. Errors are swallowed so
        // that a destructor never throws during unwinding.
        store::pg::exec(conn.get(), "DROP DATABASE IF EXISTS " + store::pg::quote(m_name) + " WITH (FORCE)", m_clusterUri);
    } catch (...) {
        // The cluster goes with the run; a database left behind harms nothing.
    }
}

ScratchRole::ScratchRole(const QString& clusterUri)
    : m_clusterUri(clusterUri), m_name(QStringLiteral("ws_") + QUuid::createUuid().toString(QUuid::Id128).left(20))
{
    const store::pg::Connection conn = store::pg::connect(m_clusterUri, 30000);
    store::pg::exec(conn.get(), "CREATE ROLE " + store::pg::quote(m_name) + " LOGIN", m_clusterUri);
}

ScratchRole::~ScratchRole()
{
    try {
        const store::pg::Connection conn = store::pg::connect(m_clusterUri, 30000);
        store::pg::exec(conn.get(), "DROP ROLE IF EXISTS " + store::pg::quote(m_name), m_clusterUri);
    } catch (...) {
        // The cluster goes with the run; a role left behind harms nothing.
    }
}

QString ScratchRole::uriOf(const QString& databaseUri) const
{
    // For example, ".../t_ab" becomes ".../t_ab?user=ws_..." and ".../t_ab?sslmode=disable"
    // becomes ".../t_ab?sslmode=disable&user=ws_...".
    return databaseUri + (databaseUri.contains(QLatin1Char('?')) ? QLatin1Char('&') : QLatin1Char('?'))
        + QStringLiteral("user=") + m_name;
}

OtherProgramWrite::OtherProgramWrite(const store::Session& session, const QString& alias, const QString& tableName)
{
    if (!session.isOnServer(alias)) {
        m_file = session.open(session.tablePath(alias, tableName));
        // BEGIN IMMEDIATE takes the write lock at once and holds it until the rollback in the
        // destructor.
        store::exec(m_file.get(), QStringLiteral("BEGIN IMMEDIATE"));
        return;
    }
    m_server = test::connectServer(session, alias);
    const store::PgTable table(m_server.get(), session.serverTableLocator(alias, tableName), session.schemaOf(alias),
                               tableName);
    // The lock is taken inside an explicit transaction, so it outlasts the statement and is
    // released only by ROLLBACK.
    store::pg::exec(m_server.get(), "BEGIN", table.locator());
    // What a program's UPDATE takes and holds until its transaction ends.
    store::pg::exec(m_server.get(), "LOCK TABLE " + table.qualifiedName() + " IN ROW EXCLUSIVE MODE", table.locator());
}

OtherProgramWrite::~OtherProgramWrite()
{
    // Each rollback releases the lock that the constructor took; its result is not checked.
    if (m_file)
        sqlite3_exec(m_file.get(), "ROLLBACK", nullptr, nullptr, nullptr);
    // Answered only once the locks are gone; a closed connection's go a moment later.
    if (m_server)
        store::pg::Result(PQexec(m_server.get(), "ROLLBACK"));
}

} // namespace vigilo::test
