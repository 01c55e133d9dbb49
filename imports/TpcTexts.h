#pragma once

#include "imports/ImportTexts.h"

#include <QString>

// The texts of the TipCars and external-system import. The form speaks
// Czech only.
namespace vigilo::imports::tpc {

inline const QString kWarningCaption = QStringLiteral("Upozornění ...");
inline const QString kQuestionCaption = QStringLiteral("Upozornění");

inline const QString kQuestion = QStringLiteral("Přejete si importovat vozidla do databáze Dorvane ? ");

inline const QString kDone = QStringLiteral("     Přenos vozidel do databáze Dorvane byl proveden.");
inline const QString kTipCarsDone =
    kDone + kBreak + QStringLiteral("Vypněte program, znovu jej spusťte a proveďte kontrolu zapsaných dat!");
inline const QString kNotDone = QStringLiteral("     Přenos vozidel do databáze Dorvane NEBYL proveden.");

inline const QString kSeparatorError = QStringLiteral(
    "Chyba struktury importního souboru - na pozici oddělovače jsou jiná data! Import nebude proveden!");
inline const QString kNoUniqueId = QStringLiteral("Databáze neobsahuje unikátní ID pro zápis vozidla!");
inline const QString kTechnicalStateFailed =
    QStringLiteral("Informace o technickém stavu se nepodařilo zapsat do databáze.");
// %1 the table as the message names it: Prijeti.DB, TSVyb.DB, TSCheck.DB, Prehledy.DB.
inline const QString kTableNotCreated =
    QStringLiteral("Nepodařilo se vytvořit tabulku %1, vypněte program na všech stanicích!");

// Our own messages, where the records program had none.

// Where the backup goes (into) and where it is (in): %1 the directory; %1 the schema, %2 its server.
inline const QString kIntoDirectory = QStringLiteral("do adresáře %1");
inline const QString kInDirectory = QStringLiteral("v adresáři %1");
inline const QString kIntoSchema = QStringLiteral("do schématu %1 databázového serveru %2");
inline const QString kInSchema = QStringLiteral("ve schématu %1 databázového serveru %2");
// %1 the alias, %2 its orders, %3 where the backup goes.
inline const QString kReplaceTables = QStringLiteral(
    "Import vytvoří v aliasu %1 nové prázdné tabulky zakázek. Stávající tabulky obsahují %2 zakázek; všechny budou "
    "z aliasu odstraněny.") + kBreak
    + QStringLiteral("Stávající tabulky budou nejprve zazálohovány %3.") + kBreak
    + QStringLiteral("Opravdu chcete tabulky zakázek aliasu %1 nahradit?");
// %1 where the backup goes, %2 the reason.
inline const QString kBackupFailed = QStringLiteral(
    "Zálohu tabulek zakázek %1 se nepodařilo vytvořit: %2") + kBreak
    + QStringLiteral("Import nebyl proveden, tabulky zůstaly beze změny.");
// %1 where the backup is.
inline const QString kBackupMade = QStringLiteral("Původní tabulky zakázek jsou zazálohovány %1.");
// %1 the protected tables.
inline const QString kNoPasswordForNewTables = QStringLiteral(
    "Tabulky %1 jsou chráněny heslem, ale program nezná heslo, kterým by chránil nové tabulky. "
    "Import nebyl proveden, tabulky zůstaly beze změny.");
// %1 the offers imported before the stop.
inline const QString kImportedBeforeStop =
    QStringLiteral("Před chybou bylo zapsáno vozidel: %1. Zbytek souboru nebyl zpracován.");
// %1 the number.
inline const QString kNumberTaken = QStringLiteral(
    "Zakázka číslo %1 už v databázi je. Import byl u tohoto vozidla zastaven; vozidla před ním zůstala zapsána.");
// %1 the name as the file gives it.
inline const QString kPhotoNameRefused = QStringLiteral(
    "Název fotografie \"%1\" neoznačuje soubor v adresáři fotografií. Fotografie nebyla načtena.");
// %1 the file.
inline const QString kPhotoNotRead = QStringLiteral("Fotografii %1 se nepodařilo načíst.");
// %1 the file.
inline const QString kTransferFileUnread =
    QStringLiteral("Soubor %1 pro přenos vozidel z TipCars se nepodařilo přečíst.");
// %1 the file, %2 the reason.
inline const QString kTransferFileFailed =
    QStringLiteral("Soubor %1 pro přenos vozidel z TipCars se nepodařilo zapsat: %2");

} // namespace vigilo::imports::tpc
