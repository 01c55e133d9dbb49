#pragma once

#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

namespace vigilo::test {

// A real mail server on 127.0.0.1 (tests/mail/smtp_peer.py, Debian's
// python3-aiosmtpd), on a port of its own, keeping every message it accepts.
class SmtpPeer {
public:
    enum class Tls { None, StartTls, Smtps };
    enum class Behaviour { Accept, RejectRecipient, RejectData, StallData, Silent };
    struct Options {
        Tls tls = Tls::Smtps;
        // user:password the server wants; empty: no log-in.
        QString login;
        Behaviour behaviour = Behaviour::Accept;
        // The certificate is for another host name than 127.0.0.1.
        bool certificateForOtherHost = false;
    };

    explicit SmtpPeer(Options options);
    ~SmtpPeer();
    SmtpPeer(const SmtpPeer&) = delete;
    SmtpPeer& operator=(const SmtpPeer&) = delete;

    int port() const { return m_port; }
    // smtps://127.0.0.1:PORT or smtp://127.0.0.1:PORT, as the tls asks.
    QString url() const;
    // The messages accepted so far, whole, oldest first.
    QStringList messages() const;

private:
    Options m_options;
    QTemporaryDir m_dir;
    int m_port = 0;
    std::unique_ptr<QProcess> m_process;
};

// A mail read back by Python's email library (tests/mail/read_mail.py).
struct ReceivedMail {
    QJsonObject parts; // subject, from, to, text, html, structure, attachments …
    QString raw;       // the message as it came, undecoded

    QString subject() const { return parts.value("subject").toString(); }
    QString text() const { return parts.value("text").toString(); }
    QString html() const { return parts.value("html").toString(); }
    // The files of the attachments, saved beside the message.
    QStringList attachmentPaths() const;

    static ReceivedMail read(const QString& emlPath);
};

// The text of a PDF as pdftotext lays it out, runs of blanks made one.
QString pdfText(const QString& path);

} // namespace vigilo::test
