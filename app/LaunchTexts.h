#pragma once

#include "environment/Settings.h"

namespace vigilo::app {

using environment::Text;

// A start outside an installation: no Route.ddd beside the program.
inline const Text kNoRouteFile{
    QStringLiteral("Vigilo nenašlo soubor Route.ddd v adresáři\n%1\n\n"
                   "Route.ddd leží v programovém adresáři instalace (PRG) a určuje aktuální datové prostředí; "
                   "evidenční program jej zapisuje při volbě prostředí. Spouštějte Vigilo z programového adresáře "
                   "instalace. Novou instalaci vytvoří příkaz\n    vigilo-admin init ADRESÁŘ\n"
                   "(s volbou --demo i s ukázkovými daty)."),
    QStringLiteral("Vigilo nenašlo súbor Route.ddd v adresári\n%1\n\n"
                   "Route.ddd leží v programovom adresári inštalácie (PRG) a určuje aktuálne dátové prostredie; "
                   "evidenčný program ho zapisuje pri voľbe prostredia. Spúšťajte Vigilo z programového adresára "
                   "inštalácie. Novú inštaláciu vytvorí príkaz\n    vigilo-admin init ADRESÁR\n"
                   "(s voľbou --demo aj s ukážkovými údajmi).")};

// A Route.ddd whose second line names no alias.
inline const Text kRouteWithoutAlias{
    QStringLiteral("Soubor Route.ddd v adresáři\n%1\nneuvádí na druhém řádku alias datového prostředí "
                   "(například ZURUV1). Zvolte prostředí znovu v evidenčním programu."),
    QStringLiteral("Súbor Route.ddd v adresári\n%1\nneuvádza na druhom riadku alias dátového prostredia "
                   "(napríklad ZURUV1). Zvoľte prostredie znova v evidenčnom programe.")};

// %1 the data directory of Route.ddd, %2 the alias, %3 the directory the alias names.
inline const Text kTwoDataDirectories{
    QStringLiteral("Soubor Route.ddd uvádí datový adresář  %1,  ale alias %2 ve Vigilo.ini ukazuje na  %3.  "
                   "Tabulky, nastavení a fotografie musí být na jednom místě: opravte Route.ddd nebo oddíl "
                   "[Aliasy] souboru Vigilo.ini."),
    QStringLiteral("Súbor Route.ddd uvádza dátový adresár  %1,  ale alias %2 vo Vigilo.ini ukazuje na  %3.  "
                   "Tabuľky, nastavenia a fotografie musia byť na jednom mieste: opravte Route.ddd alebo oddiel "
                   "[Aliasy] súboru Vigilo.ini.")};

} // namespace vigilo::app
