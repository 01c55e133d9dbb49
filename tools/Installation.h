#pragma once

#include "store/Session.h"

#include <QString>

namespace vigilo::tools {

// Lays out a new installation as the records program would:
//   ROOT/PRG            Route.ddd (naming DATA), Route_Seznam.ddd,
//                       Route_Seznam_Zobraz.ddd, Vigilo.ini, vigilo and
//                       Print/Print_Taliso.exe when the programs are given
//   ROOT/DATA ... DATA_VYUKA   INI/parametry.ini, INI/cislovani.ini,
//                       the empty order tables, Pokladna.DB, Mzdy.DB
//   ROOT/Data/DataMenu/BIN.DDD (every right granted to every category)
struct InstallationOptions {
    QString tradeName = QStringLiteral("Autobazar Vigilo s.r.o.");
    QString supplement = QStringLiteral("zapsaná v OR u KS v Brně, oddíl C");
    QString companyId = QStringLiteral("12345678");
    QString currency = QStringLiteral("Kč");
    // The main program (vigilo), linked, or copied where links are not
    // possible, as PD "vigilo", where the records program starts it. Empty:
    // none, the installation's user links it.
    QString mainProgram;
    // The print program (vigilo-print) the installation's printouts start:
    // linked, or copied where links are not possible, as PD
    // "Print/Print_Taliso.exe". Empty: none, printing then says so.
    QString printProgram;
};

// Throws UserError, changing nothing, when ROOT already holds any part of an
// installation (PRG, Data or an environment directory; ROOT itself may
// exist), when a data directory would not fit the 150 characters of
// Route.ddd or when a given program is not executable.
void createInstallation(const QString& root, const InstallationOptions& options = {});

// Creates one data environment's directory with its settings and empty tables.
void createEnvironment(const QString& dataDirectory, const InstallationOptions& options = {});

// Creates the empty order tables (and cash book, wages) in a directory.
void createOrderTables(const QString& dataDirectory);
// The same in an alias, wherever its tables live (its directory or its server).
void createOrderTables(store::Session& session, const QString& alias);

} // namespace vigilo::tools
