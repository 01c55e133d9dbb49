/*
 * Moves order files over FTP between the local "IMPORT\<branch>" directories and one server
 * directory per branch. upload sends a partner's outbox in name order with order files last, skips
 * names already on the server in any case, and removes each local file once it has been handled.
 * download lists the own server directory, fetches each acceptable name not yet in the inbox
 * through a temporary piece, and then deletes it on the server. Both hold a BusyCursor and a
 * Session, so the hourglass clears and the FTP session logs out on every way out, thrown errors
 * included.
 */
#include "PrevDoProstr_Form/BranchExchange.h"

#include "PrevDoProstr_Form/PrevDoProstrTexts.h"
#include "orders/OrderTransferFile.h"
#include "platform/Error.h"
#include "platform/FtpClient.h"
#include "platform/Paths.h"
#include "platform/TextFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <algorithm>

namespace vigilo::transfer {

using platform::FtpClient;
using platform::FtpError;

namespace {

// The hourglass for as long as the operation runs, however it ends.
class BusyCursor {
public:
    // The constructor turns the hourglass on and the destructor turns it off, so early returns and
    // exceptions restore the cursor too.
    explicit BusyCursor(ExchangeProgress& progress) : m_progress(progress) { m_progress.setBusy(true); }
    ~BusyCursor() { m_progress.setBusy(false); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;

private:
    ExchangeProgress& m_progress;
};

// Ends the session however the operation ends.
class Session {
public:
    explicit Session(ExchangeProgress& progress)
    {
        // Every progress report of a transfer goes to the window's moving(); the callback always
        // returns true.
        m_client.setProgress([&progress](qint64 done, qint64 total) {
            progress.moving(done, total);
            return true;
        });
    }
    // Logs out on every exit, including a failed connect and a thrown error; the success paths
    // also log out explicitly before their message.
    ~Session() { m_client.logOut(); }
    FtpClient& client() { return m_client; }

private:
    FtpClient m_client;
};

// Names are compared case-insensitively by uppercasing both sides: "photo.jpg" and "PHOTO.JPG"
// both become "PHOTO.JPG".
QString upper(const QString& name)
{
    return name.toUpper();
}

// The regular files of a local directory, by name; order files last, so
// that no branch fetching at the same moment finds an order before its photographs.
QStringList outboxFiles(const QString& directory)
{
    QStringList files = QDir(directory).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    // stable_partition keeps the name order within each group: sorted ["a.jpg", "b.xxx", "c.jpg"]
    // becomes ["a.jpg", "c.jpg", "b.xxx"].
    std::stable_partition(files.begin(), files.end(),
                          [](const QString& name) { return !name.endsWith(QLatin1String(".xxx"), Qt::CaseInsensitive); });
    return files;
}

} // namespace

BranchExchange::BranchExchange(QString programDirectory, ConnectionInfoSource& info, ui::Dialogs& dialogs,
                               environment::Language language)
    : m_programDirectory(std::move(programDirectory)), m_info(info), m_dialogs(dialogs), m_language(language)
{
}

QString BranchExchange::serverDirectory(const QString& branch)
{
    // For branch "B1" this gives "WWW/B1/Data/Imp".
    return QStringLiteral("WWW/") + branch + QStringLiteral("/Data/Imp");
}

QString BranchExchange::localDirectory(const QString& branch) const
{
    return platform::Paths::resolve(m_programDirectory, QStringLiteral("IMPORT\\") + branch);
}

QString BranchExchange::listingFile() const
{
    return platform::Paths::resolve(m_programDirectory, QStringLiteral("Obr_FTP_List_IMP.txt"));
}

bool BranchExchange::isSafeReceivedName(const QString& name)
{
    // Rejects anything that is not one plain file name, and rejects ".." explicitly.
    if (!orders::TransferNames::isPlainFileName(name) || name == QLatin1String(".."))
        return false;
    // Also rejects control characters below 0x20 and DEL (0x7f).
    return std::none_of(name.begin(), name.end(), [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7f; });
}

void BranchExchange::warn(const environment::Text& text, const environment::Text& caption, bool rightAligned)
{
    if (rightAligned)
        m_dialogs.rightAlignedWarning(text.in(m_language), caption.in(m_language));
    else
        m_dialogs.warning(text.in(m_language), caption.in(m_language));
}

bool BranchExchange::checkBranchName(const QString& branch)
{
    // The branch name becomes part of both the local and the server path, so it must pass the same
    // test as a received file name.
    if (isSafeReceivedName(branch))
        return true;
    m_dialogs.warning(texts::kBadBranchName.in(m_language).arg(branch),
                      environment::kWarningCaption.in(m_language));
    return false;
}

bool BranchExchange::connect(FtpClient& client)
{
    // Refreshed before each connection, so edited connection details take effect without a
    // restart.
    m_info.refresh();
    const ConnectionInfo& info = m_info.current();
    try {
        platform::FtpEndpoint endpoint;
        endpoint.host = info.server;
        endpoint.port = m_info.config().port;
        endpoint.user = info.user;
        endpoint.password = info.password;
        endpoint.tls = info.tls;
        endpoint.caFile = m_info.config().caFile;
        // The server's port and CA file come from the source's configuration; the host, user,
        // password and TLS flag come from its current record.
        client.connect(endpoint);
        return true;
    } catch (const FtpError& error) {
        // The user sees the connection message; the cause goes to the error output.
        qWarning("exchange: connecting to %s: %s", qPrintable(info.server), qPrintable(error.message()));
        warn(texts::kLoginFailed, texts::kExchangeWarningCaption, true);
        return false;
    }
}

// The files of the branch's server directory, also saved to "Obr_FTP_List_IMP.txt".
QStringList BranchExchange::serverFiles(FtpClient& client, const QString& branch)
{
    QStringList names;
    for (const platform::FtpEntry& entry : client.list(serverDirectory(branch))) {
        // Subdirectories are left out; only files are listed and saved.
        if (!entry.directory)
            names << entry.name;
    }
    // The listing file is rewritten on every call and holds only the latest listing.
    platform::TextFile::writeLines(listingFile(), names);
    return names;
}

bool BranchExchange::upload(const QString& branch, ExchangeProgress& progress)
{
    BusyCursor busy(progress);
    if (!checkBranchName(branch))
        return false;
    const QString outbox = localDirectory(branch);
    const QStringList files = outboxFiles(outbox);
    // An empty outbox counts as success and never opens a connection.
    if (files.isEmpty())
        return true;

    Session session(progress);
    if (!connect(session.client()))
        return false;
    // The bar's maximum is the number of local files, counted before the server is asked.
    progress.start(static_cast<int>(files.size()));
    try {
        QSet<QString> onServer;
        for (const QString& name : serverFiles(session.client(), branch))
            onServer.insert(upper(name));
        int sent = 0;
        for (const QString& name : files) {
            const QString local = outbox + QLatin1Char('/') + name;
            // One of that name is there already, in whatever case: it is not sent again.
            if (!onServer.contains(upper(name)))
                session.client().store(local, serverDirectory(branch) + QLatin1Char('/') + name);
            // The bar advances for every file, whether it was stored or skipped.
            progress.setValue(++sent);
            // The local file is removed only after its store succeeded or it was skipped; a
            // throwing store leaves the loop first, so that file and every later one stay in the
            // outbox.
            QFile::remove(local);
        }
    } catch (const FtpError& error) {
        qWarning("exchange: upload to %s: %s", qPrintable(branch), qPrintable(error.message()));
        warn(texts::kNotAllSent, texts::kExchangeWarningCaption);
        return false;
    } catch (const UserError& error) {
        qWarning("exchange: upload to %s: %s", qPrintable(branch), qPrintable(error.message()));
        warn(texts::kNotAllSent, texts::kExchangeWarningCaption);
        return false;
    }
    session.client().logOut();
    warn(texts::kSent, texts::kExchangeInfoCaption);
    return true;
}

BranchExchange::Received BranchExchange::download(const QString& own, ExchangeProgress& progress)
{
    BusyCursor busy(progress);
    // A rejected name has already been warned about by checkBranchName, so this path shows no
    // exchange message.
    if (!checkBranchName(own))
        return Received::NotConnected;
    const QString inbox = localDirectory(own);
    QSet<QString> local;
    // Existing inbox names, uppercased, decide what is fetched; a file already here is not fetched
    // again but is still deleted on the server.
    for (const QString& name : QDir(inbox).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot))
        local.insert(upper(name));

    Session session(progress);
    if (!connect(session.client()))
        return Received::NotConnected;
    // The count is unknown until the listing arrives; setMaximum sets it later.
    progress.start(0);
    Received result = Received::Done;
    try {
        std::vector<platform::FtpEntry> entries;
        for (const platform::FtpEntry& entry : session.client().list(serverDirectory(own))) {
            if (!entry.directory)
                entries.push_back(entry);
        }
        QStringList names;
        for (const platform::FtpEntry& entry : entries)
            names << entry.name;
        platform::TextFile::writeLines(listingFile(), names);
        if (entries.empty()) {
            result = Received::NothingWaiting;
        } else {
            // The inbox is created only when something is waiting.
            QDir().mkpath(inbox);
            progress.setMaximum(static_cast<int>(entries.size()));
            int position = 0;
            for (const platform::FtpEntry& entry : entries) {
                // A name that would land outside the inbox, or a file still
                // being stored by its sender, stays on the server.
                if (isSafeReceivedName(entry.name) && !FtpClient::isPartialName(entry.name)) {
                    const QString remote = serverDirectory(own) + QLatin1Char('/') + entry.name;
                    // The local copy takes the uppercased name.
                    const QString name = upper(entry.name);
                    if (!local.contains(name)) {
                        // The first failed fetch stops the loop with Incomplete; the files after
                        // it stay on the server for a later run.
                        if (!fetch(session.client(), remote, inbox, name, entry.size)) {
                            result = Received::Incomplete;
                            break;
                        }
                        // Recording the name means a second listed name that differs only in case
                        // is not fetched over it; it is only deleted on the server.
                        local.insert(name);
                    }
                    // Deletion comes only after the file lies whole locally; when all attempts
                    // fail, the loop stops here too.
                    if (!deleteOnServer(session.client(), remote)) {
                        result = Received::Incomplete;
                        break;
                    }
                }
                progress.setValue(++position);
            }
        }
    } catch (const FtpError& error) {
        qWarning("exchange: download of %s: %s", qPrintable(own), qPrintable(error.message()));
        result = Received::Incomplete;
    } catch (const UserError& error) {
        qWarning("exchange: download of %s: %s", qPrintable(own), qPrintable(error.message()));
        result = Received::Incomplete;
    }
    session.client().logOut();
    // NotConnected cannot reach this switch, because those paths return earlier; each other result
    // shows its own right-aligned message.
    switch (result) {
    case Received::Done:
        warn(texts::kReceived, texts::kExchangeInfoCaption, true);
        break;
    case Received::NothingWaiting:
        warn(texts::kNothingToReceive, texts::kExchangeWarningCaption, true);
        break;
    case Received::Incomplete:
        warn(texts::kNotAllReceived, texts::kExchangeWarningCaption, true);
        break;
    case Received::NotConnected:
        break;
    }
    return result;
}

// Into a piece of its own, checked against the size the server told, then
// renamed: the inbox never holds half a file under a final name.
bool BranchExchange::fetch(FtpClient& client, const QString& remote, const QString& inbox, const QString& name,
                           qint64 size)
{
    const QString target = inbox + QLatin1Char('/') + name;
    // For name "PHOTO.JPG" the piece is "<inbox>/PHOTO.JPG.part".
    const QString piece = target + QStringLiteral(".part");
    try {
        const qint64 received = client.retrieve(remote, piece);
        // A negative size means the server gave none, and only the rename is checked. With size
        // 2048 and 2000 bytes received, the piece is removed and false is returned. QFile::rename
        // also fails when the target already exists.
        if ((size >= 0 && received != size) || !QFile::rename(piece, target)) {
            QFile::remove(piece);
            return false;
        }
        return true;
    } catch (const FtpError& error) {
        qWarning("exchange: retrieving %s: %s", qPrintable(remote), qPrintable(error.message()));
        QFile::remove(piece);
        return false;
    }
}

bool BranchExchange::deleteOnServer(FtpClient& client, const QString& remote)
{
    // Each error is swallowed and the removal is tried again, up to kDeleteAttempts (3) times in
    // all; only then is false returned.
    for (int attempt = 0; attempt < kDeleteAttempts; ++attempt) {
        try {
            client.remove(remote);
            return true;
        } catch (const FtpError&) {
        }
    }
    return false;
}

} // namespace vigilo::transfer
