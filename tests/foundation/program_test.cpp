// Drives the real program against an installation made by vigilo-admin.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QString buildDir()
{
    return QStringLiteral(VIGILO_BUILD_DIR);
}

class ProgramTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString prg;

    void SetUp() override
    {
        ASSERT_EQ(QProcess::execute(buildDir() + "/vigilo-admin", {"init", dir.path()}), 0);
        // init links the program built beside it into the program directory.
        prg = dir.path() + "/PRG/";
    }

    // Runs the program; a window left open would keep it running past the limit.
    int run(const QString& argument, bool* finished)
    {
        QProcess p;
        p.setProgram(prg + "vigilo");
        p.setArguments({argument});
        p.setWorkingDirectory(prg);
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        p.setProcessEnvironment(env);
        p.start();
        *finished = p.waitForFinished(15000);
        if (!*finished) {
            p.kill();
            p.waitForFinished();
        }
        return p.exitCode();
    }
};

} // namespace

TEST_F(ProgramTest, EndsAtOnceWithoutAWindow)
{
    for (const QString& argument : {QString(), QStringLiteral("*x"), QStringLiteral("HLIDANI")}) {
        bool finished = false;
        EXPECT_EQ(run(argument, &finished), 0) << argument.toStdString();
        EXPECT_TRUE(finished) << argument.toStdString();
    }
}

// The package's, the manual pages' and every program's version are one; a
// person asks for it on a terminal, where there may be no display.
TEST(ProgramVersion, EveryProgramAnswersWithoutADisplay)
{
    auto env = QProcessEnvironment::systemEnvironment();
    for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(variable);
    for (const QString program : {"vigilo", "vigilo-print", "vigilo-admin"}) {
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(buildDir() + "/" + program, {"--version"});
        ASSERT_TRUE(p.waitForFinished(15000)) << program.toStdString();
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << program.toStdString();
        EXPECT_EQ(p.exitCode(), 0) << program.toStdString();
        EXPECT_EQ(p.readAllStandardOutput().toStdString(), program.toStdString() + " " VIGILO_VERSION "\n");
        EXPECT_EQ(p.readAllStandardError().toStdString(), "") << program.toStdString();
    }
}

// Qt's end destroys fontconfig's configuration, which fontconfig loads when
// first asked: a run that drew no text must not load it at its end
// (FC_DEBUG=1024 has fontconfig say every configuration file it loads).
TEST_F(ProgramTest, ARunThatDrewNoTextLoadsNoFontConfiguration)
{
    struct Case {
        QString program;
        QStringList arguments;
        int status;
    };
    const QString pdf = dir.filePath("nic.pdf");
    const std::vector<Case> cases = {
        {prg + "vigilo", {QString()}, 0},
        // An unknown report to a PDF file: said on standard error, no window.
        {buildDir() + "/vigilo-print", {"TiskPrehledy.DB#Hl*.pts#M#Zadna#1##", "--pdf", pdf}, 2},
    };
    for (const Case& c : cases) {
        QProcess p;
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("FC_DEBUG", "1024");
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(prg);
        p.start(c.program, c.arguments);
        ASSERT_TRUE(p.waitForFinished(15000)) << c.program.toStdString();
        EXPECT_EQ(p.exitCode(), c.status) << c.program.toStdString();
        const QString said = QString::fromLocal8Bit(p.readAllStandardOutput());
        EXPECT_FALSE(said.contains("config file")) << c.program.toStdString() << "\n" << said.left(300).toStdString();
    }
}
