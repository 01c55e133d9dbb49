#pragma once

#include "store/Query.h"
#include "store/Table.h"

namespace vigilo::store {

// The data module: one handle per table, pointed at the current alias.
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

private:
    Session& m_session;
    QString m_alias;
};

} // namespace vigilo::store
