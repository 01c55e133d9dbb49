#pragma once

#include "formats/DbaseTable.h"
#include "store/Query.h"
#include "store/Table.h"

namespace vigilo::store {

// The alias of the TipCars program's directory.
inline const QString kTipCarsAlias = QStringLiteral("ZURUV_TIPCARS");

// The data module: one handle per table, pointed at the current alias; the
// TipCars tables always under their own alias.
class TData {
public:
    TData(Session& session, const QString& alias);

    // Points every handle at another alias (closing the open ones).
    void setAlias(const QString& alias);
    const QString& alias() const { return m_alias; }
    Session& session() const { return m_session; }

    Table TablePrijeti;
    Table TablePrehledy;
    Table TableTSvyb;
    Table TableTScheck;
    Table TablePokladna;
    Table TableMzdy;
    Query QueryPrehledy;
    formats::DbaseTable TableTipCars;     // "Caoffer.dbf", the offers
    formats::DbaseTable TableCiselnik;    // "cacisel.dbf", the code lists
    formats::DbaseTable TableDruhVozidla; // "caccars.dbf", kinds and models
    formats::DbaseTable Table_TIP_Caconf; // "caconf.dbf", the configuration

private:
    Session& m_session;
    QString m_alias;
};

} // namespace vigilo::store
