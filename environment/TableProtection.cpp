/*
 * Derives the two protection passwords from the installation code and puts the table password on
 * personal-data tables or takes it off, as two marker files in the program directory decide.
 * protect hardens the engine once through hardenOnce and gives the session the table password. It
 * then changes the table through setPassword or rebuild, which open it exclusively and afterwards
 * restore the handle's earlier state. Changes are announced through the dialogs, and engine errors
 * propagate as UserError.
 */
#include "environment/TableProtection.h"

#include "environment/ProtectionTexts.h"
#include "platform/Paths.h"

#include <QFileInfo>

#include <cstring>

namespace vigilo::environment {

using platform::Paths::resolve;

namespace {

// Part of the program: with an empty installation code the passwords are these.
const QString kMasterConstant = QStringLiteral("V7gQ2kLm9Rx4Tz8");
const QString kTableConstant = QStringLiteral("Hn3Wp6Dc1Yf5Js0");
constexpr int kTablePasswordLength = 15;

const QString kProtectionMarker = QStringLiteral("GDPR_activ.ddd");
const QString kReversalMarker = QStringLiteral("Kontrola_STK.ddd");

} // namespace

QString masterPassword(const QString& installationCode)
{
    return kMasterConstant + installationCode;
}

// The code comes first and the whole is cut to 15 characters. A code of 15 or more characters is
// therefore the password by itself, while a code "AB" is followed by the first 13 characters of
// the constant.
QString tablePassword(const QString& installationCode)
{
    return (installationCode + kTableConstant).left(kTablePasswordLength);
}

// Codes 1 to 7 index the reason table, so 3 gives its third entry. Codes above 100 give the
// system's description of the code minus 100 (102 gives the one for error 2), or "# 102" when
// there is none. Codes 0 and 8 to 100 give "Unknown error".
QString hardeningFailureText(int code)
{
    QString reason = kHardeningUnknownReason;
    if (code >= 1 && code <= static_cast<int>(std::size(kHardeningReasons))) {
        reason = kHardeningReasons[code - 1];
    } else if (code > 100) {
        const char* system = ::strerrordesc_np(code - 100);
        reason = system ? QString::fromLocal8Bit(system) : QStringLiteral("# %1").arg(code);
    }
    return kHardeningFailedPrefix + reason;
}

TableProtection::TableProtection(store::Session& session, ui::Dialogs& dialogs, const QString& programDirectory,
                                 QString installationCode)
    : m_session(session),
      m_dialogs(dialogs),
      m_programDirectory(programDirectory),
      m_installationCode(std::move(installationCode))
{
}

bool TableProtection::isRequested() const
{
    return QFileInfo::exists(resolve(m_programDirectory, kProtectionMarker));
}

bool TableProtection::isReversed() const
{
    return QFileInfo::exists(resolve(m_programDirectory, kReversalMarker));
}

void TableProtection::hardenOnce()
{
    if (m_hardened)
        return;
    // The flag is set before the attempt, so a failed hardening is reported once and not tried
    // again.
    m_hardened = true;
    // A failed hardening is reported and the start goes on.
    if (const int code = m_session.harden(masterPassword(m_installationCode)))
        m_dialogs.message(hardeningFailureText(code));
}

void TableProtection::protect(store::Table& table)
{
    hardenOnce();
    const QString password = tablePassword(m_installationCode);
    // The session gets the password even when protection is reversed, so tables that are still
    // protected can be opened and stripped.
    if (!password.isEmpty())
        m_session.addPassword(password);
    const store::Table::Protection protection = table.protection();
    const bool wasProtected = protection != store::Table::Protection::None;
    if (isReversed()) {
        if (wasProtected) {
            setPassword(table, QString());
            m_dialogs.message(protectionRemovedText(table.tableName()));
        }
        return;
    }
    if (!wasProtected) {
        setPassword(table, password);
        m_dialogs.message(tableProtectedText(table.tableName()));
    } else if (protection == store::Table::Protection::Unbound) {
        // Once, and silently: the values are bound to their rows from now on.
        rebuild(table, QString(), [](store::Table& t) { t.bindProtectedValues(); });
    }
}

bool TableProtection::isProtected(const store::Table& table)
{
    return table.isProtected();
}

void TableProtection::setPassword(store::Table& table, const QString& password)
{
    rebuild(table, password, [&](store::Table& t) { t.restructure(password); });
}

void TableProtection::rebuild(store::Table& table, const QString& password,
                              const std::function<void(store::Table&)>& change)
{
    const bool wasOpen = table.isOpen();
    const bool wasExclusive = table.isExclusive();
    // A shared handle is closed first so that it does not stand in the way of the exclusive open
    // below.
    if (wasOpen && !wasExclusive)
        table.close();
    // The reopen below needs the new password.
    table.session().addPassword(password);
    try {
        table.openExclusive();
        change(table);
    } catch (const UserError&) {
        // On failure, a handle that was not exclusive is closed to drop the exclusive lock, and
        // reopened shared if it had been open. An error from that reopen is swallowed so that the
        // original one is rethrown.
        if (!wasExclusive) {
            table.close(); // lets go of the lock
            if (wasOpen) {
                try {
                    table.open();
                } catch (const UserError&) {
                    // the first error is the one to report
                }
            }
        }
        throw;
    }
    // After a successful change, a handle that was closed stays closed, and an open one is
    // reopened in its former mode.
    if (!wasOpen)
        return;
    if (wasExclusive)
        table.openExclusive();
    else
        table.open();
}

} // namespace vigilo::environment
