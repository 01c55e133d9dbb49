#pragma once

#include <QString>

namespace vigilo::orders::tableNames {

// Constant-initialized, so that a layout or a table list made before main
// never finds a name still empty.

// The tables as the records program names them. A table is found without
// regard to case (a file by its name, a server table by its stem), so these
// spellings are the ones written: new files, messages, other programs' texts;
// names are compared with store::tableNames::sameTable.
inline constexpr QLatin1String kPrijeti{"Prijeti.DB"};   // intake record
inline constexpr QLatin1String kPrehledy{"Prehledy.DB"}; // overview row
inline constexpr QLatin1String kTSvyb{"TSvyb.DB"};       // technical state, free text
inline constexpr QLatin1String kTScheck{"TScheck.DB"};   // technical state, checklist
inline constexpr QLatin1String kPokladna{"Pokladna.DB"}; // cash book
inline constexpr QLatin1String kMzdy{"Mzdy.DB"};         // wages

// The external import names the technical-state tables in this spelling.
inline constexpr QLatin1String kTSvybImported{"TSVyb.DB"};
inline constexpr QLatin1String kTScheckImported{"TSCheck.DB"};

// The start's protection names its two tables as the records program's start
// did; its messages show that spelling ("Tabulka  Prijeti.db BYLA ZAŠIFROVÁNA").
inline constexpr QLatin1String kPrijetiProtected{"Prijeti.db"};
inline constexpr QLatin1String kPokladnaProtected{"Pokladna.db"};

// Our own tables.
inline constexpr QLatin1String kPending{"Nedokoncene.DB"}; // file work owed after a commit
inline constexpr QLatin1String kPrintScratch{"TiskPrehledy.DB"}; // rows for the print program

// The TipCars import's dBase tables.
inline constexpr QLatin1String kTipCarsOffers{"Caoffer.dbf"};
inline constexpr QLatin1String kTipCarsCodes{"cacisel.dbf"};
inline constexpr QLatin1String kTipCarsModels{"caccars.dbf"};
inline constexpr QLatin1String kTipCarsConfiguration{"caconf.dbf"};

} // namespace vigilo::orders::tableNames
