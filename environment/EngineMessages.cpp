/*
 * Turns error texts from the table engine, the database server and the HTTP client into Czech or
 * Slovak messages for the user. An engine text is matched against the English texts of
 * engineTexts, exactly or as a pattern whose %1 and %2 become capture groups, and the first match
 * supplies the translation with the captured values filled in; anything unmatched is wrapped in a
 * generic database-error text. A "\nTable: " part at the end of an engine text becomes table and
 * directory lines. userMessage chooses the path by the error's dynamic type, and passwords are
 * stripped on both paths.
 */
#include "environment/EngineMessages.h"

#include "platform/HttpClient.h"
#include "store/EngineError.h"
#include "store/server/Pg.h"
#include "ui/Dialogs.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

#include <vector>

namespace vigilo::environment {
namespace {

// The engine's texts, "%1" and "%2" standing for what it fills in.
struct EngineText {
    // The engine's message as it arrives; one holding '%' is matched as a pattern, the others only
    // by equality.
    QString english;
    // The message in each language; %1 receives the first captured group and %2 the second,
    // wherever they stand in the translation.
    Text text;
};

const std::vector<EngineText>& engineTexts()
{
    // Built once on first use and kept for the rest of the run; reasonIn walks it in this order
    // and stops at the first entry that matches.
    static const std::vector<EngineText> texts{
        {QStringLiteral("Table is busy."),
         {QStringLiteral("Tabulku právě používá jiný program nebo uživatel. Zkuste to znovu, až ji uvolní."),
          QStringLiteral("Tabuľku práve používa iný program alebo používateľ. Skúste to znova, keď ju uvoľní.")}},
        {QStringLiteral("Table does not exist."), {QStringLiteral("Tabulka neexistuje."), QStringLiteral("Tabuľka neexistuje.")}},
        {QStringLiteral("Invalid password or damaged table."),
         {QStringLiteral("Neplatné heslo tabulky nebo poškozená tabulka."),
          QStringLiteral("Neplatné heslo tabuľky alebo poškodená tabuľka.")}},
        {QStringLiteral("Key violation."),
         {QStringLiteral("Porušení klíče: záznam s tímto klíčem už v tabulce je."),
          QStringLiteral("Porušenie kľúča: záznam s týmto kľúčom už v tabuľke je.")}},
        {QStringLiteral("Table is damaged: it holds no table."),
         {QStringLiteral("Tabulka je poškozená: soubor neobsahuje žádnou tabulku."),
          QStringLiteral("Tabuľka je poškodená: súbor neobsahuje žiadnu tabuľku.")}},
        {QStringLiteral("Table is damaged: a value of field %1 fails its check."),
         {QStringLiteral("Tabulka je poškozená nebo byla změněna mimo program: hodnota pole %1 neprošla kontrolou."),
          QStringLiteral("Tabuľka je poškodená alebo bola zmenená mimo programu: hodnota poľa %1 neprešla kontrolou.")}},
        {QStringLiteral("Table is damaged: the layout of field %1 was changed."),
         {QStringLiteral("Tabulka je poškozená nebo byla změněna mimo program: definice pole %1 byla změněna."),
          QStringLiteral("Tabuľka je poškodená alebo bola zmenená mimo programu: definícia poľa %1 bola zmenená.")}},
        {QStringLiteral("A protected table on a database server cannot be searched or sorted by field %1."),
         {QStringLiteral("V chráněné tabulce na databázovém serveru nelze hledat ani řadit podle pole %1."),
          QStringLiteral("V chránenej tabuľke na databázovom serveri nemožno hľadať ani zoraďovať podľa poľa %1.")}},
        {QStringLiteral("Record was deleted by another user."),
         {QStringLiteral("Záznam mezitím smazal jiný uživatel."), QStringLiteral("Záznam medzitým zmazal iný používateľ.")}},
        {QStringLiteral("A table with records cannot take a password in place."),
         {QStringLiteral("Tabulce se záznamy nelze nastavit heslo na místě."),
          QStringLiteral("Tabuľke so záznamami nemožno nastaviť heslo na mieste.")}},
        {QStringLiteral("A protected table cannot lose its password in place."),
         {QStringLiteral("Chráněné tabulce nelze odebrat heslo na místě."),
          QStringLiteral("Chránenej tabuľke nemožno odobrať heslo na mieste.")}},
        {QStringLiteral("Too many tables in one transaction."),
         {QStringLiteral("Příliš mnoho tabulek v jedné transakci."), QStringLiteral("Príliš veľa tabuliek v jednej transakcii.")}},
        // The server gone in the middle of work: what it kept, as far as the program can tell.
        {QStringLiteral("The connection to the database server %1 was lost. Nothing was changed."),
         {QStringLiteral("Spojení s databázovým serverem %1 bylo přerušeno. Nic nebylo změněno."),
          QStringLiteral("Spojenie s databázovým serverom %1 bolo prerušené. Nič nebolo zmenené.")}},
        {QStringLiteral("The connection to the database server %1 was lost while the changes were being saved. "
                        "Whether they were saved is not known."),
         {QStringLiteral("Spojení s databázovým serverem %1 bylo přerušeno během ukládání změn. Zda byly uloženy, "
                         "nelze zjistit; po obnovení spojení zkontrolujte zakázku."),
          QStringLiteral("Spojenie s databázovým serverom %1 bolo prerušené počas ukladania zmien. Či boli uložené, "
                         "nemožno zistiť; po obnovení spojenia skontrolujte zákazku.")}},
        {QStringLiteral("The connection to the database server %1 was lost."),
         {QStringLiteral("Spojení s databázovým serverem %1 bylo přerušeno."),
          QStringLiteral("Spojenie s databázovým serverom %1 bolo prerušené.")}},
        {QStringLiteral("The address of the database server is not valid: %1"),
         {QStringLiteral("Adresa databázového serveru není platná: %1"),
          QStringLiteral("Adresa databázového servera nie je platná: %1")}},
        {QStringLiteral("The TLS certificate check of the connection to the database server %1 failed: %2"),
         {QStringLiteral("Kontrola certifikátu TLS při spojení s databázovým serverem %1 selhala: %2"),
          QStringLiteral("Kontrola certifikátu TLS pri spojení s databázovým serverom %1 zlyhala: %2")}},
        {QStringLiteral("Cannot connect to the database server %1: %2"),
         {QStringLiteral("Nelze se spojit s databázovým serverem %1: %2"),
          QStringLiteral("Nie je možné spojiť sa s databázovým serverom %1: %2")}},
        // A workstation's role on the server without a right the work needs.
        {QStringLiteral("The database role %1 may not read this table."),
         {QStringLiteral("Databázová role %1 nemá právo číst tuto tabulku."),
          QStringLiteral("Databázová rola %1 nemá právo čítať túto tabuľku.")}},
        {QStringLiteral("The database role %1 may not write into this table."),
         {QStringLiteral("Databázová role %1 nemá právo zapisovat do této tabulky."),
          QStringLiteral("Databázová rola %1 nemá právo zapisovať do tejto tabuľky.")}},
        {QStringLiteral("The database role %1 may not create or change tables here."),
         {QStringLiteral("Databázová role %1 nemá právo zde vytvářet ani měnit tabulky."),
          QStringLiteral("Databázová rola %1 nemá právo tu vytvárať ani meniť tabuľky.")}},
        {QStringLiteral("The alias %1 is too long to name a schema on a database server."),
         {QStringLiteral("Alias %1 je příliš dlouhý na název schématu na databázovém serveru."),
          QStringLiteral("Alias %1 je príliš dlhý na názov schémy na databázovom serveri.")}},
        {QStringLiteral("Unknown database alias: %1"),
         {QStringLiteral("Neznámý alias databáze: %1"), QStringLiteral("Neznámy alias databázy: %1")}},
        {QStringLiteral("Cannot perform this operation on a closed table: %1"),
         {QStringLiteral("Operaci nelze provést na zavřené tabulce %1."),
          QStringLiteral("Operáciu nemožno vykonať na zatvorenej tabuľke %1.")}},
        {QStringLiteral("Table %1 is not in edit or insert mode."),
         {QStringLiteral("Tabulka %1 není v režimu úprav ani vkládání."),
          QStringLiteral("Tabuľka %1 nie je v režime úprav ani vkladania.")}},
        {QStringLiteral("Cannot edit: table %1 is empty."),
         {QStringLiteral("Záznam nelze upravit: tabulka %1 je prázdná."),
          QStringLiteral("Záznam nemožno upraviť: tabuľka %1 je prázdna.")}},
        {QStringLiteral("Cannot delete: table %1 is empty."),
         {QStringLiteral("Záznam nelze smazat: tabulka %1 je prázdná."),
          QStringLiteral("Záznam nemožno zmazať: tabuľka %1 je prázdna.")}},
        {QStringLiteral("Cannot create directory %1"),
         {QStringLiteral("Nelze vytvořit adresář %1"), QStringLiteral("Nemožno vytvoriť adresár %1")}},
        {QStringLiteral("Cannot replace table %1"),
         {QStringLiteral("Tabulku %1 nelze nahradit."), QStringLiteral("Tabuľku %1 nemožno nahradiť.")}},
        {QStringLiteral("Query parameter %1 of type %2 cannot be bound."),
         {QStringLiteral("Parametr dotazu %1 typu %2 nelze použít."),
          QStringLiteral("Parameter dotazu %1 typu %2 nemožno použiť.")}},
        {QStringLiteral("Query is not open."), {QStringLiteral("Dotaz není otevřen."), QStringLiteral("Dotaz nie je otvorený.")}},
        {QStringLiteral("Field '%1' not found."),
         {QStringLiteral("Pole '%1' v tabulce není."), QStringLiteral("Pole '%1' v tabuľke nie je.")}},
        {QStringLiteral("'%1' is not a valid value for field '%2'."),
         {QStringLiteral("'%1' není platná hodnota pole '%2'."), QStringLiteral("'%1' nie je platná hodnota poľa '%2'.")}},
        // SQLite's own words for what the file system refused.
        {QStringLiteral("unable to open database file"),
         {QStringLiteral("Soubor tabulky nelze otevřít."), QStringLiteral("Súbor tabuľky nemožno otvoriť.")}},
        {QStringLiteral("attempt to write a readonly database"),
         {QStringLiteral("Do tabulky nelze zapisovat: soubor je jen pro čtení."),
          QStringLiteral("Do tabuľky nemožno zapisovať: súbor je len na čítanie.")}},
        {QStringLiteral("database or disk is full"), {QStringLiteral("Disk je plný."), QStringLiteral("Disk je plný.")}},
        {QStringLiteral("disk I/O error"),
         {QStringLiteral("Chyba čtení nebo zápisu na disk."), QStringLiteral("Chyba čítania alebo zápisu na disk.")}},
        {QStringLiteral("database disk image is malformed"),
         {QStringLiteral("Tabulka je poškozená."), QStringLiteral("Tabuľka je poškodená.")}},
    };
    return texts;
}

// For a text no entry matches: the engine's own words, untranslated, in place of %1.
const Text kUnknownEngineText{QStringLiteral("Chyba databáze: %1"), QStringLiteral("Chyba databázy: %1")};
const Text kTableLine{QStringLiteral("Tabulka: %1"), QStringLiteral("Tabuľka: %1")};
const Text kTablesLine{QStringLiteral("Tabulky: %1"), QStringLiteral("Tabuľky: %1")};
const Text kDirectoryLine{QStringLiteral("Adresář: %1"), QStringLiteral("Adresár: %1")};
// The separator the engine puts before its table part; the leading newline keeps a "Table:" inside
// the reason itself from being taken for it, and its length of 8 is what engineMessage skips.
const QString kEngineTableLine = QStringLiteral("\nTable: ");

// The HTTP client's failures.
const Text kHttpTooLarge{QStringLiteral("Odpověď serveru je větší než %1, a proto nebyla přijata."),
                         QStringLiteral("Odpoveď servera je väčšia ako %1, a preto nebola prijatá.")};
// %1 is the number of seconds carried by the error.
const Text kHttpTooSlow{
    QStringLiteral("Server neodpovídá nebo posílá data příliš pomalu (%1 s téměř nic); přenos byl ukončen."),
    QStringLiteral("Server neodpovedá alebo posiela dáta príliš pomaly (%1 s takmer nič); prenos bol ukončený.")};
const Text kHttpTimedOut{QStringLiteral("Přenos trval déle než %1 s a byl ukončen."),
                         QStringLiteral("Prenos trval dlhšie ako %1 s a bol ukončený.")};
const Text kHttpStatus{QStringLiteral("Server požadavek odmítl (chyba %1)."),
                       QStringLiteral("Server požiadavku odmietol (chyba %1).")};
const Text kHttpLoginRefused{QStringLiteral("Server odmítl přihlášení: jméno nebo heslo nesouhlasí."),
                             QStringLiteral("Server odmietol prihlásenie: meno alebo heslo nesúhlasí.")};
const Text kHttpCertificate{
    QStringLiteral("Certifikát serveru se nepodařilo ověřit, a proto se se serverem nic nevyměnilo."),
    QStringLiteral("Certifikát servera sa nepodarilo overiť, a preto sa so serverom nič nevymenilo.")};
const Text kHttpNoTls{QStringLiteral("Server nenabízí šifrované spojení (STARTTLS), a nešifrovaně se nic neposílá."),
                      QStringLiteral("Server neponúka šifrované spojenie (STARTTLS), a nešifrovane sa nič neposiela.")};
const Text kHttpFailed{QStringLiteral("Spojení se serverem se nezdařilo."),
                       QStringLiteral("Spojenie so serverom sa nepodarilo.")};
const Text kAddressLine{QStringLiteral("Adresa: %1"), QStringLiteral("Adresa: %1")};
const Text kDetailLine{QStringLiteral("Podrobnosti: %1"), QStringLiteral("Podrobnosti: %1")};

// Exact multiples of a MiB show as MB, anything else as whole kB rounded down but at least 1:
// 1048576 gives "1 MB", 1572864 gives "1536 kB" and 500 gives "1 kB".
QString sizeText(qint64 bytes)
{
    constexpr qint64 kMiB = 1024 * 1024;
    if (bytes >= kMiB && bytes % kMiB == 0)
        return QStringLiteral("%1 MB").arg(bytes / kMiB);
    return QStringLiteral("%1 kB").arg(qMax<qint64>(1, bytes / 1024));
}

// The address without its query and user: a portal's query holds the dealer's password.
QString shownAddress(const QString& url)
{
    // The fragment goes too; scheme, host, port and path remain.
    return QUrl(url).toDisplayString(QUrl::RemoveQuery | QUrl::RemoveUserInfo | QUrl::RemoveFragment);
}

// "%1" and "%2" of an engine text as the groups of a pattern.
QRegularExpression patternOf(const QString& english)
{
    // Escaping first makes '.', '(' and the like match literally; QRegularExpression::escape turns
    // each '%' into "\%", which is what the replacements look for.
    QString pattern = QRegularExpression::escape(english);
    pattern.replace(QLatin1String("\\%1"), QLatin1String("(.*)"));
    pattern.replace(QLatin1String("\\%2"), QLatin1String("(.*)"));
    // Anchored at both ends so the whole reason must match, and '.' also matches newlines so a
    // filled-in value may span lines. The first group is greedy: "Cannot connect to the database
    // server h: a: b" yields %1 "h: a" and %2 "b".
    return QRegularExpression(QLatin1Char('^') + pattern + QLatin1Char('$'),
                              QRegularExpression::DotMatchesEverythingOption);
}

QString reasonIn(const QString& reason, Language language)
{
    // The first matching entry wins, so a narrower text has to come before a broader pattern that
    // would also match it.
    for (const EngineText& known : engineTexts()) {
        // Entries without placeholders are compared for equality, which spares building a pattern.
        if (!known.english.contains(QLatin1Char('%'))) {
            if (reason == known.english)
                return known.text.in(language);
            continue;
        }
        // The pattern is rebuilt for every placeholder entry on every call.
        const QRegularExpressionMatch match = patternOf(known.english).match(reason);
        if (!match.hasMatch())
            continue;
        const QString& text = known.text.in(language);
        // One pass over both places, so a "%2" in a filled-in value stays as it is.
        return match.lastCapturedIndex() >= 2 ? text.arg(match.captured(1), match.captured(2))
                                              : text.arg(match.captured(1));
    }
    // Reached when no entry matches, an empty reason included.
    return kUnknownEngineText.in(language).arg(reason);
}

// The tables of the engine's "Table:" line (one path, or the paths of a
// transaction joined by ", "), grouped by directory in the order given.
QStringList tableLines(const QString& paths, Language language)
{
    QStringList directories;
    std::vector<QStringList> names;
    // Splits at ", " only where a '/' follows, so a comma and space inside a name stay, and at any
    // further "\nTable: " so several table lines join one list.
    static const QRegularExpression nextPath(QStringLiteral(", (?=/)|\\nTable: "));
    for (const QString& path : paths.split(nextPath)) {
        const QFileInfo table(path);
        // path() is the directory part without the file name, shown with the platform's
        // separators; it is the key tables are grouped by.
        const QString directory = QDir::toNativeSeparators(table.path());
        qsizetype at = directories.indexOf(directory);
        // A directory seen for the first time gets a new slot in names at the same index, so the
        // two lists stay parallel and keep first-seen order.
        if (at < 0) {
            directories << directory;
            names.emplace_back();
            at = directories.size() - 1;
        }
        names[static_cast<size_t>(at)] << table.fileName();
    }
    QStringList lines;
    for (qsizetype i = 0; i < directories.size(); ++i) {
        const QStringList& tables = names[static_cast<size_t>(i)];
        // One table takes the singular label and several the plural, and each group gives two
        // lines: "/d/A.db, /d/B.db, /e/C.db" gives "Tabulky: A.db, B.db" with the directory /d,
        // then "Tabulka: C.db" with /e, in native separators.
        lines << (tables.size() == 1 ? kTableLine : kTablesLine).in(language).arg(tables.join(QStringLiteral(", ")))
              << kDirectoryLine.in(language).arg(directories[i]);
    }
    return lines;
}

} // namespace

QString engineMessage(const QString& text, Language language)
{
    // Whatever libpq or the server said passes here last before the user sees it.
    const QString engineText = store::pg::withoutPasswords(text);
    // Without a table part the whole text is the reason.
    const qsizetype tableAt = engineText.indexOf(kEngineTableLine);
    if (tableAt < 0)
        return reasonIn(engineText, language);
    // The reason ends before the separator and the paths begin after it, and all lines are joined
    // by newlines: "Table is busy.\nTable: /x/A.db" gives the busy text, "Tabulka: A.db" and the
    // directory line.
    return (QStringList{reasonIn(engineText.left(tableAt), language)}
            + tableLines(engineText.mid(tableAt + kEngineTableLine.size()), language))
        .join(QLatin1Char('\n'));
}

QString httpReason(const platform::HttpError& error, Language language)
{
    using Kind = platform::HttpError::Kind;
    // Each kind maps to one text; number() carries what that text needs: the byte limit, seconds
    // or the status code.
    switch (error.kind()) {
    case Kind::TooLarge:
        return kHttpTooLarge.in(language).arg(sizeText(error.number()));
    case Kind::TooSlow:
        return kHttpTooSlow.in(language).arg(error.number());
    case Kind::TimedOut:
        return kHttpTimedOut.in(language).arg(error.number());
    case Kind::Status:
        return kHttpStatus.in(language).arg(error.number());
    case Kind::LoginRefused:
        return kHttpLoginRefused.in(language);
    case Kind::Certificate:
        return kHttpCertificate.in(language);
    case Kind::NoTls:
        return kHttpNoTls.in(language);
    case Kind::Failed:
        // Failed, and any value the switch does not list, end in the generic text after the
        // switch.
        break;
    }
    return kHttpFailed.in(language);
}

namespace {

QString ownMessage(const UserError& error, Language language)
{
    // HTTP failures are rebuilt from their kind, address and reason rather than from message().
    if (const auto* http = dynamic_cast<const platform::HttpError*>(&error)) {
        // The reason in the user's language comes first, then the address and the detail.
        QStringList lines{httpReason(*http, language)};
        // No address line when the error carries no URL.
        if (!http->url().isEmpty())
            lines << kAddressLine.in(language).arg(shownAddress(http->url()));
        // The size limit says all there is; otherwise curl's words help whoever looks further.
        if (http->kind() != platform::HttpError::Kind::TooLarge)
            lines << kDetailLine.in(language).arg(http->reason());
        return lines.join(QLatin1Char('\n'));
    }
    // Any other error's own message, as it stands.
    return error.message();
}

} // namespace

QString userMessage(const UserError& error, Language language)
{
    // engineMessage strips passwords from its input itself, so this path returns its result
    // directly.
    if (dynamic_cast<const store::EngineError*>(&error))
        return engineMessage(error.message(), language);
    // Stripping after the HTTP lines are assembled covers curl's detail and the shown address as
    // well.
    return store::pg::withoutPasswords(ownMessage(error, language));
}

void showUserError(ui::Dialogs& dialogs, const UserError& error, Language language)
{
    // The caption is kWarningCaption, the same one Context::warn uses, in the given language.
    dialogs.warning(userMessage(error, language), kWarningCaption.in(language));
}

} // namespace vigilo::environment
