#include "store/TData.h"

namespace vigilo::store {

TData::TData(Session& session, const QString& alias)
    : TablePrijeti(session, alias, QStringLiteral("Prijeti.DB")),
      TablePrehledy(session, alias, QStringLiteral("Prehledy.DB")),
      TableTSvyb(session, alias, QStringLiteral("TSvyb.DB")),
      TableTScheck(session, alias, QStringLiteral("TScheck.DB")),
      TablePokladna(session, alias, QStringLiteral("Pokladna.DB")),
      TableMzdy(session, alias, QStringLiteral("Mzdy.DB")),
      QueryPrehledy(session, alias, QStringLiteral("Prehledy.DB")),
      TableTipCars(session, kTipCarsAlias, QStringLiteral("Caoffer.dbf")),
      TableCiselnik(session, kTipCarsAlias, QStringLiteral("cacisel.dbf")),
      TableDruhVozidla(session, kTipCarsAlias, QStringLiteral("caccars.dbf")),
      Table_TIP_Caconf(session, kTipCarsAlias, QStringLiteral("caconf.dbf")),
      m_session(session),
      m_alias(alias)
{
}

void TData::setAlias(const QString& alias)
{
    m_alias = alias;
    for (Table* t : {&TablePrijeti, &TablePrehledy, &TableTSvyb, &TableTScheck, &TablePokladna, &TableMzdy})
        t->setAlias(alias);
    QueryPrehledy.close();
    QueryPrehledy.setAlias(alias);
}

} // namespace vigilo::store
