/*
 * Test servers for file exchange: throwaway certificates made once with openssl, a ProFTPD
 * instance and a Python HTTP server, each on a free loopback port in its own temporary directory.
 * The ProFtpd constructor prepares the home directory, writes passwd, group and proftpd.conf,
 * starts proftpd in the foreground and waits until its port accepts connections. stop kills the
 * session children first, then the main process. When the tests run as root, files and directories
 * are handed to nobody so the server's user can use them. HttpFileServer serves its directory over
 * plain HTTP until it is destroyed.
 */
#include "ExchangeServers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <arpa/inet.h>
#include <csignal>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace vigilo::test {

namespace {

// The FTP user runs as nobody when the server starts as root.
constexpr uid_t kNobody = 65534;
// crypt() form of ProFtpd::password().
const char* const kPasswordHash =
    "$6$vigilo8$rq3X0.SehSC29bRdhnDU7HfbxsXzQl3N6jzV2muwn3DfE1EKGYFNrGg7LEO9ifHXwvF27bZtKOVU6WGHMctAX1";

// Runs a program in the given directory with its two output channels merged, waiting up to 60 s; a
// timeout, a crash or a nonzero exit throws with the command line and the output.
void run(const QString& program, const QStringList& arguments, const QString& directory)
{
    QProcess process;
    process.setWorkingDirectory(directory);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        throw std::runtime_error((program + QLatin1Char(' ') + arguments.join(QLatin1Char(' ')) + QStringLiteral(": ")
                                  + QString::fromLocal8Bit(process.readAll()))
                                     .toStdString());
}

// Throws unless the file opens truncated and every byte is written.
void writeText(const QString& path, const QByteArray& text)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text) != text.size())
        throw std::runtime_error(("cannot write " + path).toStdString());
}

// An authority and a certificate it signs for one subject name.
void makeAuthority(const QString& dir, const QString& name)
{
    // Self-signed for 30 days with an unencrypted key, written as name.key and name.crt in dir.
    run(QStringLiteral("openssl"),
        {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "30", "-subj", "/CN=Vigilo test " + name,
         "-keyout", name + ".key", "-out", name + ".crt"},
        dir);
}

// Needs ca.crt and ca.key in dir, so makeAuthority for "ca" must run first. The subjectAltName
// comes from the .ext file, and -CAcreateserial makes the serial file on first use.
void makeServerCertificate(const QString& dir, const QString& name, const QString& altName)
{
    writeText(dir + '/' + name + ".ext", ("subjectAltName=" + altName + "\n").toUtf8());
    run(QStringLiteral("openssl"),
        {"req", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=" + name, "-keyout", name + ".key", "-out",
         name + ".csr"},
        dir);
    run(QStringLiteral("openssl"),
        {"x509", "-req", "-in", name + ".csr", "-CA", "ca.crt", "-CAkey", "ca.key", "-CAcreateserial", "-days", "30",
         "-extfile", name + ".ext", "-out", name + ".crt"},
        dir);
}

// Sends SIGTERM and waits 5 s, then SIGKILL and another 5 s; returns false only when the process
// is still running after both.
bool stopProcess(QProcess& process)
{
    if (process.state() == QProcess::NotRunning)
        return true;
    process.terminate();
    if (process.waitForFinished(5000))
        return true;
    process.kill();
    return process.waitForFinished(5000);
}

} // namespace

const TestCertificates& TestCertificates::get()
{
    // Initialised on the first call only; later calls return the same paths. The directory is
    // static, so the files last until the program exits. "stranger" is a second self-signed
    // authority unrelated to ca, and "other" is signed by ca but names only a DNS host, not
    // 127.0.0.1.
    static const TestCertificates certificates = [] {
        static QTemporaryDir dir;
        const QString d = dir.path();
        makeAuthority(d, QStringLiteral("ca"));
        makeAuthority(d, QStringLiteral("stranger"));
        makeServerCertificate(d, QStringLiteral("server"), QStringLiteral("IP:127.0.0.1"));
        makeServerCertificate(d, QStringLiteral("other"), QStringLiteral("DNS:exchange.other.example"));
        // The server process may run as nobody; it only reads these.
        for (const QString& f : QDir(d).entryList(QDir::Files))
            QFile::setPermissions(d + '/' + f, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther | QFile::WriteOwner);
        QFile::setPermissions(d, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther
                                     | QFile::ExeOther | QFile::ReadGroup | QFile::ExeGroup);
        TestCertificates c;
        c.caFile = d + "/ca.crt";
        c.serverCert = d + "/server.crt";
        c.serverKey = d + "/server.key";
        c.otherHostCert = d + "/other.crt";
        c.otherHostKey = d + "/other.key";
        c.strangerCaFile = d + "/stranger.crt";
        return c;
    }();
    return certificates;
}

// Binding port 0 on loopback lets the kernel choose a port, which is read back before the socket
// closes; the result is 0 when the bind or the read fails. The port is released on return, so it
// is only known to have been free at that moment.
int freePort()
{
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof(address);
    int port = 0;
    if (::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0
        && ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(s);
    return port;
}

// Tries a TCP connect every 50 ms until one succeeds or the time is spent; 10000 ms allows up to
// 200 tries.
bool waitForPort(int port, int milliseconds)
{
    for (int waited = 0; waited < milliseconds; waited += 50) {
        const int s = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<uint16_t>(port));
        const bool up = ::connect(s, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
        ::close(s);
        if (up)
            return true;
        QThread::msleep(50);
    }
    return false;
}

// ---------------------------------------------------------------- ProFTPD

ProFtpd::ProFtpd(Options options) : m_options(options)
{
    // The temporary directory is opened to everyone, so a server running as nobody can reach home
    // below it.
    QFile::setPermissions(m_dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther
                                            | QFile::ExeOther | QFile::ReadGroup | QFile::ExeGroup);
    QDir().mkpath(home());
    handOver(home());
    start();
}

ProFtpd::~ProFtpd()
{
    stop();
}

QString ProFtpd::home() const
{
    return m_dir.path() + QStringLiteral("/home/");
}

// Does something only when the tests run as root: the path is chowned to nobody, and a failure
// throws.
void ProFtpd::handOver(const QString& path) const
{
    if (::getuid() == 0 && ::chown(QFile::encodeName(path).constData(), kNobody, kNobody) != 0)
        throw std::runtime_error(("cannot hand over " + path).toStdString());
}

void ProFtpd::putFile(const QString& relative, const QByteArray& bytes)
{
    const QString target = path(relative);
    writeText(target, bytes);
    handOver(target);
}

// Creates one component at a time, so every level is handed over and not only the last; empty
// components are skipped, so "a//b/" makes a and a/b.
void ProFtpd::makeDirectory(const QString& relative)
{
    QString walked = home();
    for (const QString& part : relative.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        walked += part + QLatin1Char('/');
        QDir().mkpath(walked);
        handOver(walked);
    }
}

QStringList ProFtpd::files(const QString& relative) const
{
    // File names only, hidden ones included, sorted by name.
    return QDir(path(relative)).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

void ProFtpd::writeConfiguration()
{
    const QString d = m_dir.path();
    const bool root = ::getuid() == 0;
    const uid_t uid = root ? kNobody : ::getuid();
    const gid_t gid = root ? kNobody : ::getgid();
    // The passwd line is user:hash:uid:gid::home:/bin/false, with home's trailing slash chopped.
    // As root the ids are nobody's, otherwise the current user's; both files are then made
    // readable by their owner alone.
    writeText(d + "/passwd", QStringLiteral("%1:%2:%3:%4::%5:/bin/false\n")
                                 .arg(user(), QString::fromLatin1(kPasswordHash))
                                 .arg(uid)
                                 .arg(gid)
                                 .arg(home().chopped(1))
                                 .toUtf8());
    writeText(d + "/group", QStringLiteral("ftp:x:%1:\n").arg(gid).toUtf8());
    QFile::setPermissions(d + "/passwd", QFile::ReadOwner | QFile::WriteOwner);
    QFile::setPermissions(d + "/group", QFile::ReadOwner | QFile::WriteOwner);
    const TestCertificates& c = TestCertificates::get();
    QString conf;
    conf += "ServerType standalone\nDefaultServer on\nServerName \"Vigilo exchange\"\n";
    // Listens only on loopback at m_port, with 31 passive ports starting at m_passive.
    conf += QStringLiteral("Port %1\nDefaultAddress 127.0.0.1\nSocketBindTight on\nUseIPv6 off\n").arg(m_port);
    conf += QStringLiteral("PassivePorts %1 %2\n").arg(m_passive).arg(m_passive + 30);
    conf += QStringLiteral("PidFile %1/proftpd.pid\nScoreboardFile %1/scoreboard\n").arg(d);
    conf += QStringLiteral("SystemLog %1/system.log\nTransferLog none\nWtmpLog off\n").arg(d);
    // With AllowOverwrite off, an upload cannot replace a file that already exists.
    conf += "UseReverseDNS off\nMaxInstances 20\nUmask 022\nAllowOverwrite off\n";
    conf += "<IfModule mod_delay.c>\nDelayEngine off\n</IfModule>\n";
    if (root)
        conf += "User nobody\nGroup nogroup\nDefaultRoot ~\n";
    conf += QStringLiteral("AuthOrder mod_auth_file.c\nAuthUserFile %1/passwd\nAuthGroupFile %1/group\n").arg(d);
    conf += "RequireValidShell off\n";
    if (m_options.retrieveKiloBytesPerSecond > 0)
        conf += QStringLiteral("TransferRate RETR %1\n").arg(m_options.retrieveKiloBytesPerSecond);
    // TLS becomes required on every session. certificateForOtherHost serves the certificate whose
    // subject names a host other than 127.0.0.1.
    if (m_options.tls) {
        const QString cert = m_options.certificateForOtherHost ? c.otherHostCert : c.serverCert;
        const QString key = m_options.certificateForOtherHost ? c.otherHostKey : c.serverKey;
        conf += "ModulePath /usr/lib/proftpd\nLoadModule mod_tls.c\n";
        conf += QStringLiteral("<IfModule mod_tls.c>\nTLSEngine on\nTLSLog %1/tls.log\n").arg(d);
        conf += "TLSProtocol TLSv1.2 TLSv1.3\nTLSRequired on\nTLSVerifyClient off\n";
        conf += "TLSOptions NoSessionReuseRequired\n";
        conf += QStringLiteral("TLSRSACertificateFile %1\nTLSRSACertificateKeyFile %2\n</IfModule>\n").arg(cert, key);
    }
    writeText(d + "/proftpd.conf", conf.toUtf8());
}

void ProFtpd::start()
{
    m_port = freePort();
    m_passive = freePort();
    // Keeps the 31-port passive range below the top port number.
    if (m_passive > 65000)
        m_passive = 40000;
    writeConfiguration();
    m_process = std::make_unique<QProcess>();
    m_process->setProcessChannelMode(QProcess::MergedChannels);
    m_process->start(QStringLiteral("proftpd"),
                     {"--nodaemon", "--quiet", "--config", m_dir.path() + "/proftpd.conf"});
    // When the process does not start or the port never answers, the error carries the process
    // output and the system log.
    if (!m_process->waitForStarted(5000) || !waitForPort(m_port, 10000)) {
        QFile log(m_dir.path() + "/system.log");
        log.open(QIODevice::ReadOnly);
        throw std::runtime_error(("ProFTPD did not start: " + QString::fromLocal8Bit(m_process->readAll())
                                  + QString::fromLocal8Bit(log.readAll()))
                                     .toStdString());
    }
}

void ProFtpd::stop()
{
    if (!m_process)
        return;
    killSessions();
    stopProcess(*m_process);
    m_process.reset();
}

// Reads the main proftpd's child PIDs from its /proc children list and sends each one SIGKILL.
// Nothing happens when the process is not running or the list cannot be opened.
void ProFtpd::killSessions()
{
    if (!m_process || m_process->state() != QProcess::Running)
        return;
    const qint64 pid = m_process->processId();
    QFile children(QStringLiteral("/proc/%1/task/%1/children").arg(pid));
    if (!children.open(QIODevice::ReadOnly))
        return;
    for (const QByteArray& child : children.readAll().split(' ')) {
        bool ok = false;
        const int childPid = child.trimmed().toInt(&ok);
        if (ok && childPid > 0)
            ::kill(childPid, SIGKILL);
    }
}

// ---------------------------------------------------------------- HTTP

HttpFileServer::HttpFileServer()
{
    m_port = freePort();
    m_process = std::make_unique<QProcess>();
    m_process->setProcessChannelMode(QProcess::MergedChannels);
    // Python's http.server on a free port bound to loopback, serving m_dir; it gets 15 s to
    // answer.
    m_process->start(QStringLiteral("python3"), {"-m", "http.server", QString::number(m_port), "--bind", "127.0.0.1",
                                                 "--directory", m_dir.path()});
    if (!m_process->waitForStarted(5000) || !waitForPort(m_port, 15000))
        throw std::runtime_error(("HTTP server did not start: " + QString::fromLocal8Bit(m_process->readAll())).toStdString());
}

HttpFileServer::~HttpFileServer()
{
    stopProcess(*m_process);
}

QString HttpFileServer::url(const QString& path) const
{
    // The path is appended after the slash without any escaping.
    return QStringLiteral("http://127.0.0.1:%1/%2").arg(m_port).arg(path);
}

void HttpFileServer::putFile(const QString& relative, const QByteArray& bytes)
{
    const QString target = m_dir.path() + QLatin1Char('/') + relative;
    // Creates the missing parent directories before writing.
    QDir().mkpath(QFileInfo(target).absolutePath());
    writeText(target, bytes);
}

void HttpFileServer::remove(const QString& relative)
{
    QFile::remove(m_dir.path() + QLatin1Char('/') + relative);
}

} // namespace vigilo::test
