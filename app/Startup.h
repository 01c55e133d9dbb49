#pragma once

#include "environment/Context.h"
#include "platform/Error.h"
#include "store/TData.h"

#include <functional>
#include <memory>
#include <optional>

namespace vigilo {
class TForm_Vigilo;
}

namespace vigilo::app {

using environment::Context;
using environment::Mode;

// The start of the program, from the installation's files to the window of
// its mode: the installation read (Vigilo.ini, Route.ddd), then the
// preparation in its fixed order (the environment, table protection, the
// overview row or a watch's query, caption, settings, argument, the right
// for SMAZAT and STORNO), then the dispatch, which makes the main window
// only for a watch list with rows to show.
class Startup {
public:
    // Opens the window or runs the operation of a mode that is not a watch list.
    using ModeRunner = std::function<void(Mode)>;

    // The program's own start in the installation of its directory, with
    // the Qt dialogs and the system clock; the start holds the session, the
    // context and the data module. Made before the application object.
    explicit Startup(const QString& programDirectory);
    // A start on the caller's context and data module. The runner defaults
    // to the program's windows and operations.
    Startup(Context& context, store::TData& data, ModeRunner runner = {});
    // The same with the main window given, not made by the dispatch.
    Startup(Context& context, store::TData& data, TForm_Vigilo& mainWindow, ModeRunner runner = {});
    ~Startup();
    Startup(const Startup&) = delete;
    Startup& operator=(const Startup&) = delete;

    const Context& context() const { return m_context; }

    // Vigilo.ini and Route.ddd of the program directory, each read once:
    // the session's aliases and password prompt, the identity, and the
    // environment the preparation takes. When the environment's tables are
    // on a server, its connection begins here, so that the handshake runs
    // while the application starts. Needs no application object: a file
    // that cannot be read is said by run(), and the start ends there.
    void readInstallation();

    // The preparation. False when the program is to end now, without a
    // window; exitCode() then tells how.
    bool prepare(const QString& argument);
    // Runs the mode. True when the main window is to be shown (a watch list
    // with rows); false when the program is done.
    bool dispatch();
    int exitCode() const { return m_exitCode; }
    // The main window, once dispatch made it for a watch (or was given it).
    TForm_Vigilo* mainWindow() const { return m_main; }

    // prepare(), dispatch() and the event loop while the main window shows;
    // the program's exit status. A main window made here is gone when it returns.
    int run(const QString& argument);

private:
    struct Own;

    Startup(std::unique_ptr<Own> own);
    bool readEnvironment();
    void reportMissingEnvironment();
    // Whether the environment's alias names its data directory.
    bool aliasNamesDataDirectory(const environment::DataEnvironment& environment) const;
    void requireOneDataDirectory() const;
    // With "GDPR_activ.ddd": the personal-data tables carry the table password.
    void protectPersonalData();
    void readOverview(const environment::LaunchRequest& request);
    void finishEarlierWork();
    bool rightGranted() const;
    bool endWith(int exitCode);
    void reportEngineError(const UserError& error);

    std::unique_ptr<Own> m_own; // first: the references below may be into it
    Context& m_context;
    store::TData& m_data;
    ModeRunner m_runner;
    std::unique_ptr<TForm_Vigilo> m_madeWindow;
    TForm_Vigilo* m_main = nullptr;
    std::optional<environment::DataEnvironment> m_environmentRead;
    std::optional<UserError> m_installationError;
    int m_exitCode = 0;
};

} // namespace vigilo::app
