#include "app/CommandLine.h"
#include "app/Context.h"
#include "app/ErrorBoundary.h"
#include "app/LaunchRequest.h"
#include "imports/ImportTPC_Form.h"
#include "imports/ImportWindows.h"
#include "PrevDoProstr_Form/PrevDoProstr_Form.h"
#include "Prevody_Form/Prevody_Form.h"
#include "Vigilo_Form/Vigilo_Form.h"
#include "platform/Paths.h"
#include "platform/RuntimeDirectory.h"
#include "ui/QtDialogs.h"

#include <QApplication>

#include <cstdio>

using namespace vigilo;

namespace {

void runMode(app::ModeAction action, app::Context& context, store::TData& data)
{
    switch (action) {
    case app::ModeAction::XmlExport:
        exportOrderXml(context, data);
        break;
    case app::ModeAction::ImportAutoVia:
        TForm_ImportAutoVia(context).exec();
        break;
    case app::ModeAction::ImportTipMoto:
        TForm_ImportTipMoto(context).exec();
        break;
    case app::ModeAction::ImportTpc: {
        TForm_ImportTPC form(context, data);
        if (form.started())
            form.exec();
        break;
    }
    case app::ModeAction::Transfer:
        TForm_PrevDoProstr(context, data).exec();
        break;
    case app::ModeAction::Maintenance:
        TForm_Prevody(context, data).exec();
        break;
    default:
        break;
    }
}

// --help and --version answer on the terminal, without a display.
int answerOwnOption(app::OwnOption option)
{
    const QString text = option == app::OwnOption::Help ? app::usageText() : app::versionText(QStringLiteral("vigilo"));
    std::fputs(text.toLocal8Bit().constData(), stdout);
    return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    if (const app::OwnOption option = app::ownOption(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString());
        option != app::OwnOption::None)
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
    app::Context context(session, dialogs, clock);
    application.setContext(&context);
    context.programDirectory = platform::Paths::programDirectory();
    session.loadAliases(context.programDirectory);
    session.setPasswordPrompt([&dialogs](const QString& table) { return dialogs.tablePassword(table); });
    context.identity = environment::InstallationIdentity::read(context.programDirectory);

    store::TData data(session, QString());
    TForm_Vigilo form(context, data, [&context, &data](app::ModeAction action) {
        app::ErrorBoundary::run(context, [&] { runMode(action, context, data); });
    });
    dialogs.setParent(nullptr);

    // Read after the application took its own options out of argv.
    const QString argument = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    bool created = false;
    if (!app::ErrorBoundary::run(context, [&] { created = form.FormCreate(argument); }))
        return 1;
    if (!created)
        return form.exitCode();
    bool shown = false;
    if (!app::ErrorBoundary::run(context, [&] { shown = form.FormShow(); }))
        return 1;
    if (!shown)
        return form.exitCode();
    form.show();
    return application.exec();
}
