/*
 * Wraps a QPrintPreviewDialog around one report. A high-resolution printer is set to the report's
 * page layout and title, and a repaint hook draws the report with paintReport whenever the dialog
 * needs its pages. An extra toolbar action writes the same report to a PDF file of the user's
 * choice.
 */
#include "print/program/PreviewWindow.h"

#include "print/PrintTexts.h"
#include "print/program/PrintProgram.h"
#include "print/program/PrintRequest.h"

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QToolBar>

namespace vigilo::print {

PreviewWindow::PreviewWindow(Report report, ui::Dialogs& dialogs)
    : m_report(std::move(report)), m_dialogs(dialogs)
{
    m_printer.setPageLayout(pageLayoutFor(m_report));
    m_printer.setDocName(m_report.title);
    m_printer.setCreator(QStringLiteral("Vigilo"));
    m_dialog = std::make_unique<QPrintPreviewDialog>(&m_printer);
    m_dialog->setObjectName(QStringLiteral("PreviewWindow"));
    m_dialog->setWindowTitle(m_report.title);
    // The dialog is the connection's context and is owned by this object, so the lambda capturing
    // this cannot be called after this object is gone.
    QObject::connect(m_dialog.get(), &QPrintPreviewDialog::paintRequested, m_dialog.get(),
                     [this](QPrinter* printer) { paintReport(m_report, *printer); });

    // The save action is added only when the dialog has a toolbar to find; without one the preview
    // still works but offers no PDF saving.
    if (auto* toolBar = m_dialog->findChild<QToolBar*>()) {
        toolBar->addSeparator();
        QAction* save = toolBar->addAction(m_dialog->style()->standardIcon(QStyle::SP_DialogSaveButton),
                                           kSavePdf.in(m_report.language));
        save->setObjectName(QStringLiteral("SavePdf"));
        QObject::connect(save, &QAction::triggered, m_dialog.get(), [this] { savePdfAs(); });
    }
    // Sized to 85% of the primary screen's available area; with no primary screen the dialog keeps
    // its default size.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        m_dialog->resize(screen->availableSize() * 0.85);
}

void PreviewWindow::savePdfAs()
{
    const environment::Language language = m_report.language;
    const QString path = QFileDialog::getSaveFileName(m_dialog.get(), kSavePdf.in(language),
                                                      QDir::home().filePath(m_report.title + QStringLiteral(".pdf")),
                                                      kPdfFiles.in(language), nullptr,
                                                      QFileDialog::DontUseNativeDialog);
    // An empty path means the file dialog was cancelled, so nothing is written.
    if (path.isEmpty())
        return;
    // A failed write is shown as a warning in the report's language, and the preview stays open.
    try {
        savePdf(m_report, path);
    } catch (const PrintError& error) {
        m_dialogs.warning(error.message(language), environment::kWarningCaption.in(language));
    }
}

} // namespace vigilo::print
