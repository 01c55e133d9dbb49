/*
 * Sets up libcurl for the platform's clients and runs one easy handle's transfer on a caller's
 * multi handle, returning curl's code, whether the caller stopped it, and the elapsed time.
 * Callers put limits and the certificate check on the easy handle, call runTransfer, and on
 * failure pass the result and curl's error buffer to transferError, which turns them into an
 * HttpError with a kind, a reason and a number.
 */
#include "platform/CurlTransfer.h"

#include <QElapsedTimer>

#include <mutex>

namespace vigilo::platform {

namespace {

// Maps a failed transfer to an error kind; for a timeout with totalTimeoutMs 30000, elapsed 29970
// plus one poll of 40 reaches 30000 and gives TimedOut, while 12000 gives TooSlow.
HttpError::Kind failureKind(CURLcode code, long reply, qint64 elapsedMs, const HttpLimits& limits)
{
    switch (code) {
    case CURLE_OPERATION_TIMEDOUT:
        // curl says the same for all its clocks; the overall one is the one that ran out at its time.
        return elapsedMs + kTransferPollMs >= limits.totalTimeoutMs ? HttpError::Kind::TimedOut
                                                                    : HttpError::Kind::TooSlow;
    case CURLE_HTTP_RETURNED_ERROR:
        return HttpError::Kind::Status;
    case CURLE_LOGIN_DENIED:
        return HttpError::Kind::LoginRefused;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
        return HttpError::Kind::Certificate;
    case CURLE_USE_SSL_FAILED:
        return HttpError::Kind::NoTls;
    default:
        break;
    }
    // A mail server's refusal ends as a send or reply error after its code.
    return reply >= 400 ? HttpError::Kind::Status : HttpError::Kind::Failed;
}

} // namespace

void initialiseCurl()
{
    static std::once_flag once;
    // call_once makes the global set-up run a single time even when several threads ask for it at
    // once.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

void setTransferLimits(CURL* easy, const HttpLimits& limits)
{
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(limits.connectTimeoutMs));
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, limits.lowSpeedBytesPerSecond);
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, limits.lowSpeedSeconds);
    // A server that is slow to reply is cut off after the same number of seconds as a stalled
    // transfer.
    curl_easy_setopt(easy, CURLOPT_SERVER_RESPONSE_TIMEOUT, limits.lowSpeedSeconds);
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(limits.totalTimeoutMs));
}

void requireVerifiedPeer(CURL* easy, const QByteArray& caFile)
{
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!caFile.isEmpty())
        curl_easy_setopt(easy, CURLOPT_CAINFO, caFile.constData());
}

TransferResult runTransfer(CURLM* multi, CURL* easy, const std::function<bool()>& keepGoing)
{
    TransferResult result;
    QElapsedTimer elapsed;
    elapsed.start();
    // The multi interface lets the loop come back to the caller while the
    // network is quiet, so a window can repaint and take a click.
    curl_multi_add_handle(multi, easy);
    int running = 1;
    while (running > 0) {
        // A multi-level failure is recorded as a send error, so transferError reports it as Failed
        // unless a reply code of 400 or more was seen.
        if (curl_multi_perform(multi, &running) != CURLM_OK) {
            result.code = CURLE_SEND_ERROR;
            break;
        }
        // Checked before keepGoing so that a transfer that has just finished is never marked
        // aborted.
        if (running == 0)
            break;
        if (keepGoing && !keepGoing()) {
            result.aborted = true;
            break;
        }
        curl_multi_poll(multi, nullptr, 0, kTransferPollMs, nullptr);
    }
    int pending = 0;
    // Every queued message is drained; only this easy handle's DONE message supplies the code.
    while (CURLMsg* message = curl_multi_info_read(multi, &pending)) {
        if (message->msg == CURLMSG_DONE && message->easy_handle == easy)
            result.code = message->data.result;
    }
    curl_multi_remove_handle(multi, easy);
    result.elapsedMs = elapsed.elapsed();
    return result;
}

HttpError transferError(CURL* easy, const TransferResult& result, const char* errorBuffer, const HttpLimits& limits,
                        const QString& url)
{
    QString reason = QString::fromUtf8(errorBuffer).trimmed();
    if (reason.isEmpty())
        reason = QString::fromUtf8(curl_easy_strerror(result.code));
    long reply = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &reply);
    const HttpError::Kind kind = failureKind(result.code, reply, result.elapsedMs, limits);
    // TimedOut reports whole seconds (30000 ms gives 30), TooSlow the stall seconds, any other
    // kind the server's reply code, which stays 0 when there was none.
    const qint64 number = kind == HttpError::Kind::TimedOut ? limits.totalTimeoutMs / 1000
                          : kind == HttpError::Kind::TooSlow ? limits.lowSpeedSeconds
                                                              : reply;
    return HttpError(kind, url, reason, number);
}

} // namespace vigilo::platform
