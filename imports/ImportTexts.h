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

// Our own messages where the records program had none or only its
// runtime's, in both languages.

// What is wrong with an offer of a list. %1 the offer's position in the list, %2 the text.
inline const Text kOfferDateNotADate{
    QStringLiteral("Vozidlo %1 seznamu má datum nabídky \"%2\", které není platné datum."),
    QStringLiteral("Vozidlo %1 zoznamu má dátum ponuky \"%2\", ktorý nie je platný dátum.")};
inline const Text kPriceNotANumber{
    QStringLiteral("Vozidlo %1 seznamu má cenu \"%2\", která není číslo."),
    QStringLiteral("Vozidlo %1 zoznamu má cenu \"%2\", ktorá nie je číslo.")};
inline const Text kVatRateNotANumber{
    QStringLiteral("Sazba DPH \"%2\" (INI\\Parametry.ini, oddíl DPH, klíč DPHZaklSaz) není číslo, cenu vozidla %1 "
                   "seznamu nelze spočítat."),
    QStringLiteral("Sadzba DPH \"%2\" (INI\\Parametry.ini, sekcia DPH, kľúč DPHZaklSaz) nie je číslo, cenu vozidla %1 "
                   "zoznamu nie je možné vypočítať.")};
// %1 the position, %2 what the value is (kPrice ...), %3 the text, %4 and %5 the bounds.
inline const Text kValueOutOfRange{
    QStringLiteral("Vozidlo %1 seznamu má %2 \"%3\", což není číslo od %4 do %5."),
    QStringLiteral("Vozidlo %1 zoznamu má %2 \"%3\", čo nie je číslo od %4 do %5.")};
inline const Text kPrice{QStringLiteral("cenu"), QStringLiteral("cenu")};
inline const Text kMileage{QStringLiteral("stav tachometru"), QStringLiteral("stav tachometra")};
inline const Text kYearMade{QStringLiteral("rok výroby"), QStringLiteral("rok výroby")};
inline const Text kMonthMade{QStringLiteral("měsíc výroby"), QStringLiteral("mesiac výroby")};
inline const Text kPower{QStringLiteral("výkon"), QStringLiteral("výkon")};
inline const Text kEngineVolume{QStringLiteral("objem motoru"), QStringLiteral("objem motora")};
inline const Text kDoors{QStringLiteral("počet dveří"), QStringLiteral("počet dverí")};
// %1 the position, %2 " (make and model)" or nothing, %3 the lines found, %4 the lines of an offer.
inline const Text kRecordMisaligned{
    QStringLiteral("Vozidlo %1 seznamu%2 má %3 řádků místo %4, jeho údaje by byly posunuté."),
    QStringLiteral("Vozidlo %1 zoznamu%2 má %3 riadkov namiesto %4, jeho údaje by boli posunuté.")};
inline const Text kRecordUnended{
    QStringLiteral("Vozidlo %1 seznamu%2 nekončí oddělovačem (řádkem začínajícím dvaceti pomlčkami)."),
    QStringLiteral("Vozidlo %1 zoznamu%2 nekončí oddeľovačom (riadkom začínajúcim dvadsiatimi pomlčkami).")};
// After such a reason where the run stops at the offer (TipCars, the external file).
inline const Text kStoppedAtOffer{
    QStringLiteral("Import byl u tohoto vozidla zastaven; vozidla před ním zůstala zapsána."),
    QStringLiteral("Import bol pri tomto vozidle zastavený; vozidlá pred ním zostali zapísané.")};
// Before the confirmation of a portal list: the reasons follow, one a line.
inline const Text kOffersSkipped{
    QStringLiteral("Tato vozidla seznamu nebudou přenesena, ostatní ano:"),
    QStringLiteral("Tieto vozidlá zoznamu nebudú prenesené, ostatné áno:")};
// %1 how many reasons were left out.
inline const Text kMoreSkipped{QStringLiteral("… a dalších %1."), QStringLiteral("… a ďalších %1.")};
// After the final message. %1 the positions.
inline const Text kSkippedNote{
    QStringLiteral("Nepřenesená vozidla seznamu: %1."),
    QStringLiteral("Neprenesené vozidlá zoznamu: %1.")};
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
// %1 the URL, %2 × %3 the size its header claims.
inline const Text kPhotoSizeUnfit{
    QStringLiteral("Fotografie %1 má podle svého záhlaví %2 × %3 bodů, takovou velikost fotografie nemá. Fotografie "
                   "nebyla uložena."),
    QStringLiteral("Fotografia %1 má podľa svojej hlavičky %2 × %3 bodov, takú veľkosť fotografia nemá. Fotografia "
                   "nebola uložená.")};
inline const Text kOutOfMemory{QStringLiteral("nedostatek paměti"), QStringLiteral("nedostatok pamäte")};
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
// %1 the file, %2 the system's reason.
inline const Text kListNotSaved{
    QStringLiteral("Seznam vozidel nelze uložit do souboru %1: %2"),
    QStringLiteral("Zoznam vozidiel nie je možné uložiť do súboru %1: %2")};

} // namespace vigilo::imports
