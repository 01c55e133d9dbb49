#include "platform/Error.h"
#include "store/Session.h"
#include "store/Table.h"
#include "tools/DemoData.h"
#include "tools/Installation.h"

#include <QCoreApplication>
#include <QDir>
#include <QTextStream>

#include <cstdio>

using namespace vigilo;

namespace {

int usage()
{
    std::fprintf(stderr,
                 "usage: vigilo-admin init DIR [--demo]\n"
                 "       vigilo-admin dump DATADIR TABLE [CIS_ZAK]\n");
    return 2;
}

int dump(const QString& dataDir, const QString& tableName, const QString& orderNumber)
{
    store::Session session;
    session.setAlias(QStringLiteral("DUMP"), dataDir);
    store::Table table(session, QStringLiteral("DUMP"), tableName);
    table.open();
    QTextStream out(stdout);
    int row = 0;
    for (table.first(); !table.eof(); table.next()) {
        if (!orderNumber.isEmpty() && table.text(QStringLiteral("CIS_ZAK")) != orderNumber)
            continue;
        out << "-- row " << ++row << "\n";
        for (int i = 0; i < static_cast<int>(table.fields().size()); ++i) {
            const QString name = table.fields()[static_cast<size_t>(i)].name;
            out << name << (table.isNull(name) ? QStringLiteral(" (null)") : QString()) << " = " << table.text(i) << "\n";
        }
    }
    out << row << " row(s)\n";
    return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    const QStringList args = application.arguments().mid(1);
    try {
        if (args.size() >= 2 && args[0] == QLatin1String("init")) {
            const bool demo = args.contains(QStringLiteral("--demo"));
            tools::createInstallation(args[1]);
            if (demo)
                tools::fillDemoData(QDir(args[1]).absoluteFilePath(QStringLiteral("DATA")));
            return 0;
        }
        if (args.size() >= 3 && args[0] == QLatin1String("dump"))
            return dump(args[1], args[2], args.value(3));
    } catch (const UserError& error) {
        std::fprintf(stderr, "vigilo-admin: %s\n", qPrintable(error.message()));
        return 1;
    }
    return usage();
}
