/*
 * Parses the main program's parameter text into a PrintRequest and builds bilingual messages by
 * filling their placeholders. A text whose field count, report identifier or table name does not
 * fit is rejected before the print program reads any data.
 */
#include "print/program/PrintRequest.h"

#include "platform/Paths.h"
#include "print/PrintTexts.h"

#include <QStringList>

#include <algorithm>

namespace vigilo::print {

namespace {

constexpr int kParameterFields = 7;

struct KnownReport {
    const char* identifier;
    ReportKind kind;
};
// The parameter text's identifier must match one of these strings exactly, case included.
constexpr KnownReport kReports[] = {
    {"Hlid_Slev", ReportKind::DiscountList},
    {"Hlid_STK", ReportKind::ExpiryList},
    {"StornoProd", ReportKind::StornoProtocol},
    {"VymazZak", ReportKind::DeletionProtocol},
};

bool isPlainTableName(const QString& name)
{
    // Besides being non-blank, the name may hold no slash or backslash, must pass
    // Paths::isContainedRelative and must not be ".".
    return !name.trimmed().isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'))
        && platform::Paths::isContainedRelative(name) && name != QLatin1String(".");
}

} // namespace

namespace {

// One pass, so a value that itself holds "%2" is not filled again.
QString fill(const QString& text, const QStringList& values)
{
    // Values beyond the fourth are not used.
    switch (values.size()) {
    case 0:
        return text;
    case 1:
        return text.arg(values[0]);
    case 2:
        return text.arg(values[0], values[1]);
    case 3:
        return text.arg(values[0], values[1], values[2]);
    default:
        return text.arg(values[0], values[1], values[2], values[3]);
    }
}

} // namespace

environment::Text filled(const environment::Text& text, const QStringList& values)
{
    return {fill(text.cs, values), fill(text.sk, values)};
}

PrintRequest PrintRequest::parse(const QString& parameterText)
{
    // Example: "TiskPrehledy.DB#Hl*.pts#M#Hlid_Slev#1##" splits into seven fields, the last two
    // empty; only fields 0, 1 and 3 are kept.
    const QStringList fields = parameterText.split(QLatin1Char('#'));
    if (fields.size() != kParameterFields)
        throw PrintError(PrintError::BadParameter,
                         filled(kFieldCount, {parameterText, QString::number(fields.size())}));
    PrintRequest request;
    request.tableName = fields[0];
    request.templateMask = fields[1];
    request.identifier = fields[3];
    const auto known = std::find_if(std::begin(kReports), std::end(kReports), [&](const KnownReport& report) {
        return request.identifier == QLatin1String(report.identifier);
    });
    // The identifier is checked before the table name, so a text with both wrong reports the
    // unknown identifier.
    if (known == std::end(kReports))
        throw PrintError(PrintError::BadParameter, filled(kUnknownReport, {request.identifier}));
    request.report = known->kind;
    if (!isPlainTableName(request.tableName))
        throw PrintError(PrintError::BadParameter, filled(kBadTableName, {request.tableName}));
    return request;
}

} // namespace vigilo::print
