#include "platform/FtpClient.h"

#include "platform/CurlTransfer.h"

#include <QFile>
#include <QRandomGenerator>
#include <QUrl>

#include <curl/curl.h>

#include <set>

#include <sys/socket.h>

#include <unistd.h>

namespace vigilo::platform {

namespace {

const QString kPartialSuffix = QStringLiteral(".part");
// The server's replies to one store: a few short lines.
constexpr qint64 kMaxReplyBytes = 64 * 1024;

// Where the bytes of a listing or a file go, and how many may come.
struct Sink {
    QByteArray* buffer = nullptr;
    QFile* file = nullptr;
    qint64 limit = 0;
    qint64 taken = 0;
    bool overLimit = false;
};

// Answering less than was given breaks the transfer off (CURLE_WRITE_ERROR).
size_t takeBytes(char* data, size_t size, size_t count, void* target)
{
    auto* sink = static_cast<Sink*>(target);
    const auto bytes = static_cast<qint64>(size * count);
    if (sink->taken + bytes > sink->limit) {
        sink->overLimit = true;
        return 0;
    }
    sink->taken += bytes;
    if (sink->buffer) {
        sink->buffer->append(data, static_cast<qsizetype>(bytes));
        return size * count;
    }
    const qint64 written = sink->file->write(data, bytes);
    return written == bytes ? size * count : 0;
}

size_t readFromFile(char* buffer, size_t size, size_t count, void* file)
{
    const qint64 read = static_cast<QFile*>(file)->read(buffer, static_cast<qint64>(size * count));
    return read < 0 ? CURL_READFUNC_ABORT : static_cast<size_t>(read);
}

QByteArray encodedPath(const QString& path)
{
    return QUrl::toPercentEncoding(path, "/");
}

// A list of FTP commands for CURLOPT_QUOTE / CURLOPT_POSTQUOTE.
class CommandList {
public:
    CommandList() = default;
    ~CommandList() { curl_slist_free_all(m_list); }
    CommandList(const CommandList&) = delete;
    CommandList& operator=(const CommandList&) = delete;
    void add(const QString& command) { m_list = curl_slist_append(m_list, command.toUtf8().constData()); }
    curl_slist* get() const { return m_list; }

private:
    curl_slist* m_list = nullptr;
};

// The size of the last "213" reply among the server's replies; -1 without one.
qint64 storedSize(const QByteArray& replies)
{
    qint64 size = -1;
    for (const QByteArray& line : replies.split('\n')) {
        if (line.startsWith("213 ")) {
            bool ok = false;
            const qint64 value = line.mid(4).trimmed().toLongLong(&ok);
            size = ok ? value : -1;
        }
    }
    return size;
}

QByteArray lineWithoutEnd(QByteArray line)
{
    if (line.endsWith('\r'))
        line.chop(1);
    return line;
}

} // namespace

struct FtpClient::Impl {
    // The transfers run on a multi handle of our own, whose connection cache
    // keeps the session between them. libcurl (7.88) may leave the start of a
    // passive data connection to its next wake-up; curl_easy_perform wakes
    // after a second, this loop after 10 ms.
    CURLM* multi = nullptr;
    CURL* curl = nullptr;
    FtpEndpoint endpoint;
    Progress progress;
    curl_off_t done = 0;
    curl_off_t total = 0;
    Sink* sink = nullptr; // of the operation running
    std::set<curl_socket_t> sockets; // open now, control and data
    char error[CURL_ERROR_SIZE] = {};

    ~Impl() { close(); }

    void close()
    {
        // libcurl says QUIT on a live connection and waits for the answer,
        // where nobody can stop it: the connections are shut for reading
        // first, so that the good-bye goes out and its answer is not waited for.
        for (const curl_socket_t socket : sockets)
            ::shutdown(socket, SHUT_RD);
        if (curl)
            curl_easy_cleanup(curl);
        if (multi)
            curl_multi_cleanup(multi);
        curl = nullptr;
        multi = nullptr;
    }

    static curl_socket_t openSocket(void* self, curlsocktype, curl_sockaddr* address)
    {
        const curl_socket_t socket = ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
        if (socket != CURL_SOCKET_BAD)
            static_cast<Impl*>(self)->sockets.insert(socket);
        return socket;
    }

    static int closeSocket(void* self, curl_socket_t socket)
    {
        static_cast<Impl*>(self)->sockets.erase(socket);
        return ::close(socket);
    }

    QByteArray url(const QString& path) const
    {
        return "ftp://" + QUrl::toAce(endpoint.host) + ':' + QByteArray::number(endpoint.port) + '/'
            + encodedPath(path);
    }

    // Every operation starts from the same settings; the connection, its TLS
    // session and the log-in survive the reset.
    void prepare(const QString& path)
    {
        if (!curl) {
            initialiseCurl();
            multi = curl_multi_init();
            curl = curl_easy_init();
            if (!curl || !multi)
                throw FtpError(FtpError::Kind::Connect, QStringLiteral("libcurl cannot start"));
        }
        curl_easy_reset(curl);
        error[0] = '\0';
        sink = nullptr;
        done = total = 0;
        curl_easy_setopt(curl, CURLOPT_URL, url(path).constData());
        curl_easy_setopt(curl, CURLOPT_USERNAME, endpoint.user.toUtf8().constData());
        curl_easy_setopt(curl, CURLOPT_PASSWORD, endpoint.password.toUtf8().constData());
        curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
        curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(curl, CURLOPT_OPENSOCKETFUNCTION, &Impl::openSocket);
        curl_easy_setopt(curl, CURLOPT_OPENSOCKETDATA, this);
        curl_easy_setopt(curl, CURLOPT_CLOSESOCKETFUNCTION, &Impl::closeSocket);
        curl_easy_setopt(curl, CURLOPT_CLOSESOCKETDATA, this);
        // Paths go to the server whole, without a CWD per directory.
        curl_easy_setopt(curl, CURLOPT_FTP_FILEMETHOD, static_cast<long>(CURLFTPMETHOD_NOCWD));
        curl_easy_setopt(curl, CURLOPT_TRANSFERTEXT, 0L);
        const FtpLimits& limits = endpoint.limits;
        curl_easy_setopt(curl, CURLOPT_TIMEOUT, static_cast<long>(limits.deadlineSeconds));
        curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, static_cast<long>(limits.deadlineSeconds));
        curl_easy_setopt(curl, CURLOPT_SERVER_RESPONSE_TIMEOUT, static_cast<long>(limits.lowSpeedSeconds));
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, static_cast<long>(limits.lowSpeedBytesPerSecond));
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, static_cast<long>(limits.lowSpeedSeconds));
        if (endpoint.tls) {
            // TLS or nothing: never a plain session in its place.
            curl_easy_setopt(curl, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
            curl_easy_setopt(curl, CURLOPT_FTPSSLAUTH, static_cast<long>(CURLFTPAUTH_TLS));
            curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
            curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
            // TLS 1.2 at most: over 1.3 uploads were found cut short on the server
            // (ProFTPD, curl's own command line alike), the server reporting success.
            curl_easy_setopt(curl, CURLOPT_SSLVERSION,
                             static_cast<long>(CURL_SSLVERSION_TLSv1_2) | static_cast<long>(CURL_SSLVERSION_MAX_TLSv1_2));
            if (!endpoint.caFile.isEmpty())
                curl_easy_setopt(curl, CURLOPT_CAINFO, QFile::encodeName(endpoint.caFile).constData());
        }
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &Impl::onProgress);
        curl_easy_setopt(curl, CURLOPT_XFERINFODATA, this);
    }

    // Only counts: the caller's progress is asked from the loop of run(), so
    // that it is asked while libcurl waits for the server too.
    static int onProgress(void* self, curl_off_t dlTotal, curl_off_t dlNow, curl_off_t ulTotal, curl_off_t ulNow)
    {
        auto* impl = static_cast<Impl*>(self);
        impl->done = dlNow + ulNow;
        impl->total = dlTotal + ulTotal;
        return 0;
    }

    void take(Sink& into, qint64 limit)
    {
        into.limit = limit;
        sink = &into;
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &takeBytes);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &into);
    }

    FtpError::Kind kindOf(CURLcode code, FtpError::Kind otherwise) const
    {
        switch (code) {
        case CURLE_OPERATION_TIMEDOUT:
            return FtpError::Kind::TimedOut;
        case CURLE_ABORTED_BY_CALLBACK:
            return FtpError::Kind::Stopped;
        case CURLE_FILESIZE_EXCEEDED:
            return FtpError::Kind::TooLarge;
        case CURLE_WRITE_ERROR:
            return sink && sink->overLimit ? FtpError::Kind::TooLarge : otherwise;
        // The session was lost and could not be had again.
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_CONNECT:
        case CURLE_LOGIN_DENIED:
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_USE_SSL_FAILED:
        case CURLE_FTP_WEIRD_SERVER_REPLY:
            return FtpError::Kind::Connect;
        default:
            return otherwise;
        }
    }

    QString describe(CURLcode code) const
    {
        const QString detail = QString::fromUtf8(error).trimmed();
        return detail.isEmpty() ? QString::fromUtf8(curl_easy_strerror(code)) : detail;
    }

    void perform(FtpError::Kind otherwise)
    {
        const CURLcode code = run();
        if (code != CURLE_OK)
            fail(code, otherwise);
    }

    [[noreturn]] void fail(CURLcode code, FtpError::Kind otherwise) const
    {
        throw FtpError(kindOf(code, otherwise), describe(code));
    }

    CURLcode run()
    {
        if (curl_multi_add_handle(multi, curl) != CURLM_OK)
            return CURLE_FAILED_INIT;
        CURLcode code = CURLE_OK;
        int running = 1;
        bool stopped = false;
        while (running) {
            if (curl_multi_perform(multi, &running) != CURLM_OK) {
                code = CURLE_SEND_ERROR;
                break;
            }
            if (running)
                curl_multi_poll(multi, nullptr, 0, 10, nullptr);
            if (running && progress && !progress(static_cast<qint64>(done), static_cast<qint64>(total))) {
                // Removed unfinished, the transfer ends at once and its
                // connection is closed, never waited for.
                stopped = true;
                break;
            }
        }
        int left = 0;
        while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
            if (message->msg == CURLMSG_DONE && message->easy_handle == curl)
                code = message->data.result;
        }
        curl_multi_remove_handle(multi, curl);
        return stopped ? CURLE_ABORTED_BY_CALLBACK : code;
    }
};

FtpClient::FtpClient() : m_impl(std::make_unique<Impl>()) {}

FtpClient::~FtpClient() = default;

void FtpClient::setProgress(Progress progress)
{
    m_impl->progress = std::move(progress);
}

void FtpClient::connect(const FtpEndpoint& endpoint)
{
    m_impl->close();
    m_impl->endpoint = endpoint;
    if (endpoint.host.isEmpty())
        throw FtpError(FtpError::Kind::Connect, QStringLiteral("No server address"));
    m_impl->prepare(QString());
    curl_easy_setopt(m_impl->curl, CURLOPT_NOBODY, 1L);
    const CURLcode code = m_impl->run();
    if (code == CURLE_ABORTED_BY_CALLBACK)
        m_impl->fail(code, FtpError::Kind::Connect);
    if (code != CURLE_OK)
        throw FtpError(FtpError::Kind::Connect, m_impl->describe(code));
}

std::vector<FtpEntry> FtpClient::list(const QString& directory)
{
    const QString path = directory.endsWith(QLatin1Char('/')) ? directory : directory + QLatin1Char('/');
    const qint64 limit = m_impl->endpoint.limits.maxListingBytes;
    QByteArray listing;
    Sink sink;
    sink.buffer = &listing;
    m_impl->prepare(path);
    curl_easy_setopt(m_impl->curl, CURLOPT_CUSTOMREQUEST, "MLSD");
    m_impl->take(sink, limit);
    const CURLcode code = m_impl->run();
    if (code == CURLE_OK)
        return parseMlsd(listing);
    // A server without MLSD gets the long listing; one that was too slow,
    // too long or stopped does not get a second chance.
    if (m_impl->kindOf(code, FtpError::Kind::Transfer) != FtpError::Kind::Transfer)
        m_impl->fail(code, FtpError::Kind::Transfer);
    listing.clear();
    Sink again;
    again.buffer = &listing;
    m_impl->prepare(path);
    m_impl->take(again, limit);
    m_impl->perform(FtpError::Kind::Transfer);
    return parseList(listing);
}

qint64 FtpClient::retrieve(const QString& remotePath, const QString& localPath, qint64 maxBytes, qint64 listedBytes)
{
    QFile file(localPath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw FtpError(FtpError::Kind::Transfer, file.errorString());
    Sink sink;
    sink.file = &file;
    m_impl->prepare(remotePath);
    m_impl->take(sink, maxBytes);
    // A size the server announces beyond the limit ends it before any byte.
    curl_easy_setopt(m_impl->curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(maxBytes));
    // libcurl would stop reading at the size SIZE answers, and a server that
    // sends more than it lists would go unseen.
    if (listedBytes >= 0)
        curl_easy_setopt(m_impl->curl, CURLOPT_IGNORE_CONTENT_LENGTH, 1L);
    m_impl->perform(FtpError::Kind::Transfer);
    curl_off_t expected = -1;
    if (listedBytes < 0)
        curl_easy_getinfo(m_impl->curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &expected);
    if (!file.flush() || ::fsync(file.handle()) != 0)
        throw FtpError(FtpError::Kind::Transfer, file.errorString());
    const qint64 received = file.size();
    if (expected >= 0 && received != static_cast<qint64>(expected))
        throw FtpError(FtpError::Kind::Transfer, QStringLiteral("%1: %2 of %3 bytes received")
                                                     .arg(remotePath).arg(received).arg(static_cast<qint64>(expected)));
    return received;
}

void FtpClient::store(const QString& localPath, const QString& remotePath)
{
    QFile file(localPath);
    if (!file.open(QIODevice::ReadOnly))
        throw FtpError(FtpError::Kind::Transfer, file.errorString());
    // A name of its own per attempt: a piece left by a broken attempt never blocks the next.
    const QString partial = remotePath + QLatin1Char('.')
        + QString::number(QRandomGenerator::global()->generate64(), 16) + kPartialSuffix;
    // A server may answer a data connection cut short with success: the
    // size it holds is asked before the file gets its name.
    CommandList size;
    size.add(QStringLiteral("SIZE ") + partial);
    QByteArray replies;
    Sink replySink;
    replySink.buffer = &replies;
    replySink.limit = kMaxReplyBytes;
    m_impl->prepare(partial);
    curl_easy_setopt(m_impl->curl, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(m_impl->curl, CURLOPT_READFUNCTION, &readFromFile);
    curl_easy_setopt(m_impl->curl, CURLOPT_READDATA, &file);
    curl_easy_setopt(m_impl->curl, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(file.size()));
    curl_easy_setopt(m_impl->curl, CURLOPT_POSTQUOTE, size.get());
    curl_easy_setopt(m_impl->curl, CURLOPT_HEADERFUNCTION, &takeBytes);
    curl_easy_setopt(m_impl->curl, CURLOPT_HEADERDATA, &replySink);
    m_impl->sink = &replySink;
    m_impl->perform(FtpError::Kind::Transfer);
    const qint64 stored = storedSize(replies);
    if (stored != file.size()) {
        try {
            remove(partial);
        } catch (const FtpError&) {
        }
        throw FtpError(FtpError::Kind::Transfer,
                       QStringLiteral("%1: %2 of %3 bytes stored").arg(remotePath).arg(stored).arg(file.size()));
    }
    CommandList rename;
    rename.add(QStringLiteral("RNFR ") + partial);
    rename.add(QStringLiteral("RNTO ") + remotePath);
    m_impl->prepare(QString());
    curl_easy_setopt(m_impl->curl, CURLOPT_NOBODY, 1L);
    curl_easy_setopt(m_impl->curl, CURLOPT_QUOTE, rename.get());
    m_impl->perform(FtpError::Kind::Transfer);
}

void FtpClient::remove(const QString& remotePath)
{
    CommandList dele;
    dele.add(QStringLiteral("DELE ") + remotePath);
    m_impl->prepare(QString());
    curl_easy_setopt(m_impl->curl, CURLOPT_NOBODY, 1L);
    curl_easy_setopt(m_impl->curl, CURLOPT_QUOTE, dele.get());
    m_impl->perform(FtpError::Kind::Transfer);
}

void FtpClient::logOut()
{
    m_impl->close();
}

bool FtpClient::isPartialName(const QString& name)
{
    return name.endsWith(kPartialSuffix, Qt::CaseInsensitive);
}

std::vector<FtpEntry> FtpClient::parseMlsd(const QByteArray& listing)
{
    std::vector<FtpEntry> entries;
    for (const QByteArray& raw : listing.split('\n')) {
        const QByteArray line = lineWithoutEnd(raw);
        const qsizetype space = line.indexOf(' ');
        if (line.isEmpty() || space < 0)
            continue;
        FtpEntry entry;
        entry.name = QString::fromUtf8(line.mid(space + 1));
        QByteArray type;
        for (const QByteArray& fact : line.left(space).split(';')) {
            const qsizetype eq = fact.indexOf('=');
            if (eq < 0)
                continue;
            const QByteArray key = fact.left(eq).toLower();
            const QByteArray value = fact.mid(eq + 1);
            if (key == "type")
                type = value.toLower();
            else if (key == "size") {
                bool ok = false;
                const qint64 size = value.toLongLong(&ok);
                if (ok)
                    entry.size = size;
            }
        }
        // Only a plain file counts as one: directories and links do not.
        entry.directory = type != "file";
        entries.push_back(entry);
    }
    return entries;
}

std::vector<FtpEntry> FtpClient::parseList(const QByteArray& listing)
{
    std::vector<FtpEntry> entries;
    for (const QByteArray& raw : listing.split('\n')) {
        const QByteArray line = lineWithoutEnd(raw);
        if (line.isEmpty() || line.startsWith("total "))
            continue;
        // "-rw-r--r-- 1 owner group 1234 Jan  1 12:00 name": the name after eight fields.
        qsizetype pos = 0;
        QList<QByteArray> fields;
        for (int field = 0; field < 8 && pos < line.size(); ++field) {
            while (pos < line.size() && line[pos] == ' ')
                ++pos;
            const qsizetype start = pos;
            while (pos < line.size() && line[pos] != ' ')
                ++pos;
            fields << line.mid(start, pos - start);
        }
        if (fields.size() < 8 || pos >= line.size())
            continue;
        FtpEntry entry;
        entry.name = QString::fromUtf8(line.mid(pos + 1));
        entry.directory = !line.startsWith('-');
        bool ok = false;
        const qint64 size = fields[4].toLongLong(&ok);
        if (ok)
            entry.size = size;
        entries.push_back(entry);
    }
    return entries;
}

} // namespace vigilo::platform
