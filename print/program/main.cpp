// vigilo-print: the print program the main program starts for every
// printout, from PD "Print/Print_Taliso.exe" (a link to this program) with
// one parameter text, e.g. "TiskPrehledy.DB#Hl*.pts#M#Hlid_Slev#1##".
//   vigilo-print PARAMETER             the preview window
//   vigilo-print PARAMETER --pdf FILE  the PDF file, no window
//   vigilo-print --version             the version, on the terminal
// VIGILO_PRINT_PDF=FILE in the environment stands for --pdf FILE.
#include "platform/Paths.h"
#include "platform/ProgramOptions.h"
#include "print/program/PreviewWindow.h"
#include "print/program/PrintProgram.h"
#include "ui/FontconfigExit.h"
#include "ui/QtDialogs.h"

#include <QApplication>

#include <cstdio>

using namespace vigilo;

int main(int argc, char* argv[])
{
    // Answered before the application, which needs a display.
    if (argc == 2 && platform::ownOption(QString::fromLocal8Bit(argv[1])) == platform::OwnOption::Version) {
        std::fputs(platform::versionText(QStringLiteral("vigilo-print")).toLocal8Bit().constData(), stdout);
        return 0;
    }
    QApplication application(argc, argv);
    // Gone just before the application: Qt's end would load fontconfig's
    // configuration only to destroy it (ui/FontconfigExit.h).
    struct LeaveFontconfig {
        ~LeaveFontconfig() { ui::leaveFontconfigNothingToLoad(); }
    } leaveFontconfig;
    QApplication::setApplicationName(QStringLiteral("Vigilo"));
    // The program lies in PD/Print/; its installation is that of PD.
    const QString printDirectory = platform::Paths::directoryOfProgram(QString::fromLocal8Bit(argv[0]));
    const QString programDirectory = platform::Paths::parentOfDirectory(printDirectory);

    ui::QtDialogs dialogs;
    platform::SystemClock clock;
    store::Session session;
    print::PrintProgram program(session, programDirectory, clock, dialogs, [&dialogs](const print::Report& report) {
        print::PreviewWindow(report, dialogs).exec();
    });
    return program.run(application.arguments().mid(1), qEnvironmentVariable("VIGILO_PRINT_PDF"));
}
