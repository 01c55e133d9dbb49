#pragma once

#include <QString>
#include <stdexcept>

namespace vigilo {

// An error whose message is meant for the user as it stands. Caught at the
// window or operation boundary and shown there.
class UserError : public std::runtime_error {
public:
    explicit UserError(const QString& message)
        : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString& message() const { return m_message; }

private:
    QString m_message;
};

} // namespace vigilo
