#pragma once

#include "environment/Settings.h"
#include "print/PrintJob.h"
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

inline const QString kDiscountListParameters = kScratchTableName + QStringLiteral("#Hl*.pts#M#Hlid_Slev#1##");
inline const QString kExpiryListParameters = kScratchTableName + QStringLiteral("#Hl*.pts#M#Hlid_STK#1##");

// The scratch table's fields for the discount list and for the STK and
// insurance lists, company fields included.
std::vector<store::FieldDef> discountListFields();
std::vector<store::FieldDef> expiryListFields();

// Where the rows of a list go and what of them: the print buttons write the
// print program's scratch table whole; a list made to leave the lot (the
// morning mail) goes into a table of its own, so that it never meets a
// workstation's printout, and names nobody: seller and VIN stay empty.
struct ListTarget {
    QString tableName = kScratchTableName;
    bool withPeople = true;
};

class WatchPrint {
public:
    WatchPrint(store::Session& session, const environment::InstallationIdentity& identity,
               const environment::StartupSettings& settings, QString programDirectory, ui::Dialogs& dialogs);

    void setTarget(ListTarget target) { m_target = std::move(target); }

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
    ListTarget m_target;
};

} // namespace vigilo::print
