#pragma once

#include "environment/Settings.h"
#include "print/PrintTexts.h"

namespace vigilo::watch {

using environment::Text;
// The print program names an expiry list by them, so they live with it.
using print::kColumnInsurance;
using print::kColumnStk;
using print::kInsuranceCaption;
using print::kStkCaption;

// The texts of the watch lists. Those the lot only ever sees in Czech are
// plain strings; the rest exist in both languages.

inline const Text kNothingToDiscount{QStringLiteral("Ke dnešnímu dni nejsou žádná vozidla ke slevení."),
                                     QStringLiteral("K dnešnému dňu nie sú žiadne vozidlá na zlacnenie.")};

inline const QString kDiscountCaptionPrefix = QStringLiteral("Hlídání slev vozidel  -  ");
inline const QString kDiscountHeading = QStringLiteral("Dnes dochází ke slevě uvedených vozidel");

inline const Text kStkHeading{
    QStringLiteral("POZOR!  U UVEDENÝCH VOZIDEL JIŽ KONČÍ STK, SKONČILA PLATNOST, NEBO NEBYLA ZADÁNA."),
    QStringLiteral("POZOR!  NA UVEDENÝCH VOZIDLÁCH KONČÍ, ALEBO SKONČILA PLATNOSŤ STK.")};
inline const Text kInsuranceHeading{
    QStringLiteral("POZOR! U UVEDENÝCH VOZIDEL JIŽ KONČÍ, NEBO SKONČILA PLATNOST POVINNÉHO RUČENÍ."),
    QStringLiteral("NA UVEDENÝCH VOZIDLÁCH KONČÍ, ALEBO SKONČILA PLATNOSŤ POVINNÉHO RUČENIA.")};
inline const QString kCountLabel = QStringLiteral("Počet vozidel: ");

// Column headings of the expiry lists.
inline const QString kColumnOrder = QStringLiteral("Čís.zak.");
inline const QString kColumnMakeModel = QStringLiteral("Značka, typ");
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

} // namespace vigilo::watch
