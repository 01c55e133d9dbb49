#pragma once

#include "store/Engine.h"

namespace vigilo::store {

// The tables of an alias on a PostgreSQL server: one schema of its
// database, named after the alias, a table of it for each table (PgTable).
class ServerEngine final : public Engine {
public:
    QString locator(const Session& session, const QString& alias, const QString& tableName) const override;
    bool exists(const Session& session, const QString& alias, const QString& tableName) const override;
    std::unique_ptr<EngineTable> open(Session& session, const QString& alias, const QString& tableName,
                                      const QString& locator, bool exclusive) const override;
    void create(Session& session, const QString& alias, const QString& tableName,
                const TableLayout& layout) const override;
    bool createIfMissing(Session& session, const QString& alias, const QString& tableName,
                         const TableLayout& layout) const override;
    TableProtection protection(const Session& session, const QString& alias, const QString& tableName) const override;
    std::unique_ptr<EngineTransaction> transaction(Session& session, const std::vector<Member>& members) const override;
};

} // namespace vigilo::store
