#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

namespace vigilo::platform {

// How long and how much one operation (log-in, listing, one file) may take.
// The defaults are the program's; tests shorten them.
struct FtpLimits {
    // The whole operation, however it goes.
    int deadlineSeconds = 300;
    // Slower than this for so long ends it too: a trickle is as good as a
    // stall. No answer to a command for that long ends it as well.
    int lowSpeedBytesPerSecond = 1024;
    int lowSpeedSeconds = 30;
    // A listing of the exchange directory holds a few dozen names.
    qint64 maxListingBytes = 4 * 1024 * 1024;
};

// Where and how to log in.
struct FtpEndpoint {
    QString host;
    int port = 21;
    QString user;
    QString password;
    // Explicit TLS (AUTH TLS) with protected data connections; the server's
    // certificate is always verified, against caFile when it is given.
    bool tls = false;
    QString caFile;
    FtpLimits limits;
};

// One entry of a server listing, its name exactly as the server sent it.
struct FtpEntry {
    QString name;
    bool directory = false;
    qint64 size = -1; // -1 when the server does not tell
};

// A failed FTP operation; the message is libcurl's, for the error output:
// the caller tells the user by the kind.
class FtpError : public std::runtime_error {
public:
    enum class Kind {
        Connect,  // no server, no TLS, no log-in
        Transfer, // refused or broken
        TooLarge, // more than the limit of the listing or the file
        TimedOut, // the deadline passed, or too slow for too long
        Stopped,  // the progress said stop
    };
    FtpError(Kind kind, const QString& message)
        : std::runtime_error(message.toStdString()), m_kind(kind), m_message(message) {}
    Kind kind() const { return m_kind; }
    const QString& message() const { return m_message; }

private:
    Kind m_kind;
    QString m_message;
};

// An FTP client on libcurl: passive, binary, one control connection kept for
// every operation until logOut. Remote paths are relative to the login
// directory, separated by "/".
class FtpClient {
public:
    // Called several times a second while an operation runs, also while it
    // waits for the server, with the bytes so far and the total (0 when
    // unknown); answering false breaks the operation off (FtpError Stopped).
    using Progress = std::function<bool(qint64 done, qint64 total)>;

    FtpClient();
    ~FtpClient();
    FtpClient(const FtpClient&) = delete;
    FtpClient& operator=(const FtpClient&) = delete;

    void setProgress(Progress progress);

    // Connects and logs in. Throws FtpError(Connect) when the server cannot be
    // reached, the TLS handshake or the certificate fails, or the log-in is refused.
    void connect(const FtpEndpoint& endpoint);
    // Files and directories of a directory (MLSD, else LIST); a listing
    // longer than the limit is FtpError(TooLarge).
    std::vector<FtpEntry> list(const QString& directory);
    // Writes the remote file into localPath (replacing it) and answers the
    // bytes received; throws FtpError(Transfer) when it did not arrive whole,
    // FtpError(TooLarge) when it is, or is announced, longer than maxBytes.
    // Given the size a listing told (listedBytes), the file is read to the
    // end of its data, not to a size the server announces again: the caller
    // then sees more, or fewer, bytes than listed.
    qint64 retrieve(const QString& remotePath, const QString& localPath, qint64 maxBytes, qint64 listedBytes = -1);
    // Stores the local file under a temporary remote name and renames it into
    // place once it is complete, so that no one lists a half-stored file.
    void store(const QString& localPath, const QString& remotePath);
    void remove(const QString& remotePath);
    // Closes the connection; a good-bye the server does not answer at once
    // is not waited for.
    void logOut();

    // Parses a listing: MLSD facts lines, or "ls -l" lines of LIST.
    static std::vector<FtpEntry> parseMlsd(const QByteArray& listing);
    static std::vector<FtpEntry> parseList(const QByteArray& listing);
    // The suffix of names still being stored; such a name is not a file yet.
    static bool isPartialName(const QString& name);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace vigilo::platform
