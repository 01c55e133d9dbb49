#include "PrevDoProstr_Form/PrevDoProstr_Form.h"

namespace vigilo {

TForm_PrevDoProstr::TForm_PrevDoProstr(app::Context& context, store::TData& data, QWidget* parent)
    : QDialog(parent), m_context(context), m_data(data)
{
    setObjectName(QStringLiteral("Form_PrevDoProstr"));
}

void exportOrderXml(app::Context&, store::TData&)
{
}

} // namespace vigilo
