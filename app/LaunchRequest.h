#pragma once

#include <QString>

namespace vigilo::app {

// The one argument the records program starts us with:
// mode word, order number and sub-function joined by "*".
struct LaunchRequest {
    QString mode;
    QString orderNumber;
    QString subFunction;

    static constexpr int kMaxLength = 50;
    static LaunchRequest parse(const QString& argument);
};

// What a mode word starts. Words compare exactly, case and all.
enum class ModeAction {
    None,            // empty word: end at once
    DiscountWatch,   // HLIDANI, HLIDANI_ZPRG
    StkWatch,        // HLIDANI_STK
    InsuranceWatch,  // HLIDANI_RUCENI
    XmlExport,       // XML
    ImportAutoVia,   // IMPORT_AUTOVIA
    ImportTipMoto,   // IMPORT_TIPMOTO, IMPORT_SAUTO
    ImportTpc,       // IMPORT_TIP, IMPORT
    Transfer,        // PRESUN
    Maintenance,     // every other word
};

ModeAction actionFor(const QString& mode);

} // namespace vigilo::app
