#pragma once

#include "environment/DataEnvironment.h"
#include "imports/OfferMapping.h"
#include "platform/Dates.h"
#include "store/Session.h"
#include "ui/Dialogs.h"

#include <QString>

namespace vigilo::imports {

// What every import of offers works in, as the program's start prepared it:
// the tables' session, the messages, the clock, the program directory and
// the current environment, with the import settings of that environment.
class OfferImport {
public:
    const environment::DataEnvironment& environment() const { return m_environment; }
    const ImportSettings& settings() const { return m_settings; }

protected:
    OfferImport(store::Session& session, ui::Dialogs& dialogs, const platform::Clock& clock,
                QString programDirectory, environment::DataEnvironment environment);

    // The import settings as the environment holds them now.
    void readSettings();
    // The year whose photo directory takes the photographs of today's run.
    QString year() const;

    store::Session& m_session;
    ui::Dialogs& m_dialogs;
    const platform::Clock& m_clock;
    QString m_programDirectory;
    environment::DataEnvironment m_environment;
    ImportSettings m_settings;
};

} // namespace vigilo::imports
