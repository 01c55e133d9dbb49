#pragma once

#include <QString>

namespace vigilo::platform {
class IniFile;
}

namespace vigilo::environment {

enum class Language { Czech, Slovak };

// The company block printed on every printout.
struct CompanyBlock {
    QString ulice, psc, mesto, dic, tel, fax, mobil, email, www, pobockaNazev, pobockaSidlo;
};

// Settings read once at start from DD "INI\parametry.ini".
struct StartupSettings {
    CompanyBlock firma;
    QString mena = QStringLiteral("Kč");
    QString menaAktualni = QStringLiteral("Kč");
    bool slevaOKc = false;
    int stkMesDopredu = 0;
    bool upozornitPovRucNevyplnene = false;

    static StartupSettings read(const QString& dataDirectory);
    // Slovak texts when the currency is "Sk" exactly.
    Language language() const;
};

// Who the lot is: shown in the caption and printed on every printout.
// Kept in "Vigilo.ini" [Identita] of the program directory.
struct InstallationIdentity {
    QString tradeName;   // ZURUV_OBCHJMENO
    QString supplement;  // ZURUV_DODATEK_OBCHJM
    QString companyId;   // ZURUV_ICO (IČ)
    QString installationCode; // [Instalace] Kod

    static InstallationIdentity read(const QString& programDirectory);
    static InstallationIdentity read(const platform::IniFile& vigiloIni);
};

// A text in both languages; every message of the program is one of these.
struct Text {
    QString cs;
    QString sk;
    const QString& in(Language language) const { return language == Language::Slovak ? sk : cs; }
};

// The captions of the program's message boxes.
inline const Text kWarningCaption{QStringLiteral("Upozornění ..."), QStringLiteral("Upozornenie ...")};

} // namespace vigilo::environment
