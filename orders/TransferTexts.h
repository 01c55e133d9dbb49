#pragma once

#include "environment/Settings.h"

namespace vigilo::orders::texts {

using environment::Text;

// %1 the order number
inline const Text kSourceOrderMissing{
    QStringLiteral("Zakázka číslo  %1  nebyla nalezena.  Převod nebude proveden."),
    QStringLiteral("Zákazka číslo  %1  nebola nájdená.  Prevod nebude vykonaný.")};

// %1 the file, %2 the system's reason
inline const Text kTransferFileNotWritten{
    QStringLiteral("Soubor přenosu zakázky \"%1\" nelze zapsat (%2).  Převod nebude proveden."),
    QStringLiteral("Súbor prenosu zákazky \"%1\" nie je možné zapísať (%2).  Prevod nebude vykonaný.")};

// %1 the file
inline const Text kTransferFileNotOpened{
    QStringLiteral("Soubor přenosu zakázky \"%1\" nelze otevřít.  Převod nebude proveden."),
    QStringLiteral("Súbor prenosu zákazky \"%1\" nie je možné otvoriť.  Prevod nebude vykonaný.")};

// %1 the file, %2 megabytes
inline const Text kTransferFileTooLarge{
    QStringLiteral("Soubor přenosu zakázky \"%1\" je větší než %2 MB, nejde o zakázku.  Převod nebude proveden."),
    QStringLiteral("Súbor prenosu zákazky \"%1\" je väčší ako %2 MB, nejde o zákazku.  Prevod nebude vykonaný.")};

// %1 the file, %2 lines found, %3 lines expected
inline const Text kTransferFileLineCount{
    QStringLiteral("Soubor přenosu zakázky \"%1\" je poškozen: má %2 řádků místo %3.  Převod nebude proveden."),
    QStringLiteral("Súbor prenosu zákazky \"%1\" je poškodený: má %2 riadkov namiesto %3.  Prevod nebude vykonaný.")};

// %1 the file, %2 the line number, %3 the field, %4 the line
inline const Text kTransferFileBadValue{
    QStringLiteral("Soubor přenosu zakázky \"%1\" je poškozen: řádek %2 (%3) obsahuje neplatnou hodnotu \"%4\".  "
                   "Převod nebude proveden."),
    QStringLiteral("Súbor prenosu zákazky \"%1\" je poškodený: riadok %2 (%3) obsahuje neplatnú hodnotu \"%4\".  "
                   "Prevod nebude vykonaný.")};

// %1 the file, %2 the name
inline const Text kTransferFileUnsafeName{
    QStringLiteral("Soubor přenosu zakázky \"%1\" obsahuje nepřípustný název souboru \"%2\".  Převod nebude proveden."),
    QStringLiteral("Súbor prenosu zákazky \"%1\" obsahuje nepřípustný názov súboru \"%2\".  Prevod nebude vykonaný.")};

// %1 the file an order's file was to take the place of
inline const Text kNoFreeFileName{
    QStringLiteral("Pro soubor \"%1\" se nenašel volný název.  Převod nebude proveden."),
    QStringLiteral("Pre súbor \"%1\" sa nenašiel voľný názov.  Prevod nebude vykonaný.")};

// %1 the file, %2 the number it carries, %3 the number expected
inline const Text kTransferFileOtherOrder{
    QStringLiteral("Soubor přenosu zakázky \"%1\" nepatří k tomuto převodu (zakázka %2 místo %3).  "
                   "Převod nebude proveden."),
    QStringLiteral("Súbor prenosu zákazky \"%1\" nepatrí k tomuto prevodu (zákazka %2 namiesto %3).  "
                   "Prevod nebude vykonaný.")};

} // namespace vigilo::orders::texts
