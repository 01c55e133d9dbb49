#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

namespace vigilo::test {

// One run of the vigilo-admin built beside the tests.
struct AdminRun {
    int status = -1;
    QString out;
    QString err;
};

// A run that does not end within the limit is killed and fails with status -1.
inline AdminRun admin(const QStringList& arguments, int limitMs = 60000)
{
    QProcess p;
    p.start(QStringLiteral(VIGILO_BUILD_DIR "/vigilo-admin"), arguments);
    AdminRun run;
    if (!p.waitForFinished(limitMs)) {
        p.kill();
        p.waitForFinished();
        run.err = QStringLiteral("vigilo-admin did not finish");
        return run;
    }
    run.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    run.out = QString::fromUtf8(p.readAllStandardOutput());
    run.err = QString::fromUtf8(p.readAllStandardError());
    return run;
}

} // namespace vigilo::test
