/*
 * Holds the state shared by the offer imports. The constructor only stores the collaborators,
 * readSettings reloads the import settings from the environment's data directory, and year gives
 * today's four-digit year from the injected clock.
 */
#include "imports/OfferImport.h"

namespace vigilo::imports {

OfferImport::OfferImport(store::Session& session, ui::Dialogs& dialogs, const platform::Clock& clock,
                         QString programDirectory, environment::DataEnvironment environment)
    : m_session(session), m_dialogs(dialogs), m_clock(clock), m_programDirectory(std::move(programDirectory)),
      m_environment(std::move(environment))
{
}

void OfferImport::readSettings()
{
    // Replaces the settings as a whole, so values from an earlier read do not survive.
    m_settings = ImportSettings::read(m_environment.dataDirectory());
}

QString OfferImport::year() const
{
    return m_clock.today().toString(QStringLiteral("yyyy"));
}

} // namespace vigilo::imports
