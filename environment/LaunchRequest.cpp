/*
 * Splits the single start argument into mode word, order number and sub-function, then maps the
 * mode word to a Mode by exact comparison with a fixed word table. isMaintenanceMode then picks
 * out the modes that the maintenance window handles.
 */
#include "environment/LaunchRequest.h"

namespace vigilo::environment {

// Only the first kMaxLength (50) characters are read. Each '*' moves on to the next part and is
// itself dropped, and any part after the third is ignored. For example, "HLIDANI*123*A" gives mode
// "HLIDANI", order "123" and sub-function "A", while "A**B" gives an empty order number.
LaunchRequest LaunchRequest::parse(const QString& argument)
{
    LaunchRequest request;
    int part = 0;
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

namespace {

struct ModeWord {
    const char* word;
    Mode mode;
};

const ModeWord kModeWords[] = {
    {"HLIDANI", Mode::Hlidani},
    {"HLIDANI_ZPRG", Mode::HlidaniZprg},
    {"HLIDANI_STK", Mode::HlidaniStk},
    {"HLIDANI_RUCENI", Mode::HlidaniRuceni},
    {"XML", Mode::Xml},
    {"IMPORT_AUTOVIA", Mode::ImportAutoVia},
    {"IMPORT_TIPMOTO", Mode::ImportTipMoto},
    {"IMPORT_SAUTO", Mode::ImportSauto},
    {"IMPORT_TIP", Mode::ImportTip},
    {"IMPORT", Mode::Import},
    {"PRESUN", Mode::Presun},
    {"SMAZAT", Mode::Smazat},
    {"STORNO", Mode::Storno},
    {"ZPR-VYK", Mode::ZprVyk},
    {"ZPR-VYK_PRODANE", Mode::ZprVykProdane},
    {"VYK-ZPR", Mode::VykZpr},
    {"PREC-ZAK", Mode::PrecZak},
};

} // namespace

// An empty word is None before the table is searched. Any other word without an exact,
// case-sensitive match, such as "hlidani", is Other.
Mode modeOf(const QString& word)
{
    if (word.isEmpty())
        return Mode::None;
    for (const ModeWord& known : kModeWords) {
        if (word == QLatin1String(known.word))
            return known.mode;
    }
    return Mode::Other;
}

bool isMaintenanceMode(Mode mode)
{
    switch (mode) {
    case Mode::Smazat:
    case Mode::Storno:
    case Mode::ZprVyk:
    case Mode::ZprVykProdane:
    case Mode::VykZpr:
    case Mode::PrecZak:
        return true;
    default:
        return false;
    }
}

} // namespace vigilo::environment
