// Renders the three watch windows of the demo installation into PNG files:
//   watch_screenshots DIRECTORY
// The installation is laid out and filled as `vigilo-admin init DIR --demo
// --today 9.12.2024` does it, and the windows see that day as today, so the
// pictures stay the same from run to run. Runs on the offscreen platform
// with a 1280 × 1024 screen unless QT_QPA_PLATFORM says otherwise.
#include "TestInstallation.h"

#include "Vigilo_Form/Vigilo_Form.h"
#include "platform/Error.h"
#include "platform/RuntimeDirectory.h"
#include "tools/DemoData.h"

#include <QApplication>
#include <QDir>
#include <QPixmap>

#include <cstdio>

using namespace vigilo;

namespace {

const QDate kDemoDay(2024, 12, 9);

bool render(test::TestInstallation& demo, const QString& argument, const QString& file)
{
    demo.dialogs.clear();
    TForm_Vigilo form(demo.context, *demo.data, [](app::ModeAction) {});
    if (!form.FormCreate(argument) || !form.FormShow()) {
        std::fprintf(stderr, "%s: the window was not shown\n", qPrintable(argument));
        return false;
    }
    if (!demo.dialogs.shown.empty()) {
        std::fprintf(stderr, "%s: the window showed a message: %s\n", qPrintable(argument),
                     qPrintable(demo.dialogs.texts().join(QLatin1Char('\n'))));
        return false;
    }
    form.show();
    QApplication::processEvents();
    if (!form.grab().save(file)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
        return false;
    }
    std::printf("%s\n", qPrintable(file));
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" SCREEN_CONFIG);
    platform::provideRuntimeDirectory();
    QApplication application(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: watch_screenshots DIRECTORY\n");
        return 2;
    }
    const QString directory = QDir(QString::fromLocal8Bit(argv[1])).absolutePath() + QLatin1Char('/');
    QDir().mkpath(directory);
    try {
        test::TestInstallation demo{kDemoDay};
        tools::fillDemoData(demo.dataDirectory(), kDemoDay);
        demo.reloadContext(); // the demo's own settings
        const bool ok = render(demo, "HLIDANI", directory + "hlidani-slev.png")
            && render(demo, "HLIDANI_STK", directory + "hlidani-stk.png")
            && render(demo, "HLIDANI_RUCENI", directory + "hlidani-ruceni.png");
        return ok ? 0 : 1;
    } catch (const UserError& error) {
        std::fprintf(stderr, "%s\n", qPrintable(error.message()));
        return 1;
    }
}
