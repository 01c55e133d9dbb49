/*
 * Holds the user-facing texts of printing. Each is a Text with its Czech form first and its Slovak
 * form second, picked by language through in(). The main program uses the start-failure warning
 * and the watch lists' captions. The print program uses the rest: its messages, what every page
 * carries, column headings and protocol labels. Placeholders such as %1 and %2 are filled in order
 * by the callers through arg.
 */
#pragma once

#include "environment/Settings.h"

namespace vigilo::print {

using environment::Text;

// The texts of printing: the main program's word when the print program
// cannot be started, and everything the print program shows or prints.

inline const Text kPrintProgramNotStarted{
    QStringLiteral("Tiskový program %1 nelze spustit. Nic se nevytisklo."),
    QStringLiteral("Tlačový program %1 nie je možné spustiť. Nič sa nevytlačilo.")};

// ---- the watch lists' captions and the columns that tell them apart ----
// The main window shows them; the print program finds an expiry list's
// caption by its column heading.

inline const Text kStkCaption{QStringLiteral("Hlídání platnosti STK"), QStringLiteral("Stráženie platnosti STK")};
// Shown above the insurance expiry list, as kStkCaption is shown above the STK list.
inline const Text kInsuranceCaption{QStringLiteral("Hlídání platnosti povinného ručení"),
                                    QStringLiteral("Stráženie platnosti povinného ručenia")};
// A plain string that is the same in both languages, while the insurance column's heading differs
// between them.
inline const QString kColumnStk = QStringLiteral("STK_DO");
// The two forms differ in letter case as well as in spelling, so a lookup by heading must use the
// form of the language in use.
inline const Text kColumnInsurance{QStringLiteral("RUČENÍ_DO"), QStringLiteral("Ručenie_DO")};

// ---- the print program's messages ----

inline const Text kUsage{
    QStringLiteral("Tiskový program se spouští s jedním parametrem, například \"TiskPrehledy.DB#Hl*.pts#M#Hlid_Slev#1##\"; "
                   "--pdf SOUBOR uloží sestavu do PDF bez okna, s několika parametry jejich sestavy za sebou."),
    QStringLiteral("Tlačový program sa spúšťa s jedným parametrom, napríklad \"TiskPrehledy.DB#Hl*.pts#M#Hlid_Slev#1##\"; "
                   "--pdf SÚBOR uloží zostavu do PDF bez okna, s niekoľkými parametrami ich zostavy za sebou.")};
// %1 is the parameter and %2 the count of fields found; the usage example
// "TiskPrehledy.DB#Hl*.pts#M#Hlid_Slev#1##" splits into seven fields, the last two of them empty.
inline const Text kFieldCount{
    QStringLiteral("Parametr tisku \"%1\" nemá sedm položek oddělených znakem \"#\" (má jich %2)."),
    QStringLiteral("Parameter tlače \"%1\" nemá sedem položiek oddelených znakom \"#\" (má ich %2).")};
// Names the four reports the print program knows; ProtocolPrint asks for StornoProd and VymazZak.
inline const Text kUnknownReport{
    QStringLiteral("Neznámá tisková sestava \"%1\". Tiskový program zná sestavy Hlid_Slev, Hlid_STK, StornoProd a VymazZak."),
    QStringLiteral("Neznáma tlačová zostava \"%1\". Tlačový program pozná zostavy Hlid_Slev, Hlid_STK, StornoProd a VymazZak.")};
// %1 is the table name taken from the parameter.
inline const Text kBadTableName{
    QStringLiteral("\"%1\" není název tabulky v adresáři dat."),
    QStringLiteral("\"%1\" nie je názov tabuľky v adresári dát.")};
// %1 is the table and %2 the reason, which goes on a line of its own.
inline const Text kTableUnreadable{
    QStringLiteral("Tabulku tisku %1 nelze otevřít:\n%2"),
    QStringLiteral("Tabuľku tlače %1 nie je možné otvoriť:\n%2")};
inline const Text kTableMissing{
    QStringLiteral("Tabulka tisku %1 neexistuje."),
    QStringLiteral("Tabuľka tlače %1 neexistuje.")};
// Told when the table exists but has no rows, as ProtocolPrint leaves it when no order is found.
inline const Text kTableEmpty{
    QStringLiteral("Tabulka tisku %1 je prázdná, není co tisknout."),
    QStringLiteral("Tabuľka tlače %1 je prázdna, nie je čo tlačiť.")};
// %1 is the table, %2 the report and %3 the field; kFieldType takes the same order for a field of
// another type.
inline const Text kFieldMissing{
    QStringLiteral("Tabulka tisku %1 nemá strukturu sestavy %2: chybí pole %3."),
    QStringLiteral("Tabuľka tlače %1 nemá štruktúru zostavy %2: chýba pole %3.")};
inline const Text kFieldType{
    QStringLiteral("Tabulka tisku %1 nemá strukturu sestavy %2: pole %3 je jiného typu."),
    QStringLiteral("Tabuľka tlače %1 nemá štruktúru zostavy %2: pole %3 je iného typu.")};
// Told when no file name follows --pdf.
inline const Text kPdfNameMissing{
    QStringLiteral("Za volbou --pdf chybí název souboru PDF."),
    QStringLiteral("Za voľbou --pdf chýba názov súboru PDF.")};
// %1 is the name of the PDF file.
inline const Text kPdfNotWritten{
    QStringLiteral("Soubor PDF %1 nelze zapsat."),
    QStringLiteral("Súbor PDF %1 nie je možné zapísať.")};

// ---- what every page carries ----

inline const Text kPage{QStringLiteral("strana %1/%2"), QStringLiteral("strana %1/%2")};
inline const Text kPrintDate{QStringLiteral("Datum: %1"), QStringLiteral("Dátum: %1")};
inline const Text kBranch{QStringLiteral("Pobočka: %1"), QStringLiteral("Pobočka: %1")};
// %1 is the number of vehicles listed.
inline const Text kVehicleCount{QStringLiteral("Počet vozidel: %1"), QStringLiteral("Počet vozidiel: %1")};

// ---- the discount list ----

inline const Text kDiscountTitle{QStringLiteral("Přehled slev vozidel"), QStringLiteral("Prehľad zliav vozidiel")};
// Abbreviated headings such as this one keep narrow columns short.
inline const Text kColumnPoradi{QStringLiteral("Poř."), QStringLiteral("Por.")};
inline const Text kColumnCisZak{QStringLiteral("Č. zak."), QStringLiteral("Č. zák.")};
inline const Text kColumnPrijato{QStringLiteral("Přijato"), QStringLiteral("Prijaté")};
inline const Text kColumnZnackaTyp{QStringLiteral("Značka, typ"), QStringLiteral("Značka, typ")};
inline const Text kColumnRokVyr{QStringLiteral("Rok výr."), QStringLiteral("Rok výr.")};
inline const Text kColumnProvozOd{QStringLiteral("V provozu od"), QStringLiteral("V prevádzke od")};
inline const Text kColumnTachometr{QStringLiteral("Tachometr"), QStringLiteral("Tachometer")};
inline const Text kColumnBarva{QStringLiteral("Barva"), QStringLiteral("Farba")};
inline const Text kColumnPalivo{QStringLiteral("Palivo"), QStringLiteral("Palivo")};
// The Slovak heading is a different term, not the same abbreviation translated.
inline const Text kColumnSpz{QStringLiteral("SPZ"), QStringLiteral("Evidenč. č.")};
inline const Text kColumnVin{QStringLiteral("VIN"), QStringLiteral("VIN")};
inline const Text kColumnProdavajici{QStringLiteral("Prodávající"), QStringLiteral("Predávajúci")};
inline const Text kColumnDatSlevy{QStringLiteral("Datum slevy"), QStringLiteral("Dátum zľavy")};
inline const Text kColumnPuvodniCena{QStringLiteral("Původní cena"), QStringLiteral("Pôvodná cena")};
// The planned discount is a new price, or an amount to subtract when the
// lot keeps its discounts that way.
inline const Text kColumnNovaCena{QStringLiteral("Cena po slevě"), QStringLiteral("Cena po zľave")};
// Heads the subtract form of the planned discount, where kColumnNovaCena heads the new-price form.
inline const Text kColumnSlevaO{QStringLiteral("Sleva o"), QStringLiteral("Zľava o")};

// ---- the STK and insurance lists ----

inline const Text kExpiryTitle{QStringLiteral("Hlídání platnosti STK a povinného ručení"),
                               QStringLiteral("Stráženie platnosti STK a povinného ručenia")};

// ---- the protocols ----

inline const Text kDeletionTitle{QStringLiteral("Protokol o vymazání vozidla z evidence"),
                                 QStringLiteral("Protokol o vymazaní vozidla z evidencie")};
// Title of the cancelled-sale protocol, the counterpart of kDeletionTitle.
inline const Text kStornoTitle{QStringLiteral("Protokol o stornování prodeje vozidla"),
                               QStringLiteral("Protokol o stornovaní predaja vozidla")};
// Section headings of a protocol; its reason section takes kSectionDeletionReason or
// kSectionStornoReason, depending on the protocol.
inline const Text kSectionVehicle{QStringLiteral("Vozidlo"), QStringLiteral("Vozidlo")};
inline const Text kSectionSale{QStringLiteral("Prodej"), QStringLiteral("Predaj")};
inline const Text kSectionDeletionReason{QStringLiteral("Důvod vymazání"), QStringLiteral("Dôvod vymazania")};
inline const Text kSectionStornoReason{QStringLiteral("Důvod storna"), QStringLiteral("Dôvod storna")};
inline const Text kLabelCisZak{QStringLiteral("Číslo zakázky"), QStringLiteral("Číslo zákazky")};
inline const Text kLabelPrijato{QStringLiteral("Datum přijetí"), QStringLiteral("Dátum prijatia")};
inline const Text kLabelRokVyr{QStringLiteral("Rok výroby"), QStringLiteral("Rok výroby")};
inline const Text kLabelTachometr{QStringLiteral("Stav tachometru"), QStringLiteral("Stav tachometra")};
// Labels the selling price that fillRow puts into PUVODNI_CENA.
inline const Text kLabelPuvodniCena{QStringLiteral("Prodejní cena"), QStringLiteral("Predajná cena")};
inline const Text kLabelNaklady{QStringLiteral("Doprovodné náklady"), QStringLiteral("Sprievodné náklady")};
inline const Text kLabelFaktura{QStringLiteral("Číslo faktury"), QStringLiteral("Číslo faktúry")};
inline const Text kLabelDatumProdeje{QStringLiteral("Datum prodeje"), QStringLiteral("Dátum predaja")};
inline const Text kLabelFakturovano{QStringLiteral("Fakturovaná cena"), QStringLiteral("Fakturovaná cena")};
inline const Text kLabelKupujici{QStringLiteral("Kupující"), QStringLiteral("Kupujúci")};
// %1 is a place and %2 a date; kDateOnly takes the date alone.
inline const Text kPlaceAndDate{QStringLiteral("%1, dne %2"), QStringLiteral("%1, dňa %2")};
inline const Text kDateOnly{QStringLiteral("Dne %1"), QStringLiteral("Dňa %1")};
// The labels for who drew up the protocol and who approved it.
inline const Text kSignedBy{QStringLiteral("Vyhotovil"), QStringLiteral("Vyhotovil")};
inline const Text kApprovedBy{QStringLiteral("Schválil"), QStringLiteral("Schválil")};

// ---- the preview window ----

inline const Text kSavePdf{QStringLiteral("Uložit jako PDF"), QStringLiteral("Uložiť ako PDF")};
// A file-dialog filter: the description first, then the pattern in parentheses, as Qt's file
// dialogs expect.
inline const Text kPdfFiles{QStringLiteral("Dokumenty PDF (*.pdf)"), QStringLiteral("Dokumenty PDF (*.pdf)")};

} // namespace vigilo::print
