#pragma once

#include "store/Sqlite.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <optional>

namespace vigilo::store {

// The engine's session: which directory each alias stands for, the table
// passwords given to it, and how a table file is opened.
class Session {
public:
    // Asked for a password when a protected table opens with none that fits;
    // nullopt means the user gave up.
    using PasswordPrompt = std::function<std::optional<QString>(const QString& tableName)>;

    Session() = default;

    // Reads the aliases of an installation: "Vigilo.ini" [Aliasy] of the
    // program directory, then the environments of Route_Seznam.ddd and
    // Route.ddd for any alias not named there.
    void loadAliases(const QString& programDirectory);
    void setAlias(const QString& alias, const QString& directory);
    // The directory of an alias, ending with "/". Throws EngineError when unknown.
    QString directoryOf(const QString& alias) const;
    bool hasAlias(const QString& alias) const;

    void addPassword(const QString& password);
    const QStringList& passwords() const { return m_passwords; }
    void setPasswordPrompt(PasswordPrompt prompt) { m_prompt = std::move(prompt); }
    // The substitution applied to passwords before they key a table; the
    // identity unless the engine was hardened.
    void setSubstitution(const std::array<unsigned char, 256>& table) { m_substitution = table; }
    static std::array<unsigned char, 256> standardSubstitution();

    // The path of a table file in an alias's directory, found without regard to case.
    QString tablePath(const QString& alias, const QString& tableName) const;
    // Opens a table file for use; throws EngineError when it is missing,
    // damaged or protected by an unknown password.
    Connection open(const QString& path, bool create = false) const;
    // As open; also gives the key that opened the file (empty for a plain
    // table), so the file can be attached to another connection.
    Connection open(const QString& path, QByteArray& keyUsed) const;
    // The key a table password gives, for sqlite3_key and ATTACH ... KEY alike.
    QByteArray keyFor(const QString& password) const;
    // Sets the table password of a new, still empty table, or changes the
    // password of a protected one. Protecting a plain table with records, or
    // taking the protection off, needs the table rebuilt: EngineError.
    void rekey(sqlite3* db, const QString& password) const;

    static bool isProtectedFile(const QString& path);

    // How long an open or a post waits for another user's lock before the
    // engine gives up with "Table is busy."
    void setBusyTimeout(int milliseconds) { m_busyTimeoutMs = milliseconds; }

private:
    Connection openFile(const QString& path, bool create, QByteArray* keyUsed) const;
    // True when the password opens the table, false when it does not fit;
    // a lock of another user is an EngineError.
    bool tryKey(sqlite3* db, const QString& password, const QString& path) const;

    QHash<QString, QString> m_aliases; // upper-case alias -> directory
    QStringList m_passwords;
    PasswordPrompt m_prompt;
    std::optional<std::array<unsigned char, 256>> m_substitution;
    int m_busyTimeoutMs = 5000;
};

} // namespace vigilo::store
