#pragma once

#include "environment/LaunchRequest.h"
#include "environment/Settings.h"

#include <QString>

#include <optional>

namespace vigilo::maintenance {

using environment::Mode;

// How the window sets itself up for a mode word. Texts left empty keep the
// window's design texts.
struct ModeSetup {
    QString title;
    QString executeCaption;
    QString cancelCaption;
    bool showPrint = false;     // Tisk_smaz
    bool showReason = false;    // Panel_Duvod
    QString reasonLabel;
    bool showCopyBoxes = false; // Vytvor_kopii, Prevest_vracena
    bool showNewNumber = false; // nove_cis_zak
    bool stornoHint = false;    // the hint message once the window is shown
};

ModeSetup setupFor(Mode mode, environment::Language language);

// The settings the window reads when it executes ("INI\parametry.ini" [DALSI]).
struct MaintenanceSettings {
    bool evidovatPokladnu = false; // the lot keeps a cash book
    bool evidovatMzdy = false;     // the lot keeps wages

    static MaintenanceSettings read(const QString& dataDirectory);
};

} // namespace vigilo::maintenance
