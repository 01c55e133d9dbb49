/*
 * Splits the start argument into mode, order number and sub-function, and maps the mode word to
 * the action it starts.
 */
#include "app/LaunchRequest.h"

namespace vigilo::app {

LaunchRequest LaunchRequest::parse(const QString& argument)
{
    LaunchRequest request;
    int part = 0;
    // Only the first kMaxLength characters count. Each '*' moves to the next part and is dropped,
    // and text after a third star is ignored. For example, "PRESUN**IMPORT" gives mode PRESUN, an
    // empty order number and sub-function IMPORT.
    for (const QChar c : argument.left(kMaxLength)) {
        if (c == QLatin1Char('*')) {
            ++part;
            continue;
        }
        switch (part) {
        case 0: request.mode += c; break;
        case 1: request.orderNumber += c; break;
        case 2: request.subFunction += c; break;
        default: break;
        }
    }
    return request;
}

ModeAction actionFor(const QString& mode)
{
    if (mode.isEmpty())
        return ModeAction::None;
    if (mode == QLatin1String("HLIDANI") || mode == QLatin1String("HLIDANI_ZPRG"))
        return ModeAction::DiscountWatch;
    if (mode == QLatin1String("HLIDANI_STK"))
        return ModeAction::StkWatch;
    if (mode == QLatin1String("HLIDANI_RUCENI"))
        return ModeAction::InsuranceWatch;
    if (mode == QLatin1String("XML"))
        return ModeAction::XmlExport;
    if (mode == QLatin1String("IMPORT_AUTOVIA"))
        return ModeAction::ImportAutoVia;
    if (mode == QLatin1String("IMPORT_TIPMOTO") || mode == QLatin1String("IMPORT_SAUTO"))
        return ModeAction::ImportTipMoto;
    if (mode == QLatin1String("IMPORT_TIP") || mode == QLatin1String("IMPORT"))
        return ModeAction::ImportTpc;
    if (mode == QLatin1String("PRESUN"))
        return ModeAction::Transfer;
    // Any non-empty word not matched above opens maintenance, including one that differs only in
    // case.
    return ModeAction::Maintenance;
}

} // namespace vigilo::app
