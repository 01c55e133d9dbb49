#pragma once

#include "environment/Settings.h"

// The texts only the transfer window shows.
namespace vigilo::transfer::texts {

using environment::Text;

inline const QString kWindowCaption = QStringLiteral("Převod zakázky do jiného datového prostředí");

// The Import tab with nothing received.
inline const Text kNoReceivedOrder{QStringLiteral("Žádné vozidlo pro přenos není k dispozici."),
                                   QStringLiteral("Žiadne vozidlo na prenos nie je k dispozícií.")};

// The button that stops a transfer.
inline const QString kStopCaption = QStringLiteral("Přerušit");

} // namespace vigilo::transfer::texts
