#include "Vigilo_Form/Vigilo_Form.h"

#include "environment/Rights.h"
#include "platform/Paths.h"
#include "store/EngineError.h"

#include <QFrame>
#include <QVBoxLayout>

namespace vigilo {

using app::ModeAction;

TForm_Vigilo::TForm_Vigilo(app::Context& context, store::TData& data, ModeRunner runner, QWidget* parent)
    : QWidget(parent), m_context(context), m_data(data), m_runner(std::move(runner))
{
    setObjectName(QStringLiteral("Form_Vigilo"));
    auto* layout = new QVBoxLayout(this);
    Panel4 = new QFrame(this);
    Panel4->setObjectName(QStringLiteral("Panel4"));
    Panel4->setAutoFillBackground(true);
    layout->addWidget(Panel4);
}

TForm_Vigilo::~TForm_Vigilo() = default;

bool TForm_Vigilo::FormCreate(const QString& argument)
{
    try {
        m_context.environment = environment::DataEnvironment::read(m_context.programDirectory);
        m_data.setAlias(m_context.environment.alias());
        m_data.QueryPrehledy.open();
        setWindowTitle(QStringLiteral("Hlídání slev vozidel  -  ") + m_context.identity.tradeName);
        m_context.settings = environment::StartupSettings::read(m_context.environment.dataDirectory());
    } catch (const UserError& error) {
        // The engine's own message; the rest of the preparation cannot run.
        m_context.dialogs.message(error.message());
        m_exitCode = 1;
        return false;
    }
    m_context.launch = app::LaunchRequest::parse(argument);
    if (m_context.launch.mode.isEmpty())
        return false;
    return prepareMode();
}

bool TForm_Vigilo::prepareMode()
{
    const QString& mode = m_context.launch.mode;
    if (mode == QLatin1String("SMAZAT") || mode == QLatin1String("STORNO")) {
        const environment::Rights rights(m_context.environment.installationRoot(), platform::Paths::windowsDirectory(),
                                         m_context.language(), m_context.dialogs);
        if (!rights.check(mode == QLatin1String("SMAZAT") ? QStringLiteral("SMAZ_VOZ") : QStringLiteral("STORNO_PROD")))
            return false;
    }
    return true;
}

bool TForm_Vigilo::FormShow()
{
    const ModeAction action = app::actionFor(m_context.launch.mode);
    switch (action) {
    case ModeAction::None:
        return false;
    case ModeAction::DiscountWatch:
    case ModeAction::StkWatch:
    case ModeAction::InsuranceWatch:
        return false;
    default:
        m_runner(action);
        return false;
    }
}

} // namespace vigilo
