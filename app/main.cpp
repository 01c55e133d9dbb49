#include "app/CommandLine.h"
#include "app/ErrorBoundary.h"
#include "app/Startup.h"
#include "platform/Paths.h"
#include "platform/ProgramOptions.h"
#include "platform/RuntimeDirectory.h"

#include <QApplication>

#include <cstdio>

using namespace vigilo;

namespace {

// --help and --version answer on the terminal, without a display.
int answerOwnOption(platform::OwnOption option)
{
    const QString text = option == platform::OwnOption::Help ? app::usageText()
                                                             : platform::versionText(QStringLiteral("vigilo"));
    std::fputs(text.toLocal8Bit().constData(), stdout);
    return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    if (const platform::OwnOption option = platform::ownOption(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString());
        option != platform::OwnOption::None)
        return answerOwnOption(option);
    platform::provideRuntimeDirectory();
    platform::Paths::setProgramDirectory(platform::Paths::directoryOfProgram(QString::fromLocal8Bit(argv[0])));
    // The installation is read, and a server's connection begun, while Qt starts.
    app::Startup startup(platform::Paths::programDirectory());
    startup.readInstallation();
    app::Application application(argc, argv);
    // The name, not the display name: Qt appends a display name to every
    // window title, and the windows' captions are exactly their own.
    QApplication::setApplicationName(QStringLiteral("Vigilo"));
    application.setContext(&startup.context());
    // Read after the application took its own options out of argv.
    return startup.run(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString());
}
