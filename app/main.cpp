#include "Vigilo_Form/Vigilo_Form.h"
#include "app/CommandLine.h"
#include "app/ErrorBoundary.h"
#include "app/Startup.h"
#include "environment/EngineMessages.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "platform/ProgramOptions.h"
#include "platform/RuntimeDirectory.h"
#include "platform/TextFile.h"
#include "ui/QtDialogs.h"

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
    app::Application application(argc, argv);
    // The name, not the display name: Qt appends a display name to every
    // window title, and the windows' captions are exactly their own.
    QApplication::setApplicationName(QStringLiteral("Vigilo"));
    platform::Paths::setProgramDirectory(platform::Paths::directoryOfProgram(QString::fromLocal8Bit(argv[0])));

    ui::QtDialogs dialogs;
    platform::SystemClock clock;
    store::Session session;
    environment::Context context(session, dialogs, clock);
    application.setContext(&context);
    context.programDirectory = platform::Paths::programDirectory();
    // One reading of Vigilo.ini serves the aliases and the identity, one of
    // Route.ddd the aliases and the environment.
    std::optional<platform::IniFile> vigiloIni;
    std::optional<QStringList> routeLines;
    try {
        vigiloIni.emplace(platform::Paths::resolve(context.programDirectory, QStringLiteral("Vigilo.ini")));
        routeLines =
            platform::TextFile::readLines(platform::Paths::resolve(context.programDirectory, QStringLiteral("Route.ddd")));
        session.loadAliases(context.programDirectory, *vigiloIni, routeLines);
    } catch (const UserError& error) {
        // A file that cannot be one of the installation's: nothing is prepared yet.
        environment::showUserError(dialogs, error, context.language());
        return 1;
    }
    session.setPasswordPrompt([&dialogs](const QString& table) { return dialogs.tablePassword(table); });
    context.identity = environment::InstallationIdentity::read(*vigiloIni);

    store::TData data(session, QString());
    TForm_Vigilo form(context, data);
    dialogs.setParent(nullptr);

    // Read after the application took its own options out of argv.
    const QString argument = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    app::Startup startup(context, data, form);
    startup.useEnvironment(environment::DataEnvironment::fromLines(routeLines));
    return startup.run(argument);
}
