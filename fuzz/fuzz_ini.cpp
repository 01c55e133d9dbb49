// INI files of the lot ("Vigilo.ini", "INI\Parametry.ini", the series files):
// read, changed and written back.
#include "fuzz/FuzzSupport.h"
#include "platform/IniFile.h"

using namespace vigilo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::initialise();
    const QByteArray input = fuzz::bytes(data, size);
    // The scratch is not cleared here; write() truncates this one file on each run.
    const QString path = fuzz::Scratch::instance().write(QStringLiteral("INI/Parametry.ini"), input);

    // Holds non-ASCII letters and the characters ;, =, [ and ], which INI syntax uses, so the
    // round trip below tests that they survive save and reload.
    const QString written = QStringLiteral("Příští ř; = [x]");
    {
        platform::IniFile ini(path);
        ini.text(QStringLiteral("Ostatni"), QStringLiteral("Prenos_Internet"));
        ini.integer(QStringLiteral("DPH"), QStringLiteral("DPHZaklSaz"), 19);
        ini.flag(QStringLiteral("Ostatni"), QStringLiteral("Prenos_online"), false);
        ini.setText(QStringLiteral("Vigilo"), QStringLiteral("Zkouska"), written);
        // 2147483647 is the largest 32-bit int, the edge of what must read back unchanged.
        ini.setInteger(QStringLiteral("Cislovani"), QStringLiteral("Nasledujici"), 2147483647);
        ini.save();
    }
    platform::IniFile again(path);
    fuzz::require(again.text(QStringLiteral("Vigilo"), QStringLiteral("Zkouska")) == written,
                  "a value written reads back otherwise");
    fuzz::require(again.integer(QStringLiteral("Cislovani"), QStringLiteral("Nasledujici"), 0) == 2147483647,
                  "a number written reads back otherwise");

    // Each raw line goes through parseInteger only to show it returns on any input; the result is
    // not checked.
    for (const QByteArray& line : input.split('\n'))
        platform::IniFile::parseInteger(QString::fromLatin1(line));
    return 0;
}
