/*
 * Loads the environments a transfer can go to from two line files in the program directory, and
 * the transfer settings from a data directory's INI file. readTransferTargets fills the six
 * targets in array order. Each target takes three consecutive lines (directory, alias, caption)
 * from "Route_Seznam.ddd" and one display line from "Route_Seznam_Zobraz.ddd". The two files are
 * opened independently, so a failure in one leaves only its own fields empty. offeredFrom then
 * judges each target on what was read.
 */
#include "orders/exchange/TransferTargets.h"

#include "orders/exchange/ExchangeTexts.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "platform/TextFile.h"

namespace vigilo::transfer {

// Example: shown "True" upper-cases to "TRUE", but alias "DEMO" with current alias "demo" still
// gives false.
bool TransferTarget::offeredFrom(const QString& currentAlias) const
{
    // Aliases name one environment whatever their case; a target that a
    // damaged list leaves without alias or directory cannot receive anything.
    return shown.toUpper() == QLatin1String("TRUE") && !alias.isEmpty() && !dataDirectory.isEmpty()
        && alias.compare(currentAlias, Qt::CaseInsensitive) != 0;
}

TransferTargets readTransferTargets(const QString& programDirectory, ui::Dialogs& dialogs,
                                    environment::Language language)
{
    TransferTargets targets;
    const QString caption = environment::kWarningCaption.in(language);
    if (auto list = platform::LineReader::open(platform::Paths::resolve(programDirectory, QStringLiteral("Route_Seznam.ddd")))) {
        // The list file is consumed as six groups of three lines, and the read widths match the
        // field limits declared for the struct; a line out of place shifts every later target.
        for (TransferTarget& target : targets) {
            target.dataDirectory = list->next(150);
            target.alias = list->next(20);
            target.caption = list->next(50);
        }
    } else {
        // The loop never ran, so every directory and alias stays empty and offeredFrom rejects all
        // six targets.
        dialogs.warning(texts::kRouteSeznamDamaged.in(language), caption);
    }
    // This file is opened whether or not the first one could be.
    if (auto shown = platform::LineReader::open(platform::Paths::resolve(programDirectory,
                                                                         QStringLiteral("Route_Seznam_Zobraz.ddd")))) {
        for (TransferTarget& target : targets)
            target.shown = shown->next(15);
    } else {
        dialogs.warning(texts::kRouteSeznamZobrazDamaged.in(language), caption);
    }
    return targets;
}

TransferSettings TransferSettings::read(const QString& dataDirectory)
{
    TransferSettings settings;
    // An empty directory returns the defaults (empty branch, all flags false) without resolving or
    // opening any file.
    if (dataDirectory.isEmpty())
        return settings;
    const platform::IniFile ini(platform::Paths::resolve(dataDirectory, QStringLiteral("INI\\Parametry.ini")));
    settings.ownBranch = ini.text(QStringLiteral("Ostatni"), QStringLiteral("Prenos_Internet"));
    settings.online = ini.flag(QStringLiteral("Ostatni"), QStringLiteral("Prenos_online"), false);
    settings.keepsCashBook = ini.flag(QStringLiteral("DALSI"), QStringLiteral("Evidovat_Pokladnu"), false);
    settings.keepsWages = ini.flag(QStringLiteral("DALSI"), QStringLiteral("Evidovat_Mzdy"), false);
    return settings;
}

} // namespace vigilo::transfer
