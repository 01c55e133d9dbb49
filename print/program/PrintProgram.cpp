/*
 * Runs the print program from its command line. PrintCommand::parse splits the arguments into
 * parameter texts and an optional PDF path. PrintProgram::run builds one Report per parameter text
 * through prepare, then either hands the first report to the preview callback or writes all of
 * them into one PDF. The constructor reads the installation's aliases and startup settings once;
 * these give every report its language, currency and cut mode. Every failure arrives as a
 * PrintError, which run turns into a message and an exit status.
 */
#include "print/program/PrintProgram.h"

#include "print/PrintTexts.h"
#include "print/program/PrintRequest.h"
#include "print/program/Reports.h"
#include "print/program/ScratchRows.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include <cstdio>

namespace vigilo::print {

PrintCommand PrintCommand::parse(const QStringList& arguments, const QString& pdfFromEnvironment)
{
    PrintCommand command;
    QStringList rest;
    bool pdfOption = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        // Example: "P --pdf out.pdf" gives toPdf true, pdfPath "out.pdf" and the single parameter
        // text "P"; the option may stand before or after the parameter texts.
        if (arguments[i] == QLatin1String("--pdf")) {
            command.toPdf = true;
            // A trailing --pdf without a file, or a second --pdf, returns an invalid command that
            // still has toPdf set, so run reports the usage on standard error only.
            if (i + 1 >= arguments.size() || pdfOption)
                return command;
            pdfOption = true;
            command.pdfPath = arguments[++i];
        } else {
            rest << arguments[i];
        }
    }
    // The environment value counts only when no --pdf option was given; a non-empty value alone is
    // enough to switch to PDF output.
    if (!pdfOption)
        command.pdfPath = pdfFromEnvironment;
    command.toPdf = command.toPdf || !command.pdfPath.isEmpty();
    // A preview shows one printout.
    if (rest.isEmpty() || (rest.size() > 1 && !command.toPdf))
        return command;
    command.parameterTexts = rest;
    command.valid = true;
    return command;
}

PrintProgram::PrintProgram(store::Session& session, QString programDirectory, const platform::Clock& clock,
                           ui::Dialogs& dialogs, Preview preview)
    : m_session(session), m_programDirectory(std::move(programDirectory)), m_clock(clock), m_dialogs(dialogs),
      m_preview(std::move(preview))
{
    m_session.loadAliases(m_programDirectory);
    // The lot's language and currency are those of the environment the
    // records program works in, as the main program reads them.
    const auto environment = environment::DataEnvironment::read(m_programDirectory);
    // Without a data directory the settings stay default-constructed, and the language and
    // currency of every report come from those defaults.
    if (!environment.dataDirectory().isEmpty())
        m_settings = environment::StartupSettings::read(environment.dataDirectory());
}

Report PrintProgram::prepare(const QString& parameterText)
{
    const PrintRequest request = PrintRequest::parse(parameterText);
    const std::vector<ScratchRow> rows = readScratchRows(m_session, request);
    ReportSettings settings;
    settings.language = language();
    settings.currency = m_settings.menaAktualni;
    settings.cutsAreAmounts = m_settings.slevaOKc;
    settings.today = m_clock.today();
    return makeReport(request.report, rows, settings);
}

namespace {

// Refused before any work: a file name that is blank or names a directory
// could only fail after the report was read.
void requireUsablePdfPath(const QString& path)
{
    if (path.trimmed().isEmpty())
        throw PrintError(PrintError::BadParameter, kPdfNameMissing);
    if (path.endsWith(QLatin1Char('/')) || QFileInfo(path).isDir())
        throw PrintError(PrintError::NoOutput, filled(kPdfNotWritten, {QDir::toNativeSeparators(path)}));
}

} // namespace

int PrintProgram::run(const QStringList& arguments, const QString& pdfFromEnvironment)
{
    const PrintCommand command = PrintCommand::parse(arguments, pdfFromEnvironment);
    try {
        if (!command.valid)
            throw PrintError(PrintError::BadParameter, kUsage);
        // The PDF path is checked before any report is read, so a bad path fails without touching
        // the scratch table.
        if (command.toPdf)
            requireUsablePdfPath(command.pdfPath);
        // A protected scratch table asks for its password only where someone
        // can answer; a script gets the engine's message.
        else
            m_session.setPasswordPrompt([this](const QString& table) { return m_dialogs.tablePassword(table); });
        // Every report is prepared before any output, so a single bad parameter text produces
        // neither a PDF nor a preview.
        std::vector<Report> reports;
        for (const QString& parameterText : command.parameterTexts)
            reports.push_back(prepare(parameterText));
        if (command.toPdf)
            savePdf(reports, command.pdfPath);
        else
            m_preview(reports.front());
        return 0;
    } catch (const PrintError& error) {
        const QString& message = error.message(language());
        std::fprintf(stderr, "vigilo-print: %s\n", qPrintable(message));
        // In PDF mode the message goes to standard error only, because no one may be there to
        // close a message box.
        if (!command.toPdf)
            m_dialogs.warning(message, environment::kWarningCaption.in(language()));
        return error.status();
    }
}

void savePdf(const Report& report, const QString& path)
{
    savePdf(std::vector<Report>{report}, path);
}

void savePdf(const std::vector<Report>& reports, const QString& path)
{
    // Built once, so that a failed open, write or commit all report the same message naming the
    // path.
    const PrintError failed(PrintError::NoOutput, filled(kPdfNotWritten, {QDir::toNativeSeparators(path)}));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw failed;
    // A zero from writePdf cancels the save file, so a file already at path stays as it was.
    if (writePdf(reports, file) == 0) {
        file.cancelWriting();
        throw failed;
    }
    if (!file.commit())
        throw failed;
}

} // namespace vigilo::print
