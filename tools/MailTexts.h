/*
 * Holds every user-facing text of the morning-mail command as environment::Text pairs, with the
 * Czech wording first and the Slovak second. Callers take one with in(language) and fill its %1
 * and %2 with QString::arg. The texts fall into four groups: the mail's own contents, the
 * command's messages, the print program's failures and the [Posta] configuration errors. Most
 * configuration texts name the ini key or file at fault, so the reader can see what to change.
 */
#pragma once

#include "environment/Settings.h"

namespace vigilo::tools::mail {

using environment::Text;

// ---- the mail ----

inline const Text kDiscountsTitle{QStringLiteral("Slevy k provedení"), QStringLiteral("Zľavy na vykonanie")};
// The mail's title line, above the environment sections.
inline const Text kMailHeading{QStringLiteral("Ranní seznamy"), QStringLiteral("Ranné zoznamy")};
// Heads each environment's section and takes two arguments, the second shown in parentheses.
inline const Text kEnvironmentHeading{QStringLiteral("Prostředí %1 (%2)"), QStringLiteral("Prostredie %1 (%2)")};
// Stands in for the lists when nothing is due and nothing is to be watched today.
inline const Text kNothingDueLine{QStringLiteral("Dnes není nic k provedení ani k hlídání."),
                                  QStringLiteral("Dnes nie je nič na vykonanie ani na stráženie.")};
// %1 takes the reason a list ends early.
inline const Text kListEnds{QStringLiteral("Seznam končí předčasně: %1"), QStringLiteral("Zoznam končí predčasne: %1")};
// States that the lists carry no names, birth numbers or addresses of sellers and buyers, and that
// the attachment repeats the lists as PDF. The variant below drops the PDF sentence, for a mail
// without the attachment.
inline const Text kNoPeopleNote{
    QStringLiteral("Seznamy neobsahují osobní údaje (jména, rodná čísla, adresy prodávajících a kupujících); "
                   "ty jsou jen v programu. V příloze jsou tytéž seznamy v PDF."),
    QStringLiteral("Zoznamy neobsahujú osobné údaje (mená, rodné čísla, adresy predávajúcich a kupujúcich); "
                   "tie sú len v programe. V prílohe sú tie isté zoznamy v PDF.")};
inline const Text kNoPeopleNoteWithoutPdf{
    QStringLiteral("Seznamy neobsahují osobní údaje (jména, rodná čísla, adresy prodávajících a kupujících); "
                   "ty jsou jen v programu."),
    QStringLiteral("Zoznamy neobsahujú osobné údaje (mená, rodné čísla, adresy predávajúcich a kupujúcich); "
                   "tie sú len v programe.")};
// The attachment's base name.
inline const Text kPdfName{QStringLiteral("seznamy"), QStringLiteral("zoznamy")};

// The subject's counts: one, two to four, five and more (and none).
struct CountWords {
    // Used for a count of one.
    Text one;
    // Used for two to four.
    Text few;
    // Used for five and more, and for none.
    Text many;
};
// Both languages decline the word for discount by count, so each form differs.
inline const CountWords kDiscountWords{{QStringLiteral("sleva"), QStringLiteral("zľava")},
                                       {QStringLiteral("slevy"), QStringLiteral("zľavy")},
                                       {QStringLiteral("slev"), QStringLiteral("zliav")}};
// STK does not change with the count, so all three forms are the same.
inline const CountWords kStkWords{{QStringLiteral("STK"), QStringLiteral("STK")},
                                  {QStringLiteral("STK"), QStringLiteral("STK")},
                                  {QStringLiteral("STK"), QStringLiteral("STK")}};
// The Czech word is the same for every count; the Slovak has one form per count.
inline const CountWords kInsuranceWords{{QStringLiteral("ručení"), QStringLiteral("ručenie")},
                                        {QStringLiteral("ručení"), QStringLiteral("ručenia")},
                                        {QStringLiteral("ručení"), QStringLiteral("ručení")}};

// ---- what the command says ----

inline const Text kSent{QStringLiteral("Odesláno: %1\nPříjemci: %2"), QStringLiteral("Odoslané: %1\nPríjemcovia: %2")};
// %1 is the day. The text also tells the user that --always sends an empty overview.
inline const Text kNothingToSend{
    QStringLiteral("Dne %1 není nic k provedení ani k hlídání; nic se neposílá (--always pošle i prázdný přehled)."),
    QStringLiteral("Dňa %1 nie je nič na vykonanie ani na stráženie; nič sa neposiela (--always pošle aj prázdny "
                   "prehľad).")};
// %1 is the day and %2 when the lists went out; the text points to --force for sending again.
inline const Text kAlreadySent{
    QStringLiteral("Seznamy dne %1 už byly odeslány (%2); znovu je pošle --force."),
    QStringLiteral("Zoznamy dňa %1 už boli odoslané (%2); znova ich pošle --force.")};
inline const Text kNothingSent{QStringLiteral("Nic nebylo odesláno."), QStringLiteral("Nič nebolo odoslané.")};
inline const Text kSendFailed{QStringLiteral("Seznamy se nepodařilo odeslat; nic nebylo odesláno."),
                              QStringLiteral("Zoznamy sa nepodarilo odoslať; nič nebolo odoslané.")};
// For a mail that went out when its sent record could not be written; %1 is the reason. The text
// warns that another run the same day sends again, because the once-a-day check rests on that
// record.
inline const Text kRecordNotWritten{
    QStringLiteral("Seznamy byly odeslány, ale záznam o tom nelze zapsat (%1): další spuštění dnes je pošle znovu."),
    QStringLiteral("Zoznamy boli odoslané, ale záznam o tom nemožno zapísať (%1): ďalšie spustenie dnes ich pošle "
                   "znova.")};
// %1 is the lock file; the text blames the failure on the program directory not being writable.
inline const Text kCannotLock{QStringLiteral("Zámek rozesílání %1 nelze vytvořit: do adresáře programu nelze zapisovat."),
                              QStringLiteral("Zámok rozosielania %1 nemožno vytvoriť: do adresára programu nemožno "
                                             "zapisovať.")};
// %1 is the lock that another run already holds.
inline const Text kBusy{QStringLiteral("Rozesílání seznamů této instalace už běží (zámek %1)."),
                        QStringLiteral("Rozosielanie zoznamov tejto inštalácie už beží (zámok %1).")};
// %1 is a directory without Route.ddd naming the current environment.
inline const Text kNotAnInstallation{
    QStringLiteral("V %1 není instalace Vigilo: chybí Route.ddd s aktuálním prostředím."),
    QStringLiteral("V %1 nie je inštalácia Vigilo: chýba Route.ddd s aktuálnym prostredím.")};
// %1 is an alias missing from Route_Seznam.ddd.
inline const Text kUnknownEnvironment{
    QStringLiteral("Prostředí %1 v seznamu prostředí instalace (Route_Seznam.ddd) není."),
    QStringLiteral("Prostredie %1 v zozname prostredí inštalácie (Route_Seznam.ddd) nie je.")};
// %1 is the directory and %2 the environment.
inline const Text kEnvironmentMissing{QStringLiteral("Adresář %1 prostředí %2 neexistuje."),
                                      QStringLiteral("Adresár %1 prostredia %2 neexistuje.")};
// %1 is the environment; the error follows on a new line.
inline const Text kEnvironmentFailed{QStringLiteral("Seznamy prostředí %1 nelze sestavit:\n%2"),
                                     QStringLiteral("Zoznamy prostredia %1 nemožno zostaviť:\n%2")};

// ---- the print program ----

inline const Text kPrintProgramMissing{
    QStringLiteral("Tiskový program %1 chybí nebo jej nelze spustit, a tak nelze připojit seznamy v PDF."),
    QStringLiteral("Tlačový program %1 chýba alebo ho nemožno spustiť, a tak nemožno pripojiť zoznamy v PDF.")};
// %1 is the print program's status; its output follows on the next line.
inline const Text kPrintProgramFailed{QStringLiteral("Tiskový program nevytvořil PDF seznamů (stav %1):\n%2"),
                                      QStringLiteral("Tlačový program nevytvoril PDF zoznamov (stav %1):\n%2")};
// %1 is the time limit in seconds.
inline const Text kPrintProgramTooSlow{QStringLiteral("Tiskový program nevytvořil PDF seznamů do %1 s."),
                                       QStringLiteral("Tlačový program nevytvoril PDF zoznamov do %1 s.")};

// ---- the configuration ----

inline const Text kNoMailSection{
    QStringLiteral("%1 nemá v oddílu [Posta] adresu poštovního serveru (Server=smtps://…); nastavení popisuje "
                   "docs/mail.md."),
    QStringLiteral("%1 nemá v oddiele [Posta] adresu poštového servera (Server=smtps://…); nastavenie opisuje "
                   "docs/mail.md.")};
// %1 is the Server text as given. serverUrl throws this for a user, path, query or fragment, or
// for a scheme other than smtp and smtps.
inline const Text kBadServer{
    QStringLiteral("Adresa serveru \"%1\" ([Posta] Server) musí být smtps://server[:port] nebo "
                   "smtp://server[:port], bez jména, hesla a cesty: přihlášení patří do souboru podle Prihlaseni."),
    QStringLiteral("Adresa servera \"%1\" ([Posta] Server) musí byť smtps://server[:port] alebo "
                   "smtp://server[:port], bez mena, hesla a cesty: prihlásenie patrí do súboru podľa Prihlaseni.")};
// %1 is the address as given and %2 the key, Odesilatel or Prijemci.
inline const Text kBadAddress{QStringLiteral("\"%1\" ([Posta] %2) není platná e-mailová adresa."),
                              QStringLiteral("\"%1\" ([Posta] %2) nie je platná e-mailová adresa.")};
// Thrown when Prijemci splits into no address at all.
inline const Text kNoRecipients{QStringLiteral("[Posta] Prijemci neuvádí žádného příjemce."),
                                QStringLiteral("[Posta] Prijemci neuvádza žiadneho príjemcu.")};
inline const Text kPlainOnlyForSmtp{
    QStringLiteral("[Posta] BezSifrovani platí jen pro smtp://; smtps:// je vždy šifrované."),
    QStringLiteral("[Posta] BezSifrovani platí len pre smtp://; smtps:// je vždy šifrované.")};
// For BezSifrovani=1 together with a Prihlaseni file, since the password would cross an
// unencrypted link.
inline const Text kPasswordNeedsTls{
    QStringLiteral("Heslo se po nešifrovaném spojení neposílá: s BezSifrovani=1 nesmí být Prihlaseni vyplněno."),
    QStringLiteral("Heslo sa po nešifrovanom spojení neposiela: s BezSifrovani=1 nesmie byť Prihlaseni vyplnené.")};
// %1 is the CaSoubor path after expansion.
inline const Text kCaFileMissing{QStringLiteral("Soubor certifikační autority %1 ([Posta] CaSoubor) nelze přečíst."),
                                 QStringLiteral("Súbor certifikačnej autority %1 ([Posta] CaSoubor) nemožno prečítať.")};
// %1 is the expanded path. Also used when the file passes the stat checks but cannot be opened.
inline const Text kCredentialsUnreadable{
    QStringLiteral("Soubor s přihlášením %1 ([Posta] Prihlaseni) neexistuje nebo jej nelze přečíst."),
    QStringLiteral("Súbor s prihlásením %1 ([Posta] Prihlaseni) neexistuje alebo ho nemožno prečítať.")};
// For any group or other permission bit; the text suggests chmod 600.
inline const Text kCredentialsOpen{
    QStringLiteral("Soubor s přihlášením %1 mohou číst i jiní uživatelé, a proto se nepoužije; smí jej číst jen "
                   "vlastník (chmod 600)."),
    QStringLiteral("Súbor s prihlásením %1 môžu čítať aj iní používatelia, a preto sa nepoužije; smie ho čítať len "
                   "vlastník (chmod 600).")};
// For a file whose owner is not the effective user running the command.
inline const Text kCredentialsForeign{
    QStringLiteral("Soubor s přihlášením %1 nepatří uživateli, který seznamy rozesílá, a proto se nepoužije."),
    QStringLiteral("Súbor s prihlásením %1 nepatrí používateľovi, ktorý zoznamy rozosiela, a preto sa nepoužije.")};
// %1 is the file and %2 the server host, repeated in the sample entry. Also thrown for a matching
// entry without a login.
inline const Text kNoCredentialsForServer{
    QStringLiteral("Soubor s přihlášením %1 nemá záznam pro server %2 (machine %2 login … password …)."),
    QStringLiteral("Súbor s prihlásením %1 nemá záznam pre server %2 (machine %2 login … password …).")};
// %1 is the message's upper size bound and %2 the limit, both in kB.
inline const Text kMailTooLarge{
    QStringLiteral("Zpráva by měla až %1 kB, víc než dovolených %2 kB."),
    QStringLiteral("Správa by mala až %1 kB, viac ako dovolených %2 kB.")};

} // namespace vigilo::tools::mail
