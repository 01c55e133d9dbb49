#pragma once

#include "platform/Error.h"

namespace vigilo::store {

// An error of the table engine. Its message is the engine's own text, which
// the program shows as it stands.
class EngineError : public UserError {
public:
    using UserError::UserError;
};

} // namespace vigilo::store
