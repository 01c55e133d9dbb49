#include "imports/ImportWindows.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace vigilo {

ImportWindow::ImportWindow(const QString& objectName, const QString& title, app::Context& context, QWidget* parent)
    : QDialog(parent), m_context(context)
{
    setObjectName(objectName);
    setWindowTitle(title);
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(title, this);
    label->setObjectName(QStringLiteral("Nadpis"));
    layout->addWidget(label);
    auto* close = new QPushButton(QStringLiteral("Zavřít"), this);
    close->setObjectName(QStringLiteral("ZavritBtn"));
    layout->addWidget(close);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
}

TForm_ImportAutoVia::TForm_ImportAutoVia(app::Context& context, QWidget* parent)
    : ImportWindow(QStringLiteral("Form_ImportAutoVia"), QStringLiteral("Import vozidiel z portálu AutoVia"), context, parent)
{
}

TForm_ImportTipMoto::TForm_ImportTipMoto(app::Context& context, QWidget* parent)
    : ImportWindow(QStringLiteral("Form_ImportTipMoto"),
                   context.launch.mode == QLatin1String("IMPORT_SAUTO") ? QStringLiteral("Import vozidel z portálu SAUTO")
                                                                        : QStringLiteral("Import vozidel z portálu TipMoto"),
                   context, parent)
{
}

TForm_ImportTPC::TForm_ImportTPC(app::Context& context, QWidget* parent)
    : ImportWindow(QStringLiteral("Form_ImportTPC"),
                   context.launch.mode == QLatin1String("IMPORT") ? QStringLiteral("Import vozidel z externího systému")
                                                                  : QStringLiteral("Import vozidel z programu TipCars"),
                   context, parent)
{
}

} // namespace vigilo
