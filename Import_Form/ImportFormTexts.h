/*
 * Holds the fixed Czech and Slovak strings that the import windows put on screen. The shared
 * captions, progress prefixes and the two-language list message sit in vigilo::imports, and the
 * texts of the TForm_ImportTPC window sit in vigilo::imports::tpc. Prefixes end in a space so that
 * the caller can append a number directly, and the longer refusals join two sentences with kBreak
 * from TpcTexts.h.
 */
#pragma once

#include "imports/TpcTexts.h"

#include <QString>

// The texts only the import windows show.
namespace vigilo::imports {

// A prefix that offerStarted completes with the running count, e.g. "Přeneseno vozidel: " + "3".
inline const QString kTransferred = QStringLiteral("Přeneseno vozidel: ");
inline const QString kLoadingPhoto = QStringLiteral("načítání foto ");
inline const QString kServerAnalysis = QStringLiteral("Analýza serveru ");
inline const QString kWindowCaption = QStringLiteral("Importní modul ");
// A Text holds a Czech and a Slovak version. PortalImportWindow picks one through m_texts.in(), so
// this message follows the language of the portal's texts.
inline const Text kListStopped{QStringLiteral("Načítání seznamu vozidel bylo přerušeno. Seznam zůstal, jak byl."),
                               QStringLiteral("Načítanie zoznamu vozidiel bolo prerušené. Zoznam zostal, ako bol.")};

} // namespace vigilo::imports

// The TipCars and external-system window's, Czech only.
namespace vigilo::imports::tpc {

inline const QString kRecordsProgramCaption = QStringLiteral("Varování ...");
// Built from three parts joined with kBreak, so it is an ordinary runtime-initialised QString
// rather than a single literal.
inline const QString kDemoRefused =
    QStringLiteral("Import dat z TipCars do datového prostředí RORUVEZOD DEMO nemůže být proveden! ") + kBreak
    + QStringLiteral("Přepněte se do jiného datového prostředí např. Vaší firmy.  ");
inline const QString kLocationMissing =
    QStringLiteral("Import z TipCars nemůže být proveden! Není nastavena cesta do adresáře programu TipCars! ") + kBreak
    + QStringLiteral("Nejprve ji nastavte v nabídce SLUŽBY / INTERNET TipCars / Nastavení parametrů TipCars. ");
inline const QString kEmpty = QStringLiteral("Import z TipCars nemůže být proveden! Databáze TipCars je prázdná! ");
inline const QString kCloseRecordsProgram = QStringLiteral(
    "Před importem VYPĚTE program DORVANE ! (u síťové verze vypněte program na všech počítačích!)");
// The form.
inline const QString kTipCarsTitle = QStringLiteral("Import dat z  TipCars  do datového prostředí  ");
inline const QString kExternalTitle = QStringLiteral("Import dat z externího systému");
inline const QString kExternalSystem = QStringLiteral("externí systém");
// The same prefix serves both modes: startExternal sets it again on Label2 after the mode labels
// change.
inline const QString kOfferHolds = QStringLiteral("     Nabídka obsahuje celkem");
inline const QString kExternalButton = QStringLiteral("Importovat z externího systému");
// %1 the archived offers.
inline const QString kArchiveBox =
    QStringLiteral("Importovat i vozidla z archivu TipCars do prodaných vozidel Dorvane (%1 vozidel).");
inline const QString kAliasLabel = QStringLiteral("Zadejte databázový ALIAS ");
inline const QString kSwitchOff = QStringLiteral("Při importu dat je nutné mít program Dorvane VYPNUTÝ !");
inline const QString kCheckPhotos = QStringLiteral("Při importu zkontrolovat fotografie");
inline const QString kStart = QStringLiteral("Zacatek");
// Joins the position and the total in offerStarted, e.g. "… 3" + " z " + "10".
inline const QString kOfTotal = QStringLiteral(" z ");
inline const QString kImportedCount = QStringLiteral("naimportováno vozidel: ");
// photoStarted follows this prefix with "handled/total", e.g. "fotky: 4/12".
inline const QString kPhotos = QStringLiteral("fotky: ");

} // namespace vigilo::imports::tpc
