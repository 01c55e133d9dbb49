#pragma once

#include "environment/Settings.h"

namespace vigilo::watch {

using environment::Text;

// The texts of the watch lists. Those the lot only ever sees in Czech are
// plain strings; the rest exist in both languages.

inline const Text kNothingToDiscount{QStringLiteral("Ke dnešnímu dni nejsou žádná vozidla ke slevení."),
                                     QStringLiteral("K dnešnému dňu nie sú žiadne vozidlá na zlacnenie.")};

inline const QString kDiscountCaptionPrefix = QStringLiteral("Hlídání slev vozidel  -  ");
inline const QString kDiscountHeading = QStringLiteral("Dnes dochází ke slevě uvedených vozidel");

inline const Text kStkCaption{QStringLiteral("Hlídání platnosti STK"), QStringLiteral("Stráženie platnosti STK")};
inline const Text kStkHeading{
    QStringLiteral("POZOR!  U UVEDENÝCH VOZIDEL JIŽ KONČÍ STK, SKONČILA PLATNOST, NEBO NEBYLA ZADÁNA."),
    QStringLiteral("POZOR!  NA UVEDENÝCH VOZIDLÁCH KONČÍ, ALEBO SKONČILA PLATNOSŤ STK.")};
inline const Text kInsuranceCaption{QStringLiteral("Hlídání platnosti povinného ručení"),
                                    QStringLiteral("Stráženie platnosti povinného ručenia")};
inline const Text kInsuranceHeading{
    QStringLiteral("POZOR! U UVEDENÝCH VOZIDEL JIŽ KONČÍ, NEBO SKONČILA PLATNOST POVINNÉHO RUČENÍ."),
    QStringLiteral("NA UVEDENÝCH VOZIDLÁCH KONČÍ, ALEBO SKONČILA PLATNOSŤ POVINNÉHO RUČENIA.")};
inline const QString kCountLabel = QStringLiteral("Počet vozidel: ");

// Column headings of the expiry lists.
inline const QString kColumnOrder = QStringLiteral("Čís.zak.");
inline const QString kColumnMakeModel = QStringLiteral("Značka, typ");
inline const QString kColumnStk = QStringLiteral("STK_DO");
inline const Text kColumnInsurance{QStringLiteral("RUČENÍ_DO"), QStringLiteral("Ručenie_DO")};
inline const Text kColumnStkPlate{QStringLiteral("Reg.značka"), QStringLiteral("Evidenč. č.")};
inline const QString kColumnInsurancePlate = QStringLiteral("Reg.značka");
inline const Text kColumnSeller{QStringLiteral("Prodávající"), QStringLiteral("Predávajúci")};

// An insurance end date the list cannot read stops the list there.
inline const Text kNotADate{
    QStringLiteral("\"%1\" není platné datum konce povinného ručení (zakázka %2). Seznam končí u tohoto vozidla."),
    QStringLiteral("\"%1\" nie je platný dátum konca povinného ručenia (zákazka %2). Zoznam končí pri tomto vozidle.")};

// Buttons of the main window: caption and hint.
struct ButtonText {
    QString caption;
    QString hint;
};
inline const ButtonText kTiskBtn{QStringLiteral(" Ukázka  / Tisk  slev"),
                                 QStringLiteral("Ukázka +tisk zobrazených slev na tiskárně ")};
inline const ButtonText kSlevVozyBtn{QStringLiteral("Slevit vozidla v programu"),
                                     QStringLiteral("Provede slevu a vymaže zobrazená vozidla z tabulky")};
inline const ButtonText kVymazSlevyBtn{QStringLiteral("Vymazat bez provedení slevy"),
                                       QStringLiteral("Vymaže zobrazená vozidla z tabulky bez provedení slev v programu")};
inline const ButtonText kZavritBtn{QStringLiteral("Zavřít - zobrazit příště"),
                                   QStringLiteral("Vozidla zůstavají v tabulce i při dalším zobrazení")};
inline const QString kBitBtn1Caption = QStringLiteral(" Ukázka  / Tisk  ");
inline const QString kZavritStkCaption = QStringLiteral("Zavřít");

// %1 the data directory of Route.ddd, %2 the alias, %3 the directory the alias names.
inline const environment::Text kTwoDataDirectories{
    QStringLiteral("Soubor Route.ddd uvádí datový adresář  %1,  ale alias %2 ve Vigilo.ini ukazuje na  %3.  "
                   "Tabulky, nastavení a fotografie musí být na jednom místě: opravte Route.ddd nebo oddíl "
                   "[Aliasy] souboru Vigilo.ini."),
    QStringLiteral("Súbor Route.ddd uvádza dátový adresár  %1,  ale alias %2 vo Vigilo.ini ukazuje na  %3.  "
                   "Tabuľky, nastavenia a fotografie musia byť na jednom mieste: opravte Route.ddd alebo oddiel "
                   "[Aliasy] súboru Vigilo.ini.")};

} // namespace vigilo::watch
