#pragma once

#include <QString>

namespace vigilo::environment {

// The mode words of the argument, one value each. Words compare exactly,
// case and all; a non-empty word that names none of them is Other (it opens
// the maintenance window, which then does nothing).
enum class Mode {
    None, // empty word: the start ends at once
    Hlidani,
    HlidaniZprg,
    HlidaniStk,
    HlidaniRuceni,
    Xml,
    ImportAutoVia,
    ImportTipMoto,
    ImportSauto,
    ImportTip,
    Import,
    Presun,
    Smazat,
    Storno,
    ZprVyk,
    ZprVykProdane,
    VykZpr,
    PrecZak,
    Other,
};

Mode modeOf(const QString& word);

// The six words the maintenance window acts on.
bool isMaintenanceMode(Mode mode);

// The one argument the records program starts us with:
// mode word, order number and sub-function joined by "*".
struct LaunchRequest {
    QString mode; // the word as given; it is also written into the operation log
    QString orderNumber;
    QString subFunction;

    static constexpr int kMaxLength = 50;
    static LaunchRequest parse(const QString& argument);

    Mode kind() const { return modeOf(mode); }
};

} // namespace vigilo::environment
