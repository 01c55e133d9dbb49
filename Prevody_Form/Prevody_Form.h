#pragma once

#include "app/Context.h"
#include "store/TData.h"

#include <QDialog>

namespace vigilo {

// The order maintenance window: deletion, storno, conversions, renumbering.
class TForm_Prevody : public QDialog {
    Q_OBJECT
public:
    TForm_Prevody(app::Context& context, store::TData& data, QWidget* parent = nullptr);

private:
    app::Context& m_context;
    store::TData& m_data;
};

} // namespace vigilo
