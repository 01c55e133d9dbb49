#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace vigilo::test {

// A certificate authority and server certificates made with openssl for a run.
struct TestCertificates {
    QString caFile;         // the authority that signed both server certificates
    QString serverCert;     // for 127.0.0.1
    QString serverKey;
    QString otherHostCert;  // the same authority, for another host name
    QString otherHostKey;
    QString strangerCaFile; // an authority that signed neither

    // Made once per test program.
    static const TestCertificates& get();
};

// A real ProFTPD on 127.0.0.1, started in the foreground on its own port
// with one user whose home is the server's root.
class ProFtpd {
public:
    struct Options {
        bool tls = true;
        // The certificate the server shows: for 127.0.0.1, or for another host.
        bool certificateForOtherHost = false;
        // Bytes per second of a retrieve, 0 for no limit.
        int retrieveKiloBytesPerSecond = 0;
    };

    explicit ProFtpd(Options options);
    ProFtpd() : ProFtpd(Options{}) {}
    ~ProFtpd();

    int port() const { return m_port; }
    static QString user() { return QStringLiteral("pobocka"); }
    static QString password() { return QStringLiteral("heslo123"); }
    // The user's home, the directory the client sees as "/".
    QString home() const;
    QString path(const QString& relative) const { return home() + relative; }
    void putFile(const QString& relative, const QByteArray& bytes);
    void makeDirectory(const QString& relative);
    // The regular files of a server directory, sorted.
    QStringList files(const QString& relative) const;

    void start();
    void stop();
    // Kills the sessions of logged-in clients, as a broken line does.
    void killSessions();

private:
    void writeConfiguration();
    void handOver(const QString& path) const;

    Options m_options;
    QTemporaryDir m_dir;
    int m_port = 0;
    int m_passive = 0;
    std::unique_ptr<QProcess> m_process;
};

// python3's http.server on 127.0.0.1 serving a directory.
class HttpFileServer {
public:
    HttpFileServer();
    ~HttpFileServer();
    int port() const { return m_port; }
    QString url(const QString& path) const;
    void putFile(const QString& relative, const QByteArray& bytes);
    void remove(const QString& relative);

private:
    QTemporaryDir m_dir;
    int m_port = 0;
    std::unique_ptr<QProcess> m_process;
};

// A port nobody listens on now.
int freePort();
// Waits until something accepts connections on the port of 127.0.0.1.
bool waitForPort(int port, int milliseconds);

} // namespace vigilo::test
