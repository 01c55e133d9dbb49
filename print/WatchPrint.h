#pragma once

#include "environment/Settings.h"
#include "store/Layout.h"
#include "store/Query.h"
#include "store/Session.h"
#include "ui/Dialogs.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace vigilo::print {

// The printouts of the watch lists: the rows go into the scratch table of
// alias "ZURUV1", then the print program is started on them.

inline const QString kDiscountListParameters = QStringLiteral("TiskPrehledy.DB#Hl*.pts#M#Hlid_Slev#1##");
inline const QString kExpiryListParameters = QStringLiteral("TiskPrehledy.DB#Hl*.pts#M#Hlid_STK#1##");

// The scratch table's fields for the discount list and for the STK and
// insurance lists, company fields included.
std::vector<store::FieldDef> discountListFields();
std::vector<store::FieldDef> expiryListFields();

class WatchPrint {
public:
    WatchPrint(store::Session& session, const environment::InstallationIdentity& identity,
               const environment::StartupSettings& settings, QString programDirectory, ui::Dialogs& dialogs);

    // One record per row of the discount query, from its first row.
    void writeDiscountList(store::Query& listed);
    // One record per line of the list, heading lines included.
    void writeExpiryList(const QStringList& lines);

    // Write, then start the print program; one that cannot be started is
    // reported. True when it was started.
    bool printDiscountList(store::Query& listed);
    bool printExpiryList(const QStringList& lines);

private:
    store::Session& m_session;
    const environment::InstallationIdentity& m_identity;
    const environment::StartupSettings& m_settings;
    QString m_programDirectory;
    ui::Dialogs& m_dialogs;
};

} // namespace vigilo::print
