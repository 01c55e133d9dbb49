// One GET as the portal windows or the exchange's information fetch make it,
// with the production limits, for measuring hostile servers from outside
// (scripts/hostile-http-campaign runs it under /usr/bin/time -v).
//
// http_fetch [--info] URL
// Prints "ok BYTES" or the message the user would read, then the time taken.

#include "environment/ConnectionInfo.h"
#include "environment/EngineMessages.h"
#include "imports/PortalImport.h"
#include "platform/HttpClient.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>

using namespace vigilo;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    const bool info = args.removeAll(QStringLiteral("--info")) > 0;
    if (args.size() != 1) {
        std::fprintf(stderr, "usage: http_fetch [--info] URL\n");
        return 2;
    }
    QElapsedTimer clock;
    clock.start();
    int status = 0;
    try {
        const QByteArray body = info ? transfer::fetchInformationFile(args[0])
                                     : platform::CurlHttpClient(imports::portalClientSettings()).get(args[0]);
        std::printf("ok %lld\n", static_cast<long long>(body.size()));
    } catch (const UserError& error) {
        std::printf("%s\n", qPrintable(environment::userMessage(error, environment::Language::Czech)));
        status = 1;
    }
    std::printf("%.1f s\n", static_cast<double>(clock.elapsed()) / 1000.0);
    return status;
}
