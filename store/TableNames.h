#pragma once

#include <QString>

namespace vigilo::store::tableNames {

// The tables as the records program names them. A table is found without
// regard to case (a file by its name, a server table by its stem), so these
// spellings are the ones written: new files, messages, other programs' texts.
inline const QString kPrijeti = QStringLiteral("Prijeti.DB");   // intake record
inline const QString kPrehledy = QStringLiteral("Prehledy.DB"); // overview row
inline const QString kTSvyb = QStringLiteral("TSvyb.DB");       // technical state, free text
inline const QString kTScheck = QStringLiteral("TScheck.DB");   // technical state, checklist
inline const QString kPokladna = QStringLiteral("Pokladna.DB"); // cash book
inline const QString kMzdy = QStringLiteral("Mzdy.DB");         // wages

// The external import names the technical-state tables in this spelling.
inline const QString kTSvybImported = QStringLiteral("TSVyb.DB");
inline const QString kTScheckImported = QStringLiteral("TSCheck.DB");

// The start's protection names its two tables as the records program's start
// did; its messages show that spelling ("Tabulka  Prijeti.db BYLA ZAŠIFROVÁNA").
inline const QString kPrijetiProtected = QStringLiteral("Prijeti.db");
inline const QString kPokladnaProtected = QStringLiteral("Pokladna.db");

// Our own tables.
inline const QString kPending = QStringLiteral("Nedokoncene.DB"); // file work owed after a commit
inline const QString kPrintScratch = QStringLiteral("TiskPrehledy.DB"); // rows for the print program

// The TipCars import's dBase tables.
inline const QString kTipCarsOffers = QStringLiteral("Caoffer.dbf");
inline const QString kTipCarsCodes = QStringLiteral("cacisel.dbf");
inline const QString kTipCarsModels = QStringLiteral("caccars.dbf");
inline const QString kTipCarsConfiguration = QStringLiteral("caconf.dbf");

// Whether two names name the same table: letter case does not count, as
// neither the records program's engine nor ours tells such names apart.
inline bool sameTable(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// One spelling of every name of a table, for keeping things by table.
inline QString key(const QString& tableName)
{
    return tableName.toUpper();
}

} // namespace vigilo::store::tableNames
