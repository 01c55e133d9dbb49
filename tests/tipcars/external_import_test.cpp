#include "../transfer/OrderFixture.h"
#include "EngineParam.h"
#include "TipCarsFixture.h"

#include "imports/TpcImport.h"
#include "imports/TpcTexts.h"
#include "platform/IniFile.h"
#include "platform/TextFile.h"
#include "store/OrderRecords.h"
#include "store/Table.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>

#include <gtest/gtest.h>

using namespace vigilo;
using namespace vigilo::imports;
using Kind = test::ScriptedDialogs::Kind;

namespace {

// Fifty-seven lines of an offer of the external system; lines given by number replace the defaults.
QStringList externalOffer(const QString& id, const QMap<int, QString>& lines = {})
{
    QStringList offer(57);
    const QMap<int, QString> defaults{
        {1, "OA"},       {2, "Osobní"},     {3, "Škoda"},      {4, "Octavia"},     {5, "1.6 MPI"},
        {6, "01.05.2009"}, {7, "2008"},     {8, "B"},          {9, "kombi"},       {10, "5"},
        {11, "dveře 5"}, {12, "1598"},      {13, "B"},         {14, "benzín"},     {16, "modrá"},
        {17, "metalíza"}, {18, "U"},        {19, "ojetý"},     {20, "98000"},      {21, "201905"},
        {22, "155000"},  {25, "A"},         {29, "A"},         {33, "3.6.2017"},   {34, "A"},
        {35, "K"},       {36, "75"},        {43, "P"},         {44, "N"},          {45, "Poznámka."},
        {46, "klimatizace, ABS"},           {47, "E-77"},      {50, "U"},          {51, "A"},
        {52, "TMBCE21Z09200000XA"},         {53, "Prodejní text."},                {54, "rezerva dvě"},
        {55, id},        {57, "----------------------------------------------------------------"},
    };
    for (auto it = defaults.begin(); it != defaults.end(); ++it)
        offer[it.key() - 1] = it.value();
    for (auto it = lines.begin(); it != lines.end(); ++it)
        offer[it.key() - 1] = it.value();
    return offer;
}

class ExternalImportTest : public ::testing::Test {
protected:
    test::TestInstallation inst{QDate(2017, 6, 15)};
    TpcProgress progress;
    QString file() const { return inst.root() + "import/vozy.txt"; }
    QString photos() const { return inst.root() + "import/fotky"; }

    void SetUp() override
    {
        inst.setSetting("Ostatni", "Alias_Import", "ZURUV2");
        inst.setSetting("Ostatni", "Cesta_Import", file());
        inst.session.setBusyTimeout(100);
    }

    void writeFile(const QList<QStringList>& offers)
    {
        QStringList lines;
        for (const QStringList& offer : offers)
            lines << offer;
        QDir().mkpath(QFileInfo(file()).absolutePath());
        platform::TextFile::writeLines(file(), lines);
    }

    std::unique_ptr<ExternalImport> started()
    {
        auto import = std::make_unique<ExternalImport>(inst.session, inst.dialogs, inst.clock,
                                                       inst.context.programDirectory, inst.context.environment);
        import->loadSettings();
        return import;
    }

    QStringList numbers(const QString& table = QStringLiteral("Prijeti.DB"))
    {
        store::Table t(inst.session, QStringLiteral("ZURUV2"), table);
        t.open();
        QStringList out;
        for (t.first(); !t.eof(); t.next())
            out << t.text("CIS_ZAK");
        return out;
    }

    QString field(const QString& table, const QString& number, const QString& name)
    {
        store::Table t(inst.session, QStringLiteral("ZURUV2"), table);
        t.open();
        return store::OrderRecords::find(t, number) ? t.text(name) : QStringLiteral("(none)");
    }

    void putExistingOrders(int count)
    {
        for (const char* name : {"Prijeti.DB", "Prehledy.DB", "TSvyb.DB", "TScheck.DB"}) {
            store::Table t(inst.session, "ZURUV2", name);
            t.open();
            for (int i = 1; i <= count; ++i) {
                t.append();
                if (QLatin1String(name) == QLatin1String("Prehledy.DB"))
                    t.setInteger("PORADI", i);
                t.setText("CIS_ZAK", QStringLiteral("%1/16").arg(i));
                t.post();
            }
        }
    }

    QString backupDirectory() const { return inst.dataDirectory("DATA2") + "Zaloha_2017-06-15_09-00-00"; }
    QString photo(const QString& name) const { return inst.dataDirectory("DATA2") + "FOTO/FOTO2017/" + name; }
};

} // namespace

TEST_F(ExternalImportTest, ABrokenThirdSeparatorKeepsTheTwoOffersBeforeItAndSaysSo)
{
    writeFile({externalOffer("A1"), externalOffer("A2"), externalOffer("A3", {{57, "---------X-------"}}),
               externalOffer("A4")});
    auto import = started();
    EXPECT_EQ(import->countOffers(), 3);
    inst.dialogs.answers = {true, true};

    ASSERT_TRUE(import->run(true, progress));

    EXPECT_EQ(numbers(), QStringList({"A1", "A2"}));
    EXPECT_EQ(numbers("TScheck.DB"), QStringList({"A1", "A2"}));
    const QString backup = QDir::toNativeSeparators(backupDirectory());
    EXPECT_EQ(inst.dialogs.texts(Kind::Warning),
              QStringList({tpc::kSeparatorError, tpc::kNotDone + kBreak + tpc::kImportedBeforeStop.arg(2) + kBreak
                                                      + tpc::kBackupMade.arg(backup)}));
}

TEST_F(ExternalImportTest, TheOldTablesAreBackedUpAfterTheUserKnowsHowManyOrdersTheyHold)
{
    putExistingOrders(3);
    writeFile({externalOffer("N1")});
    const QString backup = QDir::toNativeSeparators(backupDirectory());
    const QString replace = tpc::kReplaceTables.arg("ZURUV2").arg(3).arg(backup);

    {
        SCOPED_TRACE("answered No");
        auto import = started();
        inst.dialogs.answers = {true, false};
        EXPECT_FALSE(import->run(true, progress));
        EXPECT_EQ(inst.dialogs.texts(), QStringList({tpc::kQuestion, replace}));
        EXPECT_EQ(numbers(), QStringList({"1/16", "2/16", "3/16"}));
        EXPECT_FALSE(QFileInfo::exists(backupDirectory()));
    }
    inst.dialogs.clear();
    auto import = started();
    inst.dialogs.answers = {true, true};
    EXPECT_TRUE(import->run(true, progress));
    EXPECT_EQ(inst.dialogs.texts(),
              QStringList({tpc::kQuestion, replace, tpc::kDone + kBreak + tpc::kBackupMade.arg(backup)}));
    for (const char* table : {"Prijeti.DB", "Prehledy.DB", "TSvyb.DB", "TScheck.DB"}) {
        EXPECT_EQ(numbers(table), QStringList({"N1"})) << table;
        store::Session saved;
        saved.setAlias("ZALOHA", backupDirectory());
        store::Table t(saved, "ZALOHA", table);
        t.open();
        EXPECT_EQ(t.recordCount(), 3) << table;
    }
}

TEST_F(ExternalImportTest, TablesInAnotherProgramsUseAreNeitherBackedUpNorReplaced)
{
    putExistingOrders(1);
    writeFile({externalOffer("N1")});
    store::Table held(inst.session, "ZURUV2", "TSvyb.DB");
    held.openExclusive();
    auto import = started();
    EXPECT_TRUE(import->tablesInUse());

    const ExternalImport::Outcome outcome = import->importFile(backupDirectory(), true, progress);

    EXPECT_FALSE(outcome.done);
    EXPECT_EQ(inst.dialogs.texts(), QStringList({tpc::kTableNotCreated.arg("TSVyb.DB")}));
    EXPECT_FALSE(QFileInfo::exists(backupDirectory()));
    held.close();
    EXPECT_FALSE(import->tablesInUse());
    EXPECT_EQ(numbers(), QStringList({"1/16"}));
}

TEST_F(ExternalImportTest, TheUniqueIdNumbersTheOrderAndItsLackIsReported)
{
    writeFile({externalOffer(""), externalOffer("ABCDEFGHIJKLMN"), externalOffer("")});
    auto import = started();
    const ExternalImport::Outcome outcome = import->importFile(backupDirectory(), true, progress);
    EXPECT_TRUE(outcome.done);
    EXPECT_EQ(outcome.imported, 3);
    EXPECT_EQ(numbers(), QStringList({"1", "ABCDEFGHIJ", "3"}));
    EXPECT_EQ(inst.dialogs.texts(Kind::Warning), QStringList({tpc::kNoUniqueId, tpc::kNoUniqueId}));
    // The series is the current environment's and stays as it was.
    EXPECT_EQ(platform::IniFile(inst.dataDirectory() + "INI/cislovani.ini").text("Zprostredkovani", "Poradi"), "1");
}

TEST_F(ExternalImportTest, TheExternalLinesGoWhereTheyBelong)
{
    writeFile({externalOffer("E1")});
    auto import = started();
    ASSERT_TRUE(import->importFile(backupDirectory(), true, progress).done);
    const struct {
        const char* table;
        const char* field;
        QString value;
    } cases[] = {
        {"Prijeti.DB", "PROVOZ_OD", "01.05.2009"},
        {"Prijeti.DB", "MESIC_VYROBY", "05"},
        {"Prijeti.DB", "ROK_VYROBY", "2008"},
        {"Prijeti.DB", "PRIJ_REZERVA2", "rezerva dvě"},
        {"Prijeti.DB", "PALIVO", "benzin"},
        {"Prijeti.DB", "METALIZA", "True"},
        {"Prijeti.DB", "VIN_VOZIDLA", "TMBCE21Z09200000X"},
        {"Prijeti.DB", "VYKUP_REZERVA7", "Prodejní text."},
        {"Prijeti.DB", "VYKUP_REZERVA1",
         "OA*Octavia*1.6 MPI*200905*B*5*B***U*201905***A**A**A*****P*N*kombi*ojetý**U*A*dveře 5*"},
        {"Prehledy.DB", "ROKVYR", "05.2009"},
        {"Prehledy.DB", "STAV_ZAKAZKY", "nabízeno"},
        {"Prehledy.DB", "REZ_PREHL5", "osobní*kombi#################A###"},
        {"Prehledy.DB", "REZ_PREHL6", "A##"},
        {"TSvyb.DB", "Vybava", "klimatizace, ABS"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(field(c.table, "E1", c.field), c.value) << c.table << " " << c.field;
}

TEST_F(ExternalImportTest, PhotosComeFromTheirDirectoryAndACopyThereIsCheckedBySize)
{
    const QByteArray a = test::jpegPicture(640, 480, Qt::red);
    const QByteArray c = test::jpegPicture(400, 300, Qt::blue);
    test::writeFile(photos() + "/a.jpg", a);
    test::writeFile(photos() + "/C.JPG", c);
    test::writeFile(inst.root() + "import/evil.jpg", a);
    writeFile({externalOffer("F1", {{48, photos()}, {49, "a.jpg|b.jpg|c.jpg|../evil.jpg|"}})});
    // Copies of an earlier import: photo 1 of another size, photo 3 of the same size.
    const QByteArray smaller = test::jpegPicture(20, 20, Qt::black);
    QByteArray sameSize = c;
    sameSize[sameSize.size() - 3] = sameSize[sameSize.size() - 3] ^ 1;
    test::writeFile(photo("F1_1_MAX.JPG"), smaller);
    test::writeFile(photo("F1_3_MAX.JPG"), sameSize);

    auto import = started();
    ASSERT_TRUE(import->importFile(backupDirectory(), true, progress).done);

    EXPECT_EQ(inst.dialogs.texts(Kind::Warning), QStringList({tpc::kPhotoNameRefused.arg("../evil.jpg")}));
    EXPECT_EQ(field("Prehledy.DB", "F1", "FOTKY"), "FOTO\\FOTO2017\\F1_1.JPG\r\nFOTO\\FOTO2017\\F1_3.JPG");
    EXPECT_EQ(test::readFile(photo("F1_1_MAX.JPG")), a);
    EXPECT_EQ(test::readFile(photo("F1_1_WEB.JPG")), a);
    EXPECT_EQ(QImage(photo("F1_1.JPG")).width(), 270);
    EXPECT_EQ(test::readFile(photo("F1_3_MAX.JPG")), sameSize); // same size: taken as the same photo
    EXPECT_FALSE(QFileInfo::exists(photo("F1_2_MAX.JPG")));
    EXPECT_FALSE(QFileInfo::exists(photo("F1_4_MAX.JPG")));

    // Without the check a copy that is there stays whatever its size.
    test::writeFile(photo("F1_1_MAX.JPG"), smaller);
    inst.dialogs.clear();
    ASSERT_TRUE(import->importFile(backupDirectory() + "b", false, progress).done);
    EXPECT_EQ(test::readFile(photo("F1_1_MAX.JPG")), smaller);
    EXPECT_EQ(field("Prehledy.DB", "F1", "FOTKY"), "FOTO\\FOTO2017\\F1_1.JPG\r\nFOTO\\FOTO2017\\F1_3.JPG");
}

// A server's tables have no files to copy: orders there are counted and asked
// about as in files, and with no backup possible nothing is replaced.
TEST(ExternalImportOnServer, OrdersOnTheServerAreCountedAndNotReplacedWithoutABackup)
{
    test::TestInstallation inst(QDate(2017, 6, 15), test::Engine::Server);
    VIGILO_SKIP_WITHOUT_SERVER(inst);
    inst.setSetting("Ostatni", "Alias_Import", "ZURUV2");
    const QString file = inst.root() + "import/vozy.txt";
    inst.setSetting("Ostatni", "Cesta_Import", file);
    for (const char* name : {"Prijeti.DB", "Prehledy.DB", "TSvyb.DB", "TScheck.DB"})
        test::putSparseRow(inst.session, "ZURUV2", name, "1/16", {});
    QDir().mkpath(inst.root() + "import");
    platform::TextFile::writeLines(file, externalOffer("N1"));

    ExternalImport import(inst.session, inst.dialogs, inst.clock, inst.context.programDirectory,
                          inst.context.environment);
    import.loadSettings();
    inst.dialogs.answers = {true, true};
    TpcProgress progress;
    EXPECT_TRUE(import.run(true, progress));
    const QString backup = QDir::toNativeSeparators(inst.dataDirectory("DATA2") + "Zaloha_2017-06-15_09-00-00");
    ASSERT_EQ(inst.dialogs.shown.size(), 4u);
    EXPECT_EQ(inst.dialogs.shown[1].text, tpc::kReplaceTables.arg("ZURUV2").arg(1).arg(backup));
    EXPECT_TRUE(inst.dialogs.shown[2].text.contains("A table on a database server has no file to copy."))
        << inst.dialogs.shown[2].text.toStdString();
    EXPECT_EQ(inst.dialogs.shown[3].text, tpc::kNotDone + kBreak + tpc::kImportedBeforeStop.arg(0));
    for (const char* name : {"Prijeti.DB", "Prehledy.DB", "TSvyb.DB", "TScheck.DB"}) {
        EXPECT_FALSE(test::readRow(inst.session, "ZURUV2", name, "1/16").isEmpty()) << name;
        EXPECT_TRUE(test::readRow(inst.session, "ZURUV2", name, "N1").isEmpty()) << name;
    }
}
