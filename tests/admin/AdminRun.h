#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

#include <optional>

#include <sys/stat.h>

namespace vigilo::test {

// One run of the vigilo-admin built beside the tests.
struct AdminRun {
    int status = -1;
    QString out;
    QString err;
    bool killed = false; // ended by a signal (the crash shim's SIGKILL)
};

// How a run is started besides its arguments.
struct AdminSetup {
    QStringList environment;     // NAME=VALUE added to the test's own
    std::optional<mode_t> umask; // the child's umask
};

// A run that does not end within the limit is killed and fails with status -1.
inline AdminRun admin(const QStringList& arguments, int limitMs = 60000, const AdminSetup& setup = {})
{
    QProcess p;
    if (!setup.environment.isEmpty()) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const QString& variable : setup.environment)
            environment.insert(variable.section(QLatin1Char('='), 0, 0), variable.section(QLatin1Char('='), 1));
        p.setProcessEnvironment(environment);
    }
    if (setup.umask) {
        const mode_t mask = *setup.umask;
        p.setChildProcessModifier([mask] { ::umask(mask); });
    }
    p.start(QStringLiteral(VIGILO_BUILD_DIR "/vigilo-admin"), arguments);
    AdminRun run;
    if (!p.waitForFinished(limitMs)) {
        p.kill();
        p.waitForFinished();
        run.err = QStringLiteral("vigilo-admin did not finish");
        return run;
    }
    run.killed = p.exitStatus() != QProcess::NormalExit;
    run.status = run.killed ? -1 : p.exitCode();
    run.out = QString::fromUtf8(p.readAllStandardOutput());
    run.err = QString::fromUtf8(p.readAllStandardError());
    return run;
}

// The same run with the crash shim preloaded, killed (SIGKILL) just before its
// k-th call that changes a file; k = 0 counts the calls of a whole run instead
// (into countFile).
inline AdminRun adminKilledAt(const QStringList& arguments, int k, const QString& countFile = {})
{
    AdminSetup setup;
    setup.environment = {QStringLiteral("LD_PRELOAD=" VIGILO_BUILD_DIR "/vigilo_crash_shim.so"),
                         QStringLiteral("VIGILO_CRASH_ARMED=1")};
    if (k > 0)
        setup.environment << QStringLiteral("VIGILO_CRASH_AT=%1").arg(k);
    else
        setup.environment << QStringLiteral("VIGILO_CRASH_COUNT=") + countFile;
    return admin(arguments, 60000, setup);
}

} // namespace vigilo::test
