/*
 * Holds the message texts of the transfer, the branch exchange and the XML export. Each Text holds
 * a Czech wording and then a Slovak one, and callers pick one with in(language). Texts with %1 or
 * %2 are filled through arg by their callers, as the comments beside them say.
 */
#pragma once

#include "environment/Settings.h"

// The texts of the transfer, the branch exchange and the XML mode.
namespace vigilo::transfer::texts {

using environment::Text;

// The caption of the overwrite question and of the question about deleting after an internet
// transfer.
inline const Text kQuestionCaption{QStringLiteral("Upozornění"), QStringLiteral("Upozornenie")};
// The caption of the cash-book question in deleteCashBook.
inline const Text kCashBookCaption{QStringLiteral("Pozor"), QStringLiteral("Pozor")};

// Says that no new order number was entered and the transfer will not be done. Shown by transfer
// before any number is built.
inline const Text kNoNewNumber{QStringLiteral("Nebylo zadáno nové číslo zakázky !   Převod nebude proveden."),
                               QStringLiteral("Nebolo zadané nové číslo zákazky!    Prevod nebude vykonaný.")};
// Says that no directory was given for the internet transfer. Shown by carryOutInternet before
// anything is written.
inline const Text kNoBranchDirectory{
    QStringLiteral("Nebyl zadán adresář pro převod vozidla přes internet!   Převod nebude proveden."),
    QStringLiteral("Nebol zadaný adresár pre prevod vozidla cez internet!   Prevod nebude vykonaný.")};
// Asks whether the existing order under this number should be overwritten. It is asked at most
// once per local transfer.
inline const Text kOverwriteQuestion{
    QStringLiteral("Pod uvedeným číslem zakázky již zakázka EXISTUJE. Chcete ji přepsat? "),
    QStringLiteral("Pod uvedeným číslom zákazky už zákazka EXISTUJE. Chcete ju prepísať? ")};
// %1 the order number.
inline const Text kXmlOrderMissing{
    QStringLiteral("Zakázka číslo  %1  neexistuje.  Soubor poj.xml nebyl vytvořen."),
    QStringLiteral("Zákazka číslo  %1  neexistuje.  Súbor poj.xml nebol vytvorený.")};
// The closing message of a local transfer. It is shown even when the cash-book step reported an
// error.
inline const Text kTransferDone{QStringLiteral("Přenos zakázky byl proveden."),
                                QStringLiteral("Prenos zákazky bol vykonaný.")};
// Asks whether the vehicle's data should really be deleted. Asked only after every outbox file was
// sent and deletion was requested.
inline const Text kDeleteAfterInternet{QStringLiteral("Chcete opravdu smazat informace o vozidle z evidence ? "),
                                       QStringLiteral("Naozaj chcete zmazať informácie o vozidle z evidencie?")};
// Asks whether the order should also be removed from the cash book. A yes deletes all of its
// cash-book rows.
inline const Text kDeleteCashBook{
    QStringLiteral("Chcete odstranit informace o této zakázce i z pokladní knihy?"),
    QStringLiteral("Chcete odstrániť informácie o tejto zákazke aj z pokladničnej knihy?")};

// %1 the number of the copy in the target, %2 why the source could not change.
inline const Text kSourceNotDeleted{
    QStringLiteral("Zakázka byla přenesena pod číslem  %1 , v tomto datovém prostředí ji však nebylo možné smazat:\r%2\r\r"
                   "Zopakujte převod do stejného prostředí se smazáním vozidla, dokončí se bez další kopie."),
    QStringLiteral("Zákazka bola prenesená pod číslom  %1 , v tomto dátovom prostredí ju však nebolo možné zmazať:\r%2\r\r"
                   "Zopakujte prevod do rovnakého prostredia so zmazaním vozidla, dokončí sa bez ďalšej kópie.")};

// %1 the order number. Says the order does not exist in this data environment. Shown by
// finishInterrupted before the cash-book question.
inline const Text kOrderNotHere{QStringLiteral("Zakázka číslo  %1  v tomto datovém prostředí neexistuje."),
                                QStringLiteral("Zákazka číslo  %1  v tomto dátovom prostredí neexistuje.")};

// Says the named file is damaged and asks the user to contact the program's authors. The next text
// says the same of another file.
inline const Text kRouteSeznamDamaged{
    QStringLiteral("Soubor \"Route_Seznam.ddd\" je porušen - kontaktujte autory programu !"),
    QStringLiteral("Súbor Route_Seznam.ddd je porušený - kontaktujte autorov programu!")};
// Same wording as the previous text. In both languages it differs only in the file name, and the
// Slovak one has no quotes around it.
inline const Text kRouteSeznamZobrazDamaged{
    QStringLiteral("Soubor \"Route_Seznam_Zobraz.ddd\" je porušen - kontaktujte autory programu !"),
    QStringLiteral("Súbor Route_Seznam_Zobraz.ddd je porušený - kontaktujte autorov programu!")};

// The exchange between branches.
inline const Text kExchangeWarningCaption{QStringLiteral("Varování ..."), QStringLiteral("Varovanie ...")};
// The caption for information messages of the branch exchange.
inline const Text kExchangeInfoCaption{QStringLiteral("Informace ..."), QStringLiteral("Informácie ...")};
// The caption of the question before a chosen order is deleted.
inline const Text kDiscardCaption{QStringLiteral("Pozor"), QStringLiteral("Pozor")};

// Says the server could not be reached and asks the user to check the internet connection and try
// again.
inline const Text kLoginFailed{
    QStringLiteral("Nepodařilo se připojit k serveru, zkontrolujte připojení k internetu a znovu vyzkoušejte"),
    QStringLiteral("Nepodarilo sa pripojiť na server, skontrolujte pripojenie na internet a znovu vyskúšajte")};
// Says that not all files were transferred and the transfer should be repeated.
inline const Text kNotAllSent{QStringLiteral("POZOR - nebyly přeneseny všechny soubory, přenos opakujte"),
                              QStringLiteral("POZOR - neboli prenesené všetky súbory, prenos zopakujte")};
// The same message as the previous text. The Slovak wording is identical, and the Czech one
// differs in a single word's spelling.
inline const Text kNotAllReceived{QStringLiteral("POZOR - nebyly přenešeny všechny soubory, přenos opakujte"),
                                  QStringLiteral("POZOR - neboli prenesené všetky súbory, prenos zopakujte")};
// Says no data is prepared for transfer.
inline const Text kNothingToReceive{QStringLiteral("Žádná data nejsou připravena k přenosu"),
                                    QStringLiteral("Žiadne dáta nie sú pripravené na prenos")};
// Confirms that the vehicle's information was sent.
inline const Text kSent{QStringLiteral("Informace o vozidle byly odeslány"),
                        QStringLiteral("Informácie o vozidle boli odoslané")};
// Confirms that the vehicle's information was received.
inline const Text kReceived{QStringLiteral("Informace o vozidle byly přijaty"),
                            QStringLiteral("Informácie o vozidle boli prijaté")};
// The import side's overwrite question. It matches kOverwriteQuestion apart from the trailing
// space of the Slovak text.
inline const Text kImportOverwriteQuestion{
    QStringLiteral("Pod uvedeným číslem zakázky již zakázka EXISTUJE. Chcete ji přepsat? "),
    QStringLiteral("Pod uvedeným číslom zákazky už zákazka EXISTUJE. Chcete ju prepísať?")};
// The import side's message when no new order number was filled in. The transfer is not done.
inline const Text kImportNoNewNumber{
    QStringLiteral("Není vyplněno nové číslo zazázky !   Převod nebude proveden."),
    QStringLiteral("Nie je vyplnené nové číslo zákazky!  Prevod nebude vykonaný.")};
// Asks whether the chosen order should really be deleted. It is shown under kDiscardCaption.
inline const Text kDiscardQuestion{QStringLiteral("Přejete si opravdu smazat zvolenou zakázku?"),
                                   QStringLiteral("Naozaj si prajete zmazať zvolenú zákazku?")};
// What ends a transfer early, and what a download could not receive: each
// file on a line of its own after the incomplete message, "name – reason".
inline const Text kReceivingStopped{
    QStringLiteral("Přenos byl přerušen. Soubory, které nebyly přeneseny, zůstaly na serveru."),
    QStringLiteral("Prenos bol prerušený. Súbory, ktoré neboli prenesené, zostali na serveri.")};
// Says the transfer was interrupted and the files not sent remain ready to be sent.
inline const Text kSendingStopped{
    QStringLiteral("Přenos byl přerušen. Neodeslané soubory zůstaly připraveny k odeslání."),
    QStringLiteral("Prenos bol prerušený. Neodoslané súbory zostali pripravené na odoslanie.")};
// The file name was not allowed, so the file stayed on the server.
inline const Text kNameRefused{QStringLiteral("nepřípustný název souboru, soubor zůstal na serveru"),
                               QStringLiteral("neprípustný názov súboru, súbor zostal na serveri")};
// %1 megabytes
inline const Text kFileTooLarge{QStringLiteral("soubor je větší než %1 MB, zůstal na serveru"),
                                QStringLiteral("súbor je väčší ako %1 MB, zostal na serveri")};
// %1 the size the server gave, in bytes
inline const Text kSizeDiffers{
    QStringLiteral("přišlo jiné množství dat, než server uvádí (%1 B), soubor zůstal na serveru"),
    QStringLiteral("prišlo iné množstvo dát, ako uvádza server (%1 B), súbor zostal na serveri")};
// The server did not answer or sent data too slowly for this file, which stayed on the server.
inline const Text kFileTooSlow{
    QStringLiteral("server neodpovídá nebo posílá data příliš pomalu, soubor zůstal na serveru"),
    QStringLiteral("server neodpovedá alebo posiela dáta príliš pomaly, súbor zostal na serveri")};
// The file could not be transferred and stayed on the server.
inline const Text kNotReceived{QStringLiteral("soubor se nepodařilo přenést, zůstal na serveru"),
                               QStringLiteral("súbor sa nepodarilo preniesť, zostal na serveri")};
// The file could not be stored among the received ones and stayed on the server.
inline const Text kNotPlaced{QStringLiteral("soubor nelze uložit mezi přijaté, zůstal na serveru"),
                             QStringLiteral("súbor nemožno uložiť medzi prijaté, zostal na serveri")};
// The only reason here where the file did arrive: it was received, but it could not be deleted on
// the server.
inline const Text kNotDeletedOnServer{QStringLiteral("soubor byl přijat, ale na serveru jej nelze smazat"),
                                      QStringLiteral("súbor bol prijatý, ale na serveri ho nemožno zmazať")};
// %1 megabytes
inline const Text kListingTooLarge{QStringLiteral("Seznam souborů na serveru je větší než %1 MB."),
                                   QStringLiteral("Zoznam súborov na serveri je väčší ako %1 MB.")};
// The same slowness reason as kFileTooSlow, but for the exchange as a whole rather than for one
// file.
inline const Text kServerTooSlow{QStringLiteral("Server neodpovídá nebo posílá data příliš pomalu."),
                                 QStringLiteral("Server neodpovedá alebo posiela dáta príliš pomaly.")};
// Says the connection to the server was interrupted.
inline const Text kConnectionLost{QStringLiteral("Spojení se serverem bylo přerušeno."),
                                  QStringLiteral("Spojenie so serverom bolo prerušené.")};
// %1 the directory
inline const Text kInboxNotWritten{QStringLiteral("Do adresáře %1 nelze zapisovat."),
                                   QStringLiteral("Do adresára %1 nemožno zapisovať.")};
// %1 how many lines more
inline const Text kMoreProblems{QStringLiteral("… a další soubory (%1)"), QStringLiteral("… a ďalšie súbory (%1)")};
// %1 the file of the inbox, %2 the name the new one takes beside it
inline const Text kReplaceReceived{
    QStringLiteral("Mezi přijatými vozidly už je soubor %1 a server nabízí jiný soubor téhož jména "
                   "(zakázka mohla být odeslána znovu, opravená).\n\n"
                   "Ano - nahradit dosavadní soubor novým\nNe - uložit nový soubor vedle pod jménem %2"),
    QStringLiteral("Medzi prijatými vozidlami už je súbor %1 a server ponúka iný súbor rovnakého mena "
                   "(zákazka mohla byť odoslaná znova, opravená).\n\n"
                   "Áno - nahradiť doterajší súbor novým\nNie - uložiť nový súbor vedľa pod menom %2")};

// %1 the name
inline const Text kBadBranchName{
    QStringLiteral("Název adresáře pro přenos \"%1\" musí být jedno slovo bez znaků \\ / : a bez \"..\".   "
                   "Přenos nebude proveden."),
    QStringLiteral("Názov adresára pre prenos \"%1\" musí byť jedno slovo bez znakov \\ / : a bez \"..\".   "
                   "Prenos nebude vykonaný.")};

} // namespace vigilo::transfer::texts
