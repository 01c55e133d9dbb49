#include "Prevody_Form/Prevody_Form.h"

namespace vigilo {

TForm_Prevody::TForm_Prevody(app::Context& context, store::TData& data, QWidget* parent)
    : QDialog(parent), m_context(context), m_data(data)
{
    setObjectName(QStringLiteral("Form_Prevody"));
}

} // namespace vigilo
