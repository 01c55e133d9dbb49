/*
 * Fetches a URL with GET into memory through one libcurl easy handle and one multi handle kept for
 * the client's life. get sets every option anew on the reused handle and runs the transfer with
 * runTransfer, passing a keep-going check that asks the observer. While it runs, writeBody gathers
 * the body into a per-call Transfer, which enforces the size limit and tells the observer of the
 * start and the progress. Afterwards the outcome is sorted in a fixed order: aborted first, then
 * too large, then any other failure, else the body.
 */
#include "platform/HttpClient.h"

#include "platform/CurlTransfer.h"

namespace vigilo::platform {

namespace {

// Per-call state shared between get and writeBody through CURLOPT_WRITEDATA; it lives on get's
// stack only for one transfer.
struct Transfer {
    QByteArray body;
    TransferObserver* observer = nullptr;
    CURL* easy = nullptr;
    qint64 maxBytes = 0;
    bool startAnnounced = false;
    bool tooLarge = false;

    // Runs once, at the first piece of body, or from get after a successful run, so that a
    // body-less answer still reports its start.
    void announceStart()
    {
        if (startAnnounced)
            return;
        startAnnounced = true;
        curl_off_t length = -1;
        curl_easy_getinfo(easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
        // An unknown length stays -1 and passes both tests; with maxBytes 32 MiB, an announced 40
        // MiB marks tooLarge, and the next writeBody refuses the data.
        if (length > maxBytes)
            tooLarge = true;
        else if (length > 0)
            body.reserve(static_cast<qsizetype>(length));
        if (observer)
            observer->started(length > 0 ? static_cast<qint64>(length) : 0);
    }
};

size_t writeBody(char* data, size_t size, size_t count, void* user)
{
    auto* transfer = static_cast<Transfer*>(user);
    const size_t bytes = size * count;
    transfer->announceStart();
    // The sum is checked before appending, so the body never exceeds maxBytes; returning 0 makes
    // curl end the transfer, and the flag lets get report TooLarge rather than a write failure.
    if (transfer->tooLarge || transfer->body.size() + static_cast<qint64>(bytes) > transfer->maxBytes) {
        transfer->tooLarge = true;
        return 0;
    }
    transfer->body.append(data, static_cast<qsizetype>(bytes));
    // The observer gets the running total, not the size of this piece.
    if (transfer->observer)
        transfer->observer->received(transfer->body.size());
    return bytes;
}

QByteArray utf8(const QString& text)
{
    return text.toUtf8();
}

} // namespace

// The easy handle is reused by every get, so its cookies and connections carry over; curl writes
// its message for a failure into error.
struct CurlHttpClient::Impl {
    CURL* easy = nullptr;
    CURLM* multi = nullptr;
    char error[CURL_ERROR_SIZE] = {};

    Impl()
    {
        initialiseCurl();
        easy = curl_easy_init();
        multi = curl_multi_init();
        if (!easy || !multi)
            throw HttpError(QStringLiteral("libcurl could not be initialised."));
    }
    ~Impl()
    {
        curl_multi_cleanup(multi);
        curl_easy_cleanup(easy);
    }
};

// The message is the URL, a line break and the reason, or only the reason when no URL is given, as
// with the one-argument constructor.
HttpError::HttpError(Kind kind, QString url, QString reason, qint64 number)
    : UserError(url.isEmpty() ? reason : url + QLatin1Char('\n') + reason), m_kind(kind), m_url(std::move(url)),
      m_reason(std::move(reason)), m_number(number)
{
}

CurlHttpClient::CurlHttpClient(HttpClientSettings settings, HttpLimits limits)
    : m_impl(std::make_unique<Impl>()), m_settings(std::move(settings)), m_limits(limits)
{
    CURL* easy = m_impl->easy;
    // One handle for the client's life keeps its cookies and its connections.
    if (m_settings.cookies)
        curl_easy_setopt(easy, CURLOPT_COOKIEFILE, "");
}

CurlHttpClient::~CurlHttpClient() = default;

QByteArray CurlHttpClient::get(const QString& url, TransferObserver* observer)
{
    CURL* easy = m_impl->easy;
    Transfer transfer;
    transfer.observer = observer;
    transfer.easy = easy;
    transfer.maxBytes = m_limits.maxBodyBytes;

    // The option texts must live until the transfer ends.
    const QByteArray urlText = utf8(url);
    const QByteArray userAgent = utf8(m_settings.userAgent);
    const QByteArray proxyHost = utf8(m_proxy.host);
    const QByteArray proxyUser = utf8(m_proxy.user);
    const QByteArray proxyPassword = utf8(m_proxy.password);
    const QByteArray caFile = utf8(m_caFile);
    // The header list is freed only after the transfer and after it is detached from the handle
    // below.
    curl_slist* headers = nullptr;
    if (!m_settings.accept.isEmpty())
        headers = curl_slist_append(headers, ("Accept: " + utf8(m_settings.accept)).constData());
    if (!m_settings.contentType.isEmpty())
        headers = curl_slist_append(headers, ("Content-Type: " + utf8(m_settings.contentType)).constData());

    // Cleared so a message left from an earlier request on this handle is not reported for this
    // one.
    m_impl->error[0] = '\0';
    curl_easy_setopt(easy, CURLOPT_URL, urlText.constData());
    // The handle is reused, so the method is set back to GET on every call.
    curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(easy, CURLOPT_USERAGENT, userAgent.isEmpty() ? nullptr : userAgent.constData());
    // A URL from a list may name any scheme; only the web is fetched.
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    // Each of up to 5 redirects is also held to http and https by the option above.
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 5L);
    // An error status then ends the transfer as a failure instead of returning its body as a
    // result.
    curl_easy_setopt(easy, CURLOPT_FAILONERROR, 1L);
    setTransferLimits(easy, m_limits);
    // An announced size over the limit is refused before its body comes.
    curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(m_limits.maxBodyBytes));
    requireVerifiedPeer(easy, caFile);
    // The proxy of the settings and nothing else: an empty host also keeps
    // curl from taking one from the environment, and no host bypasses it.
    curl_easy_setopt(easy, CURLOPT_PROXY, proxyHost.constData());
    curl_easy_setopt(easy, CURLOPT_PROXYPORT, static_cast<long>(m_proxy.port));
    curl_easy_setopt(easy, CURLOPT_PROXYUSERNAME, proxyUser.constData());
    curl_easy_setopt(easy, CURLOPT_PROXYPASSWORD, proxyPassword.constData());
    curl_easy_setopt(easy, CURLOPT_NOPROXY, "");
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, writeBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, m_impl->error);

    // With no observer the transfer is never stopped from this side.
    const TransferResult result =
        runTransfer(m_impl->multi, easy, [observer] { return !observer || observer->keepGoing(); });
    // Detaches the header list and the stack Transfer before they go away, so the kept handle
    // holds no pointer to them.
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, nullptr);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, nullptr);
    curl_slist_free_all(headers);

    // A stop the observer asked for wins over any error the interruption produced.
    if (result.aborted)
        throw TransferAborted(url);
    // Either writeBody refused the data or curl refused an announced size over
    // CURLOPT_MAXFILESIZE_LARGE.
    if (transfer.tooLarge || result.code == CURLE_FILESIZE_EXCEEDED)
        throw HttpError(HttpError::Kind::TooLarge, url,
                        QStringLiteral("The answer is larger than %1 bytes.").arg(m_limits.maxBodyBytes),
                        m_limits.maxBodyBytes);
    if (result.code != CURLE_OK)
        throw transferError(easy, result, m_impl->error, m_limits, url);
    // For an answer with no body writeBody never ran, so the observer hears of the start here;
    // otherwise this does nothing.
    transfer.announceStart();
    return transfer.body;
}

} // namespace vigilo::platform
