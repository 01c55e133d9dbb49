#pragma once

#include "PrevDoProstr_Form/ConnectionInfo.h"
#include "environment/Settings.h"
#include "ui/Dialogs.h"

#include <QString>
#include <QStringList>

namespace vigilo::platform {
class FtpClient;
}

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
    // Called often while one file moves; the window stays alive here.
    virtual void moving(qint64 done, qint64 total) = 0;
};

// The exchange of orders between branches through the exchange server:
// PD "IMPORT\<branch>\" is the outbox for a partner branch and the inbox of
// the own branch; the server keeps "WWW/<branch>/Data/Imp/" per branch.
class BranchExchange {
public:
    BranchExchange(QString programDirectory, ConnectionInfoSource& info, ui::Dialogs& dialogs,
                   environment::Language language);

    // Sends PD "IMPORT\<branch>\". True when nothing is left in it: every
    // file went, or there was none. A file that did not go stays.
    bool upload(const QString& branch, ExchangeProgress& progress);

    enum class Received { NotConnected, Done, NothingWaiting, Incomplete };
    // Fetches the own inbox from the server into PD "IMPORT\<own>\"; a file
    // leaves the server only once it lies whole on the local disk.
    Received download(const QString& own, ExchangeProgress& progress);

    static QString serverDirectory(const QString& branch);
    QString localDirectory(const QString& branch) const;
    QString listingFile() const;

    // A listed name that may become a file of the inbox: one plain name, no
    // separators, drive letters, control characters, "." or "..".
    static bool isSafeReceivedName(const QString& name);

    // Tries of a deletion on the server before the download gives up.
    static constexpr int kDeleteAttempts = 3;

private:
    bool checkBranchName(const QString& branch);
    bool connect(platform::FtpClient& client);
    QStringList serverFiles(platform::FtpClient& client, const QString& branch);
    bool fetch(platform::FtpClient& client, const QString& remote, const QString& inbox, const QString& name,
               qint64 size);
    bool deleteOnServer(platform::FtpClient& client, const QString& remote);
    void warn(const environment::Text& text, const environment::Text& caption, bool rightAligned = false);

    QString m_programDirectory;
    ConnectionInfoSource& m_info;
    ui::Dialogs& m_dialogs;
    environment::Language m_language;
};

} // namespace vigilo::transfer
