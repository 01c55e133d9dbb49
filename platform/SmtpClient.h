#pragma once

#include "platform/HttpClient.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <vector>

namespace vigilo::platform {

// Where a mail goes out and how.
struct SmtpEndpoint {
    // smtps://host[:port]: TLS from the first byte (port 465 by default);
    // smtp://host[:port]: STARTTLS, required (port 25 by default, 587 for
    // submission).
    QString url;
    // smtp:// without TLS: only where the configuration says so.
    bool plainAllowed = false;
    // The authorities of the server's certificate; empty for the system's.
    QString caFile;
    // No log-in when empty.
    QString user;
    QString password;
    // The same limits as every other transfer; maxBodyBytes bounds the
    // message as it goes out (sizeOnTheLine).
    HttpLimits limits;
};

struct MailAttachment {
    QString fileName; // ASCII
    QByteArray contentType;
    QByteArray bytes;
};

// A mail of a plain-text and an HTML alternative and its attachments.
struct MailMessage {
    QString sender;         // an address alone
    QStringList recipients; // addresses alone
    QString subject;
    QString text;
    QString html;
    std::vector<MailAttachment> attachments;
    QDateTime date;
    QString messageId; // without the angle brackets
};

// Sends mail through libcurl's SMTP with the program's transfer loop and
// limits (platform/CurlTransfer.h); the message is put together by libcurl's
// MIME writer.
class SmtpClient {
public:
    explicit SmtpClient(SmtpEndpoint endpoint);
    ~SmtpClient();
    SmtpClient(const SmtpClient&) = delete;
    SmtpClient& operator=(const SmtpClient&) = delete;

    // One transaction to every recipient: the server takes the message
    // whole, for all of them, or not at all (a refused recipient refuses
    // it). Throws HttpError: the server could not be reached, refused the
    // log-in, the certificate, a recipient or the message, or was too slow.
    void send(const MailMessage& message);

    // At most how many bytes the message takes on the line, encoded: the
    // caller holds it against limits.maxBodyBytes before sending, and says
    // so in its own words (HttpError's TooLarge speaks of an answer).
    static qint64 sizeOnTheLine(const MailMessage& message);
    // A header's text as RFC 2047 encoded words where it is not plain ASCII.
    static QByteArray headerText(const QString& text);

private:
    SmtpEndpoint m_endpoint;
};

} // namespace vigilo::platform
