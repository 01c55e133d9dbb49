#pragma once

#include "environment/Context.h"
#include "store/TData.h"

#include <functional>
#include <optional>

namespace vigilo {
class TForm_Vigilo;
}

namespace vigilo::app {

using environment::Context;
using environment::Mode;

// The start of the program, from the argument to the window of its mode:
// the preparation in its fixed order (Route.ddd, table protection, the
// order's overview row or a watch's query, caption, settings, argument, mode), the rights
// check and the dispatch. The main window does its own part of each when
// asked.
class Startup {
public:
    // Opens the window or runs the operation of a mode that is not a watch list.
    using ModeRunner = std::function<void(Mode)>;

    // The runner defaults to the program's windows and operations.
    Startup(Context& context, store::TData& data, TForm_Vigilo& mainWindow, ModeRunner runner = {});

    // The preparation. False when the program is to end now, without a
    // window; exitCode() then tells how.
    bool prepare(const QString& argument);
    // Runs the mode. True when the main window itself is to be shown (a
    // watch list with rows); false when the program is done.
    bool dispatch();
    int exitCode() const { return m_exitCode; }
    // Route.ddd as the start already read it for the aliases: the
    // preparation takes the environment from that reading.
    void useEnvironment(environment::DataEnvironment environment) { m_environmentRead = std::move(environment); }

    // prepare(), dispatch() and the event loop while the main window shows;
    // the program's exit status.
    int run(const QString& argument);

private:
    bool readEnvironment();
    void reportMissingEnvironment();
    void requireOneDataDirectory() const;
    // With "GDPR_activ.ddd": the personal-data tables carry the table password.
    void protectPersonalData();
    void readOverview(const environment::LaunchRequest& request);
    void finishEarlierWork();
    bool rightGranted() const;
    bool endWith(int exitCode);
    void reportEngineError(const UserError& error);

    Context& m_context;
    store::TData& m_data;
    TForm_Vigilo& m_main;
    ModeRunner m_runner;
    std::optional<environment::DataEnvironment> m_environmentRead;
    int m_exitCode = 0;
};

} // namespace vigilo::app
