#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QThread>

namespace vigilo::test {

// A stand-in for PD "Print\Print_Taliso.exe": a shell script that writes
// the parameter text it was started with into a file beside itself.
class PrintProgramStandIn {
public:
    explicit PrintProgramStandIn(const QString& programDirectory)
        : m_directory(programDirectory + QStringLiteral("Print/"))
    {
        QDir().mkpath(m_directory);
        const QString script = m_directory + QStringLiteral("Print_Taliso.exe");
        QFile file(script);
        file.open(QIODevice::WriteOnly);
        file.write("#!/bin/sh\nprintf '%s' \"$1\" > \"$(dirname \"$0\")/started.tmp\"\n"
                   "mv \"$(dirname \"$0\")/started.tmp\" \"$(dirname \"$0\")/started.txt\"\n");
        file.close();
        file.setPermissions(file.permissions() | QFileDevice::ExeOwner | QFileDevice::ExeUser);
    }

    // The parameter text of the last start, waiting a while for the detached
    // program to run; empty when it was not started.
    QString parameterText() const
    {
        const QString path = m_directory + QStringLiteral("started.txt");
        QDeadlineTimer deadline(10000);
        while (!QFile::exists(path) && !deadline.hasExpired())
            QThread::msleep(20);
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll());
    }

    bool wasStarted() const { return QFile::exists(m_directory + QStringLiteral("started.txt")); }
    void forget() const { QFile::remove(m_directory + QStringLiteral("started.txt")); }

private:
    QString m_directory;
};

} // namespace vigilo::test
