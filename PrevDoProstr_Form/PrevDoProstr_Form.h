#pragma once

#include "app/Context.h"
#include "store/TData.h"

#include <QDialog>

namespace vigilo {

// The transfer window: an order into another data environment or branch.
class TForm_PrevDoProstr : public QDialog {
    Q_OBJECT
public:
    TForm_PrevDoProstr(app::Context& context, store::TData& data, QWidget* parent = nullptr);

private:
    app::Context& m_context;
    store::TData& m_data;
};

// The XML export of the order given on the command line.
void exportOrderXml(app::Context& context, store::TData& data);

} // namespace vigilo
