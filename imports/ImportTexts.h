#pragma once

#include "environment/Settings.h"
#include "imports/PortalListFile.h"

#include <QString>

namespace vigilo::imports {

using environment::Language;
using environment::Text;

// Two carriage returns: the records program's paragraph break in a message.
inline const QString kBreak = QStringLiteral("\r\r");

// Each import form speaks one language: AutoVia Slovak, the others Czech.
// These are the texts that differ from source to source.
struct SourceTexts {
    Language language;
    QString portalName;
    QString windowTitle;          // + the environment's name
    QString warningCaption;
    QString questionCaption;
    QString question;             // confirmation of the import
    QString completed;
    QString interrupted;
    QString technicalStateFailed;
    QString notConnected;
    QString downloadFailed;       // + the URL (and the reason on a line of its own)
    QString emptyList;
    QString demoRefused;

    const QString& in(const Text& text) const { return text.in(language); }
};

const SourceTexts& textsOf(PortalSource source);

inline const QString kTransferred = QStringLiteral("Přeneseno vozidel: ");
inline const QString kLoadingPhoto = QStringLiteral("načítání foto ");
inline const QString kServerAnalysis = QStringLiteral("Analýza serveru ");
inline const QString kWindowCaption = QStringLiteral("Importní modul ");

// Our own messages where the records program had none or only its
// runtime's, in both languages.

// %1 the offer's position in the list, %2 the text.
inline const Text kOfferDateNotADate{
    QStringLiteral("Vozidlo %1 seznamu má datum nabídky \"%2\", které není platné datum. Import byl u tohoto vozidla "
                   "zastaven; vozidla před ním zůstala zapsána."),
    QStringLiteral("Vozidlo %1 zoznamu má dátum ponuky \"%2\", ktorý nie je platný dátum. Import bol pri tomto vozidle "
                   "zastavený; vozidlá pred ním zostali zapísané.")};
inline const Text kPriceNotANumber{
    QStringLiteral("Vozidlo %1 seznamu má cenu \"%2\", která není číslo. Import byl u tohoto vozidla zastaven; vozidla "
                   "před ním zůstala zapsána."),
    QStringLiteral("Vozidlo %1 zoznamu má cenu \"%2\", ktorá nie je číslo. Import bol pri tomto vozidle zastavený; "
                   "vozidlá pred ním zostali zapísané.")};
inline const Text kVatRateNotANumber{
    QStringLiteral("Sazba DPH \"%2\" (INI\\Parametry.ini, oddíl DPH, klíč DPHZaklSaz) není číslo, cenu vozidla %1 "
                   "seznamu nelze spočítat. Import byl u tohoto vozidla zastaven; vozidla před ním zůstala zapsána."),
    QStringLiteral("Sadzba DPH \"%2\" (INI\\Parametry.ini, sekcia DPH, kľúč DPHZaklSaz) nie je číslo, cenu vozidla %1 "
                   "zoznamu nie je možné vypočítať. Import bol pri tomto vozidle zastavený; vozidlá pred ním zostali "
                   "zapísané.")};
// %1 the number.
inline const Text kNumberUnfit{
    QStringLiteral("Číslo zakázky \"%1\" je delší než 10 znaků nebo obsahuje znaky, které číslo zakázky mít nesmí. "
                   "Import byl zastaven; vozidla před ním zůstala zapsána. Upravte číselnou řadu zakázek."),
    QStringLiteral("Číslo zákazky \"%1\" je dlhšie ako 10 znakov alebo obsahuje znaky, ktoré číslo zákazky mať nesmie. "
                   "Import bol zastavený; vozidlá pred ním zostali zapísané. Upravte číselný rad zákaziek.")};
// %1 the URL, %2 the reason.
inline const Text kNotAJpeg{
    QStringLiteral("Soubor %1 není fotografie JPEG (%2). Fotografie nebyla uložena."),
    QStringLiteral("Súbor %1 nie je fotografia JPEG (%2). Fotografia nebola uložená.")};
// %1 the file, %2 the system's reason.
inline const Text kPhotoNotStored{
    QStringLiteral("Fotografii %1 se nepodařilo uložit: %2"),
    QStringLiteral("Fotografiu %1 sa nepodarilo uložiť: %2")};
// %1 the portal's key in Vigilo.ini.
inline const Text kPortalNotSet{
    QStringLiteral("Adresa portálu %1 není nastavena: doplňte ji do souboru Vigilo.ini, oddíl [Portaly], klíč %1 "
                   "(například https://www.portal.cz)."),
    QStringLiteral("Adresa portálu %1 nie je nastavená: doplňte ju do súboru Vigilo.ini, sekcia [Portaly], kľúč %1 "
                   "(napríklad https://www.portal.sk).")};
inline const Text kListStopped{QStringLiteral("Načítání seznamu vozidel bylo přerušeno. Seznam zůstal, jak byl."),
                               QStringLiteral("Načítanie zoznamu vozidiel bolo prerušené. Zoznam zostal, ako bol.")};
// %1 the file, %2 the system's reason.
inline const Text kListNotSaved{
    QStringLiteral("Seznam vozidel nelze uložit do souboru %1: %2"),
    QStringLiteral("Zoznam vozidiel nie je možné uložiť do súboru %1: %2")};

} // namespace vigilo::imports
