#pragma once

#include <QString>

namespace vigilo::environment {

// The texts of the table protection. The two messages exist in Czech only;
// the hardening's reasons are the engine's own, in English.

inline QString tableProtectedText(const QString& tableName)
{
    return QStringLiteral("Tabulka  ") + tableName + QStringLiteral(" BYLA ZAŠIFROVÁNA");
}

inline QString protectionRemovedText(const QString& tableName)
{
    return QStringLiteral("Šifrování TABULKY ") + tableName + QStringLiteral(" zrušeno");
}

inline const QString kHardeningFailedPrefix = QStringLiteral("PX3PProtect failed - ");

// The reasons of hardening codes 1 to 7; 8 to 100 are unknown, above 100
// the code is the operating system's error plus 100.
inline const QString kHardeningReasons[] = {
    QStringLiteral("BDE not installed or interface ver. mismatch"),
    QStringLiteral("No PETGV to alter"),
    QStringLiteral("PETGV cannot be altered"),
    QStringLiteral("Enumeration of the modules failed"),
    QStringLiteral("Failed in GetVersionEx"),
    QStringLiteral("WinNT at least 4.0 required"),
    QStringLiteral("Unknown OS"),
};
inline const QString kHardeningUnknownReason = QStringLiteral("Unknown error");

} // namespace vigilo::environment
