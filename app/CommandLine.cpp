/*
 * Builds the bilingual --help text: a fixed Czech and English header, then one aligned line per
 * row of a static mode table, then the fallback word and the help and version options. Every line
 * goes through line(), so all descriptions start in the same column. The table only feeds this
 * text.
 */
#include "app/CommandLine.h"

#include <QStringList>

namespace vigilo::app {
namespace {

// The fields are raw UTF-8 literals because several hold Czech letters. They are decoded with
// fromUtf8 when the text is built.
struct ModeLine {
    const char* argument;
    const char* czech;
    const char* english;
};

const ModeLine kModes[] = {
    {"HLIDANI", "vozidla, u nichž dnes dochází ke slevě", "vehicles whose price cut is due"},
    {"HLIDANI_ZPRG", "totéž; když není nic, řekne to", "the same, saying so when none is due"},
    {"HLIDANI_STK", "vozidla s končící platností STK", "technical inspections running out"},
    {"HLIDANI_RUCENI", "vozidla s končícím povinným ručením", "compulsory insurance running out"},
    {"SMAZAT*ČÍSLO", "výmaz vozidla z evidence", "delete a vehicle from the records"},
    {"STORNO*ČÍSLO", "storno prodeje", "cancel a sale"},
    {"ZPR-VYK*ČÍSLO", "převod zprostředkování na výkup", "mediation to buyout"},
    {"ZPR-VYK_PRODANE*ČÍSLO", "prodané zprostředkování na výkup", "sold mediation to buyout"},
    {"VYK-ZPR*ČÍSLO", "převod výkupu na zprostředkování", "buyout to mediation"},
    {"PREC-ZAK*ČÍSLO", "přečíslování zakázky", "renumber an order"},
    {"PRESUN*ČÍSLO*EXPORT", "převod zakázky do jiného datového prostředí", "transfer to another environment"},
    {"PRESUN**IMPORT", "příjem zakázek z jiné pobočky", "receive orders from a branch"},
    {"PRESUN**NASTAVENI", "nastavení přenosu mezi pobočkami", "branch exchange settings"},
    {"XML*ČÍSLO", "export zakázky do XML (poj.xml)", "export an order as XML"},
    {"IMPORT_AUTOVIA", "import nabídek z portálu AutoVia", "AutoVia portal import"},
    {"IMPORT_TIPMOTO", "import nabídek z portálu TipMoto", "TipMoto portal import"},
    {"IMPORT_SAUTO", "import nabídek z portálu SAUTO", "SAUTO portal import"},
    {"IMPORT_TIP", "import z programu TipCars", "TipCars import"},
    {"IMPORT", "import z externího systému", "external system import"},
};

// This is the width the argument is padded to. The longest entry, ZPR-VYK_PRODANE*ČÍSLO at 21
// characters, still fits, so every description lines up.
constexpr int kArgumentColumn = 23;

// leftJustified pads with spaces and does not cut a longer argument. For example, "XML*ČÍSLO" (9
// characters) gets 14 spaces, then one more, so after the two-space indent the Czech text begins
// after 26 characters.
QString line(const QString& argument, const QString& czech, const QString& english)
{
    return QStringLiteral("  %1 %2 / %3").arg(argument.leftJustified(kArgumentColumn), czech, english);
}

} // namespace

QString usageText()
{
    QStringList lines{
        QStringLiteral("Použití: vigilo MÓD[*ČÍSLO_ZAKÁZKY[*PODFUNKCE]]"),
        QStringLiteral("Usage:   vigilo MODE[*ORDER[*SUBFUNCTION]]"),
        QString(),
        QStringLiteral("Evidenční program spouští Vigilo s jedním argumentem; každé spuštění vykoná jednu funkci"),
        QStringLiteral("v datovém prostředí, které určuje Route.ddd v adresáři programu."),
        QStringLiteral("The records program starts Vigilo with one argument; each start does one job in the"),
        QStringLiteral("data environment named by Route.ddd in the program's directory."),
        QString(),
    };
    // The rows are printed in the table's own order.
    for (const ModeLine& mode : kModes)
        lines << line(QString::fromUtf8(mode.argument), QString::fromUtf8(mode.czech), QString::fromUtf8(mode.english));
    // The closing lines reuse line() so that the options line up with the modes above them.
    lines << QString()
          << QStringLiteral("Jiné slovo otevře okno údržby zakázky. / Any other word opens the order maintenance window.")
          << line(QStringLiteral("-h, --help"), QStringLiteral("tato nápověda"), QStringLiteral("this help"))
          << line(QStringLiteral("--version"), QStringLiteral("verze programu"), QStringLiteral("the version"));
    // The lines are joined with newlines and one more is added, so the printed text ends in a line
    // break.
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

} // namespace vigilo::app
