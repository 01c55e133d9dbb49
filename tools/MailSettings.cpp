/*
 * Reads and checks the [Posta] section of Vigilo.ini into MailSettings: the server URL, the
 * plain-text permission, the sender, the recipients, an optional CA file and an optional netrc
 * log-in. MailSettings::read runs its checks in a fixed order and throws UserError with the lot's
 * language text at the first failure, so a later key is never looked at while an earlier one is
 * wrong. The netrc file's owner and mode are checked before it is opened. It is then split into
 * words by netrcTokens and searched by netrcLogin for the server's host.
 */
#include "tools/MailSettings.h"

#include "platform/IniFile.h"
#include "tools/MailTexts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

#include <sys/stat.h>
#include <unistd.h>

namespace vigilo::tools {

namespace {

const QString kSection = QStringLiteral("Posta");
// A netrc file holds a few lines.
constexpr qint64 kMaxNetrcBytes = 64 * 1024;

// "~/x" is the user's x; a relative path lies beside Vigilo.ini.
QString expandedPath(const QString& path, const platform::IniFile& ini)
{
    // Only "~" alone or "~/..." is expanded, so "~/.netrc" becomes the home path plus "/.netrc"
    // and "~user" is left as it is. Other paths go to absoluteFilePath, which keeps an absolute
    // path and resolves a relative one against the ini's directory: "ca.pem" beside
    // /opt/v/PRG/Vigilo.ini gives /opt/v/PRG/ca.pem.
    if (path == QLatin1String("~") || path.startsWith(QLatin1String("~/")))
        return QDir::homePath() + path.mid(1);
    return QDir(QFileInfo(ini.path()).absolutePath()).absoluteFilePath(path);
}

// The netrc file's tokens: words, or "quoted words" with \-escapes.
QStringList netrcTokens(const QByteArray& netrc)
{
    const QString text = QString::fromUtf8(netrc);
    QStringList tokens;
    qsizetype i = 0;
    while (i < text.size()) {
        if (text[i].isSpace()) {
            ++i;
            continue;
        }
        QString token;
        if (text[i] == QLatin1Char('"')) {
            // Inside quotes a backslash takes the next character as it is, so "a\"b" yields a"b; a
            // quote that is never closed runs to the end of the text.
            for (++i; i < text.size() && text[i] != QLatin1Char('"'); ++i) {
                if (text[i] == QLatin1Char('\\') && i + 1 < text.size())
                    ++i;
                token += text[i];
            }
            // Steps over the closing quote.
            ++i;
        } else {
            // A macro's body runs to the next empty line; it is no entry.
            if (text.mid(i, 6) == QLatin1String("macdef")) {
                // The position is left on the first of the two newlines; the whitespace skip at
                // the loop's top then moves past them.
                const qsizetype end = text.indexOf(QStringLiteral("\n\n"), i);
                i = end < 0 ? text.size() : end;
                continue;
            }
            while (i < text.size() && !text[i].isSpace())
                token += text[i++];
        }
        tokens << token;
    }
    return tokens;
}

void requireOwnUnreadableFile(const QString& path, environment::Language language)
{
    struct stat status {};
    // The checks run in this order, which decides the message: missing or not a regular file, then
    // owned by someone other than the effective user, then any group or other permission bit. Mode
    // 0600 passes; 0640 fails on the group read bit.
    if (::stat(QFile::encodeName(path).constData(), &status) != 0 || !S_ISREG(status.st_mode))
        throw UserError(mail::kCredentialsUnreadable.in(language).arg(path));
    if (status.st_uid != ::geteuid())
        throw UserError(mail::kCredentialsForeign.in(language).arg(path));
    if ((status.st_mode & (S_IRWXG | S_IRWXO)) != 0)
        throw UserError(mail::kCredentialsOpen.in(language).arg(path));
}

QUrl serverUrl(const QString& text, environment::Language language)
{
    const QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    const bool bare = url.isValid() && !url.host().isEmpty() && url.userInfo().isEmpty()
        && (url.path().isEmpty() || url.path() == QLatin1String("/")) && !url.hasQuery() && !url.hasFragment();
    if (!bare || (scheme != QLatin1String("smtps") && scheme != QLatin1String("smtp")))
        throw UserError(mail::kBadServer.in(language).arg(text));
    return url;
}

} // namespace

bool isMailAddress(const QString& address)
{
    static const QRegularExpression shape(QStringLiteral("^[!#-'*+\\-./0-9=?A-Z^-~]+@[A-Za-z0-9\\-.]+$"));
    return address.size() <= 254 && shape.match(address).hasMatch() && !address.endsWith(QLatin1Char('.'));
}

std::optional<NetrcLogin> netrcLogin(const QByteArray& netrc, const QString& host)
{
    const QStringList tokens = netrcTokens(netrc);
    std::optional<NetrcLogin> fallback;
    std::optional<NetrcLogin> entry;
    bool forHost = false;
    bool isDefault = false;
    // Called when a new entry starts and once at the end. It returns true once a finished entry
    // belongs to the host; otherwise it keeps the first default entry as the fallback.
    auto finish = [&] {
        if (entry && forHost)
            return true;
        if (entry && isDefault && !fallback)
            fallback = entry;
        return false;
    };
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        const QString& word = tokens[i];
        if (word == QLatin1String("machine") || word == QLatin1String("default")) {
            if (finish())
                return entry;
            isDefault = word == QLatin1String("default");
            // The host is the token after "machine", compared case-insensitively. "default" takes
            // no name, so only "machine" skips a token. Words before the first machine or default
            // are ignored, since entry is still empty.
            forHost = !isDefault && i + 1 < tokens.size() && tokens[i + 1].compare(host, Qt::CaseInsensitive) == 0;
            if (!isDefault)
                ++i;
            entry = NetrcLogin{};
        } else if (entry && (word == QLatin1String("login") || word == QLatin1String("password")
                             || word == QLatin1String("account"))
                   && i + 1 < tokens.size()) {
            // The value after "account" is consumed but kept nowhere. Example: "default login a
            // machine h login b" gives b for host h and a for any other host.
            const QString& value = tokens[++i];
            if (word == QLatin1String("login"))
                entry->login = value;
            else if (word == QLatin1String("password"))
                entry->password = value;
        }
    }
    if (finish())
        return entry;
    return fallback;
}

MailSettings MailSettings::read(const platform::IniFile& ini, environment::Language language)
{
    const QString serverText = ini.text(kSection, QStringLiteral("Server")).trimmed();
    if (serverText.isEmpty())
        throw UserError(mail::kNoMailSection.in(language).arg(QDir::toNativeSeparators(ini.path())));
    const QUrl url = serverUrl(serverText, language);

    MailSettings settings;
    settings.endpoint.url = url.toString(QUrl::StripTrailingSlash);
    settings.endpoint.plainAllowed = ini.flag(kSection, QStringLiteral("BezSifrovani"), false);
    if (settings.endpoint.plainAllowed && url.scheme().toLower() != QLatin1String("smtp"))
        throw UserError(mail::kPlainOnlyForSmtp.in(language));

    settings.sender = ini.text(kSection, QStringLiteral("Odesilatel")).trimmed();
    if (!isMailAddress(settings.sender))
        throw UserError(mail::kBadAddress.in(language).arg(settings.sender, QStringLiteral("Odesilatel")));
    static const QRegularExpression separators(QStringLiteral("[,;\\s]+"));
    // Commas, semicolons and whitespace all separate addresses: "a@x, b@y;c@z" gives three
    // recipients.
    settings.recipients =
        ini.text(kSection, QStringLiteral("Prijemci")).split(separators, Qt::SkipEmptyParts);
    if (settings.recipients.isEmpty())
        throw UserError(mail::kNoRecipients.in(language));
    for (const QString& recipient : settings.recipients) {
        if (!isMailAddress(recipient))
            throw UserError(mail::kBadAddress.in(language).arg(recipient, QStringLiteral("Prijemci")));
    }

    const QString caFile = ini.text(kSection, QStringLiteral("CaSoubor")).trimmed();
    if (!caFile.isEmpty()) {
        settings.endpoint.caFile = expandedPath(caFile, ini);
        if (!QFileInfo(settings.endpoint.caFile).isReadable())
            throw UserError(mail::kCaFileMissing.in(language).arg(settings.endpoint.caFile));
    }

    settings.credentialsFile = ini.text(kSection, QStringLiteral("Prihlaseni")).trimmed();
    // With no Prihlaseni the mail is sent without a log-in; the TLS and CA settings above still
    // hold.
    if (settings.credentialsFile.isEmpty())
        return settings;
    if (settings.endpoint.plainAllowed)
        throw UserError(mail::kPasswordNeedsTls.in(language));
    const QString path = expandedPath(settings.credentialsFile, ini);
    // Owner and mode are checked before the file is opened, so a file others can read is refused
    // without being read.
    requireOwnUnreadableFile(path, language);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw UserError(mail::kCredentialsUnreadable.in(language).arg(path));
    // file.read takes at most kMaxNetrcBytes, so nothing past 64 KiB of the file is split into
    // words.
    const std::optional<NetrcLogin> login = netrcLogin(file.read(kMaxNetrcBytes), url.host());
    // A matching entry with an empty login is refused; an empty password is accepted as it stands.
    if (!login || login->login.isEmpty())
        throw UserError(mail::kNoCredentialsForServer.in(language).arg(path, url.host()));
    settings.endpoint.user = login->login;
    settings.endpoint.password = login->password;
    return settings;
}

} // namespace vigilo::tools
