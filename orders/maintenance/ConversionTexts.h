#pragma once

#include "environment/Settings.h"

// The texts of the contract conversions and the renumbering. Every one is
// shown with the exclamation icon under "Upozornění ..." / "Upozornenie ...".
namespace vigilo::maintenance::conversionTexts {

using environment::Text;

// %1 the order number N.
inline const Text kNotLogicalToBuyout{
    QStringLiteral("Převod není logický!  Zakázka číslo  %1  je buď evidována ve vykoupených vozidlech, nebo již byla prodána. "),
    QStringLiteral("Prevod nie je logický! Zákazka číslo   %1  je buď evidovaná vo vykúpených alebo je už predaná. ")};
inline const Text kNotLogicalToMediation{
    QStringLiteral("Převod není logický!  Zakázka číslo  %1  je buď evidována ve zprostředkovaných vozidlech, nebo již byla prodána. "),
    QStringLiteral("Prevod nie je logický!   Zakázka číslo  %1  je buď evidovaná v sprostredkovaných vozidlách alebo je už predaná.")};

// The in-place conversion to buyout has its own Slovak spacing.
inline const Text kNoNumberToBuyout{QStringLiteral("Nebylo zadáno číslo zakázky !  Převod nebude proveden."),
                                    QStringLiteral("Nebolo zadané číslo zákazky!   Prevod nebude vykonaný.")};
inline const Text kNoNumber{QStringLiteral("Nebylo zadáno číslo zakázky !  Převod nebude proveden."),
                            QStringLiteral("Nebolo zadané číslo zákazky! Prevod nebude vykonaný.")};

// %1 N, %2 the new number.
inline const Text kConvertedToBuyout{
    QStringLiteral("Zakázka číslo  %1  byla převedena do vykoupených vozidel pod číslem  %2."),
    QStringLiteral("Zakázka číslo  %1  bola prevedená do vykúpených vozidiel pod číslom  %2.")};
inline const Text kConvertedToMediation{
    QStringLiteral("Zakázka číslo  %1  byla převedena na zprostředkování prodeje pod číslem  %2."),
    QStringLiteral("Zákazka pod číslom  %1  bola prevedená na sprostredkovanie predaja pod číslom  %2.")};
inline const Text kRenumbered{QStringLiteral("Zakázka číslo  %1  byla převedena na číslo  %2."),
                              QStringLiteral("Zákazka pod číslom  %1  bola prevedená na číslo  %2.")};

// Two orders must never share a number. %1 the number already in use.
inline const Text kNumberTaken{
    QStringLiteral("Zakázka číslo  %1  již v evidenci existuje !  Převod nebude proveden."),
    QStringLiteral("Zákazka číslo  %1  už v evidencii existuje!  Prevod nebude vykonaný.")};

} // namespace vigilo::maintenance::conversionTexts
