#pragma once

#include "platform/Error.h"

#include <QString>

namespace vigilo::store {

// An error of the table engine. Its message is the engine's own text, which
// the program shows as it stands.
class EngineError : public UserError {
public:
    using UserError::UserError;
};

// The engine's message with the table it concerns, in the engine's form; a
// message that names its table already is kept as it is.
inline QString namingTable(const QString& message, const QString& path)
{
    if (message.contains(QLatin1String("\nTable: ")))
        return message;
    return QStringLiteral("%1\nTable: %2").arg(message, path);
}

} // namespace vigilo::store
