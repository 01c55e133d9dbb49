/*
 * Tests the storno of a sold order, run on both storage engines and as a workstation. OrderStorno
 * clears the sale fields of the order's intake row (Prijeti.DB) and overview row (Prehledy.DB),
 * returns the overview's state to "nabízeno", and reports it in a message. StornoOperation adds a
 * wages step governed by a setting. The fixture fills every field of both rows with a value of
 * predictable text. expectKept then confirms that each field the storno should leave alone still
 * holds that value.
 */
#include "MaintenanceFixture.h"

#include "orders/maintenance/MaintenanceOperation.h"
#include "orders/maintenance/OrderStorno.h"
#include "store/OrderLayouts.h"

#include <QSet>

using namespace vigilo;
using namespace vigilo::maintenance;
using platform::Dates::emptyDate;
using Kind = test::ScriptedDialogs::Kind;

namespace {

class StornoTest : public test::MaintenanceOnEngines {
protected:
    // A sold order: every field of both rows holds a value.
    void addSoldOrder(const QString& number)
    {
        addRow("Prijeti.DB", number, everyField(store::layouts::prijeti()));
        addRow("Prehledy.DB", number, everyField(store::layouts::prehledy()), true);
        addTechnicalState(number);
    }
    // PORADI and CIS_ZAK are skipped because addRow sets them. A text field holds its own name,
    // cut to the field's width or to 100 characters when the layout gives none, so ZALOHA_SLOVY
    // holds "ZALOHA_SLOVY".
    static test::Fields everyField(const store::TableLayout& layout)
    {
        test::Fields fields;
        for (const store::FieldDef& def : layout.fields) {
            if (def.name == "PORADI" || def.name == "CIS_ZAK")
                continue;
            switch (def.type) {
            case store::FieldType::Logical:
                // The opposite of what the storno sets, where it sets one.
                fields.emplace_back(def.name, def.name != "OBCAN_KUPUJICI");
                break;
            case store::FieldType::Date:
                // Dates and integers get one fixed value each, so a cleared field is told apart
                // from a kept one.
                fields.emplace_back(def.name, QDate(2024, 11, 20));
                break;
            case store::FieldType::Integer:
                fields.emplace_back(def.name, 150000);
                break;
            default:
                fields.emplace_back(def.name, QString(def.name).left(def.width > 0 ? def.width : 100));
                break;
            }
        }
        return fields;
    }
    // Every field but those named keeps the value addSoldOrder gave it.
    void expectKept(const store::TableLayout& layout, const QString& number, const QSet<QString>& changed)
    {
        store::Table t(inst.session, "ZURUV1", layout.tableName);
        ASSERT_TRUE(store::OrderRecords::find(t, number));
        for (const auto& [name, value] : everyField(layout)) {
            if (changed.contains(name))
                continue;
            // The expected text mirrors how the table renders each type. Dates go through
            // formatDate, booleans become "True" or "False", and everything else uses QVariant's
            // toString (150000 gives "150000").
            const QString expected = value.typeId() == QMetaType::QDate ? platform::Dates::formatDate(value.toDate())
                                   : value.typeId() == QMetaType::Bool ? (value.toBool() ? "True" : "False")
                                                                        : value.toString();
            EXPECT_EQ(t.text(name), expected) << layout.tableName.toStdString() << " " << name.toStdString();
        }
    }
};

} // namespace

// The suite is instantiated twice, once over both engines and once in the workstation setup, so
// each TEST_P runs in every configuration.
INSTANTIATE_TEST_SUITE_P(Engines, StornoTest, test::kBothEngines, test::engineName);
INSTANTIATE_TEST_SUITE_P(Workstation, StornoTest, test::kWorkstation, test::engineName);

TEST_P(StornoTest, ClearsTheSaleAndKeepsTheRest)
{
    addSoldOrder("55");
    addSoldOrder("V55");
    // Only "55" is stornoed; V55 shares the digits and must be left exactly as it was.
    OrderStorno(inst.context, *inst.data).run("55");

    store::Table prijeti(inst.session, "ZURUV1", "Prijeti.DB");
    ASSERT_TRUE(store::OrderRecords::find(prijeti, "55"));
    QSet<QString> changedIntake;
    for (const QString& f : OrderStorno::clearedIntakeFields()) {
        EXPECT_EQ(prijeti.text(f), QString()) << f.toStdString();
        changedIntake << f;
    }
    // The 65 intake fields above are emptied.
    EXPECT_EQ(OrderStorno::clearedIntakeFields().size(), 65);
    // Some other intake fields are set rather than emptied: the note to "_", OBCAN_KUPUJICI to
    // true, and three VAT and commission flags to false.
    EXPECT_EQ(prijeti.text("POZNAMKA_ZAST_KUPUJICI"), "_");
    EXPECT_TRUE(prijeti.boolean("OBCAN_KUPUJICI"));
    for (const char* f : {"ROZPIS_DPH", "DPH_KOEFICIENTEM", "PROVIZE_BEZDPH"})
        EXPECT_FALSE(prijeti.boolean(f)) << f;
    // The invoice dates hold the empty date rather than null.
    for (const char* f : {"DATUM_FAKTURACE", "FAKTURACE_SPLATNOST"}) {
        EXPECT_FALSE(prijeti.isNull(f)) << f;
        EXPECT_EQ(prijeti.date(f), emptyDate()) << f;
    }
    changedIntake << "POZNAMKA_ZAST_KUPUJICI" << "OBCAN_KUPUJICI" << "ROZPIS_DPH" << "DPH_KOEFICIENTEM"
                  << "PROVIZE_BEZDPH" << "DATUM_FAKTURACE" << "FAKTURACE_SPLATNOST";
    expectKept(store::layouts::prijeti(), "55", changedIntake);
    EXPECT_EQ(prijeti.text("ZALOHA_SLOVY"), "ZALOHA_SLOVY"); // named by the rule as kept

    store::Table prehledy(inst.session, "ZURUV1", "Prehledy.DB");
    ASSERT_TRUE(store::OrderRecords::find(prehledy, "55"));
    EXPECT_EQ(prehledy.text("STAV_ZAKAZKY"), "nabízeno");
    const QSet<QString> clearedOverview{"REZ_JMENO", "REZ_TEL", "REZ_ADRESA", "REZ_RC_ICO", "REZ_EMAIL", "REZ_DOKDY",
                                        "REZ_ZALOHA", "REZ_POZN", "TYP_FAKTURY", "FAKTUROVANA_CENA", "PROVIZE_KC",
                                        "CIS_FAKTURY", "CASTKADPH", "KUPUJICI", "FAKTURACE_UZIVATEL"};
    for (const QString& f : clearedOverview)
        EXPECT_EQ(prehledy.text(f), QString()) << f.toStdString();
    // REZ_DOKDY ends up null, unlike DAT_PRODEJE and DAT_VYPLACENI, which hold the empty date.
    EXPECT_TRUE(prehledy.isNull("REZ_DOKDY"));
    for (const char* f : {"DAT_PRODEJE", "DAT_VYPLACENI"}) {
        EXPECT_FALSE(prehledy.isNull(f)) << f;
        EXPECT_EQ(prehledy.date(f), emptyDate()) << f;
    }
    expectKept(store::layouts::prehledy(), "55",
               clearedOverview + QSet<QString>{"STAV_ZAKAZKY", "DAT_PRODEJE", "DAT_VYPLACENI"});

    // The other order of the number is untouched.
    expectKept(store::layouts::prijeti(), "V55", {});
    expectKept(store::layouts::prehledy(), "V55", {});
    EXPECT_EQ(inst.dialogs.texts(), QStringList{"Zakázka číslo  55  byla převedena zpět do nabízených vozidel."});
}

TEST_P(StornoTest, MissingRows)
{
    addOverview("55", {{"STAV_ZAKAZKY", "prodáno"}});
    addIntake("56", {{"TYP_FAKTURY", "HOTOVE"}});
    // The currency setting Sk switches the message and its caption to Slovak.
    inst.setSetting("Ostatni", "Mena", "Sk");
    OrderStorno storno(inst.context, *inst.data);
    storno.run("55"); // no intake row: the overview still returns to the offer
    EXPECT_EQ(field("Prehledy.DB", "55", "STAV_ZAKAZKY"), "nabízeno");
    EXPECT_EQ(inst.dialogs.texts(), QStringList{"Zakázka číslo  55  bola prevedená späť do ponúkaných vozidiel."});
    EXPECT_EQ(inst.dialogs.shown[0].caption, "Upozornenie ...");
    inst.dialogs.clear();
    // Without an overview row the intake row is still cleared, but no message is shown.
    storno.run("56"); // no overview row: no message
    EXPECT_EQ(field("Prijeti.DB", "56", "TYP_FAKTURY"), "");
    EXPECT_TRUE(inst.dialogs.shown.empty());
}

TEST_P(StornoTest, TheWagesStepFollowsTheSetting)
{
    for (const bool keepsWages : {false, true}) {
        SCOPED_TRACE(keepsWages);
        // Orders are cleared so that each pass starts from fresh rows.
        clearOrders();
        addSoldOrder("55");
        addRow("Mzdy.DB", "55", {{"DALSI_NAKLADY", "900"}});
        addRow("Pokladna.DB", "55", {});
        // Evidovat_Mzdy set to 1 asks the question, and the scripted yes deletes the wage rows.
        // Set to 0, it neither asks nor deletes.
        setSetting("DALSI", "Evidovat_Mzdy", keepsWages ? "1" : "0");
        setSetting("DALSI", "Evidovat_Pokladnu", "1");
        inst.dialogs.answers = {true};
        MaintenanceRequest request;
        request.mode = "STORNO";
        request.order.number = request.order.typedNumber = "55";
        StornoOperation(inst.context, *inst.data).run(request);
        EXPECT_EQ(inst.dialogs.texts(Kind::Question),
                  keepsWages ? QStringList{"Chcete odstranit informace o této zakázce i z evidence mezd?"} : QStringList{});
        EXPECT_EQ(rows("Mzdy.DB", "55"), keepsWages ? 0 : 1);
        // The cash-book row stays even with Evidovat_Pokladnu turned on.
        EXPECT_EQ(rows("Pokladna.DB", "55"), 1); // the cash book is not touched
        EXPECT_EQ(field("Prehledy.DB", "55", "STAV_ZAKAZKY"), "nabízeno");
    }
}
