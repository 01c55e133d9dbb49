#pragma once

#include "environment/LaunchRequest.h"
#include "environment/Settings.h"
#include "orders/TData.h"
#include "platform/Dates.h"
#include "store/Layout.h"
#include "ui/Dialogs.h"

#include <QString>

#include <vector>

namespace vigilo::print {

// The protocol of a deletion or a storno: one row of the scratch table for
// the external print program, which lays the protocol out itself.
struct ProtocolRequest {
    QString mode;             // "SMAZAT" or "STORNO"; other words fill the table but print nothing
    QString typedNumber;      // the text of CJ, printed as the order number
    bool buyoutChosen = false; // the data come from "V" + typedNumber
    QString reason;           // Memo_Duvod
};

class ProtocolPrint {
public:
    // data: the handles of the current environment; the scratch table lives in "ZURUV1".
    ProtocolPrint(orders::TData& data, const environment::InstallationIdentity& identity,
                  const environment::StartupSettings& settings, const platform::Clock& clock,
                  QString programDirectory, ui::Dialogs& dialogs);

    // Fills the scratch table and starts the print program (one that cannot
    // be started is reported). True when the print program was started.
    bool print(const ProtocolRequest& request);

    // The 35 fields of the protocol row.
    static std::vector<store::FieldDef> layout();
    // The print program's parameter text of a mode; empty for other modes.
    static QString parameterFor(environment::Mode mode);

private:
    QString furtherCosts(const QString& number);
    void fillRow(const QString& number, const ProtocolRequest& request);

    orders::TData& m_data;
    const environment::InstallationIdentity& m_identity;
    const environment::StartupSettings& m_settings;
    const platform::Clock& m_clock;
    QString m_programDirectory;
    ui::Dialogs& m_dialogs;
};

} // namespace vigilo::print
