#pragma once

#include "platform/Error.h"

#include <QByteArray>
#include <QString>

#include <memory>

namespace vigilo::platform {

// The proxy every request goes through; an empty host means none (and no
// proxy from the environment either).
struct HttpProxy {
    QString host;
    int port = 0;
    QString user;
    QString password;
};

// What the portals expect of a client, sent with every request.
struct HttpClientSettings {
    QString userAgent;
    QString accept;
    QString contentType;
    bool cookies = false;
};

// What one request may cost. Every answer has a size limit and a time
// limit; the production values are the defaults, tests shorten them.
struct HttpLimits {
    // A body larger than this is no list and no photograph: refused before
    // it fills the memory, whether its size is announced or not.
    qint64 maxBodyBytes = 32LL * 1024 * 1024;
    int connectTimeoutMs = 30'000;
    // A server sending less than this many bytes a second for this long has
    // gone (a trickle counts as gone too).
    long lowSpeedBytesPerSecond = 1024;
    long lowSpeedSeconds = 30;
    // No transfer takes longer than this altogether.
    int totalTimeoutMs = 300'000;
};

// Watches one transfer. The client calls it from the thread that asked for
// the transfer, often enough for a window to stay responsive.
class TransferObserver {
public:
    virtual ~TransferObserver() = default;
    // At the start of the answer's body: the size it announces, 0 when none.
    virtual void started(qint64 announcedBytes) { (void)announcedBytes; }
    virtual void received(qint64 bytesSoFar) { (void)bytesSoFar; }
    // Asked between the pieces of a transfer (several times a second even
    // while nothing arrives); false aborts it with TransferAborted.
    virtual bool keepGoing() { return true; }
};

// A request that failed: no answer, or an answer with an error status. The
// message (the URL, then curl's reason, in English) is for the error
// output; environment/EngineMessages says it in the user's language from
// the kind and the details. The mail client (platform/SmtpClient.h) fails
// the same way.
class HttpError : public UserError {
public:
    enum class Kind {
        TooLarge, // the body outgrew HttpLimits::maxBodyBytes; number() is that size
        TooSlow,  // too little came for HttpLimits::lowSpeedSeconds (number()), or no connection in time
        TimedOut, // the whole transfer outlasted HttpLimits::totalTimeoutMs; number() in seconds
        Status,   // the server answered with an error status, number()
        LoginRefused, // the server refused the user and password
        Certificate,  // the server's certificate could not be verified
        NoTls,        // TLS was required and the server offers none
        Failed,   // anything else: no connection, a broken answer
    };
    HttpError(Kind kind, QString url, QString reason, qint64 number = 0);
    explicit HttpError(const QString& message) : HttpError(Kind::Failed, {}, message) {}

    Kind kind() const { return m_kind; }
    const QString& url() const { return m_url; }
    // curl's words, or the limit's, in English.
    const QString& reason() const { return m_reason; }
    qint64 number() const { return m_number; }

private:
    Kind m_kind;
    QString m_url;
    QString m_reason;
    qint64 m_number;
};

// The observer asked to stop; nothing of the answer is kept.
class TransferAborted : public UserError {
public:
    using UserError::UserError;
};

class HttpClient {
public:
    virtual ~HttpClient() = default;
    virtual void setProxy(const HttpProxy& proxy) = 0;
    virtual const HttpProxy& proxy() const = 0;
    // GET into memory: the whole body of a successful (2xx) answer after
    // redirects. Throws HttpError or TransferAborted.
    virtual QByteArray get(const QString& url, TransferObserver* observer = nullptr) = 0;
};

// The client on libcurl: HTTP and HTTPS with the server's certificate
// verified against the system's authorities.
class CurlHttpClient : public HttpClient {
public:
    explicit CurlHttpClient(HttpClientSettings settings, HttpLimits limits = {});
    ~CurlHttpClient() override;
    CurlHttpClient(const CurlHttpClient&) = delete;
    CurlHttpClient& operator=(const CurlHttpClient&) = delete;

    void setProxy(const HttpProxy& proxy) override { m_proxy = proxy; }
    const HttpProxy& proxy() const override { return m_proxy; }
    QByteArray get(const QString& url, TransferObserver* observer = nullptr) override;

    // For tests and special installations: the authorities to trust instead
    // of the system's.
    void setCertificateAuthorities(const QString& pemFile) { m_caFile = pemFile; }
    void setLimits(const HttpLimits& limits) { m_limits = limits; }
    const HttpLimits& limits() const { return m_limits; }

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
    HttpClientSettings m_settings;
    HttpLimits m_limits;
    HttpProxy m_proxy;
    QString m_caFile;
};

} // namespace vigilo::platform
