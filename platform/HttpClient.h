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
// message names the URL and the reason as the user sees it.
class HttpError : public UserError {
public:
    using UserError::UserError;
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
    explicit CurlHttpClient(HttpClientSettings settings);
    ~CurlHttpClient() override;
    CurlHttpClient(const CurlHttpClient&) = delete;
    CurlHttpClient& operator=(const CurlHttpClient&) = delete;

    void setProxy(const HttpProxy& proxy) override { m_proxy = proxy; }
    const HttpProxy& proxy() const override { return m_proxy; }
    QByteArray get(const QString& url, TransferObserver* observer = nullptr) override;

    // For tests and special installations: the authorities to trust instead
    // of the system's.
    void setCertificateAuthorities(const QString& pemFile) { m_caFile = pemFile; }

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
    HttpClientSettings m_settings;
    HttpProxy m_proxy;
    QString m_caFile;
};

} // namespace vigilo::platform
