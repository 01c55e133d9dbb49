#pragma once

#include "environment/Settings.h"
#include "platform/SmtpClient.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace vigilo::platform {
class IniFile;
}

namespace vigilo::tools {

// The morning mail's settings: [Posta] of the installation's Vigilo.ini.
//   Server=smtps://smtp.example.cz       TLS from the start (or smtp://…:587, STARTTLS required)
//   Odesilatel=vigilo@autobazar.cz
//   Prijemci=jan@autobazar.cz, petr@autobazar.cz
//   Prihlaseni=~/.netrc                  a netrc file only its owner can read; empty: no log-in
//   CaSoubor=/etc/vigilo/relay-ca.pem    the authority of a private relay; empty: the system's
//   BezSifrovani=1                       smtp:// without TLS, for a relay that has none
// The password is never in Vigilo.ini. Files: absolute, "~/" for the home
// directory, or relative to the directory of Vigilo.ini.
struct MailSettings {
    platform::SmtpEndpoint endpoint;
    QString sender;
    QStringList recipients;
    QString credentialsFile; // as given, for messages

    // Reads and checks every key, the netrc file included. Throws UserError
    // in the language given, naming the key or file at fault.
    static MailSettings read(const platform::IniFile& vigiloIni, environment::Language language);
};

// The log-in for a host from a netrc file ("machine HOST login USER password
// PASSWORD", else "default"), as ftp(1) and curl read it.
struct NetrcLogin {
    QString login;
    QString password;
};
std::optional<NetrcLogin> netrcLogin(const QByteArray& netrc, const QString& host);

// An address alone (local@domain), printable ASCII without blanks or the
// characters that would end it in a header.
bool isMailAddress(const QString& address);

} // namespace vigilo::tools
