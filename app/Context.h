#pragma once

#include "app/LaunchRequest.h"
#include "environment/DataEnvironment.h"
#include "environment/EngineMessages.h"
#include "environment/Settings.h"
#include "platform/Dates.h"
#include "store/Session.h"
#include "ui/Dialogs.h"

namespace vigilo::app {

// The state prepared at start and read by every function afterwards.
struct Context {
    Context(store::Session& s, ui::Dialogs& d, platform::Clock& c) : session(s), dialogs(d), clock(c) {}

    QString programDirectory;
    LaunchRequest launch;
    environment::DataEnvironment environment;
    environment::StartupSettings settings;
    environment::InstallationIdentity identity;
    store::Session& session;
    ui::Dialogs& dialogs;
    platform::Clock& clock;

    environment::Language language() const { return settings.language(); }
    const QString& text(const environment::Text& t) const { return t.in(language()); }
    // An error caught at a window's edge, in the user's language.
    QString errorText(const UserError& error) const { return environment::userMessage(error, language()); }
    void warn(const environment::Text& message) const
    {
        dialogs.warning(text(message), text(environment::kWarningCaption));
    }
};

} // namespace vigilo::app
