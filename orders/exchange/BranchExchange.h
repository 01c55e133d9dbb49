#pragma once

#include "environment/ConnectionInfo.h"
#include "environment/Settings.h"
#include "platform/FtpClient.h"
#include "ui/Dialogs.h"

#include <QString>
#include <QStringList>

namespace vigilo::transfer {

// What the window shows while files move: the hourglass and a progress bar.
class ExchangeProgress {
public:
    virtual ~ExchangeProgress() = default;
    virtual void setBusy(bool busy) = 0;
    // Shows the bar from 0 to maximum.
    virtual void start(int maximum) = 0;
    virtual void setMaximum(int maximum) = 0;
    virtual void setValue(int value) = 0;
    // Called several times a second while the server is busy, with the
    // bytes of the file so far; the window stays alive here. False stops
    // the transfer.
    virtual bool moving(qint64 done, qint64 total) = 0;
};

// How much the exchange takes from the server and how long it waits.
struct ExchangeLimits {
    platform::FtpLimits ftp;
    // A received file is never longer than this: the size the listing
    // gives is the limit of its download, this one when it gives none.
    // An order file's own maximum is the transfer file's.
    qint64 maxFileBytes = 64 * 1024 * 1024;
};

// The exchange of orders between branches through the exchange server:
// PD "IMPORT\<branch>\" is the outbox for a partner branch and the inbox of
// the own branch; the server keeps "WWW/<branch>/Data/Imp/" per branch.
class BranchExchange {
public:
    BranchExchange(QString programDirectory, ConnectionInfoSource& info, ui::Dialogs& dialogs,
                   environment::Language language, ExchangeLimits limits = {});

    // Sends PD "IMPORT\<branch>\". True when nothing is left in it: every
    // file went, or there was none. A file that did not go stays.
    bool upload(const QString& branch, ExchangeProgress& progress);

    enum class Received { NotConnected, Done, NothingWaiting, Incomplete, Stopped };
    // Fetches the own inbox from the server into PD "IMPORT\<own>\"; a file
    // leaves the server only once it lies whole on the local disk. An entry
    // that cannot be received is reported and stays; the others still come.
    // A file of the inbox's name with another content lands beside it or,
    // when the user says so, replaces it.
    Received download(const QString& own, ExchangeProgress& progress);

    static QString serverDirectory(const QString& branch);
    QString localDirectory(const QString& branch) const;
    QString listingFile() const;

    // A listed name that may become a file of the inbox: one plain name, no
    // separators, drive letters, control characters, "." or "..", short
    // enough for the hidden name it is received under.
    static bool isSafeReceivedName(const QString& name);
    static constexpr int kMaxNameBytes = 200;

    // Tries of a deletion on the server before the download gives up on it.
    static constexpr int kDeleteAttempts = 3;

    // The name a received file takes beside an inbox file of its name:
    // "31_26.XXX" becomes "31_26_2.XXX" (or _3, … whichever is free).
    static QString besideName(const QString& inbox, const QString& name);

private:
    class Problems;
    bool checkBranchName(const QString& branch);
    bool connect(platform::FtpClient& client, ExchangeProgress& progress, const environment::Text& stopped);
    QStringList serverFiles(platform::FtpClient& client, const QString& branch);
    QStringList saveListing(const std::vector<platform::FtpEntry>& files) const;
    void receive(platform::FtpClient& client, const QString& own, const platform::FtpEntry& entry, Problems& problems);
    bool place(const QString& piece, const QString& inbox, const QString& name);
    bool deleteOnServer(platform::FtpClient& client, const QString& remote);
    void warn(const environment::Text& text, const environment::Text& caption, bool rightAligned = false);
    void warn(const QString& text, const environment::Text& caption, bool rightAligned = false);

    QString m_programDirectory;
    ConnectionInfoSource& m_info;
    ui::Dialogs& m_dialogs;
    environment::Language m_language;
    ExchangeLimits m_limits;
};

} // namespace vigilo::transfer
