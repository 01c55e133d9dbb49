/*
 * OrderLookup turns a typed order number into a chosen order with its vehicle details and
 * photograph list. When both the number and its buyout form with a leading V exist, a chooser is
 * shown and the scripted choices pick one. Otherwise the single match is taken, or a warning in
 * the lot's language is shown. The vehicle text is read from whichever table holds more forms of
 * the number.
 */
#include "MaintenanceFixture.h"

#include "orders/maintenance/OrderLookup.h"

#include <optional>

using namespace vigilo;
using maintenance::ChosenOrder;
using maintenance::OrderLookup;
using Kind = test::ScriptedDialogs::Kind;

namespace {

class LookupTest : public test::MaintenanceFixture {
protected:
    // A new lookup is built on each call, with the currency fixed at "Kč".
    std::optional<ChosenOrder> find(const QString& typed, environment::Language language = environment::Language::Czech)
    {
        OrderLookup lookup(*inst.data, inst.dialogs, language, "Kč");
        return lookup.find(typed);
    }
    // The make differs per number and the photograph list is built from the number, so each check
    // can tell which row was read.
    void addVehicle(const QString& number, const QString& make, const QString& price)
    {
        addIntake(number, {{"ZNACKA_VOZIDLA", make}, {"TYP_VOZIDLA", "Octavia"}, {"AKTUAL_CENA", price}});
        addOverview(number, {{"ZNACKA_TYP", make + " Octavia"}, {"FOTKY", "FOTO\\FOTO2024\\" + number + "_1.JPG"}});
    }
};

} // namespace

TEST_F(LookupTest, ChoosesBetweenTheOrdersOfOneNumber)
{
    struct Case {
        const char* name;
        QStringList mediation; // numbers stored
        QString typed;
        std::deque<int> choices;
        bool found;
        QString number;
        bool chooserShown;
        QString make;
    };
    // A ten-character number is looked up without its buyout form, since the V would make it
    // eleven. A truncated "V123456789" therefore does not match, and the number must match in
    // case.
    const Case cases[] = {
        {"both, first row kept", {"55", "V55"}, "55", {1}, true, "55", true, "Skoda"},
        {"both, second row chosen", {"55", "V55"}, "55", {2}, true, "V55", true, "Skoda-V55"},
        {"only the buyout form", {"V55"}, "55", {}, true, "V55", false, "Skoda-V55"},
        {"a buyout number typed whole", {"V55"}, "V55", {}, true, "V55", false, "Skoda-V55"},
        {"ten characters: no buyout form", {"1234567890"}, "1234567890", {}, true, "1234567890", false,
         "Skoda-1234567890"},
        {"ten characters, only a cut buyout form", {"V123456789"}, "1234567890", {}, false, "", false, ""},
        {"nothing", {"56"}, "55", {}, false, "", false, ""},
        {"case matters", {"a55"}, "A55", {}, false, "", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearOrders();
        // A choice of 1 keeps the first offered row (55) and a choice of 2 takes the second (V55).
        inst.dialogs.choices = c.choices;
        for (const QString& number : c.mediation)
            addVehicle(number, number == "55" ? QString("Skoda") : "Skoda-" + number, "1500");
        const auto chosen = find(c.typed);
        ASSERT_EQ(chosen.has_value(), c.found);
        EXPECT_EQ(inst.dialogs.texts(Kind::ChooseVehicle).size(), c.chooserShown ? 1 : 0);
        if (!c.found) {
            EXPECT_EQ(inst.dialogs.texts(Kind::Warning), QStringList{"Zakázka pod uvedeným číslem neexistuje !"});
            continue;
        }
        EXPECT_EQ(chosen->number, c.number);
        EXPECT_EQ(chosen->typedNumber, c.typed);
        // buyoutChosen is true exactly when the stored number differs from the typed one, for
        // example 55 typed and V55 chosen.
        EXPECT_EQ(chosen->buyoutChosen, c.number != c.typed);
        EXPECT_EQ(chosen->vehicle.makeAndModel, c.make + " Octavia");
        EXPECT_EQ(chosen->photoList, "FOTO\\FOTO2024\\" + c.number + "_1.JPG");
        EXPECT_TRUE(inst.dialogs.texts(Kind::Warning).isEmpty());
    }
}

TEST_F(LookupTest, ReadsTheVehicleFromTheTableThatHoldsMoreForms)
{
    // The intake holds 55 only, the overview 55 and V55: the overview wins.
    addIntake("55", {{"ZNACKA_VOZIDLA", "Skoda"}, {"TYP_VOZIDLA", "Fabia"}});
    addOverview("55", {{"ZNACKA_TYP", "Skoda Fabia"}, {"ROKVYR", "2015"}, {"BARVA", "modrá"}, {"SPZ", "1B2 3456"},
                       {"PRODEJ_CENA", 89000}});
    addOverview("V55", {{"ZNACKA_TYP", "Audi A4"}, {"PRODEJ_CENA", 250000}});
    inst.dialogs.choices = {1};
    const auto chosen = find("55");
    ASSERT_TRUE(chosen);
    // When read from the overview, makeAndModel ends with a blank, and the price gets ",- Kč"
    // appended.
    EXPECT_EQ(chosen->vehicle.makeAndModel, "Skoda Fabia ");
    EXPECT_EQ(chosen->vehicle.year, "2015");
    EXPECT_EQ(chosen->vehicle.colour, "modrá");
    EXPECT_EQ(chosen->vehicle.plate, "1B2 3456");
    EXPECT_EQ(chosen->vehicle.price, "89000,- Kč");
    // Only the other form, V55, is recorded as the offered alternative, read from its overview
    // row.
    ASSERT_EQ(inst.dialogs.offeredChoices.size(), 1u);
    EXPECT_EQ(inst.dialogs.offeredChoices[0].second.makeAndModel, "Audi A4 ");
    EXPECT_EQ(inst.dialogs.offeredChoices[0].second.price, "250000,- Kč");
}

TEST_F(LookupTest, ReadsTheIntakeWhenItHoldsAsMany)
{
    // The 45-character make is cut to 20, and METALIZA true appends " metal." to the colour.
    addIntake("12/24", {{"ZNACKA_VOZIDLA", QString(45, 'Z')}, {"TYP_VOZIDLA", "Golf"}, {"ROK_VYROBY", "2019"},
                        {"BARVA_VOZIDLA", "stříbrná"}, {"METALIZA", true}, {"REGISTR_ZNACKA", "7B1 0001"},
                        {"AKTUAL_CENA", "1500"}});
    const auto chosen = find("12/24");
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->vehicle.makeAndModel, QString(20, 'Z') + " Golf"); // the field holds 20
    EXPECT_EQ(chosen->vehicle.colour, "stříbrná metal.");
    EXPECT_EQ(chosen->vehicle.year, "2019");
    EXPECT_EQ(chosen->vehicle.plate, "7B1 0001");
    EXPECT_EQ(chosen->vehicle.price, "1500,- Kč");
    EXPECT_TRUE(chosen->photoList.isEmpty()); // no overview row, no list
}

TEST_F(LookupTest, NothingFoundInSlovakAndAnEmptyNumber)
{
    EXPECT_FALSE(find("99", environment::Language::Slovak));
    ASSERT_EQ(inst.dialogs.shown.size(), 1u);
    EXPECT_EQ(inst.dialogs.shown[0].text, "Zákazka pod uvedeným číslom neexistuje!");
    EXPECT_EQ(inst.dialogs.shown[0].caption, "Upozornenie ...");
    inst.dialogs.clear();
    // An empty number matches no row, even one stored with an empty number, and no warning is
    // shown for it.
    addOrder(""); // a row without a number is no order
    EXPECT_FALSE(find(""));
    EXPECT_TRUE(inst.dialogs.shown.empty());
}
