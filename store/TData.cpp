/*
 * Builds the data module's handles: six tables and one query under the given alias, and four dBase
 * tables under kTipCarsAlias. setAlias re-points only the handles bound to the alias; the TipCars
 * handles keep their own alias.
 */
#include "store/TData.h"

#include "store/TableNames.h"

namespace vigilo::store {

namespace {

// A TipCars table under the TipCars program's own alias, found when opened.
formats::DbaseTable::Locator tipCarsTable(Session& session, const QString& tableName)
{
    // The path is resolved each time the locator runs, not here; session is held by reference, so
    // the Session must outlive the TData.
    return [&session, tableName] { return session.tablePath(kTipCarsAlias, tableName); };
}

} // namespace

TData::TData(Session& session, const QString& alias)
    : TablePrijeti(session, alias, tableNames::kPrijeti),
      TablePrehledy(session, alias, tableNames::kPrehledy),
      TableTSvyb(session, alias, tableNames::kTSvyb),
      TableTScheck(session, alias, tableNames::kTScheck),
      TablePokladna(session, alias, tableNames::kPokladna),
      TableMzdy(session, alias, tableNames::kMzdy),
      QueryPrehledy(session, alias, tableNames::kPrehledy),
      TableTipCars(tipCarsTable(session, tableNames::kTipCarsOffers)),
      TableCiselnik(tipCarsTable(session, tableNames::kTipCarsCodes)),
      TableDruhVozidla(tipCarsTable(session, tableNames::kTipCarsModels)),
      Table_TIP_Caconf(tipCarsTable(session, tableNames::kTipCarsConfiguration)),
      m_session(session),
      m_alias(alias)
{
}

void TData::setAlias(const QString& alias)
{
    m_alias = alias;
    for (Table* t : {&TablePrijeti, &TablePrehledy, &TableTSvyb, &TableTScheck, &TablePokladna, &TableMzdy})
        t->setAlias(alias);
    // The query is closed before its alias changes.
    QueryPrehledy.close();
    QueryPrehledy.setAlias(alias);
}

} // namespace vigilo::store
