#pragma once

#include "environment/Context.h"

#include <QApplication>

#include <functional>

namespace vigilo::app {

using environment::Context;

// The last line of defence: an error that no window or operation caught is
// shown with its own message instead of ending the program. Work already
// committed stays; the program goes on as far as it can.
class ErrorBoundary {
public:
    // Runs the step; an error is shown through the dialogs and answered false.
    static bool run(const Context& context, const std::function<void()>& step);
    static void show(const Context& context, const std::exception& error);
};

// The application whose event handlers never let an error escape into Qt's
// event loop, which would abort the process.
class Application : public QApplication {
public:
    Application(int& argc, char** argv) : QApplication(argc, argv) {}
    ~Application() override;
    void setContext(const Context* context) { m_context = context; }
    bool notify(QObject* receiver, QEvent* event) override;

private:
    const Context* m_context = nullptr;
};

} // namespace vigilo::app
