#include "TestInstallation.h"

#include "Vigilo_Form/Vigilo_Form.h"
#include "app/ErrorBoundary.h"
#include "app/Startup.h"
#include "orders/PendingFileWork.h"
#include "platform/IniFile.h"
#include "platform/TextFile.h"
#include "store/OrderLayouts.h"
#include "store/Table.h"
#include "store/Transaction.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace vigilo;
using environment::Mode;
using test::ScriptedDialogs;

namespace {

class DispatchTest : public ::testing::Test {
protected:
    test::TestInstallation inst;
    std::vector<Mode> ran;

    // The main window and the start that drives it, with the modes' windows
    // and operations recorded instead of run.
    struct Start {
        std::unique_ptr<TForm_Vigilo> window;
        std::unique_ptr<app::Startup> startup;
        app::Startup* operator->() const { return startup.get(); }
    };

    Start makeForm()
    {
        Start start;
        start.window = std::make_unique<TForm_Vigilo>(inst.context, *inst.data);
        start.startup = std::make_unique<app::Startup>(inst.context, *inst.data, *start.window,
                                                       [this](Mode mode) { ran.push_back(mode); });
        return start;
    }
};

} // namespace

TEST_F(DispatchTest, EveryOtherModeReachesItsWindowOrOperation)
{
    const std::pair<const char*, Mode> cases[] = {
        {"XML*12/24", Mode::Xml},          {"IMPORT_AUTOVIA", Mode::ImportAutoVia}, {"IMPORT_SAUTO", Mode::ImportSauto},
        {"IMPORT_TIP", Mode::ImportTip},   {"PRESUN*1/24*IMPORT", Mode::Presun},    {"ZPR-VYK*1/24", Mode::ZprVyk},
        {"hlidani", Mode::Other},
    };
    for (const auto& [argument, mode] : cases) {
        ran.clear();
        auto form = makeForm();
        ASSERT_TRUE(form->prepare(QString::fromLatin1(argument))) << argument;
        EXPECT_FALSE(form->dispatch()) << argument; // the main window itself is not shown
        ASSERT_EQ(ran.size(), 1u) << argument;
        EXPECT_EQ(ran[0], mode) << argument;
    }
    EXPECT_TRUE(inst.dialogs.shown.empty());
}

// The installation's reading of Route.ddd for the aliases serves the preparation too.
TEST_F(DispatchTest, APreparationAfterTheInstallationIsReadReadsNoRouteDddOfItsOwn)
{
    auto form = makeForm();
    form->readInstallation();
    ASSERT_TRUE(QFile::remove(inst.programDirectory() + "Route.ddd"));
    EXPECT_TRUE(form->prepare("ZPR-VYK*1/24"));
    EXPECT_TRUE(inst.dialogs.shown.empty());
    EXPECT_EQ(inst.context.environment.alias(), QStringLiteral("ZURUV1"));
}

// The parsed argument reaches its mode's reading of the overview table,
// and only a watch with rows makes the main window, after its query ran.
TEST_F(DispatchTest, EachModeReadsItsPartOfTheOverviewAndOnlyAWatchMakesTheWindow)
{
    store::Table prehledy(inst.session, "ZURUV1", "Prehledy.DB");
    prehledy.open();
    const struct {
        const char* number;
        const char* state;
        QDate discountDay;
    } orders[] = {{"1/24", "nabízeno", QDate(2024, 12, 1)},
                  {"2/24", "prodáno", QDate(2024, 12, 1)},
                  {"3/24", "nabízeno", QDate(2025, 1, 1)}};
    for (const auto& order : orders) {
        prehledy.append();
        prehledy.setText("CIS_ZAK", order.number);
        prehledy.setText("STAV_ZAKAZKY", order.state);
        prehledy.setDate("DAT_SLEVY", order.discountDay);
        prehledy.post();
    }
    prehledy.close();
    const struct {
        const char* argument;
        QStringList read;
        bool watch;
        bool shown;
    } cases[] = {
        {"HLIDANI", {"1/24"}, true, true},
        {"HLIDANI_ZPRG", {"1/24"}, true, true},
        {"HLIDANI_STK", {"1/24", "3/24"}, true, false}, // on offer; no inspection runs out
        {"HLIDANI_RUCENI", {"1/24", "3/24"}, true, false},
        {"XML*2/24", {"2/24"}, false, false},
        {"ZPR-VYK*3/24", {"3/24"}, false, false},
        {"hlidani*1/24", {"1/24"}, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.argument);
        ran.clear();
        app::Startup startup(inst.context, *inst.data, [this](Mode mode) { ran.push_back(mode); });
        ASSERT_TRUE(startup.prepare(QString::fromLatin1(c.argument)));
        EXPECT_EQ(startup.mainWindow(), nullptr);
        QStringList read;
        store::Query& overview = inst.data->QueryPrehledy;
        for (overview.first(); !overview.eof(); overview.next())
            read << overview.text("CIS_ZAK");
        read.sort();
        EXPECT_EQ(read, c.read);
        EXPECT_EQ(startup.dispatch(), c.shown);
        EXPECT_EQ(startup.mainWindow() != nullptr, c.watch);
        EXPECT_EQ(ran.empty(), c.watch);
    }
    EXPECT_TRUE(inst.dialogs.shown.empty());
}

TEST_F(DispatchTest, AnEmptyModeEndsBeforeAnyWindow)
{
    for (const char* argument : {"", "*55/24*X"}) {
        auto form = makeForm();
        EXPECT_FALSE(form->prepare(QString::fromLatin1(argument)));
        EXPECT_EQ(form->exitCode(), 0);
    }
    EXPECT_TRUE(ran.empty());
    EXPECT_TRUE(inst.dialogs.shown.empty());
}

TEST_F(DispatchTest, AStartOutsideAnInstallationSaysWhatIsMissingAndWhere)
{
    const QString prg = QDir::toNativeSeparators(inst.programDirectory());
    struct Case {
        const char* name;
        QStringList route; // Route.ddd; none when empty
        QString message;
    } cases[] = {
        {"no Route.ddd", {},
         "Vigilo nenašlo soubor Route.ddd v adresáři\n" + prg + "\n\nRoute.ddd leží v programovém adresáři instalace "
         "(PRG) a určuje aktuální datové prostředí; evidenční program jej zapisuje při volbě prostředí. Spouštějte "
         "Vigilo z programového adresáře instalace. Novou instalaci vytvoří příkaz\n    vigilo-admin init ADRESÁŘ\n"
         "(s volbou --demo i s ukázkovými daty)."},
        {"no alias", {inst.dataDirectory()},
         "Soubor Route.ddd v adresáři\n" + prg + "\nneuvádí na druhém řádku alias datového prostředí (například "
         "ZURUV1). Zvolte prostředí znovu v evidenčním programu."},
    };
    for (const Case& c : cases) {
        inst.dialogs.clear();
        QFile::remove(inst.programDirectory() + "Route.ddd");
        if (!c.route.isEmpty())
            inst.writeFile("PRG/Route.ddd", c.route);
        auto form = makeForm();
        EXPECT_FALSE(form->prepare("SMAZAT*1/24")) << c.name;
        EXPECT_EQ(form->exitCode(), 1) << c.name;
        ASSERT_EQ(inst.dialogs.shown.size(), 1u) << c.name;
        EXPECT_EQ(inst.dialogs.shown[0].kind, ScriptedDialogs::Kind::Warning) << c.name;
        EXPECT_EQ(inst.dialogs.shown[0].caption, "Upozornění ...") << c.name;
        EXPECT_EQ(inst.dialogs.shown[0].text, c.message) << c.name;
    }
    EXPECT_TRUE(ran.empty());
}

TEST_F(DispatchTest, AnEngineErrorDuringPreparationEndsWithItsMessageInTheLotsLanguage)
{
    // The overview table is missing: the engine's message, in Slovak for a Slovak lot.
    QFile::remove(inst.dataDirectory() + "Prehledy.DB");
    struct Case {
        const char* currency;
        QString message;
        QString caption;
    };
    const Case cases[] = {
        {"Kč", "Tabulka neexistuje.\nTabulka: Prehledy.DB\nAdresář: ", "Upozornění ..."},
        {"Sk", "Tabuľka neexistuje.\nTabuľka: Prehledy.DB\nAdresár: ", "Upozornenie ..."},
    };
    for (const auto& [currency, message, caption] : cases) {
        inst.setSetting("Ostatni", "Mena", currency);
        inst.dialogs.clear();
        auto form = makeForm();
        EXPECT_FALSE(form->prepare("SMAZAT*1/24")) << currency;
        EXPECT_EQ(form->exitCode(), 1);
        ASSERT_EQ(inst.dialogs.shown.size(), 1u);
        EXPECT_EQ(inst.dialogs.shown[0].kind, ScriptedDialogs::Kind::Warning);
        EXPECT_EQ(inst.dialogs.shown[0].caption, caption);
        EXPECT_EQ(inst.dialogs.shown[0].text, message + QDir::toNativeSeparators(inst.dataDirectory().chopped(1)));
    }
    EXPECT_TRUE(ran.empty());
}

TEST_F(DispatchTest, ARefusedRightEndsBeforeAnyWindow)
{
    qputenv("WINDIR", inst.root().toUtf8());
    inst.writeFile("Volba.TXT", {"uzivatel c"});
    inst.writeFile("Data/DataMenu/BIN.DDD", {QString(30, '1'), QString(30, '1'), QString(30, '0'), QString(30, '1')});
    auto form = makeForm();
    EXPECT_FALSE(form->prepare("SMAZAT*1/24"));
    EXPECT_EQ(form->exitCode(), 0);
    ASSERT_EQ(inst.dialogs.shown.size(), 1u);
    EXPECT_TRUE(inst.dialogs.shown[0].text.contains("(administrativní pracovník)"));
    auto storno = makeForm();
    EXPECT_FALSE(storno->prepare("STORNO*1/24"));
    auto conversion = makeForm(); // no right is checked for the other maintenance words
    EXPECT_TRUE(conversion->prepare("ZPR-VYK*1/24"));
    qunsetenv("WINDIR");
}

// A table the records program changed shape of must not end the program
// with an abort: the error reaches the user as a message.
TEST_F(DispatchTest, AMissingFieldIsShownNotAnAbort)
{
    store::TableLayout shape = store::layouts::prehledy();
    std::erase_if(shape.fields, [](const store::FieldDef& f) { return f.name == "ZNACKA_TYP" || f.name == "STK_DO"; });
    store::Table prehledy(inst.session, "ZURUV1", "Prehledy.DB");
    prehledy.create(shape);
    prehledy.open();
    prehledy.append();
    prehledy.setInteger("PORADI", 1);
    prehledy.setText("CIS_ZAK", "1/24");
    prehledy.setText("STAV_ZAKAZKY", "nabízeno");
    prehledy.setDate("DAT_SLEVY", QDate(2024, 12, 1));
    prehledy.post();
    prehledy.close();
    for (const char* argument : {"HLIDANI_STK", "HLIDANI"}) {
        inst.dialogs.clear();
        auto form = makeForm();
        app::ErrorBoundary::run(inst.context, [&] {
            if (form->prepare(QString::fromLatin1(argument)))
                form->dispatch();
        });
        ASSERT_EQ(inst.dialogs.shown.size(), 1u) << argument;
        EXPECT_TRUE(inst.dialogs.shown[0].text.contains("STK_DO") || inst.dialogs.shown[0].text.contains("ZNACKA_TYP"))
            << inst.dialogs.shown[0].text.toStdString();
    }
}

TEST_F(DispatchTest, TablesAndSettingsFromTwoDirectoriesRefuseToStart)
{
    platform::IniFile ini(inst.programDirectory() + "Vigilo.ini");
    ini.setText("Aliasy", "ZURUV1", inst.dataDirectory("DATA2"));
    ini.save();
    inst.session.loadAliases(inst.programDirectory());
    auto form = makeForm();
    EXPECT_FALSE(form->prepare("HLIDANI"));
    EXPECT_EQ(form->exitCode(), 1);
    ASSERT_EQ(inst.dialogs.shown.size(), 1u);
    const QString& text = inst.dialogs.shown[0].text;
    EXPECT_TRUE(text.contains(inst.dataDirectory("DATA2")) && text.contains(inst.dataDirectory("DATA")))
        << text.toStdString();
    EXPECT_TRUE(ran.empty());
}

// A deletion killed after its commit leaves its order gone and its
// photographs owed: repeating the command only finds no order, so the start
// itself does the file work.
TEST_F(DispatchTest, FileWorkLeftByAKilledOperationIsDoneAtTheNextStart)
{
    const QString photos = inst.dataDirectory() + "FOTO/FOTO2024/";
    QDir().mkpath(photos);
    for (const char* name : {"70_1.JPG", "70_1_MAX.JPG"}) {
        QFile file(photos + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    orders::PendingFileWork::prepare(inst.session, "ZURUV1");
    {
        store::Transaction tx(inst.session, {orders::PendingFileWork::member("ZURUV1")});
        orders::PendingFileWork::recordPhotoDeletion(tx, "ZURUV1", "FOTO\\FOTO2024\\70_1.JPG", "70/24");
        tx.commit();
    }
    // Scratch files of copies and table creations a kill cut short, days ago.
    QDir().mkpath(inst.dataDirectory() + "Info/2024");
    const QString scratch[] = {photos + ".71_1.JPG.0123456789abcdef0123456789abcdef.part",
                               inst.dataDirectory() + "Info/2024/.Pozn_71.txt.0123456789abcdef0123456789abcdef.part",
                               inst.dataDirectory() + ".Nedokoncene.DB.0123456789abcdef0123456789abcdef.new"};
    for (const QString& path : scratch) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.close();
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addDays(-2), QFileDevice::FileModificationTime));
    }

    auto form = makeForm();
    EXPECT_TRUE(form->prepare("SMAZAT*70/24"));
    for (const QString& path : scratch)
        EXPECT_FALSE(QFile::exists(path)) << path.toStdString();

    EXPECT_FALSE(QFile::exists(photos + "70_1.JPG"));
    EXPECT_FALSE(QFile::exists(photos + "70_1_MAX.JPG"));
    store::Table pending(inst.session, "ZURUV1", orders::PendingFileWork::kTableName);
    pending.open();
    EXPECT_TRUE(pending.isEmpty());
}
