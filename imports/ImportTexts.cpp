/*
 * Builds the message texts for the three portal import forms and returns them by PortalSource. The
 * Slovak AutoVia set is written out in full. TipMoto and SAUTO share a Czech base from
 * tipMotoForm, and each then sets only its portal name and its own empty-list message. textsOf
 * builds all three once, on the first call, in a function-local static array indexed by the enum's
 * integer value, so the array's order must match PortalSource.
 */
#include "imports/ImportTexts.h"

namespace vigilo::imports {

namespace {

// Fifteen spaces that indent the second paragraph of the confirmation question after kBreak.
const QString kQuestionIndent(15, QLatin1Char(' '));

SourceTexts autoVia()
{
    SourceTexts t;
    t.language = Language::Slovak;
    t.portalName = QStringLiteral("AutoVia");
    t.windowTitle = QStringLiteral("Import dát z  AutoVia  do dátového prostredia  ");
    t.warningCaption = QStringLiteral("Upozornenie ...");
    t.questionCaption = QStringLiteral("Upozornenie");
    // The question has two paragraphs: the warning, then the indented question naming the portal.
    t.question = QStringLiteral("Pridanie vozidiel do databázy Dorvane je nevratná funkcia!   ") + kBreak + kQuestionIndent
                 + QStringLiteral("Naozaj chcete importovať vozidlá z ") + t.portalName + QStringLiteral(" ?");
    t.completed = QStringLiteral("     Prenos vozidiel do databázy Dorvane bol vykonaný.  ") + kBreak
                  + QStringLiteral("Vypnite program, znovu ho spustite a vykonajte kontrolu zapísaných dát!");
    t.interrupted = QStringLiteral("     Prenos vozidiel do databázy Dorvane bol prerušený užívateľom.");
    t.technicalStateFailed = QStringLiteral("Informácia o technickom stave sa nepodarila zapísať do databázy.");
    t.notConnected = QStringLiteral("Pravdepodobne nie ste pripojený na  internet, skontrolujte pripojenie");
    t.downloadFailed = QStringLiteral("Nepodarilo sa načítať súbor ");
    t.emptyList = QStringLiteral("Import z Autovia nemôže byť vykonaný! Databáza Autovia je prázdna!");
    t.demoRefused = QStringLiteral("Import dát z Autovia do dátového prostredia ZEVUZIDEV DEMO nemôže byť vykonaný. ")
                    + kBreak + QStringLiteral("Prepnite si do iného dátového prostredia napr. Vašej firmy.  ");
    return t;
}

// Holds everything TipMoto and SAUTO share. portalName changes only the window title, and
// emptyList is left for each caller to fill.
SourceTexts tipMotoForm(const QString& portalName)
{
    SourceTexts t;
    t.language = Language::Czech;
    t.portalName = portalName;
    t.windowTitle = QStringLiteral("Import dat z ") + portalName + QStringLiteral(" do datového prostředí ");
    t.warningCaption = QStringLiteral("Upozornění ...");
    t.questionCaption = QStringLiteral("Upozornění");
    t.question = QStringLiteral("Přidání vozidel do databáze evidence je nevratná funkce!   ") + kBreak + kQuestionIndent
                 + QStringLiteral("Opravdu chcete importovat vozidla?");
    t.completed = QStringLiteral("     Přenos vozidel do databáze evidence byl proveden.  ") + kBreak
                  + QStringLiteral("Vypněte program, znovu ho spusťte a vykonejte kontrolu zapsaných dat!");
    t.interrupted = QStringLiteral("     Přenos vozidel do databáze evidence byl přerušený uživatelem.");
    t.technicalStateFailed = QStringLiteral("Informace o technickém stavu se nepodařily zapsat do databáze.");
    t.notConnected = QStringLiteral("Pravděpodobně nejste připojeni na  internet, zkontrolujte připojení");
    t.downloadFailed = QStringLiteral("Nepodařilo sa načíst soubor ");
    // Both modes of the form name the TipMoto portal when they refuse the demo.
    t.demoRefused = QStringLiteral("Import dat z TipMoto do datového prostředí RURAVUVAZ DEMO nemůže být proveden. ")
                    + kBreak + QStringLiteral("Přepněte se do jiného datového prostředí např. Vaší firmy.  ");
    return t;
}

SourceTexts tipMoto()
{
    // Starts from the shared Czech set and adds only its own empty-list message.
    SourceTexts t = tipMotoForm(QStringLiteral("TipMoto"));
    t.emptyList = QStringLiteral("Import z TipMoto nemůže být proveden! Databáze TipMoto je prázdná!");
    return t;
}

SourceTexts sauto()
{
    // Same base as TipMoto. Only the title's portal name and the empty-list text differ.
    SourceTexts t = tipMotoForm(QStringLiteral("SAUTO"));
    t.emptyList = QStringLiteral("Import nemůže být proveden! Databáze  je prázdná!");
    return t;
}

} // namespace

const SourceTexts& textsOf(PortalSource source)
{
    // The static array is initialised once, on the first call, and is thread-safe under C++11
    // rules. AutoVia, TipMoto and Sauto must be the enum's values 0, 1 and 2 in that order, or a
    // source gets another portal's texts.
    static const SourceTexts texts[] = {autoVia(), tipMoto(), sauto()};
    return texts[static_cast<int>(source)];
}

} // namespace vigilo::imports
