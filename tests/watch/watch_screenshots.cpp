// Renders the three watch windows of the demo installation into PNG files:
//   watch_screenshots DIRECTORY
// The windows see the demo's day as today (test::screenshotsMain), on a
// 1280 × 1024 screen unless QT_QPA_PLATFORM names another platform.
#include "Screenshots.h"

#include "Vigilo_Form/Vigilo_Form.h"
#include "app/Startup.h"

#include <cstdio>

using namespace vigilo;

namespace {

bool render(test::TestInstallation& demo, const QString& argument, const QString& file)
{
    demo.dialogs.clear();
    TForm_Vigilo form(demo.context, *demo.data);
    app::Startup startup(demo.context, *demo.data, form, [](environment::Mode) {});
    if (!startup.prepare(argument) || !startup.dispatch()) {
        std::fprintf(stderr, "%s: the window was not shown\n", qPrintable(argument));
        return false;
    }
    if (!demo.dialogs.shown.empty()) {
        std::fprintf(stderr, "%s: the window showed a message: %s\n", qPrintable(argument),
                     qPrintable(demo.dialogs.texts().join(QLatin1Char('\n'))));
        return false;
    }
    form.show();
    return test::saveScreenshot(form, file);
}

} // namespace

int main(int argc, char** argv)
{
    // The discount watch opens as wide as the screen lets it.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" SCREEN_CONFIG);
    return test::screenshotsMain(argc, argv, [](test::TestInstallation& demo, const QString& directory) {
        return render(demo, "HLIDANI", directory + "hlidani-slev.png")
            && render(demo, "HLIDANI_STK", directory + "hlidani-stk.png")
            && render(demo, "HLIDANI_RUCENI", directory + "hlidani-ruceni.png");
    });
}
