#pragma once

#include "environment/Settings.h"

namespace vigilo::transfer::texts {

using environment::Text;

inline const QString kWindowCaption = QStringLiteral("Převod zakázky do jiného datového prostředí");

inline const Text kQuestionCaption{QStringLiteral("Upozornění"), QStringLiteral("Upozornenie")};
inline const Text kCashBookCaption{QStringLiteral("Pozor"), QStringLiteral("Pozor")};

inline const Text kNoNewNumber{QStringLiteral("Nebylo zadáno nové číslo zakázky !   Převod nebude proveden."),
                               QStringLiteral("Nebolo zadané nové číslo zákazky!    Prevod nebude vykonaný.")};
inline const Text kNoBranchDirectory{
    QStringLiteral("Nebyl zadán adresář pro převod vozidla přes internet!   Převod nebude proveden."),
    QStringLiteral("Nebol zadaný adresár pre prevod vozidla cez internet!   Prevod nebude vykonaný.")};
inline const Text kOverwriteQuestion{
    QStringLiteral("Pod uvedeným číslem zakázky již zakázka EXISTUJE. Chcete ji přepsat? "),
    QStringLiteral("Pod uvedeným číslom zákazky už zákazka EXISTUJE. Chcete ju prepísať? ")};
// %1 the order number.
inline const Text kXmlOrderMissing{
    QStringLiteral("Zakázka číslo  %1  neexistuje.  Soubor poj.xml nebyl vytvořen."),
    QStringLiteral("Zákazka číslo  %1  neexistuje.  Súbor poj.xml nebol vytvorený.")};
inline const Text kTransferDone{QStringLiteral("Přenos zakázky byl proveden."),
                                QStringLiteral("Prenos zákazky bol vykonaný.")};
inline const Text kDeleteAfterInternet{QStringLiteral("Chcete opravdu smazat informace o vozidle z evidence ? "),
                                       QStringLiteral("Naozaj chcete zmazať informácie o vozidle z evidencie?")};
inline const Text kDeleteCashBook{
    QStringLiteral("Chcete odstranit informace o této zakázce i z pokladní knihy?"),
    QStringLiteral("Chcete odstrániť informácie o tejto zákazke aj z pokladničnej knihy?")};

inline const Text kRouteSeznamDamaged{
    QStringLiteral("Soubor \"Route_Seznam.ddd\" je porušen - kontaktujte autory programu !"),
    QStringLiteral("Súbor Route_Seznam.ddd je porušený - kontaktujte autorov programu!")};
inline const Text kRouteSeznamZobrazDamaged{
    QStringLiteral("Soubor \"Route_Seznam_Zobraz.ddd\" je porušen - kontaktujte autory programu !"),
    QStringLiteral("Súbor Route_Seznam_Zobraz.ddd je porušený - kontaktujte autorov programu!")};

} // namespace vigilo::transfer::texts
