#include "app/LaunchRequest.h"

#include <gtest/gtest.h>

using vigilo::app::LaunchRequest;
using vigilo::app::ModeAction;

TEST(LaunchRequest, SplitsTheArgumentIntoItsThreeParts)
{
    struct Case {
        QString argument, mode, number, sub;
    };
    const QString sixty = QStringLiteral("PRESUN*") + QString(43, QLatin1Char('1')) + QStringLiteral("*EXPORT");
    const Case cases[] = {
        {"HLIDANI", "HLIDANI", "", ""},
        {"PRESUN*123/24*IMPORT", "PRESUN", "123/24", "IMPORT"},
        {"PRESUN**", "PRESUN", "", ""},
        {"A*B*C*D", "A", "B", "C"},
        {"A*B*C*D*E", "A", "B", "C"},
        {"*x", "", "x", ""},
        {"", "", "", ""},
        // cut to 50 before the split: the third part starts after character 50
        {sixty, "PRESUN", QString(43, QLatin1Char('1')), ""},
        {"SMAZAT*V55", "SMAZAT", "V55", ""},
    };
    for (const Case& c : cases) {
        const LaunchRequest r = LaunchRequest::parse(c.argument);
        EXPECT_EQ(r.mode, c.mode) << c.argument.toStdString();
        EXPECT_EQ(r.orderNumber, c.number) << c.argument.toStdString();
        EXPECT_EQ(r.subFunction, c.sub) << c.argument.toStdString();
    }
}

TEST(LaunchRequest, ModeWordsAreComparedExactly)
{
    const std::pair<QString, ModeAction> cases[] = {
        {"", ModeAction::None},
        {"HLIDANI", ModeAction::DiscountWatch},
        {"HLIDANI_ZPRG", ModeAction::DiscountWatch},
        {"HLIDANI_STK", ModeAction::StkWatch},
        {"HLIDANI_RUCENI", ModeAction::InsuranceWatch},
        {"XML", ModeAction::XmlExport},
        {"IMPORT_AUTOVIA", ModeAction::ImportAutoVia},
        {"IMPORT_TIPMOTO", ModeAction::ImportTipMoto},
        {"IMPORT_SAUTO", ModeAction::ImportTipMoto},
        {"IMPORT_TIP", ModeAction::ImportTpc},
        {"IMPORT", ModeAction::ImportTpc},
        {"PRESUN", ModeAction::Transfer},
        {"SMAZAT", ModeAction::Maintenance},
        {"STORNO", ModeAction::Maintenance},
        {"ZPR-VYK", ModeAction::Maintenance},
        {"hlidani", ModeAction::Maintenance},
        {"HLIDANI ", ModeAction::Maintenance},
    };
    for (const auto& [mode, action] : cases)
        EXPECT_EQ(vigilo::app::actionFor(mode), action) << mode.toStdString();
}
