/*
 * Builds a demo installation for the fixed screenshot day and hands it, with an absolute output
 * directory, to a render callback. The callback calls saveScreenshot for each picture it draws.
 * The process exit code tells whether every picture was written.
 */
#include "Screenshots.h"

#include "platform/Error.h"
#include "platform/RuntimeDirectory.h"
#include "tools/DemoData.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QPixmap>
#include <QWidget>

#include <cstdio>

namespace vigilo::test {

bool saveScreenshot(QWidget& widget, const QString& file)
{
    // Pending events are handled first, so the grab shows the widget after the layout and paint
    // requests already queued for it.
    QApplication::processEvents();
    if (!widget.grab().save(file)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
        return false;
    }
    std::printf("%s\n", qPrintable(file));
    return true;
}

int screenshotsMain(int argc, char** argv, const std::function<bool(TestInstallation&, const QString&)>& render)
{
    // The variable is set before QApplication is built, since the platform plugin is chosen then;
    // a value the caller already set is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    platform::provideRuntimeDirectory();
    QApplication application(argc, argv);
    // A missing directory argument exits with 2, which sets usage errors apart from a failed
    // render (1).
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s DIRECTORY\n", qPrintable(QFileInfo(QString::fromLocal8Bit(argv[0])).fileName()));
        return 2;
    }
    // The directory is made absolute and ends in '/', so render can append bare file names such as
    // "orders.png".
    const QString directory = QDir(QString::fromLocal8Bit(argv[1])).absolutePath() + QLatin1Char('/');
    QDir().mkpath(directory);
    try {
        TestInstallation demo{kScreenshotDay};
        tools::fillDemoData(demo.dataDirectory(), kScreenshotDay);
        demo.reloadContext(); // the demo's own settings
        return render(demo, directory) ? 0 : 1;
    } catch (const UserError& error) {
        std::fprintf(stderr, "%s\n", qPrintable(error.message()));
        return 1;
    }
}

} // namespace vigilo::test
