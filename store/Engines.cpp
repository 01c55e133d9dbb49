#include "store/Engine.h"

#include "store/Session.h"
#include "store/server/ServerEngine.h"
#include "store/sqlite/FileEngine.h"

namespace vigilo::store {

// A further engine is a folder of its own beside these and one line here.
const Engine& engineOf(const Session& session, const QString& alias)
{
    static const FileEngine files;
    static const ServerEngine server;
    if (session.isOnServer(alias))
        return server;
    return files;
}

} // namespace vigilo::store
