/*
 * Builds the placeholder import dialogs. Each import window sets its object name and title, then
 * fills itself through showNotAvailableYet with a bold heading, a wrapped not-available message in
 * the context's language and a default Close button that accepts the dialog. The three form
 * classes differ only in object name and title, and two of them choose the title from the launch
 * mode string.
 */
#include "imports/ImportWindows.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace vigilo {

namespace {

// Czech wording first, Slovak second; in(language) picks the one shown.
const environment::Text kNotAvailableYet{QStringLiteral("Tento import zatím není v této verzi programu k dispozici."),
                                         QStringLiteral("Tento import zatiaľ nie je v tejto verzii programu k dispozícii.")};
const environment::Text kClose{QStringLiteral("Zavřít"), QStringLiteral("Zavrieť")};

} // namespace

void showNotAvailableYet(QDialog& window, const QString& title, environment::Language language)
{
    // Every widget is created with the window as parent, so the dialog owns them and deletes them
    // with itself.
    auto* layout = new QVBoxLayout(&window);
    auto* heading = new QLabel(title, &window);
    heading->setObjectName(QStringLiteral("Nadpis"));
    QFont bold = heading->font();
    bold.setBold(true);
    // The heading is 20 % larger than the dialog font, so 10 pt becomes 12 pt.
    bold.setPointSizeF(bold.pointSizeF() * 1.2);
    heading->setFont(bold);
    layout->addWidget(heading);
    auto* message = new QLabel(kNotAvailableYet.in(language), &window);
    message->setObjectName(QStringLiteral("Nedostupny_Label"));
    message->setWordWrap(true);
    layout->addWidget(message);
    layout->addStretch(1);
    auto* close = new QPushButton(kClose.in(language), &window);
    close->setObjectName(QStringLiteral("ZavritBtn"));
    // As the default button, Close also responds to Enter, which accepts the dialog.
    close->setDefault(true);
    layout->addWidget(close, 0, Qt::AlignRight);
    QObject::connect(close, &QPushButton::clicked, &window, &QDialog::accept);
    // A minimum width of about 75 average characters keeps the wrapped message from being squeezed
    // into a narrow column.
    window.setMinimumWidth(window.fontMetrics().averageCharWidth() * 75);
}

ImportWindow::ImportWindow(const QString& objectName, const QString& title, app::Context& context, QWidget* parent)
    : QDialog(parent), m_context(context)
{
    setObjectName(objectName);
    setWindowTitle(title);
    showNotAvailableYet(*this, title, context.language());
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
