// The print program as the main program starts it: its parameter text, its
// command line, its answers to bad input and its preview window.
#include "PrintFixture.h"

#include "print/program/PreviewWindow.h"
#include "print/program/PrintRequest.h"
#include "print/program/ScratchRows.h"
#include "store/Table.h"

#include <QApplication>
#include <QPrintPreviewWidget>
#include <QToolBar>

using namespace vigilo;
using print::PrintCommand;
using print::PrintError;
using print::PrintRequest;
using print::ReportKind;

namespace {

// Outcome of one child run: status stays -1 unless the process ended normally, and err holds its
// standard error or a note that it timed out.
struct ProgramRun {
    int status = -1;
    QString err;
};

// The built print program started as the main program starts it, through
// the link in PD "Print", with its output going to a PDF.
ProgramRun runPrintProgram(const QString& program, const QStringList& arguments, const QString& pdfVariable = {})
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The offscreen platform lets the program's Qt GUI start without a display.
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    // An inherited VIGILO_PRINT_PDF is dropped first, so only a call that passes pdfVariable gets
    // an output path from the environment.
    environment.remove("VIGILO_PRINT_PDF");
    if (!pdfVariable.isEmpty())
        environment.insert("VIGILO_PRINT_PDF", pdfVariable);
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    ProgramRun run;
    // After 60 seconds the process is killed and waited for again so it is reaped; status is left
    // at -1.
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        run.err = "the print program did not finish";
        return run;
    }
    // A crash maps to -1, since exitCode() then carries no meaning and could look like a status
    // the tests expect.
    run.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

class PrintProgramTest : public test::PrintFixture {};

// The same fixture with its installation on Engine::Server.
class PrintProgramOnServer : public test::PrintFixture {
protected:
    PrintProgramOnServer() : PrintFixture(test::Engine::Server) {}
    void SetUp() override { VIGILO_SKIP_WITHOUT_SERVER(inst); }
};

} // namespace

TEST(PrintRequestTest, ReadsTheFourParameterTextsOfTheSystem)
{
    // The four parameter texts the system writes; each names the scratch table TiskPrehledy.DB and
    // they differ in the report name, the fourth #-separated item.
    const std::pair<QString, ReportKind> known[] = {{test::kDiscountParameter, ReportKind::DiscountList},
                                                    {test::kExpiryParameter, ReportKind::ExpiryList},
                                                    {test::kStornoParameter, ReportKind::StornoProtocol},
                                                    {test::kDeletionParameter, ReportKind::DeletionProtocol}};
    for (const auto& [text, kind] : known) {
        const PrintRequest request = PrintRequest::parse(text);
        EXPECT_EQ(request.report, kind) << text.toStdString();
        EXPECT_EQ(request.tableName, "TiskPrehledy.DB");
    }
    // The template mask is the second item, here "Stor*.pts".
    EXPECT_EQ(PrintRequest::parse(test::kStornoParameter).templateMask, "Stor*.pts");
}

TEST(PrintRequestTest, RefusesOtherShapesUnknownReportsAndPathsAsTableNames)
{
    struct Case {
        QString text;
        QString message;
    };
    // Splitting on "#" counts items: four in the first text, one in the empty text and eight when
    // a separator is added, each against the seven required. The report name is echoed exactly as
    // written, "%2" included, and parent paths, backslash paths, absolute paths, ".." and an empty
    // name are all refused as table names.
    const Case cases[] = {
        {"TiskPrehledy.DB#Hl*.pts#M#Hlid_Slev",
         "Parametr tisku \"TiskPrehledy.DB#Hl*.pts#M#Hlid_Slev\" nemá sedm položek oddělených znakem \"#\" (má jich 4)."},
        {"", "Parametr tisku \"\" nemá sedm položek oddělených znakem \"#\" (má jich 1)."},
        {"TiskPrehledy.DB#Hl*.pts#M#Hlid_Slev#1###",
         "Parametr tisku \"TiskPrehledy.DB#Hl*.pts#M#Hlid_Slev#1###\" nemá sedm položek oddělených znakem \"#\" (má jich 8)."},
        {"TiskPrehledy.DB#Hl*.pts#M#Hlid_Ruceni#1##",
         "Neznámá tisková sestava \"Hlid_Ruceni\". Tiskový program zná sestavy Hlid_Slev, Hlid_STK, StornoProd a VymazZak."},
        {"TiskPrehledy.DB#Hl*.pts#M#%2#1##",
         "Neznámá tisková sestava \"%2\". Tiskový program zná sestavy Hlid_Slev, Hlid_STK, StornoProd a VymazZak."},
        {"../DATA2/Prehledy.DB#Hl*.pts#M#Hlid_Slev#1##", "\"../DATA2/Prehledy.DB\" není název tabulky v adresáři dat."},
        {"..\\Prehledy.DB#Hl*.pts#M#Hlid_Slev#1##", "\"..\\Prehledy.DB\" není název tabulky v adresáři dat."},
        {"/etc/passwd#Hl*.pts#M#Hlid_Slev#1##", "\"/etc/passwd\" není název tabulky v adresáři dat."},
        {"..#Hl*.pts#M#Hlid_Slev#1##", "\"..\" není název tabulky v adresáři dat."},
        {"#Hl*.pts#M#Hlid_Slev#1##", "\"\" není název tabulky v adresáři dat."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        try {
            PrintRequest::parse(c.text);
            ADD_FAILURE() << "accepted";
        } catch (const PrintError& error) {
            // Every refusal here carries BadParameter; only the Czech text is compared exactly,
            // while the Slovak one merely has to be non-empty.
            EXPECT_EQ(error.status(), PrintError::BadParameter);
            EXPECT_EQ(error.message(environment::Language::Czech), c.message);
            EXPECT_FALSE(error.message(environment::Language::Slovak).isEmpty());
        }
    }
}

TEST(PrintCommandTest, ThePdfComesFromTheOptionOrTheEnvironment)
{
    struct Case {
        QStringList arguments;
        QString variable;
        bool valid;
        QString parameter;
        QString pdf;
    };
    // A --pdf option wins over the variable and may stand before or after the parameter text.
    // Invalid: no parameter, --pdf without a file, two parameter texts with no PDF to go to, and
    // --pdf given twice; with a PDF from either source, several texts are kept in order.
    const Case cases[] = {
        {{test::kDiscountParameter}, "", true, test::kDiscountParameter, ""},
        {{test::kDiscountParameter}, "/tmp/a.pdf", true, test::kDiscountParameter, "/tmp/a.pdf"},
        {{"--pdf", "b.pdf", test::kExpiryParameter}, "/tmp/a.pdf", true, test::kExpiryParameter, "b.pdf"},
        {{test::kExpiryParameter, "--pdf", "b.pdf"}, "", true, test::kExpiryParameter, "b.pdf"},
        {{}, "", false, "", ""},
        {{test::kExpiryParameter, "--pdf"}, "", false, "", ""},
        // A preview shows one printout; a PDF may hold several.
        {{test::kExpiryParameter, test::kDiscountParameter}, "", false, "", ""},
        {{test::kExpiryParameter, test::kDiscountParameter, "--pdf", "c.pdf"}, "", true,
         test::kExpiryParameter + QStringLiteral("|") + test::kDiscountParameter, "c.pdf"},
        {{test::kExpiryParameter, test::kDiscountParameter}, "/tmp/a.pdf", true,
         test::kExpiryParameter + QStringLiteral("|") + test::kDiscountParameter, "/tmp/a.pdf"},
        {{"--pdf", "a.pdf", "--pdf", "b.pdf", test::kExpiryParameter}, "", false, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        const PrintCommand command = PrintCommand::parse(c.arguments, c.variable);
        EXPECT_EQ(command.valid, c.valid);
        if (c.valid) {
            // Joined with "|" so the list compares as one string, e.g. two texts A and B become
            // "A|B".
            EXPECT_EQ(command.parameterTexts.join('|'), c.parameter);
            EXPECT_EQ(command.pdfPath, c.pdf);
        }
    }
}

TEST_F(PrintProgramTest, BadInputGetsAMessageAndItsExitStatusAndNoPdf)
{
    // Links the built program into PD "Print", so each run below starts it the way the main
    // program does.
    const QString program = installPrintProgram();
    const QString scratch = inst.dataDirectory() + "TiskPrehledy.DB";
    struct Case {
        const char* name;
        std::function<void()> prepare;
        QStringList arguments; // the PDF path follows
        int status;
        QString message;
    };
    // Each case's prepare builds the data directory's state, and the PDF option is appended when
    // the case runs. "empty table" writes a deletion protocol for order 999/24 with no overview
    // row, "another layout" writes an expiry list but asks for the discount report, and "damaged
    // table" writes 4096 bytes of "x" in the table's place.
    const Case cases[] = {
        {"no table", [] {}, {test::kDiscountParameter}, PrintError::BadTable,
         "Tabulka tisku " + scratch + " neexistuje."},
        {"too few fields", [] {}, {"TiskPrehledy.DB#Hl*.pts#M"}, PrintError::BadParameter,
         "nemá sedm položek oddělených znakem \"#\" (má jich 3)"},
        {"unknown report", [] {}, {"TiskPrehledy.DB#Hl*.pts#M#Hlid_X#1##"}, PrintError::BadParameter,
         "Neznámá tisková sestava \"Hlid_X\""},
        {"no parameter", [] {}, {}, PrintError::BadParameter, "Tiskový program se spouští s jedním parametrem"},
        // A protocol of an order without an overview row leaves the table empty.
        {"empty table", [this] { writeProtocol("SMAZAT", "999/24", false, ""); }, {test::kDeletionParameter},
         PrintError::BadTable, "Tabulka tisku " + scratch + " je prázdná, není co tisknout."},
        {"another layout", [this] { watchPrint().writeExpiryList({"", "a line"}); }, {test::kDiscountParameter},
         PrintError::BadTable, "Tabulka tisku " + scratch + " nemá strukturu sestavy Hlid_Slev: chybí pole CIS_ZAK."},
        {"a protocol table for a list", [this] { writeProtocol("STORNO", "999/24", false, ""); },
         {test::kExpiryParameter}, PrintError::BadTable, "nemá strukturu sestavy Hlid_STK: chybí pole PORADI."},
        {"damaged table",
         [scratch] {
             QFile file(scratch);
             file.open(QIODevice::WriteOnly);
             file.write(QByteArray(4096, 'x'));
         },
         {test::kExpiryParameter}, PrintError::BadTable, "Tabulku tisku " + scratch + " nelze otevřít:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removed before every case, so a table left by an earlier case can neither satisfy nor
        // spoil the next one.
        QFile::remove(scratch);
        c.prepare();
        // One PDF path per case, named after it, checked afterwards to be absent.
        const QString pdf = out.filePath(QString::fromLatin1(c.name) + ".pdf");
        const ProgramRun run = runPrintProgram(program, c.arguments + QStringList{"--pdf", pdf});
        EXPECT_EQ(run.status, c.status) << run.err.toStdString();
        // Only a fragment is compared, so the message may carry more text around it.
        EXPECT_TRUE(run.err.contains(c.message)) << run.err.toStdString();
        EXPECT_FALSE(QFile::exists(pdf));
    }

    // A PDF that cannot be written: the report is fine, the place is not.
    watchPrint().writeExpiryList({"", "a line"});
    // The directories "missing/dir" do not exist under out, so only the writing of the PDF can
    // fail.
    const QString nowhere = out.filePath("missing/dir/list.pdf");
    const ProgramRun run = runPrintProgram(program, {test::kExpiryParameter, "--pdf", nowhere});
    EXPECT_EQ(run.status, PrintError::NoOutput);
    EXPECT_TRUE(run.err.contains("Soubor PDF " + nowhere + " nelze zapsat.")) << run.err.toStdString();
}

TEST_F(PrintProgramTest, StartedThroughItsLinkItFindsTheInstallationsScratchTable)
{
    // The current environment is DATA3; the scratch table is still ZURUV1's.
    inst.writeFile("PRG\\Route.ddd", {inst.dataDirectory("DATA3"), "ZURUV3", "Firma 3"});
    inst.setSetting("Ostatni", "Mena", "Sk", "DATA3"); // the language is the current environment's
    // Lines of an expiry list: an empty first line, a header, a 96-dash rule and one vehicle;
    // pdftotext collapses the run of blanks, so the row is looked for as "1/24 Škoda Fabia".
    watchPrint().writeExpiryList({"", "Čís.zak.  Značka, typ", QString(96, '-'), "1/24      Škoda Fabia"});
    const QString program = installPrintProgram();

    const QString byOption = out.filePath("by-option.pdf");
    ProgramRun run = runPrintProgram(program, {test::kExpiryParameter, "--pdf", byOption});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    QStringList pages = test::pdfPages(byOption);
    ASSERT_EQ(pages.size(), 1);
    EXPECT_TRUE(pages[0].contains("1/24 Škoda Fabia"));
    // Slovak wording, following the Sk currency set for DATA3 above.
    EXPECT_TRUE(pages[0].contains("Počet vozidiel: 1"));

    // The variable stands for --pdf, so a start by the main program writes a file.
    const QString byVariable = out.filePath("by-variable.pdf");
    run = runPrintProgram(program, {test::kExpiryParameter}, byVariable);
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    // Same page text as the run with --pdf, so the variable changes only where the output goes.
    EXPECT_EQ(test::pdfPages(byVariable), pages);
}

// The page sizes of a PDF in points, as pdfinfo reports them: "842x595" for A4 across.
QStringList pdfPageSizes(const QString& path)
{
    // Pages 1 to 99 are asked for, so a longer PDF yields at most 99 sizes.
    QProcess pdfinfo;
    pdfinfo.start(QStringLiteral("pdfinfo"), {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                                              QStringLiteral("99"), path});
    if (!pdfinfo.waitForFinished(60000) || pdfinfo.exitCode() != 0)
        return {QStringLiteral("pdfinfo failed")};
    QStringList sizes;
    // Takes width and height from a line such as "Page 1 size: 841.89 x 595.28 pts" and rounds
    // each, giving "842x595".
    static const QRegularExpression size(QStringLiteral("^Page +\\d+ size: +([0-9.]+) x ([0-9.]+)"));
    for (const QString& line : QString::fromUtf8(pdfinfo.readAllStandardOutput()).split('\n')) {
        const QRegularExpressionMatch match = size.match(line);
        if (match.hasMatch())
            sizes << QStringLiteral("%1x%2").arg(qRound(match.captured(1).toDouble())).arg(qRound(match.captured(2).toDouble()));
    }
    return sizes;
}

// A PDF of several printouts (the morning mail's lists): each from a page of
// its own, in its own orientation; one that cannot be made leaves no PDF at all.
TEST_F(PrintProgramTest, SeveralParameterTextsMakeOnePdfOfTheirReportsInTurn)
{
    fillDemo();
    print::WatchPrint writer = watchPrint();
    // The two lists go to tables of their own, TiskJinde1.DB and TiskJinde2.DB, instead of
    // TiskPrehledy.DB.
    writer.setTarget({QStringLiteral("TiskJinde1.DB"), true});
    // runQuery fills QueryPrehledy, which writeDiscountList then reads.
    watch::DiscountWatch(*inst.data, inst.context.settings, inst.clock).runQuery();
    writer.writeDiscountList(inst.data->QueryPrehledy);
    writer.setTarget({QStringLiteral("TiskJinde2.DB"), true});
    writer.writeExpiryList({"", "Čís.zak.  Značka, typ", QString(96, '-'), "1/24      Škoda Fabia"});
    const QString discounts = "TiskJinde1.DB#Hl*.pts#M#Hlid_Slev#1##";
    const QString expiries = "TiskJinde2.DB#Hl*.pts#M#Hlid_STK#1##";
    const QString program = installPrintProgram();

    const QString both = out.filePath("both.pdf");
    // Two parameter texts and one PDF: the reports follow in argument order.
    ProgramRun run = runPrintProgram(program, {discounts, expiries, "--pdf", both});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    const QStringList pages = test::pdfPages(both);
    ASSERT_EQ(pages.size(), 2);
    EXPECT_TRUE(pages[0].contains("Přehled slev vozidel"));
    // "31/24" comes from the demo data on the discount page; its absence from page 2 shows each
    // report keeps to its own page.
    EXPECT_TRUE(pages[0].contains("31/24"));
    EXPECT_TRUE(pages[1].contains("1/24 Škoda Fabia"));
    EXPECT_FALSE(pages[1].contains("31/24"));
    // Landscape A4 for the discount list, portrait for the expiry list.
    EXPECT_EQ(pdfPageSizes(both), (QStringList{"842x595", "595x842"}));
    // The scratch table of the workstations' printouts was never touched.
    EXPECT_FALSE(QFile::exists(inst.dataDirectory() + "TiskPrehledy.DB"));

    const QString broken = out.filePath("broken.pdf");
    // The second text names TiskNikde.DB, which nothing wrote; the first report is fine, yet no
    // PDF may appear.
    run = runPrintProgram(program, {discounts, "TiskNikde.DB#Hl*.pts#M#Hlid_STK#1##", "--pdf", broken});
    EXPECT_EQ(run.status, PrintError::BadTable);
    EXPECT_FALSE(QFile::exists(broken));
}

TEST_F(PrintProgramTest, WithoutAPdfTheReportGoesToThePreviewAndProblemsToAMessageBox)
{
    fillDemo();
    writeDiscountList();
    QString previewed;
    // Stands in for the preview window and records the title of the report it was given.
    auto preview = [&previewed](const print::Report& report) { previewed = report.title; };
    // No --pdf and an empty variable, so the report goes to the preview.
    EXPECT_EQ(printProgram(preview).run({test::kDiscountParameter}, {}), 0);
    EXPECT_EQ(previewed, "Přehled slev vozidel");
    EXPECT_TRUE(inst.dialogs.shown.empty());

    struct Case {
        const char* currency;
        QString message;
        QString caption;
    };
    // The currency setting chooses the language: Kč gives Czech and Sk Slovak, for both the
    // warning text and its caption.
    const Case cases[] = {
        {"Kč", "Neznámá tisková sestava \"Hlid_X\". Tiskový program zná sestavy Hlid_Slev, Hlid_STK, StornoProd a "
               "VymazZak.", "Upozornění ..."},
        {"Sk", "Neznáma tlačová zostava \"Hlid_X\". Tlačový program pozná zostavy Hlid_Slev, Hlid_STK, StornoProd a "
               "VymazZak.", "Upozornenie ..."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.currency);
        inst.setSetting("Ostatni", "Mena", c.currency);
        inst.dialogs.clear();
        previewed.clear();
        // An unknown report name: the status is returned, nothing is previewed and exactly one
        // warning is shown.
        EXPECT_EQ(printProgram(preview).run({"TiskPrehledy.DB#Hl*.pts#M#Hlid_X#1##"}, {}), PrintError::BadParameter);
        EXPECT_TRUE(previewed.isEmpty());
        ASSERT_EQ(inst.dialogs.shown.size(), 1u);
        EXPECT_EQ(inst.dialogs.shown[0].kind, test::ScriptedDialogs::Kind::Warning);
        EXPECT_EQ(inst.dialogs.shown[0].text, c.message);
        EXPECT_EQ(inst.dialogs.shown[0].caption, c.caption);
    }
}

// A script asked for a PDF: whatever is wrong with the file named, it gets a
// status and the standard error, never a window that waits for somebody.
TEST_F(PrintProgramTest, APdfPathThatCannotBeUsedIsRefusedWithoutAWindow)
{
    fillDemo();
    writeDiscountList();
    // A directory under out, used below as a PDF path.
    QDir(out.path()).mkdir("a directory");
    struct Case {
        const char* what;
        QStringList arguments;
        QString variable;
        int status;
    };
    // Empty or blank file names and --pdf without a file are BadParameter; a directory or a name
    // ending in a separator pass parsing and fail as NoOutput. An empty option beside a set
    // variable is refused, not replaced by the variable.
    const Case cases[] = {
        {"an empty option", {test::kDiscountParameter, "--pdf", ""}, "", PrintError::BadParameter},
        {"blanks", {"--pdf", "   ", test::kDiscountParameter}, "", PrintError::BadParameter},
        {"an empty option beside the variable", {test::kDiscountParameter, "--pdf", ""}, out.filePath("v.pdf"),
         PrintError::BadParameter},
        {"a directory", {test::kDiscountParameter, "--pdf", out.filePath("a directory")}, "", PrintError::NoOutput},
        {"a name ending in a separator", {test::kDiscountParameter, "--pdf", out.filePath("x.pdf/")}, "",
         PrintError::NoOutput},
        {"an option without its file", {test::kDiscountParameter, "--pdf"}, "", PrintError::BadParameter},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        inst.dialogs.clear();
        bool previewed = false;
        const int status = printProgram([&previewed](const print::Report&) { previewed = true; }).run(c.arguments,
                                                                                                      c.variable);
        EXPECT_EQ(status, c.status);
        EXPECT_FALSE(previewed);
        EXPECT_TRUE(inst.dialogs.shown.empty());
        // v.pdf is the variable's path, which no case may fall back to.
        EXPECT_FALSE(QFile::exists(out.filePath("v.pdf")));
    }

    // The program itself: the message on the standard error, no preview to hang in.
    const ProgramRun run = runPrintProgram(installPrintProgram(), {test::kDiscountParameter, "--pdf", ""});
    EXPECT_EQ(run.status, PrintError::BadParameter) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains("Za volbou --pdf chybí název souboru PDF.")) << run.err.toStdString();
}

TEST_F(PrintProgramTest, ThePreviewShowsThePagesOnA4InTheReportsOrientation)
{
    fillDemo();
    struct Case {
        std::function<void()> write;
        QString parameter;
        QPageLayout::Orientation orientation;
    };
    const Case cases[] = {
        {[this] { writeDiscountList(); }, test::kDiscountParameter, QPageLayout::Landscape},
        {[this] { writeExpiryList(watch::ExpiryWatch::Kind::Stk); }, test::kExpiryParameter, QPageLayout::Portrait},
        {[this] { writeProtocol("STORNO", "50/24", false, "Důvod."); }, test::kStornoParameter, QPageLayout::Portrait},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.parameter.toStdString());
        c.write();
        // Each case's write replaces the scratch table before prepare reads it.
        const print::Report report = printProgram().prepare(c.parameter);
        print::PreviewWindow window(report, inst.dialogs);
        // Shown and given one pass of the event loop before the preview widget is looked up and
        // its pages counted.
        window.dialog().show();
        QApplication::processEvents();
        auto* pages = window.dialog().findChild<QPrintPreviewWidget*>();
        ASSERT_TRUE(pages);
        EXPECT_EQ(pages->pageCount(), 1);
        EXPECT_EQ(pages->orientation(), c.orientation);
        EXPECT_EQ(window.dialog().windowTitle(), report.title);
        // The save action is found by its object name, SavePdf.
        EXPECT_TRUE(window.dialog().findChild<QAction*>("SavePdf"));
        // Closed before the next case builds another window.
        window.dialog().close();
    }
}

// The scratch table is ZURUV1's: when that alias is on a server, the
// printing code writes it there and the print program reads it there.
TEST_F(PrintProgramOnServer, ReadsTheScratchTableWhereTheAliasKeepsItsTables)
{
    watchPrint().writeExpiryList({"", "Čís.zak.  Značka, typ", QString(96, '-'), "1/24      Škoda Fabia"});
    // Nothing in the data directory: on the server engine the table is written where the alias
    // keeps its tables.
    EXPECT_FALSE(QFile::exists(inst.dataDirectory() + "TiskPrehledy.DB"));
    // render prepares the report in this process and saves it as PDF through the fixture, without
    // the built program.
    const QStringList pages = render(test::kExpiryParameter);
    ASSERT_EQ(pages.size(), 1);
    EXPECT_TRUE(pages[0].contains("1/24 Škoda Fabia")) << pages[0].toStdString();
}
