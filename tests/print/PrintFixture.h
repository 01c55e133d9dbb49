#pragma once

#include "../watch/WatchRows.h"
#include "EngineParam.h"
#include "Printouts.h"
#include "TestInstallation.h"

#include "print/program/PrintProgram.h"
#include "tools/DemoData.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace vigilo::test {

inline const QDate kDemoDay(2024, 12, 9);

inline const QString kDiscountParameter = QStringLiteral("TiskPrehledy.DB#Hl*.pts#M#Hlid_Slev#1##");
inline const QString kExpiryParameter = QStringLiteral("TiskPrehledy.DB#Hl*.pts#M#Hlid_STK#1##");
inline const QString kStornoParameter = QStringLiteral("TiskPrehledy.DB#Stor*.pts#M#StornoProd#1##");
inline const QString kDeletionParameter = QStringLiteral("TiskPrehledy.DB#Smaz*.pts#M#VymazZak#1##");

// The text of a PDF, page by page, as pdftotext lays it out; runs of blanks
// made one, so a test reads words rather than column positions.
inline QStringList pdfPages(const QString& path)
{
    QProcess pdftotext;
    pdftotext.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    if (!pdftotext.waitForFinished(60000) || pdftotext.exitCode() != 0) {
        ADD_FAILURE() << "pdftotext (poppler-utils) failed on " << path.toStdString() << ": "
                      << pdftotext.readAllStandardError().toStdString() << pdftotext.errorString().toStdString();
        return {};
    }
    QStringList pages = QString::fromUtf8(pdftotext.readAllStandardOutput()).split(QLatin1Char('\f'));
    if (!pages.isEmpty() && pages.back().trimmed().isEmpty())
        pages.removeLast();
    static const QRegularExpression blanks(QStringLiteral("[ \\t]+"));
    for (QString& page : pages)
        page.replace(blanks, QStringLiteral(" "));
    return pages;
}

// The line of a page that holds a text, or empty.
inline QString lineWith(const QString& page, const QString& text)
{
    for (const QString& line : page.split(QLatin1Char('\n'))) {
        if (line.contains(text))
            return line;
    }
    return {};
}

inline QString collapsed(QString text)
{
    static const QRegularExpression blanks(QStringLiteral("[ \\t]+"));
    return text.replace(blanks, QStringLiteral(" ")).trimmed();
}

// An installation (the demo lot of 9.12.2024 when asked for) whose
// scratch table the system's own printing code writes, and the print
// program reading it.
class PrintFixture : public ::testing::Test {
protected:
    explicit PrintFixture(Engine engine = Engine::Files) : inst(kDemoDay, engine) {}

    TestInstallation inst;
    QTemporaryDir out;

    void fillDemo()
    {
        tools::fillDemoData(inst.dataDirectory(), kDemoDay);
        inst.reloadContext();
    }

    Printouts printouts{inst};

    print::WatchPrint watchPrint() { return printouts.watchPrint(); }
    void writeDiscountList() { printouts.discountList(); }
    QStringList writeExpiryList(watch::ExpiryWatch::Kind kind) { return printouts.expiryList(kind); }
    void writeProtocol(const QString& mode, const QString& typed, bool buyout, const QString& reason)
    {
        printouts.protocol(mode, typed, buyout, reason);
    }

    // The print program of this installation in its own session, as a start
    // from PD "Print/Print_Taliso.exe" sees it.
    print::PrintProgram printProgram(print::PrintProgram::Preview preview = {})
    {
        return print::PrintProgram(m_printSession, inst.programDirectory(), inst.clock, inst.dialogs,
                                   std::move(preview));
    }

    // The pages of the report the parameter names, written as PDF.
    QStringList render(const QString& parameter, const QString& name = QStringLiteral("report.pdf"))
    {
        const QString path = out.filePath(name);
        print::savePdf(printProgram().prepare(parameter), path);
        return pdfPages(path);
    }

    // Links the built print program where the main program starts it.
    QString installPrintProgram()
    {
        QDir().mkpath(inst.programDirectory() + "Print");
        const QString link = inst.programDirectory() + "Print/Print_Taliso.exe";
        if (!QFile::exists(link))
            QFile::link(QStringLiteral(VIGILO_BUILD_DIR "/vigilo-print"), link);
        return link;
    }

private:
    store::Session m_printSession;
};

} // namespace vigilo::test
