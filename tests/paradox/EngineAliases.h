#pragma once

#include "EngineParam.h"

#include "store/Session.h"

#include <QString>

#include <memory>

namespace vigilo::test {

// The aliases of a Paradox test on the engine of its parameter: a directory
// each, and on the server engine a scratch database of the test cluster too.
class EngineAliases {
public:
    explicit EngineAliases(Engine engine)
    {
        if (engine != Engine::Server)
            return;
        if (const auto cluster = testServer())
            m_database = std::make_unique<ScratchDatabase>(*cluster);
        else
            m_serverMissing = true;
    }

    bool serverMissing() const { return m_serverMissing; }
    bool onServer() const { return m_database != nullptr; }
    // The scratch database's URI; empty on the files engine.
    QString uri() const { return m_database ? m_database->uri() : QString(); }

    void place(store::Session& session, const QString& alias, const QString& directory) const
    {
        session.setAlias(alias, directory);
        if (m_database)
            session.setServer(alias, m_database->uri());
    }

private:
    std::unique_ptr<ScratchDatabase> m_database;
    bool m_serverMissing = false;
};

} // namespace vigilo::test
