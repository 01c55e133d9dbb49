/*
 * Sends one mail over SMTP with libcurl: send builds a MIME message of a plain and an HTML
 * alternative plus base64 attachments, sets envelope, headers and TLS rules from the endpoint, and
 * runs the transfer through the shared curl helpers. headerText turns a subject that is not plain
 * ASCII into RFC 2047 encoded words. sizeOnTheLine estimates the encoded size from the same parts
 * without building them.
 */
#include "platform/SmtpClient.h"

#include "platform/CurlTransfer.h"

#include <memory>

namespace vigilo::platform {

namespace {

// RFC 2047: an encoded word is at most 75 characters, of which 12 are
// "=?UTF-8?B?" and "?="; 45 bytes make 60 of base64.
constexpr qsizetype kEncodedWordBytes = 45;
// A base64 line of 76 characters and its CR LF carry 57 bytes.
constexpr qint64 kBase64LineBytes = 57;
constexpr qint64 kBase64LineLength = 78;
// Headers, boundaries and part headers, generously.
constexpr qint64 kEnvelopeBytes = 16 * 1024;

// Deleters so unique_ptr frees the libcurl handles on every path out of send, the throws included.
struct EasyDeleter {
    void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct MultiDeleter {
    void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
};
struct MimeDeleter {
    void operator()(curl_mime* mime) const { curl_mime_free(mime); }
};

// A list of lines for libcurl, freed with it.
class Lines {
public:
    Lines() = default;
    ~Lines() { curl_slist_free_all(m_list); }
    Lines(const Lines&) = delete;
    Lines& operator=(const Lines&) = delete;
    // curl_slist_append copies the text, so the QByteArray may go once added.
    void add(const QByteArray& line) { m_list = curl_slist_append(m_list, line.constData()); }
    curl_slist* get() const { return m_list; }

private:
    curl_slist* m_list = nullptr;
};

// curl_mime_data copies the bytes, so the local UTF-8 text may go when this returns.
void addText(curl_mime* mime, const QString& text, const char* type)
{
    const QByteArray bytes = text.toUtf8();
    curl_mimepart* part = curl_mime_addpart(mime);
    curl_mime_data(part, bytes.constData(), static_cast<size_t>(bytes.size()));
    curl_mime_type(part, type);
    curl_mime_encoder(part, "quoted-printable");
}

// Whole lines rounded up: 57 bytes give one line, 78; 58 give two, 156; none gives 0.
qint64 base64Size(qint64 bytes)
{
    return (bytes + kBase64LineBytes - 1) / kBase64LineBytes * kBase64LineLength;
}

// "a@b" becomes "<a@b>", the form the envelope and Message-ID take.
QByteArray angleAddress(const QString& address)
{
    return '<' + address.toUtf8() + '>';
}

} // namespace

SmtpClient::SmtpClient(SmtpEndpoint endpoint) : m_endpoint(std::move(endpoint)) {}

SmtpClient::~SmtpClient() = default;

// Printable ASCII passes as it is; anything else becomes encoded words joined by spaces. Example:
// 46 "é", two bytes each, give words of 44, 44 and 2 bytes, as a 23rd character would make 46.
QByteArray SmtpClient::headerText(const QString& text)
{
    bool plain = true;
    for (const QChar c : text)
        plain = plain && c.unicode() >= 0x20 && c.unicode() < 0x7f;
    if (plain)
        return text.toLatin1();
    // Words are cut between characters, never inside one.
    QList<QByteArray> words;
    QByteArray word;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A surrogate pair is taken whole, as toUtf8 of half a pair would not encode the
        // character.
        const qsizetype length = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QByteArray character = text.mid(i, length).toUtf8();
        i += length - 1;
        if (word.size() + character.size() > kEncodedWordBytes) {
            words << word;
            word.clear();
        }
        word += character;
    }
    if (!word.isEmpty())
        words << word;
    QByteArray encoded;
    for (const QByteArray& w : words) {
        if (!encoded.isEmpty())
            encoded += ' ';
        encoded += "=?UTF-8?B?" + w.toBase64() + "?=";
    }
    return encoded;
}

// An upper bound, not an exact count. Example: 100 bytes of UTF-8 text count 300 plus 300 / 75 * 3
// = 12, so 312; a 1000-byte attachment counts 18 lines of 78, 1404.
qint64 SmtpClient::sizeOnTheLine(const MailMessage& message)
{
    // Quoted-printable takes at most three characters for one byte, and a
    // soft line break every 76.
    auto quotedPrintable = [](const QString& text) {
        const qint64 bytes = text.toUtf8().size() * 3;
        return bytes + bytes / 75 * 3;
    };
    qint64 size = kEnvelopeBytes + quotedPrintable(message.text) + quotedPrintable(message.html);
    for (const MailAttachment& attachment : message.attachments)
        size += base64Size(attachment.bytes.size());
    return size;
}

void SmtpClient::send(const MailMessage& message)
{
    initialiseCurl();
    const std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
    const std::unique_ptr<CURLM, MultiDeleter> multi(curl_multi_init());
    if (!easy || !multi)
        throw HttpError(QStringLiteral("libcurl could not be initialised."));
    CURL* handle = easy.get();
    // libcurl writes a readable message here on failure, which transferError receives.
    char error[CURL_ERROR_SIZE] = {};

    // The option texts must live until the transfer ends.
    const QByteArray url = m_endpoint.url.toUtf8();
    const QByteArray user = m_endpoint.user.toUtf8();
    const QByteArray password = m_endpoint.password.toUtf8();
    const QByteArray caFile = m_endpoint.caFile.toUtf8();
    const QByteArray sender = angleAddress(message.sender);
    Lines recipients;
    for (const QString& recipient : message.recipients)
        recipients.add(angleAddress(recipient));
    Lines headers;
    // Only the subject goes through headerText; From and To are passed as UTF-8 as given.
    headers.add("Date: " + message.date.toString(Qt::RFC2822Date).toLatin1());
    headers.add("From: " + message.sender.toUtf8());
    headers.add("To: " + message.recipients.join(QStringLiteral(", ")).toUtf8());
    headers.add("Subject: " + headerText(message.subject));
    headers.add("Message-ID: " + angleAddress(message.messageId));

    // The top part is the message; the text alternatives become the subparts of its first part,
    // and each attachment a further part.
    const std::unique_ptr<curl_mime, MimeDeleter> mime(curl_mime_init(handle));
    curl_mime* alternatives = curl_mime_init(handle);
    addText(alternatives, message.text, "text/plain; charset=UTF-8");
    addText(alternatives, message.html, "text/html; charset=UTF-8");
    curl_mimepart* body = curl_mime_addpart(mime.get());
    curl_mime_subparts(body, alternatives); // owned by the message from here on
    curl_mime_type(body, "multipart/alternative");
    for (const MailAttachment& attachment : message.attachments) {
        curl_mimepart* part = curl_mime_addpart(mime.get());
        curl_mime_data(part, attachment.bytes.constData(), static_cast<size_t>(attachment.bytes.size()));
        // curl_mime_filename copies the name, so the temporary from toUtf8 may end with this line.
        curl_mime_filename(part, attachment.fileName.toUtf8().constData());
        curl_mime_type(part, attachment.contentType.constData());
        curl_mime_encoder(part, "base64");
    }

    curl_easy_setopt(handle, CURLOPT_URL, url.constData());
    // Only SMTP schemes are accepted, so the URL cannot turn the transfer into another protocol.
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
    // smtps:// is TLS from the start; smtp:// gets STARTTLS or nothing at
    // all, unless a plain line is allowed.
    curl_easy_setopt(handle, CURLOPT_USE_SSL,
                     static_cast<long>(m_endpoint.plainAllowed ? CURLUSESSL_NONE : CURLUSESSL_ALL));
    requireVerifiedPeer(handle, caFile);
    setTransferLimits(handle, m_endpoint.limits);
    if (!user.isEmpty()) {
        curl_easy_setopt(handle, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(handle, CURLOPT_PASSWORD, password.constData());
    }
    curl_easy_setopt(handle, CURLOPT_MAIL_FROM, sender.constData());
    curl_easy_setopt(handle, CURLOPT_MAIL_RCPT, recipients.get());
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(handle, CURLOPT_MIMEPOST, mime.get());
    curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, error);

    // A result other than CURLE_OK is thrown as the error transferError builds from the handle,
    // the result and the error text.
    const TransferResult result = runTransfer(multi.get(), handle);
    if (result.code != CURLE_OK)
        throw transferError(handle, result, error, m_endpoint.limits, m_endpoint.url);
}

} // namespace vigilo::platform
