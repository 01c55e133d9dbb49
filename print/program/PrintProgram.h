#pragma once

#include "environment/DataEnvironment.h"
#include "environment/Settings.h"
#include "platform/Dates.h"
#include "print/program/Sheet.h"
#include "store/Session.h"
#include "ui/Dialogs.h"

#include <QStringList>

#include <functional>

namespace vigilo::print {

// How the print program was started: the parameter text of the main
// program, and a PDF file to write instead of showing the preview. A PDF
// may hold several printouts, one parameter text each, one after the other.
struct PrintCommand {
    QStringList parameterTexts;
    QString pdfPath;
    // A PDF was asked for (the option, even without a usable file, or the
    // variable): nobody may be there to answer a window.
    bool toPdf = false;
    bool valid = false;

    // PARAMETER [--pdf FILE], in any order, or PARAMETER... with a PDF;
    // pdfFromEnvironment (the variable VIGILO_PRINT_PDF) stands for --pdf
    // when that is not given.
    static PrintCommand parse(const QStringList& arguments, const QString& pdfFromEnvironment);
};

// The print program's run: the installation it belongs to, the report the
// parameter text names, then the preview or the PDF file.
class PrintProgram {
public:
    using Preview = std::function<void(const Report&)>;

    // programDirectory: the installation's program directory, the parent of
    // the "Print" directory the print program lies in.
    PrintProgram(store::Session& session, QString programDirectory, const platform::Clock& clock,
                 ui::Dialogs& dialogs, Preview preview);

    // The exit status: 0 when the report was shown or written; otherwise a
    // PrintError status, after the message went to the standard error and,
    // when a window was wanted, to a message box.
    int run(const QStringList& arguments, const QString& pdfFromEnvironment);

    // The report the parameter text names, read from the scratch table.
    // Throws PrintError.
    Report prepare(const QString& parameterText);

    environment::Language language() const { return m_settings.language(); }

private:
    store::Session& m_session;
    QString m_programDirectory;
    const platform::Clock& m_clock;
    ui::Dialogs& m_dialogs;
    Preview m_preview;
    environment::StartupSettings m_settings;
};

// Writes the reports, one after the other, into a PDF file, replacing it
// only once the whole document is written. Throws PrintError (NoOutput).
void savePdf(const std::vector<Report>& reports, const QString& path);
void savePdf(const Report& report, const QString& path);

} // namespace vigilo::print
