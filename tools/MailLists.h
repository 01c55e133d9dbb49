#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>

namespace vigilo::tools {

// vigilo-admin mail-lists INSTALLATION [--alias A] [--always] [--force]
//                                      [--today D.M.YYYY] [--timeout SECONDS]
struct MailListsOptions {
    QString alias;             // one environment; empty: the lot's four company environments
    bool always = false;       // a mail also when nothing is due
    bool force = false;        // also when the lists of the day went out already
    std::optional<QDate> today; // the day of the lists; the system's today otherwise
    int timeoutSeconds = 300;  // the longest the sending may take

    // Throws CommandLineProblem (tools/ParadoxCommands.h).
    static MailListsOptions parse(const QStringList& args);
};

// The files the command keeps beside Vigilo.ini in the program directory.
inline const QString kMailSentRecord = QStringLiteral("Posta_odeslano.txt");
inline const QString kMailLock = QStringLiteral("Posta.lock");

// The morning lists of every environment of the installation (or of the
// one asked for), due price cuts, STK and insurance running out, as the
// watch windows would show them today, in one mail with the print
// program's PDF of them attached, sent as [Posta] of Vigilo.ini says.
// Nothing due, nothing sent (unless --always); the lists of a day go out
// once (unless --force): a record of each mail sent is kept. 0 when the mail
// went out or had not to; 1 with the reason on the error output, in the
// lot's language, when nothing went out.
int mailListsCommand(const QString& programDirectory, const QStringList& args);

} // namespace vigilo::tools
