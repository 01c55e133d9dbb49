#include "ExchangeServers.h"
#include "TlsAnswering.h"

#include "store/EngineError.h"
#include "store/Session.h"
#include "store/Table.h"
#include "store/server/Pg.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vigilo;
using store::EngineError;

TEST(ServerMessages, NoPasswordOfTheAddressIsPassedOn)
{
    struct Case {
        const char* what;
        QString uri;
        QString text;
        QString shown;
    };
    const Case cases[] = {
        {"a bad %-escape", "postgresql://lot:PW%zz@lot-server/vigilo", "invalid percent-encoded token: \"PW%zz\"",
         "invalid percent-encoded token: \"***\""},
        {"%-decoded", "postgresql://lot:p%40ss%2Fword@lot-server/vigilo", "could not use \"p@ss/word\"",
         "could not use \"***\""},
        // libpq ends the user info at "/": a piece of the password becomes the port.
        {"a piece of it", "postgresql://lot:ta/jne@lot-server/vigilo",
         "invalid integer value \"ta\" for connection option \"port\"",
         "invalid integer value \"***\" for connection option \"port\""},
        {"within a longer piece", "postgresql://lot:tajne@lot-server/vigilo", "missing \"=\" after \"lot:tajne\" in x",
         "missing \"=\" after \"***\" in x"},
        {"unquoted", "postgresql://lot:tajne99@lot-server/vigilo", "password tajne99 refused", "password *** refused"},
        {"of the query", "postgresql://lot-server/vigilo?password=tajne99&sslmode=bad",
         "invalid sslmode value: \"bad\" (tajne99)", "invalid sslmode value: \"bad\" (***)"},
        {"of the keyword form", "host=lot-server password='se cret' dbname=vigilo", "bad \"se cret\"", "bad \"***\""},
        {"of a URI in the text", QString(), "use postgresql://lot:tajne@lot-server/vigilo instead",
         "use postgresql://lot:***@lot-server/vigilo instead"},
        // What shows no password stays as libpq said it, user and host too.
        {"none shown", "postgresql://lot:tajne@lot-server:5432/vigilo",
         "connection to server at \"lot-server\" (10.0.0.5), port 5432 failed: password authentication failed for "
         "user \"lot\"",
         "connection to server at \"lot-server\" (10.0.0.5), port 5432 failed: password authentication failed for "
         "user \"lot\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(store::pg::withoutPasswords(c.text, c.uri), c.shown);
    }
}

TEST(ServerMessages, ARefusedConnectionSaysFirstWhatHappenedWithoutThePassword)
{
    const test::TlsAnswering tls;
    ASSERT_NE(tls.port(), 0);
    const QString free = QString::number(test::freePort());
    struct Case {
        const char* what;
        QString uri;
        QString first;
    };
    const Case cases[] = {
        {"a bad %-escape in the password", "postgresql://lot:PW%zz@127.0.0.1:" + free + "/vigilo",
         "The address of the database server is not valid: invalid percent-encoded token: \"***\""},
        {"a value libpq does not know", "postgresql://lot:PWzz99@127.0.0.1:" + free + "/vigilo?sslmode=sometimes",
         "The address of the database server is not valid: invalid sslmode value: \"sometimes\""},
        {"a root certificate that is not there",
         QStringLiteral("postgresql://lot:PWzz99@127.0.0.1:%1/vigilo?sslmode=verify-full&sslrootcert=/nonexistent/"
                        "root.crt&connect_timeout=5")
             .arg(tls.port()),
         QStringLiteral("The TLS certificate check of the connection to the database server //127.0.0.1:%1/vigilo "
                        "failed: ")
             .arg(tls.port())},
        {"nobody there", "postgresql://lot:PWzz99@127.0.0.1:" + free + "/vigilo?connect_timeout=5",
         "Cannot connect to the database server //127.0.0.1:" + free + "/vigilo: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            store::pg::connect(c.uri, 1000);
            ADD_FAILURE() << "connected";
        } catch (const EngineError& e) {
            EXPECT_TRUE(e.message().startsWith(c.first)) << e.message().toStdString();
            EXPECT_FALSE(e.message().contains("PW")) << e.message().toStdString();
        }
    }
}

// A connection begun at the start and refused is said where the plain one
// is, at the first table of the server, in its words; the session then
// connects again as it would after any refusal.
TEST(ServerMessages, ARefusedEarlyConnectionIsSaidAtTheFirstTableAsThePlainOne)
{
    const test::TlsAnswering tls;
    ASSERT_NE(tls.port(), 0);
    const QString free = QString::number(test::freePort());
    const QTemporaryDir directory;
    const QString uris[] = {
        "postgresql://lot:PWzz99@127.0.0.1:" + free + "/vigilo?connect_timeout=5",
        "postgresql://lot:PW%zz@127.0.0.1:" + free + "/vigilo",
        QStringLiteral("postgresql://lot:PWzz99@127.0.0.1:%1/vigilo?sslmode=verify-full&sslrootcert=/nonexistent/"
                       "root.crt&connect_timeout=5")
            .arg(tls.port()),
    };
    for (const QString& uri : uris) {
        SCOPED_TRACE(uri.toStdString());
        // The messages of two opens of a table, and the connections tried meanwhile.
        const auto opened = [&](bool early) {
            store::Session session;
            session.setAlias(QStringLiteral("ZURUV1"), directory.path());
            session.setServer(QStringLiteral("ZURUV1"), uri);
            const unsigned long before = store::pg::connectionsMade();
            if (early)
                session.beginConnecting(QStringLiteral("ZURUV1"));
            QStringList messages;
            for (int i = 0; i < 2; ++i) {
                try {
                    store::Table(session, QStringLiteral("ZURUV1"), QStringLiteral("Prehledy.DB")).open();
                    messages << QStringLiteral("opened");
                } catch (const EngineError& e) {
                    messages << e.message();
                }
            }
            return std::pair(messages, store::pg::connectionsMade() - before);
        };
        const auto plain = opened(false);
        const auto early = opened(true);
        ASSERT_EQ(plain.first.size(), 2);
        EXPECT_NE(plain.first[0], QStringLiteral("opened"));
        EXPECT_EQ(early.first, plain.first);
        EXPECT_EQ(plain.second, 2u);
        EXPECT_EQ(early.second, plain.second);
    }
}
