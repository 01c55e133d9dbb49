// Renders the print preview of each printout of the demo installation into
// PNG files:
//   print_screenshots DIRECTORY
// The scratch tables are written by the system's own printing code, and the
// preview is the one vigilo-print shows (test::screenshotsMain).
#include "Screenshots.h"

#include "Printouts.h"
#include "print/program/PreviewWindow.h"
#include "print/program/PrintProgram.h"

using namespace vigilo;

namespace {

// The preview of what the parameter text names, as the print program shows it.
bool preview(test::TestInstallation& demo, const QString& parameter, const QString& file)
{
    store::Session session;
    print::PrintProgram program(session, demo.programDirectory(), demo.clock, demo.dialogs, {});
    print::PreviewWindow window(program.prepare(parameter), demo.dialogs);
    window.dialog().resize(1100, 820);
    window.dialog().show();
    return test::saveScreenshot(window.dialog(), file);
}

} // namespace

int main(int argc, char** argv)
{
    return test::screenshotsMain(argc, argv, [](test::TestInstallation& demo, const QString& directory) {
        test::Printouts printouts(demo);
        printouts.discountList();
        if (!preview(demo, print::kDiscountListParameters, directory + "tisk-slev.png"))
            return false;
        printouts.expiryList(watch::ExpiryWatch::Kind::Stk);
        if (!preview(demo, print::kExpiryListParameters, directory + "tisk-stk.png"))
            return false;
        printouts.expiryList(watch::ExpiryWatch::Kind::Insurance);
        if (!preview(demo, print::kExpiryListParameters, directory + "tisk-ruceni.png"))
            return false;
        printouts.protocol("STORNO", "50/24", false,
                           "Kupující odstoupil od smlouvy po zjištění vady převodovky.\r\nVozidlo vráceno do nabídky.");
        if (!preview(demo, print::ProtocolPrint::parameterFor(environment::Mode::Storno), directory + "tisk-storno.png"))
            return false;
        printouts.protocol("SMAZAT", "48/24", true, "Vozidlo vráceno majiteli.");
        return preview(demo, print::ProtocolPrint::parameterFor(environment::Mode::Smazat), directory + "tisk-vymaz.png");
    });
}
