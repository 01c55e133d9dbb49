#pragma once

#include "store/Table.h"
#include "ui/Dialogs.h"

#include <QString>

#include <functional>

namespace vigilo::environment {

// The two passwords of the protection, from the program's two constants and
// the installation code ([Instalace] Kod of Vigilo.ini). Never shown, logged
// or written anywhere.
QString masterPassword(const QString& installationCode);
QString tablePassword(const QString& installationCode);

// "PX3PProtect failed - " and the reason of a hardening error code.
QString hardeningFailureText(int code);

// The protection of the personal-data tables, switched on by
// "GDPR_activ.ddd" and reversed by "Kontrola_STK.ddd" in the program
// directory.
class TableProtection {
public:
    TableProtection(store::Session& session, ui::Dialogs& dialogs, const QString& programDirectory,
                    QString installationCode);

    // "GDPR_activ.ddd" exists: every start protects the tables.
    bool isRequested() const;
    // "Kontrola_STK.ddd" exists as well: the protection comes off instead.
    bool isReversed() const;

    // Makes sure the table carries the table password (with the reversing
    // marker: carries none) and gives the session that password; a change is
    // announced. A server table protected before values were bound to their
    // rows has them bound, unannounced. Hardens the engine before the first
    // table. An engine error, such as a table another program holds, leaves
    // the table as it was and is thrown.
    void protect(store::Table& table);

    // A keyed table counts as protected, and so does a file that cannot be read.
    static bool isProtected(const store::Table& table);

    // Sets the password on the table, or takes it off with none: the table
    // is opened exclusively and rebuilt beside itself, and the handle is left
    // open or closed, exclusive or not, as it was.
    static void setPassword(store::Table& table, const QString& password);

private:
    void hardenOnce();
    // Opens the table exclusively for the change (which closes it), then
    // leaves the handle open or closed, exclusive or not, as it was.
    static void rebuild(store::Table& table, const QString& password, const std::function<void(store::Table&)>& change);

    store::Session& m_session;
    ui::Dialogs& m_dialogs;
    QString m_programDirectory;
    QString m_installationCode;
    bool m_hardened = false;
};

} // namespace vigilo::environment
