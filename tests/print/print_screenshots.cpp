// Renders the print preview of each printout of the demo installation into
// PNG files:
//   print_screenshots DIRECTORY
// The installation is laid out and filled as `vigilo-admin init DIR --demo
// --today 9.12.2024` does it; the scratch tables are written by the
// system's own printing code, and the preview is the one vigilo-print shows.
// Runs on the offscreen platform unless QT_QPA_PLATFORM says otherwise.
#include "TestInstallation.h"

#include "Vigilo_Form/DiscountWatch.h"
#include "Vigilo_Form/ExpiryWatch.h"
#include "platform/Error.h"
#include "print/ProtocolPrint.h"
#include "print/WatchPrint.h"
#include "print/program/PreviewWindow.h"
#include "print/program/PrintProgram.h"
#include "tools/DemoData.h"

#include <QApplication>
#include <QDir>
#include <QPixmap>

#include <cstdio>
#include <functional>

using namespace vigilo;

namespace {

const QDate kDemoDay(2024, 12, 9);

bool render(test::TestInstallation& demo, const std::function<void()>& write, const QString& parameter,
            const QString& file)
{
    write();
    store::Session session;
    print::PrintProgram program(session, demo.programDirectory(), demo.clock, demo.dialogs, {});
    print::PreviewWindow window(program.prepare(parameter), demo.dialogs);
    window.dialog().resize(1100, 820);
    window.dialog().show();
    QApplication::processEvents();
    if (!window.dialog().grab().save(file)) {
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
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: print_screenshots DIRECTORY\n");
        return 2;
    }
    const QString directory = QDir(QString::fromLocal8Bit(argv[1])).absolutePath() + QLatin1Char('/');
    QDir().mkpath(directory);
    try {
        test::TestInstallation demo{kDemoDay};
        tools::fillDemoData(demo.dataDirectory(), kDemoDay);
        demo.reloadContext(); // the demo's own settings
        const environment::StartupSettings& settings = demo.context.settings;
        print::WatchPrint watch(demo.session, demo.context.identity, settings, demo.programDirectory(), demo.dialogs);
        auto expiryList = [&](watch::ExpiryWatch::Kind kind) {
            store::Query& offered = demo.data->QueryPrehledy;
            offered.close();
            offered.setAlias(demo.data->alias());
            watch::ExpiryWatch::openOfferedVehicles(offered);
            watch.writeExpiryList(watch::ExpiryWatch(kind, settings, kDemoDay).build(offered).lines);
        };
        auto protocol = [&](const QString& mode, const QString& number, bool buyout, const QString& reason) {
            print::ProtocolPrint(*demo.data, demo.context.identity, settings, demo.clock, demo.programDirectory(),
                                 demo.dialogs)
                .print({mode, number, buyout, reason});
        };
        const bool ok =
            render(demo,
                   [&] {
                       watch::DiscountWatch(*demo.data, settings, demo.clock).runQuery();
                       watch.writeDiscountList(demo.data->QueryPrehledy);
                   },
                   "TiskPrehledy.DB#Hl*.pts#M#Hlid_Slev#1##", directory + "tisk-slev.png")
            && render(demo, [&] { expiryList(watch::ExpiryWatch::Kind::Stk); }, "TiskPrehledy.DB#Hl*.pts#M#Hlid_STK#1##",
                      directory + "tisk-stk.png")
            && render(demo, [&] { expiryList(watch::ExpiryWatch::Kind::Insurance); },
                      "TiskPrehledy.DB#Hl*.pts#M#Hlid_STK#1##", directory + "tisk-ruceni.png")
            && render(demo,
                      [&] {
                          protocol("STORNO", "50/24", false,
                                   "Kupující odstoupil od smlouvy po zjištění vady převodovky.\r\n"
                                   "Vozidlo vráceno do nabídky.");
                      },
                      "TiskPrehledy.DB#Stor*.pts#M#StornoProd#1##", directory + "tisk-storno.png")
            && render(demo, [&] { protocol("SMAZAT", "48/24", true, "Vozidlo vráceno majiteli."); },
                      "TiskPrehledy.DB#Smaz*.pts#M#VymazZak#1##", directory + "tisk-vymaz.png");
        return ok ? 0 : 1;
    } catch (const UserError& error) {
        std::fprintf(stderr, "%s\n", qPrintable(error.message()));
        return 1;
    }
}
