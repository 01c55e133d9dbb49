/*
 * Reads the startup settings from INI\parametry.ini of the data directory and the installation
 * identity from Vigilo.ini of the program directory. Each is read into a plain value struct.
 */
#include "environment/Settings.h"

#include "platform/IniFile.h"
#include "platform/Paths.h"

namespace vigilo::environment {

using platform::IniFile;
using platform::Paths::resolve;

StartupSettings StartupSettings::read(const QString& dataDirectory)
{
    StartupSettings s;
    const IniFile ini(resolve(dataDirectory, QStringLiteral("INI\\parametry.ini")));
    // Each company line is cut to 120 characters.
    auto firma = [&ini](const char* key) { return ini.text(QStringLiteral("Firma"), QString::fromLatin1(key)).left(120); };
    s.firma.ulice = firma("Ulice");
    s.firma.psc = firma("PSC");
    s.firma.mesto = firma("Mesto");
    s.firma.dic = firma("DIC");
    s.firma.tel = firma("Tel");
    s.firma.fax = firma("Fax");
    s.firma.mobil = firma("Mobil");
    s.firma.email = firma("Email");
    s.firma.www = firma("WWW");
    s.firma.pobockaNazev = firma("PobockaNazev");
    s.firma.pobockaSidlo = firma("PobockaSidlo");
    // A missing currency key keeps the "Kč" default. Both currencies are cut to 5 characters.
    s.mena = ini.text(QStringLiteral("Ostatni"), QStringLiteral("Mena"), s.mena).left(5);
    s.menaAktualni = ini.text(QStringLiteral("Ostatni"), QStringLiteral("Mena_aktualni"), s.menaAktualni).left(5);
    s.slevaOKc = ini.flag(QStringLiteral("OSTATNI"), QStringLiteral("Sleva_oKc"), false);
    s.stkMesDopredu = static_cast<int>(ini.integer(QStringLiteral("DALSI"), QStringLiteral("STK_Mes_dopredu"), 0));
    s.upozornitPovRucNevyplnene = ini.flag(QStringLiteral("DALSI"), QStringLiteral("Upozornit_pov_ruc_nevyplnene"), false);
    return s;
}

Language StartupSettings::language() const
{
    // Only the exact text "Sk" selects Slovak, so "SK" or "Sk " stay Czech.
    return mena == QLatin1String("Sk") ? Language::Slovak : Language::Czech;
}

InstallationIdentity InstallationIdentity::read(const QString& programDirectory)
{
    return read(IniFile(resolve(programDirectory, QStringLiteral("Vigilo.ini"))));
}

// Reads from an IniFile the caller already holds. The path overload opens Vigilo.ini and passes it
// here.
InstallationIdentity InstallationIdentity::read(const IniFile& ini)
{
    InstallationIdentity id;
    id.tradeName = ini.text(QStringLiteral("Identita"), QStringLiteral("ObchodniJmeno"));
    id.supplement = ini.text(QStringLiteral("Identita"), QStringLiteral("Dodatek"));
    id.companyId = ini.text(QStringLiteral("Identita"), QStringLiteral("ICO"));
    id.installationCode = ini.text(QStringLiteral("Instalace"), QStringLiteral("Kod"));
    return id;
}

} // namespace vigilo::environment
