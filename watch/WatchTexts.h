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
// plain strings; the rest exist in both languages. What only the main
// window shows is with it (Vigilo_Form/VigiloTexts.h).

inline const Text kStkHeading{
    QStringLiteral("POZOR!  U UVEDENÝCH VOZIDEL JIŽ KONČÍ STK, SKONČILA PLATNOST, NEBO NEBYLA ZADÁNA."),
    QStringLiteral("POZOR!  NA UVEDENÝCH VOZIDLÁCH KONČÍ, ALEBO SKONČILA PLATNOSŤ STK.")};
inline const Text kInsuranceHeading{
    QStringLiteral("POZOR! U UVEDENÝCH VOZIDEL JIŽ KONČÍ, NEBO SKONČILA PLATNOST POVINNÉHO RUČENÍ."),
    QStringLiteral("NA UVEDENÝCH VOZIDLÁCH KONČÍ, ALEBO SKONČILA PLATNOSŤ POVINNÉHO RUČENIA.")};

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

} // namespace vigilo::watch
