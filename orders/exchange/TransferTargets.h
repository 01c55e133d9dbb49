#pragma once

#include "environment/Settings.h"
#include "ui/Dialogs.h"

#include <QString>

#include <array>

namespace vigilo::transfer {

// One environment of the installation offered as a transfer target, in the
// order of the buttons RB_B1 … RB_B4, RB_Demo, RB_Vyuka.
struct TransferTarget {
    QString dataDirectory; // at most 150 characters
    QString alias;         // at most 20; a chosen target uses the first 15
    QString caption;       // at most 50
    QString shown;         // the line of "Route_Seznam_Zobraz.ddd", at most 15

    // Offered when shown is "TRUE" in any case, it names an alias and a
    // directory, and it is not the current environment (its alias in any case).
    bool offeredFrom(const QString& currentAlias) const;
    QString chosenAlias() const { return alias.left(15); }
};

inline constexpr int kTransferTargets = 6;
using TransferTargets = std::array<TransferTarget, kTransferTargets>;

// Reads "Route_Seznam.ddd" and "Route_Seznam_Zobraz.ddd" of the program
// directory; a file that cannot be opened shows its damage message and
// leaves its part empty.
TransferTargets readTransferTargets(const QString& programDirectory, ui::Dialogs& dialogs,
                                    environment::Language language);

// The window's settings in "INI\Parametry.ini" of the first target's data directory.
struct TransferSettings {
    QString ownBranch;        // [Ostatni] Prenos_Internet
    bool online = false;      // [Ostatni] Prenos_online
    bool keepsCashBook = false; // [DALSI] Evidovat_Pokladnu
    bool keepsWages = false;    // [DALSI] Evidovat_Mzdy

    static TransferSettings read(const QString& dataDirectory);
};

} // namespace vigilo::transfer
