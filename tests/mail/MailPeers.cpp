/*
 * Runs a throwaway SMTP server as a Python child process and reads what it receives. The SmtpPeer
 * constructor picks a free port, builds the script's arguments from the options, and returns only
 * once that port accepts connections; the destructor stops the process. messages() lists the
 * stored .eml files, and ReceivedMail::read turns one of them into JSON parts through a second
 * script. Every external tool runs through run(), which throws instead of returning partial
 * output.
 */
#include "MailPeers.h"

#include "ExchangeServers.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

#include <algorithm>
#include <stdexcept>

namespace vigilo::test {

namespace {

// Maps each behaviour to the word the script expects; the return after the switch covers a value
// outside the enum.
const char* behaviourWord(SmtpPeer::Behaviour behaviour)
{
    switch (behaviour) {
    case SmtpPeer::Behaviour::Accept:
        return "accept";
    case SmtpPeer::Behaviour::RejectRecipient:
        return "reject-rcpt";
    case SmtpPeer::Behaviour::RejectData:
        return "reject-data";
    case SmtpPeer::Behaviour::StallData:
        return "stall-data";
    case SmtpPeer::Behaviour::Silent:
        return "silent";
    }
    return "accept";
}

// Waits up to 60 s, then throws on a timeout, a crash or a nonzero exit, naming the command and
// its standard error, so callers only ever see standard output of a successful run.
QString run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        throw std::runtime_error((program + QLatin1Char(' ') + arguments.join(QLatin1Char(' ')) + QStringLiteral(": ")
                                  + QString::fromUtf8(process.readAllStandardError()))
                                     .toStdString());
    return QString::fromUtf8(process.readAllStandardOutput());
}

} // namespace

SmtpPeer::SmtpPeer(Options options) : m_options(std::move(options))
{
    m_port = freePort();
    const TestCertificates& certificates = TestCertificates::get();
    QStringList arguments{QStringLiteral(MAIL_TEST_DIR "/smtp_peer.py"), QString::number(m_port), m_dir.path(),
                          QStringLiteral("--behaviour"), QString::fromLatin1(behaviourWord(m_options.behaviour))};
    // The certificate and key are the other host's pair when certificateForOtherHost is set, so a
    // client checking the name fails.
    if (m_options.tls != Tls::None) {
        arguments << QStringLiteral("--tls")
                  << (m_options.tls == Tls::Smtps ? QStringLiteral("smtps") : QStringLiteral("starttls"))
                  << QStringLiteral("--cert")
                  << (m_options.certificateForOtherHost ? certificates.otherHostCert : certificates.serverCert)
                  << QStringLiteral("--key")
                  << (m_options.certificateForOtherHost ? certificates.otherHostKey : certificates.serverKey);
    }
    if (!m_options.login.isEmpty())
        arguments << QStringLiteral("--login") << m_options.login;
    m_process = std::make_unique<QProcess>();
    // Merged so that the start-up error below carries whatever the script printed on either
    // stream.
    m_process->setProcessChannelMode(QProcess::MergedChannels);
    m_process->start(QStringLiteral("/usr/bin/python3"), arguments);
    // A started process is not yet a server: the peer counts as up only when its port answers,
    // within 15 s.
    if (!m_process->waitForStarted(5000) || !waitForPort(m_port, 15000))
        throw std::runtime_error(("the mail server did not start: " + QString::fromLocal8Bit(m_process->readAll()))
                                     .toStdString());
}

SmtpPeer::~SmtpPeer()
{
    // Asks first, kills only if the process is still running after 5 s.
    m_process->terminate();
    if (!m_process->waitForFinished(5000)) {
        m_process->kill();
        m_process->waitForFinished(5000);
    }
}

QString SmtpPeer::url() const
{
    return QStringLiteral("%1://127.0.0.1:%2")
        .arg(m_options.tls == Tls::Smtps ? QStringLiteral("smtps") : QStringLiteral("smtp"))
        .arg(m_port);
}

QStringList SmtpPeer::messages() const
{
    QStringList files = QDir(m_dir.path()).entryList({QStringLiteral("*.eml")}, QDir::Files);
    // Numeric order of the part before the first dot, so "10.eml" follows "9.eml" where a text
    // sort would put it first.
    std::sort(files.begin(), files.end(), [](const QString& a, const QString& b) {
        return a.section(QLatin1Char('.'), 0, 0).toInt() < b.section(QLatin1Char('.'), 0, 0).toInt();
    });
    QStringList paths;
    for (const QString& file : files)
        paths << m_dir.filePath(file);
    return paths;
}

QStringList ReceivedMail::attachmentPaths() const
{
    QStringList paths;
    for (const QJsonValue& attachment : parts.value("attachments").toArray())
        paths << attachment.toObject().value("path").toString();
    return paths;
}

ReceivedMail ReceivedMail::read(const QString& emlPath)
{
    // The script saves the attachments into this directory beside the message, and their paths
    // come back in the JSON.
    const QString outdir = emlPath + QStringLiteral(".parts");
    QDir().mkpath(outdir);
    ReceivedMail mail;
    const QString json = run(QStringLiteral("/usr/bin/python3"), {QStringLiteral(MAIL_TEST_DIR "/read_mail.py"), emlPath, outdir});
    mail.parts = QJsonDocument::fromJson(json.toUtf8()).object();
    QFile file(emlPath);
    // Latin-1 maps every byte to one character, keeping the message undecoded; if the file cannot
    // be opened, raw stays empty.
    if (file.open(QIODevice::ReadOnly))
        mail.raw = QString::fromLatin1(file.readAll());
    return mail;
}

QString pdfText(const QString& path)
{
    // Built once; only spaces and tabs are collapsed, so the layout's line breaks stay.
    static const QRegularExpression blanks(QStringLiteral("[ \\t]+"));
    return run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")})
        .replace(blanks, QStringLiteral(" "));
}

} // namespace vigilo::test
