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

inline const Text kOrderNotHere{QStringLiteral("Zakázka číslo  %1  v tomto datovém prostředí neexistuje."),
                                QStringLiteral("Zákazka číslo  %1  v tomto dátovom prostredí neexistuje.")};

inline const Text kRouteSeznamDamaged{
    QStringLiteral("Soubor \"Route_Seznam.ddd\" je porušen - kontaktujte autory programu !"),
    QStringLiteral("Súbor Route_Seznam.ddd je porušený - kontaktujte autorov programu!")};
inline const Text kRouteSeznamZobrazDamaged{
    QStringLiteral("Soubor \"Route_Seznam_Zobraz.ddd\" je porušen - kontaktujte autory programu !"),
    QStringLiteral("Súbor Route_Seznam_Zobraz.ddd je porušený - kontaktujte autorov programu!")};

// The exchange between branches.
inline const Text kExchangeWarningCaption{QStringLiteral("Varování ..."), QStringLiteral("Varovanie ...")};
inline const Text kExchangeInfoCaption{QStringLiteral("Informace ..."), QStringLiteral("Informácie ...")};
inline const Text kDiscardCaption{QStringLiteral("Pozor"), QStringLiteral("Pozor")};

inline const Text kLoginFailed{
    QStringLiteral("Nepodařilo se připojit k serveru, zkontrolujte připojení k internetu a znovu vyzkoušejte"),
    QStringLiteral("Nepodarilo sa pripojiť na server, skontrolujte pripojenie na internet a znovu vyskúšajte")};
inline const Text kNotAllSent{QStringLiteral("POZOR - nebyly přeneseny všechny soubory, přenos opakujte"),
                              QStringLiteral("POZOR - neboli prenesené všetky súbory, prenos zopakujte")};
inline const Text kNotAllReceived{QStringLiteral("POZOR - nebyly přenešeny všechny soubory, přenos opakujte"),
                                  QStringLiteral("POZOR - neboli prenesené všetky súbory, prenos zopakujte")};
inline const Text kNothingToReceive{QStringLiteral("Žádná data nejsou připravena k přenosu"),
                                    QStringLiteral("Žiadne dáta nie sú pripravené na prenos")};
inline const Text kSent{QStringLiteral("Informace o vozidle byly odeslány"),
                        QStringLiteral("Informácie o vozidle boli odoslané")};
inline const Text kReceived{QStringLiteral("Informace o vozidle byly přijaty"),
                            QStringLiteral("Informácie o vozidle boli prijaté")};
inline const Text kNoReceivedOrder{QStringLiteral("Žádné vozidlo pro přenos není k dispozici."),
                                   QStringLiteral("Žiadne vozidlo na prenos nie je k dispozícií.")};
inline const Text kImportOverwriteQuestion{
    QStringLiteral("Pod uvedeným číslem zakázky již zakázka EXISTUJE. Chcete ji přepsat? "),
    QStringLiteral("Pod uvedeným číslom zákazky už zákazka EXISTUJE. Chcete ju prepísať?")};
inline const Text kImportNoNewNumber{
    QStringLiteral("Není vyplněno nové číslo zazázky !   Převod nebude proveden."),
    QStringLiteral("Nie je vyplnené nové číslo zákazky!  Prevod nebude vykonaný.")};
inline const Text kDiscardQuestion{QStringLiteral("Přejete si opravdu smazat zvolenou zakázku?"),
                                   QStringLiteral("Naozaj si prajete zmazať zvolenú zákazku?")};
// %1 the name
inline const Text kBadBranchName{
    QStringLiteral("Název adresáře pro přenos \"%1\" musí být jedno slovo bez znaků \\ / : a bez \"..\".   "
                   "Přenos nebude proveden."),
    QStringLiteral("Názov adresára pre prenos \"%1\" musí byť jedno slovo bez znakov \\ / : a bez \"..\".   "
                   "Prenos nebude vykonaný.")};

} // namespace vigilo::transfer::texts
