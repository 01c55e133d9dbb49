#pragma once

#include "environment/DataEnvironment.h"
#include "environment/EngineMessages.h"
#include "environment/LaunchRequest.h"
#include "environment/Settings.h"
#include "platform/Dates.h"
#include "store/Session.h"
#include "ui/Dialogs.h"

namespace vigilo::environment {

// The state prepared at start and read by every function afterwards.
struct Context {
    Context(store::Session& s, ui::Dialogs& d, platform::Clock& c) : session(s), dialogs(d), clock(c) {}

    QString programDirectory;
    LaunchRequest launch;
    DataEnvironment environment;
    StartupSettings settings;
    InstallationIdentity identity;
    store::Session& session;
    ui::Dialogs& dialogs;
    platform::Clock& clock;

    Language language() const { return settings.language(); }
    const QString& text(const Text& t) const { return t.in(language()); }
    // An error caught at a window's edge, in the user's language.
    QString errorText(const UserError& error) const { return userMessage(error, language()); }
    void warn(const Text& message) const
    {
        dialogs.warning(text(message), text(kWarningCaption));
    }
};

} // namespace vigilo::environment
