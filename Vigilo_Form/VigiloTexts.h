/*
 * Fixed texts of the watch window: a two-language message for an empty discount list, the discount
 * caption prefix, heading and count label, and caption-and-hint pairs for the buttons. Only
 * kNothingToDiscount is a Text chosen by language; the rest are single QStrings used as they stand
 * whatever the language setting.
 */
#pragma once

#include "environment/Settings.h"

namespace vigilo::watch {

using environment::Text;

// The texts only the main window shows; those of the lists themselves are
// in watch/WatchTexts.h.

inline const Text kNothingToDiscount{QStringLiteral("Ke dnešnímu dni nejsou žádná vozidla ke slevení."),
                                     QStringLiteral("K dnešnému dňu nie sú žiadne vozidlá na zlacnenie.")};

inline const QString kDiscountCaptionPrefix = QStringLiteral("Hlídání slev vozidel  -  ");
inline const QString kDiscountHeading = QStringLiteral("Dnes dochází ke slevě uvedených vozidel");
inline const QString kCountLabel = QStringLiteral("Počet vozidel: ");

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
