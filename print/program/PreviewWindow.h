#pragma once

#include "print/program/Sheet.h"
#include "ui/Dialogs.h"

#include <QPrintPreviewDialog>
#include <QPrinter>

#include <memory>

namespace vigilo::print {

// Qt's print preview of a report: the pages as they will be printed, the
// printers of the system (CUPS) behind its print button, and saving as PDF.
class PreviewWindow {
public:
    PreviewWindow(Report report, ui::Dialogs& dialogs);

    QPrintPreviewDialog& dialog() { return *m_dialog; }
    int exec() { return m_dialog->exec(); }

private:
    void savePdfAs();

    Report m_report;
    ui::Dialogs& m_dialogs;
    QPrinter m_printer{QPrinter::HighResolution};
    std::unique_ptr<QPrintPreviewDialog> m_dialog;
};

} // namespace vigilo::print
