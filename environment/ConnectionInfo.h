#pragma once

#include "platform/HttpClient.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace vigilo::transfer {

// The exchange's settings, section [Vymena] of "Vigilo.ini" in the program directory.
struct ExchangeConfig {
    QString infoUrl;     // AdresaInfo: the connection-information file
    QString infoTestUrl; // AdresaInfoTest: its test variant
    QString testMarker;  // ZnackaTestu: while this file exists the test variant is used
    QString serverKey;   // KlicServer, four digits
    QString userKey;     // KlicUzivatel, three digits
    QString passwordKey; // KlicHeslo, five digits
    int port = 21;       // Port
    QString caFile;      // CaSoubor: authority of the server's certificate; empty for the system's

    static ExchangeConfig read(const QString& programDirectory);
    // The address to fetch now: the test variant while the marker exists.
    QString activeInfoUrl() const;
};

// ConnectionInfo: where and as whom to log in to the exchange server.
struct ConnectionInfo {
    QString server;   // at most 20 characters each
    QString user;
    QString password;
    bool tls = false;
};

// Every byte of the value raised (unscramble) or lowered (scramble) by the
// sum of the key's character codes, modulo 256.
QByteArray unscramble(const QByteArray& value, const QString& key);
QByteArray scramble(const QByteArray& value, const QString& key);

// The information file for the values: "1", the three scrambled lines, the
// TLS flag and a last flag, CR LF. Throws UserError when a scrambled value
// would hold a line end.
QByteArray makeInformationFile(const ConnectionInfo& info, const ExchangeConfig& config);

// What fetching the information file may cost: six short lines, so a
// small size and a short wait.
platform::HttpLimits informationFileLimits();

// The information file over HTTP(S), in memory. Throws HttpError (also when
// it outgrows the limits) or TransferAborted (the observer stopped it).
QByteArray fetchInformationFile(const QString& url, platform::TransferObserver* observer = nullptr,
                                const platform::HttpLimits& limits = informationFileLimits());

// The connection information of one run, fetched before every upload and
// download (the only work that needs it; the window does not wait for it).
// A failed fetch keeps what an earlier one brought.
class ConnectionInfoSource {
public:
    explicit ConnectionInfoSource(ExchangeConfig config, platform::HttpLimits limits = informationFileLimits())
        : m_config(std::move(config)), m_limits(limits)
    {
    }

    // The observer sees the transfer and may stop it. A failure is silent
    // (the values stay) and kept in lastFailure() for whoever reports it.
    void refresh(platform::TransferObserver* observer = nullptr);
    const std::optional<platform::HttpError>& lastFailure() const { return m_lastFailure; }
    // What a fetched file does to the values: server, user and password are
    // cleared, then set when line 1 is "1"; line 5 "1" switches TLS on.
    void apply(const QByteArray& content);

    const ConnectionInfo& current() const { return m_info; }
    const ExchangeConfig& config() const { return m_config; }

private:
    ExchangeConfig m_config;
    platform::HttpLimits m_limits;
    ConnectionInfo m_info;
    std::optional<platform::HttpError> m_lastFailure;
};

} // namespace vigilo::transfer
