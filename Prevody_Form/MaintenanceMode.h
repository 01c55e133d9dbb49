#pragma once

#include "environment/Settings.h"

#include <QString>

#include <optional>

namespace vigilo::maintenance {

// The mode words the maintenance window acts on.
namespace Mode {
inline const QString Smazat = QStringLiteral("SMAZAT");
inline const QString Storno = QStringLiteral("STORNO");
inline const QString ZprVyk = QStringLiteral("ZPR-VYK");
inline const QString ZprVykProdane = QStringLiteral("ZPR-VYK_PRODANE");
inline const QString VykZpr = QStringLiteral("VYK-ZPR");
inline const QString PrecZak = QStringLiteral("PREC-ZAK");
} // namespace Mode

// True for the six words above (compared exactly).
bool isMaintenanceMode(const QString& mode);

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

ModeSetup setupFor(const QString& mode, environment::Language language);

// The settings the window reads when it executes ("INI\parametry.ini" [DALSI]).
struct MaintenanceSettings {
    bool evidovatPokladnu = false; // the lot keeps a cash book
    bool evidovatMzdy = false;     // the lot keeps wages

    static MaintenanceSettings read(const QString& dataDirectory);
};

} // namespace vigilo::maintenance
