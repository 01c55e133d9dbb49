#pragma once

#include "environment/Settings.h"

namespace vigilo::orders {

// %1 the section, %2 the stored counter.
inline const environment::Text kCounterNotANumber{
    QStringLiteral("Číselná řada zakázek (oddíl %1 souboru INI\\cislovani.ini) má pořadí \"%2\", které není "
                   "celé číslo. Číslo zakázky nebylo přiděleno a řada zůstala beze změny."),
    QStringLiteral("Číselný rad zákaziek (sekcia %1 súboru INI\\cislovani.ini) má poradie \"%2\", ktoré nie je "
                   "celé číslo. Číslo zákazky nebolo pridelené a rad zostal bez zmeny.")};

// %1 the lock file, %2 the system's reason.
inline const environment::Text kSeriesNotLockable{
    QStringLiteral("Číselnou řadu zakázek nelze zamknout (%1: %2). Číslo zakázky nebylo přiděleno."),
    QStringLiteral("Číselný rad zákaziek nie je možné zamknúť (%1: %2). Číslo zákazky nebolo pridelené.")};

} // namespace vigilo::orders

namespace vigilo::orders {

// %1 the number, %2 the width of CIS_ZAK.
inline const environment::Text kNumberTooLong{
    QStringLiteral("Číslo zakázky  %1  je delší než %2 znaků a nelze je uložit.  Nic nebylo změněno."),
    QStringLiteral("Číslo zákazky  %1  je dlhšie ako %2 znakov a nedá sa uložiť.  Nič nebolo zmenené.")};

// %1 the number.
inline const environment::Text kNumberUnsafe{
    QStringLiteral("Číslo zakázky  %1  obsahuje nepřípustné znaky (\\ : * ? \" < > | nebo ..).  Nic nebylo změněno."),
    QStringLiteral("Číslo zákazky  %1  obsahuje neprípustné znaky (\\ : * ? \" < > | alebo ..).  Nič nebolo zmenené.")};
inline const environment::Text kNumberLeadingDot{
    QStringLiteral("Číslo zakázky  %1  začíná tečkou a soubory zakázky podle něj pojmenovat nelze.  Nic nebylo změněno."),
    QStringLiteral("Číslo zákazky  %1  začína bodkou a súbory zákazky podľa neho pomenovať nemožno.  Nič nebolo zmenené.")};

// Asked before an order's rows leave the cash book, whether the order is
// deleted or leaves with a transfer.
inline const environment::Text kCashBookQuestion{
    QStringLiteral("Chcete odstranit informace o této zakázce i z pokladní knihy?"),
    QStringLiteral("Chcete odstrániť informácie o tejto zákazke aj z pokladničnej knihy?")};

} // namespace vigilo::orders
