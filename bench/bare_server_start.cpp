// The least any start with its tables on a server does: bare_start's
// application, label and event loop, plus one connection to the server
// begun on a thread before the application is made (libpq loaded there, as
// vigilo loads it at its first call) and one small query answered before the
// end. bench/program_start.py times it beside bare_start and vigilo.
// --no-label leaves the label out: a start that ends without a window, as
// vigilo's watch with nothing due does, draws nothing either.
//
//     bare_server_start [--no-label] CONNINFO      (the password from PGPASSFILE)
#include <QApplication>
#include <QLabel>
#include <QTimer>

#include <libpq-fe.h>

#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <future>
#include <stdexcept>
#include <string>

namespace {

struct Libpq {
    decltype(&PQconnectdb) connectdb;
    decltype(&PQstatus) status;
    decltype(&PQerrorMessage) errorMessage;
    decltype(&PQexec) exec;
    decltype(&PQresultStatus) resultStatus;
    decltype(&PQgetvalue) getvalue;
    decltype(&PQclear) clear;
    decltype(&PQfinish) finish;
};

template <class Function>
Function symbol(void* library, const char* name)
{
    void* found = dlsym(library, name);
    if (!found)
        throw std::runtime_error(std::string("libpq has no ") + name);
    return reinterpret_cast<Function>(found);
}

Libpq loadLibpq()
{
    void* library = dlopen("libpq.so.5", RTLD_LAZY | RTLD_LOCAL);
    if (!library)
        throw std::runtime_error(dlerror());
    return {symbol<decltype(&PQconnectdb)>(library, "PQconnectdb"),
            symbol<decltype(&PQstatus)>(library, "PQstatus"),
            symbol<decltype(&PQerrorMessage)>(library, "PQerrorMessage"),
            symbol<decltype(&PQexec)>(library, "PQexec"),
            symbol<decltype(&PQresultStatus)>(library, "PQresultStatus"),
            symbol<decltype(&PQgetvalue)>(library, "PQgetvalue"),
            symbol<decltype(&PQclear)>(library, "PQclear"),
            symbol<decltype(&PQfinish)>(library, "PQfinish")};
}

struct Connected {
    Libpq pq;
    PGconn* conn;
};

Connected connect(const std::string& conninfo)
{
    const Libpq pq = loadLibpq();
    PGconn* conn = pq.connectdb(conninfo.c_str());
    if (pq.status(conn) != CONNECTION_OK) {
        const std::string reason = pq.errorMessage(conn);
        pq.finish(conn);
        throw std::runtime_error(reason);
    }
    return {pq, conn};
}

// The query's one value, or empty when it failed.
std::string answer(const Connected& server)
{
    PGresult* result = server.pq.exec(server.conn, "SELECT 1");
    const std::string value =
        server.pq.resultStatus(result) == PGRES_TUPLES_OK ? server.pq.getvalue(result, 0, 0) : std::string();
    server.pq.clear(result);
    return value;
}

} // namespace

int main(int argc, char* argv[])
{
    const bool labelShown = !(argc > 1 && std::strcmp(argv[1], "--no-label") == 0);
    const int conninfo = labelShown ? 1 : 2;
    if (argc <= conninfo) {
        std::fputs("usage: bare_server_start [--no-label] CONNINFO\n", stderr);
        return 2;
    }
    std::future<Connected> connecting = std::async(std::launch::async, connect, std::string(argv[conninfo]));
    QApplication application(argc, argv);
    QLabel label(QStringLiteral("Vigilo"));
    if (labelShown)
        label.show();
    int status = 0;
    QTimer::singleShot(0, &application, [&] {
        try {
            const Connected server = connecting.get();
            if (answer(server) != "1") {
                std::fprintf(stderr, "the query failed: %s", server.pq.errorMessage(server.conn));
                status = 1;
            }
            server.pq.finish(server.conn);
        } catch (const std::exception& error) {
            std::fprintf(stderr, "%s\n", error.what());
            status = 1;
        }
        QCoreApplication::quit();
    });
    application.exec();
    return status;
}
