/*
 * Maps each maintenance mode to the window's title, button captions and visible panels, and reads
 * the two [DALSI] flags used at execution. Any mode not matched here leaves every field at its
 * default, so the window keeps its design texts. The three conversion modes share one branch and
 * differ only in title and copy boxes.
 */
#include "orders/maintenance/MaintenanceMode.h"

#include "orders/maintenance/MaintenanceTexts.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"

namespace vigilo::maintenance {

using environment::Language;

ModeSetup setupFor(Mode mode, Language language)
{
    using namespace texts;
    ModeSetup s;
    if (mode == Mode::Smazat) {
        s.title = kTitleSmazat.in(language);
        s.executeCaption = kButtonSmazat.in(language);
        s.cancelCaption = kButtonNemazat.in(language);
        // Deletion and storno both show the print box and the reason panel; only storno also asks
        // for the hint once shown.
        s.showPrint = s.showReason = true;
        s.reasonLabel = kReasonSmazat.in(language);
    } else if (mode == Mode::Storno) {
        s.title = kTitleStorno.in(language);
        s.executeCaption = kButtonProvest.in(language);
        s.cancelCaption = kButtonNeprovadet.in(language);
        s.showPrint = s.showReason = true;
        s.reasonLabel = kReasonStorno.in(language);
        s.stornoHint = true;
    } else if (mode == Mode::ZprVyk || mode == Mode::ZprVykProdane || mode == Mode::VykZpr) {
        // ZprVyk and ZprVykProdane share one title; only VykZpr gets its own.
        s.title = (mode == Mode::VykZpr ? kTitleVykZpr : kTitleZprVyk).in(language);
        s.executeCaption = kButtonProvest.in(language);
        s.cancelCaption = kButtonNeprovadet.in(language);
        // The copy exists in the Czech window only.
        s.showCopyBoxes = mode == Mode::ZprVyk && language == Language::Czech;
    } else if (mode == Mode::PrecZak) {
        // The title exists in Czech only; a Slovak window shows it too, so
        // that a Slovak user can renumber at all.
        s.title = kTitlePrecZak.in(language);
        s.executeCaption = kButtonProvest.in(language);
        s.cancelCaption = kButtonNeprovadet.in(language);
        // Renumbering needs the new-number field and has no reason panel or print box.
        s.showNewNumber = true;
    }
    return s;
}

MaintenanceSettings MaintenanceSettings::read(const QString& dataDirectory)
{
    const platform::IniFile ini(platform::Paths::resolve(dataDirectory, QStringLiteral("INI\\parametry.ini")));
    MaintenanceSettings s;
    // Both flags are read with false as their default.
    s.evidovatPokladnu = ini.flag(QStringLiteral("DALSI"), QStringLiteral("Evidovat_Pokladnu"), false);
    s.evidovatMzdy = ini.flag(QStringLiteral("DALSI"), QStringLiteral("Evidovat_Mzdy"), false);
    return s;
}

} // namespace vigilo::maintenance
