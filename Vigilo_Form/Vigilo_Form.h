#pragma once

#include "app/Context.h"
#include "store/TData.h"

#include <QWidget>

#include <functional>

class QFrame;

namespace vigilo {

// The main window: the dispatcher of every start and the window of the
// watch lists.
class TForm_Vigilo : public QWidget {
    Q_OBJECT
public:
    // Opens the window or runs the operation of a mode other than the watch lists.
    using ModeRunner = std::function<void(app::ModeAction)>;

    TForm_Vigilo(app::Context& context, store::TData& data, ModeRunner runner, QWidget* parent = nullptr);
    ~TForm_Vigilo() override;

    // The preparation of every start, in its fixed order. False when the
    // program is to end now, without a window; exitCode() then tells how.
    bool FormCreate(const QString& argument);
    // Dispatches the mode. True when the main window itself is to be shown
    // (a watch list with rows); false when the program is done.
    bool FormShow();
    int exitCode() const { return m_exitCode; }

    QFrame* Panel4;

private:
    bool prepareMode();

    app::Context& m_context;
    store::TData& m_data;
    ModeRunner m_runner;
    int m_exitCode = 0;
};

} // namespace vigilo
