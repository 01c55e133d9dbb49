/*
 * Catches standard exceptions at two edges: around a start step and around each Qt event dispatch.
 * A UserError is worded in the context's language, and any other exception by its what(); both go
 * to stderr and a warning dialog.
 */
#include "app/ErrorBoundary.h"

#include "platform/Error.h"
#include "ui/FontconfigExit.h"

#include <cstdio>

namespace vigilo::app {

void ErrorBoundary::show(const Context& context, const std::exception& error)
{
    const auto* user = dynamic_cast<const UserError*>(&error);
    const QString message = user ? context.errorText(*user) : QString::fromLocal8Bit(error.what());
    std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
    context.dialogs.warning(message, context.text(environment::kWarningCaption));
}

bool ErrorBoundary::run(const Context& context, const std::function<void()>& step)
{
    try {
        step();
        return true;
    } catch (const std::exception& error) {
        show(context, error);
    }
    return false;
}

// The windows are gone by now; Qt's own end follows.
Application::~Application()
{
    ui::leaveFontconfigNothingToLoad();
}

bool Application::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        // Before setContext there is no context, so only stderr can report. Returning false tells
        // Qt the event went unhandled.
        if (m_context)
            ErrorBoundary::show(*m_context, error);
        else
            std::fprintf(stderr, "%s\n", error.what());
    }
    return false;
}

} // namespace vigilo::app
