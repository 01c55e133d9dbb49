#include "environment/LaunchRequest.h"

#include <gtest/gtest.h>

using vigilo::environment::LaunchRequest;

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
    using vigilo::environment::Mode;
    const std::pair<QString, Mode> cases[] = {
        {"", Mode::None},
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
        {"hlidani", Mode::Other},
        {"HLIDANI ", Mode::Other},
        {"Smazat", Mode::Other},
        {"IMPORT_", Mode::Other},
    };
    for (const auto& [word, mode] : cases) {
        EXPECT_EQ(vigilo::environment::modeOf(word), mode) << word.toStdString();
        EXPECT_EQ(LaunchRequest::parse(word + "*1/24").kind(), mode) << word.toStdString();
    }
}
