#pragma once

#include "platform/HttpClient.h"

#include <curl/curl.h>

#include <QByteArray>
#include <QString>

#include <functional>

namespace vigilo::platform {

// What every client on libcurl shares: the limits of a transfer, the
// certificate check, the transfer loop and what a failure is called.

// How long the transfer loop waits for the network before it asks again
// whether to go on, in milliseconds.
inline constexpr int kTransferPollMs = 40;

// libcurl's global state, set up once for all clients.
void initialiseCurl();

// The time limits of HttpLimits on an easy handle: connection, stall,
// overall; a stalled server's reply counts as a stall too. No signals.
void setTransferLimits(CURL* easy, const HttpLimits& limits);

// The server's certificate and name are checked, against the authorities of
// caFile when given, else the system's.
void requireVerifiedPeer(CURL* easy, const QByteArray& caFile);

struct TransferResult {
    CURLcode code = CURLE_OK;
    bool aborted = false; // keepGoing said stop
    qint64 elapsedMs = 0;
};

// Runs the easy handle's transfer on the multi handle to its end, asking
// keepGoing (when given) between waits of at most kTransferPollMs.
TransferResult runTransfer(CURLM* multi, CURL* easy, const std::function<bool()>& keepGoing = {});

// The error of a failed transfer: its kind from curl's code, the server's
// last reply code and the limit that ran out; curl's words as the reason.
HttpError transferError(CURL* easy, const TransferResult& result, const char* errorBuffer, const HttpLimits& limits,
                        const QString& url);

} // namespace vigilo::platform
