#pragma once

#include "formats/DbaseTable.h"
#include "store/Query.h"
#include "store/Table.h"

namespace vigilo::orders {

// The alias of the TipCars program's directory.
inline const QString kTipCarsAlias = QStringLiteral("ZURUV_TIPCARS");

// The data module: one handle per table, pointed at the current alias; the
// TipCars tables always under their own alias.
class TData {
public:
    TData(store::Session& session, const QString& alias);

    // Points every handle at another alias (closing the open ones).
    void setAlias(const QString& alias);
    const QString& alias() const { return m_alias; }
    store::Session& session() const { return m_session; }

    store::Table TablePrijeti;
    store::Table TablePrehledy;
    store::Table TableTSvyb;
    store::Table TableTScheck;
    store::Table TablePokladna;
    store::Table TableMzdy;
    store::Query QueryPrehledy;
    formats::DbaseTable TableTipCars;     // "Caoffer.dbf", the offers
    formats::DbaseTable TableCiselnik;    // "cacisel.dbf", the code lists
    formats::DbaseTable TableDruhVozidla; // "caccars.dbf", kinds and models
    formats::DbaseTable Table_TIP_Caconf; // "caconf.dbf", the configuration

private:
    store::Session& m_session;
    QString m_alias;
};

} // namespace vigilo::orders
