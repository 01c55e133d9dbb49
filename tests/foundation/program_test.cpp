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
        prg = dir.path() + "/PRG/";
        ASSERT_TRUE(QFile::link(buildDir() + "/vigilo", prg + "vigilo"));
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
