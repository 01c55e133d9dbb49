#include "orders/exchange/BranchExchange.h"

#include "orders/OrderTransferFile.h"
#include "orders/exchange/ExchangeTexts.h"
#include "platform/Error.h"
#include "platform/FtpClient.h"
#include "platform/HttpClient.h"
#include "platform/Paths.h"
#include "platform/SafeFiles.h"
#include "platform/TextFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace vigilo::transfer {

using platform::FtpClient;
using platform::FtpError;

namespace {

// The hourglass for as long as the operation runs, however it ends.
class BusyCursor {
public:
    explicit BusyCursor(ExchangeProgress& progress) : m_progress(progress) { m_progress.setBusy(true); }
    ~BusyCursor() { m_progress.setBusy(false); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;

private:
    ExchangeProgress& m_progress;
};

// The information fetch answers the exchange's stop as the FTP session does.
class InformationFetch : public platform::TransferObserver {
public:
    explicit InformationFetch(ExchangeProgress& progress) : m_progress(progress) {}
    void received(qint64 bytesSoFar) override { m_done = bytesSoFar; }
    bool keepGoing() override
    {
        m_stopped = m_stopped || !m_progress.moving(m_done, 0);
        return !m_stopped;
    }
    bool stopped() const { return m_stopped; }

private:
    ExchangeProgress& m_progress;
    qint64 m_done = 0;
    bool m_stopped = false;
};

// Ends the session however the operation ends.
class Session {
public:
    explicit Session(ExchangeProgress& progress)
    {
        m_client.setProgress([&progress](qint64 done, qint64 total) { return progress.moving(done, total); });
    }
    ~Session() { m_client.logOut(); }
    FtpClient& client() { return m_client; }

private:
    FtpClient m_client;
};

// A piece received under a hidden name, gone again unless it was moved in.
class Piece {
public:
    explicit Piece(const QString& target) : m_path(platform::SafeFiles::scratchBeside(target)) {}
    ~Piece() { QFile::remove(m_path); }
    Piece(const Piece&) = delete;
    Piece& operator=(const Piece&) = delete;
    const QString& path() const { return m_path; }

private:
    QString m_path;
};

QString upper(const QString& name)
{
    return name.toUpper();
}

// The regular files of a local directory, by name; order files last, so
// that no branch fetching at the same moment finds an order before its photographs.
QStringList outboxFiles(const QString& directory)
{
    QStringList files = QDir(directory).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    std::stable_partition(files.begin(), files.end(),
                          [](const QString& name) { return !name.endsWith(QLatin1String(".xxx"), Qt::CaseInsensitive); });
    return files;
}

// Old enough that no download still writes it.
constexpr std::chrono::hours kStalePieceAge(24);

bool isOrderFile(const QString& name)
{
    return name.endsWith(QLatin1String(".xxx"), Qt::CaseInsensitive);
}

QString megabytes(qint64 bytes)
{
    return QString::number((bytes + 1024 * 1024 - 1) / (1024 * 1024));
}

bool sameContent(const QString& a, const QString& b)
{
    QFile first(a);
    QFile second(b);
    if (!first.open(QIODevice::ReadOnly) || !second.open(QIODevice::ReadOnly) || first.size() != second.size())
        return false;
    constexpr qint64 kBlock = 64 * 1024;
    while (!first.atEnd()) {
        if (first.read(kBlock) != second.read(kBlock))
            return false;
    }
    return true;
}

} // namespace

// What could not be received, one line a file, for the closing message.
class BranchExchange::Problems {
public:
    explicit Problems(environment::Language language) : m_language(language) {}

    void add(const QString& listedName, const environment::Text& reason, const QString& detail = {})
    {
        QString text = reason.in(m_language);
        if (!detail.isEmpty())
            text = text.arg(detail);
        m_lines << shown(listedName) + QStringLiteral(" – ") + text;
    }
    void add(const environment::Text& general) { m_lines << general.in(m_language); }
    // What went wrong with the session as a whole.
    void add(const FtpError& error, qint64 listingLimit)
    {
        switch (error.kind()) {
        case FtpError::Kind::TimedOut:
            add(texts::kServerTooSlow);
            break;
        case FtpError::Kind::TooLarge:
            m_lines << texts::kListingTooLarge.in(m_language).arg(megabytes(listingLimit));
            break;
        case FtpError::Kind::Connect:
            add(texts::kConnectionLost);
            break;
        default:
            break; // the closing message says it all
        }
    }
    void add(const QString& line) { m_lines << line; }
    bool isEmpty() const { return m_lines.isEmpty(); }

    // The heading and at most a screenful of lines.
    QString after(const environment::Text& heading) const
    {
        QString text = heading.in(m_language);
        if (m_lines.isEmpty())
            return text;
        text += QStringLiteral("\n");
        for (const QString& line : m_lines.mid(0, kShownLines))
            text += QStringLiteral("\n") + line;
        if (m_lines.size() > kShownLines)
            text += QStringLiteral("\n") + texts::kMoreProblems.in(m_language).arg(m_lines.size() - kShownLines);
        return text;
    }

private:
    static constexpr qsizetype kShownLines = 10;

    // A name from the server as a message may show it: no control
    // characters, and not longer than a line.
    static QString shown(const QString& name)
    {
        QString text = name.left(kShownNameLength);
        for (QChar& c : text) {
            if (c.unicode() < 0x20 || c.unicode() == 0x7f)
                c = QLatin1Char('?');
        }
        return name.size() > kShownNameLength ? text + QStringLiteral("…") : text;
    }
    static constexpr qsizetype kShownNameLength = 60;

    environment::Language m_language;
    QStringList m_lines;
};

BranchExchange::BranchExchange(QString programDirectory, ConnectionInfoSource& info, ui::Dialogs& dialogs,
                               environment::Language language, ExchangeLimits limits)
    : m_programDirectory(std::move(programDirectory)), m_info(info), m_dialogs(dialogs), m_language(language),
      m_limits(limits)
{
}

QString BranchExchange::serverDirectory(const QString& branch)
{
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
    if (!orders::TransferNames::isPlainFileName(name) || name == QLatin1String("..")
        || name.toUtf8().size() > kMaxNameBytes)
        return false;
    return std::none_of(name.begin(), name.end(), [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7f; });
}

QString BranchExchange::besideName(const QString& inbox, const QString& name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString stem = dot > 0 ? name.left(dot) : name;
    const QString extension = dot > 0 ? name.mid(dot) : QString();
    for (int n = 2;; ++n) {
        const QString candidate = stem + QLatin1Char('_') + QString::number(n) + extension;
        if (platform::Paths::findExisting(inbox, candidate).isEmpty())
            return candidate;
    }
}

void BranchExchange::warn(const environment::Text& text, const environment::Text& caption, bool rightAligned)
{
    warn(text.in(m_language), caption, rightAligned);
}

void BranchExchange::warn(const QString& text, const environment::Text& caption, bool rightAligned)
{
    if (rightAligned)
        m_dialogs.rightAlignedWarning(text, caption.in(m_language));
    else
        m_dialogs.warning(text, caption.in(m_language));
}

bool BranchExchange::checkBranchName(const QString& branch)
{
    if (isSafeReceivedName(branch))
        return true;
    m_dialogs.warning(texts::kBadBranchName.in(m_language).arg(branch),
                      environment::kWarningCaption.in(m_language));
    return false;
}

bool BranchExchange::connect(FtpClient& client, ExchangeProgress& progress, const environment::Text& stopped)
{
    InformationFetch fetch(progress);
    m_info.refresh(&fetch);
    if (fetch.stopped()) {
        warn(stopped, texts::kExchangeWarningCaption, true);
        return false;
    }
    const ConnectionInfo& info = m_info.current();
    try {
        platform::FtpEndpoint endpoint;
        endpoint.host = info.server;
        endpoint.port = m_info.config().port;
        endpoint.user = info.user;
        endpoint.password = info.password;
        endpoint.tls = info.tls;
        endpoint.caFile = m_info.config().caFile;
        endpoint.limits = m_limits.ftp;
        client.connect(endpoint);
        return true;
    } catch (const FtpError& error) {
        // The user sees the connection message; the cause goes to the error output.
        qWarning("exchange: connecting to %s: %s", qPrintable(info.server), qPrintable(error.message()));
        if (error.kind() == FtpError::Kind::Stopped)
            warn(stopped, texts::kExchangeWarningCaption, true);
        else
            warn(texts::kLoginFailed, texts::kExchangeWarningCaption, true);
        return false;
    }
}

// The files of the branch's server directory, also saved to "Obr_FTP_List_IMP.txt".
QStringList BranchExchange::serverFiles(FtpClient& client, const QString& branch)
{
    std::vector<platform::FtpEntry> files;
    for (const platform::FtpEntry& entry : client.list(serverDirectory(branch))) {
        if (!entry.directory)
            files.push_back(entry);
    }
    return saveListing(files);
}

// The listing file only tells what the last connection found: one that
// cannot be written stops nothing.
QStringList BranchExchange::saveListing(const std::vector<platform::FtpEntry>& files) const
{
    QStringList names;
    for (const platform::FtpEntry& entry : files)
        names << entry.name;
    try {
        platform::TextFile::writeLines(listingFile(), names);
    } catch (const UserError& error) {
        qWarning("exchange: %s", qPrintable(error.message()));
    }
    return names;
}

bool BranchExchange::upload(const QString& branch, ExchangeProgress& progress)
{
    BusyCursor busy(progress);
    if (!checkBranchName(branch))
        return false;
    const QString outbox = localDirectory(branch);
    const QStringList files = outboxFiles(outbox);
    if (files.isEmpty())
        return true;

    Session session(progress);
    if (!connect(session.client(), progress, texts::kSendingStopped))
        return false;
    progress.start(static_cast<int>(files.size()));
    Problems problems(m_language);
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
            progress.setValue(++sent);
            QFile::remove(local);
        }
    } catch (const FtpError& error) {
        qWarning("exchange: upload to %s: %s", qPrintable(branch), qPrintable(error.message()));
        if (error.kind() == FtpError::Kind::Stopped) {
            warn(texts::kSendingStopped, texts::kExchangeWarningCaption);
            return false;
        }
        problems.add(error, m_limits.ftp.maxListingBytes);
        warn(problems.after(texts::kNotAllSent), texts::kExchangeWarningCaption);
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
    if (!checkBranchName(own))
        return Received::NotConnected;
    const QString inbox = localDirectory(own);
    // Pieces a download cut short by a crash left behind.
    platform::SafeFiles::removeStaleScratch(inbox, kStalePieceAge);

    Session session(progress);
    if (!connect(session.client(), progress, texts::kReceivingStopped))
        return Received::NotConnected;
    progress.start(0);
    Problems problems(m_language);
    bool nothingWaiting = false;
    bool stopped = false;
    bool broken = false;
    try {
        std::vector<platform::FtpEntry> entries;
        for (const platform::FtpEntry& entry : session.client().list(serverDirectory(own))) {
            if (!entry.directory)
                entries.push_back(entry);
        }
        saveListing(entries);
        nothingWaiting = entries.empty();
        if (!nothingWaiting && !QDir().mkpath(inbox))
            throw UserError(texts::kInboxNotWritten.in(m_language).arg(QDir::toNativeSeparators(inbox)));
        progress.setMaximum(static_cast<int>(entries.size()));
        int position = 0;
        for (const platform::FtpEntry& entry : entries) {
            receive(session.client(), own, entry, problems);
            progress.setValue(++position);
        }
    } catch (const FtpError& error) {
        qWarning("exchange: download of %s: %s", qPrintable(own), qPrintable(error.message()));
        stopped = error.kind() == FtpError::Kind::Stopped;
        broken = !stopped;
        if (broken)
            problems.add(error, m_limits.ftp.maxListingBytes);
    } catch (const UserError& error) {
        qWarning("exchange: download of %s: %s", qPrintable(own), qPrintable(error.message()));
        broken = true;
        problems.add(error.message());
    }
    session.client().logOut();
    if (stopped) {
        warn(problems.after(texts::kReceivingStopped), texts::kExchangeWarningCaption, true);
        return Received::Stopped;
    }
    if (broken || !problems.isEmpty()) {
        warn(problems.after(texts::kNotAllReceived), texts::kExchangeWarningCaption, true);
        return Received::Incomplete;
    }
    if (nothingWaiting) {
        warn(texts::kNothingToReceive, texts::kExchangeWarningCaption, true);
        return Received::NothingWaiting;
    }
    warn(texts::kReceived, texts::kExchangeInfoCaption, true);
    return Received::Done;
}

// One listed file: received whole into a hidden piece, checked, moved into
// the inbox, and only then deleted on the server. Whatever goes wrong with
// this file is reported and leaves it on the server; a stop or a lost
// session ends the download (FtpError).
void BranchExchange::receive(FtpClient& client, const QString& own, const platform::FtpEntry& entry,
                             Problems& problems)
{
    // A file still being stored by its sender is not one yet.
    if (FtpClient::isPartialName(entry.name))
        return;
    // A name that would land outside the inbox, or that no file here can carry.
    if (!isSafeReceivedName(entry.name)) {
        problems.add(entry.name, texts::kNameRefused);
        return;
    }
    const QString inbox = localDirectory(own);
    const QString name = upper(entry.name);
    const qint64 most = isOrderFile(name) ? orders::kMaxTransferFileBytes : m_limits.maxFileBytes;
    if (entry.size > most) {
        problems.add(entry.name, texts::kFileTooLarge, megabytes(most));
        return;
    }
    const QString remote = serverDirectory(own) + QLatin1Char('/') + entry.name;
    const Piece piece(inbox + QLatin1Char('/') + name);
    try {
        const qint64 received = client.retrieve(remote, piece.path(), entry.size >= 0 ? entry.size : most, entry.size);
        if (entry.size >= 0 && received != entry.size) {
            problems.add(entry.name, texts::kSizeDiffers, QString::number(entry.size));
            return;
        }
    } catch (const FtpError& error) {
        qWarning("exchange: retrieving %s: %s", qPrintable(remote), qPrintable(error.message()));
        switch (error.kind()) {
        case FtpError::Kind::Stopped:
        case FtpError::Kind::Connect:
            throw;
        case FtpError::Kind::TooLarge:
            if (entry.size >= 0)
                problems.add(entry.name, texts::kSizeDiffers, QString::number(entry.size));
            else
                problems.add(entry.name, texts::kFileTooLarge, megabytes(most));
            return;
        case FtpError::Kind::TimedOut:
            problems.add(entry.name, texts::kFileTooSlow);
            return;
        case FtpError::Kind::Transfer:
            problems.add(entry.name, texts::kNotReceived);
            return;
        }
    }
    if (!place(piece.path(), inbox, name)) {
        problems.add(entry.name, texts::kNotPlaced);
        return;
    }
    if (!deleteOnServer(client, remote))
        problems.add(entry.name, texts::kNotDeletedOnServer);
}

// The piece into the inbox under its name. One of that name already there
// (a file whose deletion on the server failed before, or an order sent
// again): the same content needs nothing; another content replaces it when
// the user says so, else lands beside it. True once it lies in the inbox.
bool BranchExchange::place(const QString& piece, const QString& inbox, const QString& name)
{
    const QString existing = platform::Paths::findExisting(inbox, name);
    if (existing.isEmpty())
        return platform::SafeFiles::renameNoReplace(piece, inbox + QLatin1Char('/') + name)
            == platform::SafeFiles::Outcome::Done;
    if (!QFileInfo(existing).isFile())
        return false;
    if (sameContent(existing, piece))
        return true;
    const QString beside = besideName(inbox, name);
    const QString existingName = QFileInfo(existing).fileName();
    if (m_dialogs.question(texts::kReplaceReceived.in(m_language).arg(existingName, beside),
                           texts::kQuestionCaption.in(m_language)))
        return std::rename(QFile::encodeName(piece).constData(), QFile::encodeName(existing).constData()) == 0;
    return platform::SafeFiles::renameNoReplace(piece, inbox + QLatin1Char('/') + beside)
        == platform::SafeFiles::Outcome::Done;
}

bool BranchExchange::deleteOnServer(FtpClient& client, const QString& remote)
{
    for (int attempt = 0; attempt < kDeleteAttempts; ++attempt) {
        try {
            client.remove(remote);
            return true;
        } catch (const FtpError& error) {
            if (error.kind() == FtpError::Kind::Stopped || error.kind() == FtpError::Kind::Connect)
                throw;
            // A server too slow to answer is not asked twice.
            if (error.kind() == FtpError::Kind::TimedOut)
                return false;
        }
    }
    return false;
}

} // namespace vigilo::transfer
