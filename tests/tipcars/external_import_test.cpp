/*
 * Exercises imports::ExternalImport, which reads offers of an external system from a text file of
 * 57-line records and writes them as orders into the four order tables of alias ZURUV2, backing up
 * the old tables first. Each test runs once for each engine in test::kBothEngines, on an
 * installation dated 15 June 2017, after SetUp has pointed the import's settings at ZURUV2 and at
 * import/vozy.txt. Tests write the file with writeFile and externalOffer, start an import with
 * started(), queue dialog answers in inst.dialogs, and read back with numbers() and field(). The
 * backup helpers look in a Zaloha_ directory of DATA2 on files, or in a ZURUV2_ZALOHA_ schema on
 * the server.
 */
#include "../transfer/OrderFixture.h"
#include "EngineParam.h"
#include "TipCarsFixture.h"

#include "imports/ExternalImport.h"
#include "imports/TpcTexts.h"
#include "platform/IniFile.h"
#include "platform/TextFile.h"
#include "store/OrderLayouts.h"
#include "store/OrderRecords.h"
#include "store/server/PgBackup.h"
#include "store/Table.h"
#include "store/TableBackup.h"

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

// On both engines: the tables of ZURUV2 are files of DATA2 or a schema on the test cluster.
class ExternalImportTest : public ::testing::TestWithParam<test::Engine> {
protected:
    // The backup names below expect the installation's clock to read 2017-06-15 09:00:00. The
    // photo helpers expect the 2017 photo directory.
    test::TestInstallation inst{QDate(2017, 6, 15), GetParam()};
    TpcProgress progress;
    QString file() const { return inst.root() + "import/vozy.txt"; }
    QString photos() const { return inst.root() + "import/fotky"; }
    bool onServer() const { return inst.session.isOnServer("ZURUV2"); }

    void SetUp() override
    {
        VIGILO_SKIP_WITHOUT_SERVER(inst);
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
        // Each call builds a fresh import on the installation's session, dialogs and clock, then
        // loads the settings, so the values SetUp wrote take effect.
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
        // "(none)" stands for a missing order, so comparing it with any real value fails visibly.
        return store::OrderRecords::find(t, number) ? t.text(name) : QStringLiteral("(none)");
    }

    void putExistingOrders(int count)
    {
        // Each of the four tables gets orders 1/16 to count/16. Only Prehledy gets PORADI, and
        // only Prijeti gets a seller's name.
        for (const char* name : {"Prijeti.DB", "Prehledy.DB", "TSvyb.DB", "TScheck.DB"}) {
            store::Table t(inst.session, "ZURUV2", name);
            t.open();
            for (int i = 1; i <= count; ++i) {
                t.append();
                if (QLatin1String(name) == QLatin1String("Prehledy.DB"))
                    t.setInteger("PORADI", i);
                t.setText("CIS_ZAK", QStringLiteral("%1/16").arg(i));
                if (QLatin1String(name) == QLatin1String("Prijeti.DB"))
                    t.setText("JMENO_PRODAVAJICIHO", QStringLiteral("Prodávající %1").arg(i));
                t.post();
            }
        }
    }

    // The n-th backup of the import's second: a directory beside the tables, or a schema on their server.
    QString backupName(int n = 1) const
    {
        // The first backup takes the bare stamp and later ones a suffix. backupName(2) on files
        // gives DATA2's Zaloha_20170615_090000_2.
        const QString stamp = QStringLiteral("20170615_090000") + (n > 1 ? QStringLiteral("_%1").arg(n) : QString());
        return onServer() ? QStringLiteral("ZURUV2_ZALOHA_") + stamp : inst.dataDirectory("DATA2") + "Zaloha_" + stamp;
    }
    QString server() const { return store::pg::serverName(inst.session.serverOf("ZURUV2")); }
    QString intoBackup(int n = 1) const
    {
        // These are the texts the import shows when naming the backup, with native separators on
        // files, so dialog texts can be compared word for word.
        return onServer() ? tpc::kIntoSchema.arg(backupName(n), server())
                          : tpc::kIntoDirectory.arg(QDir::toNativeSeparators(backupName(n)));
    }
    QString inBackup(int n = 1) const
    {
        return onServer() ? tpc::kInSchema.arg(backupName(n), server())
                          : tpc::kInDirectory.arg(QDir::toNativeSeparators(backupName(n)));
    }
    bool backupExists(int n = 1) const
    {
        if (!onServer())
            return QFileInfo::exists(backupName(n));
        const store::pg::Connection conn = test::connectServer(inst.session, "ZURUV2");
        return store::pg::schemaExists(conn.get(), backupName(n), server());
    }
    // The order numbers of a table of a backup in key order, as stored there.
    QStringList backupNumbers(const QString& table, int n = 1)
    {
        QStringList out;
        if (!onServer()) {
            // A file backup is read through a separate session under alias ZALOHA. It needs the
            // installation's passwords so that a protected copy still opens.
            store::Session saved;
            saved.setAlias("ZALOHA", backupName(n));
            for (const QString& password : inst.session.passwords())
                saved.addPassword(password);
            store::Table t(saved, "ZALOHA", table);
            t.open();
            for (t.first(); !t.eof(); t.next())
                out << t.text("CIS_ZAK");
            return out;
        }
        const store::pg::Connection conn = test::connectServer(inst.session, "ZURUV2");
        // On the server the backup schema is queried directly. The table name loses its extension
        // (Prijeti.DB becomes "Prijeti"), and ORDER BY 1 sorts the CIS_ZAK text.
        const store::pg::Result rows = store::pg::exec(
            conn.get(), "SELECT \"CIS_ZAK\" FROM \"" + backupName(n).toStdString() + "\".\""
                + QFileInfo(table).completeBaseName().toStdString() + "\" ORDER BY 1", backupName(n));
        for (int r = 0; r < PQntuples(rows.get()); ++r)
            out << QString::fromUtf8(PQgetvalue(rows.get(), r, 0));
        return out;
    }

    QString photo(const QString& name) const { return inst.dataDirectory("DATA2") + "FOTO/FOTO2017/" + name; }
};

} // namespace

TEST_P(ExternalImportTest, ABrokenThirdSeparatorKeepsTheTwoOffersBeforeItAndSaysSo)
{
    // The third offer's separator is damaged, so countOffers gives 3 for the four offers, and the
    // run keeps only A1 and A2.
    writeFile({externalOffer("A1"), externalOffer("A2"), externalOffer("A3", {{57, "---------X-------"}}),
               externalOffer("A4")});
    auto import = started();
    EXPECT_EQ(import->countOffers(), 3);
    inst.dialogs.answers = {true, true};

    ASSERT_TRUE(import->run(true, progress));

    EXPECT_EQ(numbers(), QStringList({"A1", "A2"}));
    EXPECT_EQ(numbers("TScheck.DB"), QStringList({"A1", "A2"}));
    // Two warnings: the separator error, then one text joining "not done", the count 2 and the
    // place of the backup.
    EXPECT_EQ(inst.dialogs.texts(Kind::Warning),
              QStringList({tpc::kSeparatorError, tpc::kNotDone + kBreak + tpc::kImportedBeforeStop.arg(2) + kBreak
                                                      + tpc::kBackupMade.arg(inBackup())}));
}

TEST_P(ExternalImportTest, TheOldTablesAreBackedUpAfterTheUserKnowsHowManyOrdersTheyHold)
{
    putExistingOrders(3);
    writeFile({externalOffer("N1")});
    // The replace question names the alias, the 3 orders found and the backup's destination.
    const QString replace = tpc::kReplaceTables.arg("ZURUV2").arg(3).arg(intoBackup());

    {
        SCOPED_TRACE("answered No");
        auto import = started();
        // Yes to the first question and No to replacing, so the tables stay as they were and no
        // backup is made.
        inst.dialogs.answers = {true, false};
        EXPECT_FALSE(import->run(true, progress));
        EXPECT_EQ(inst.dialogs.texts(), QStringList({tpc::kQuestion, replace}));
        EXPECT_EQ(numbers(), QStringList({"1/16", "2/16", "3/16"}));
        EXPECT_FALSE(backupExists());
    }
    // Cleared so that the texts checked next come only from the second run.
    inst.dialogs.clear();
    auto import = started();
    inst.dialogs.answers = {true, true};
    EXPECT_TRUE(import->run(true, progress));
    EXPECT_EQ(inst.dialogs.texts(),
              QStringList({tpc::kQuestion, replace, tpc::kDone + kBreak + tpc::kBackupMade.arg(inBackup())}));
    for (const char* table : {"Prijeti.DB", "Prehledy.DB", "TSvyb.DB", "TScheck.DB"}) {
        EXPECT_EQ(numbers(table), QStringList({"N1"})) << table;
        EXPECT_EQ(backupNumbers(table), QStringList({"1/16", "2/16", "3/16"})) << table;
    }
    if (!onServer())
        return;
    // The backup's dates and logicals are of domains of its own: the alias's schema may go, the backup stays whole.
    const store::pg::Connection conn = test::connectServer(inst.session, "ZURUV2");
    // CASCADE also drops every column elsewhere whose type lives in the dropped schema. A full
    // column count afterwards therefore shows that the backup's types are its own.
    store::pg::exec(conn.get(), "DROP SCHEMA \"ZURUV2\" CASCADE", QString());
    const store::pg::Result columns = store::pg::exec(
        conn.get(),
        "SELECT count(*) FROM information_schema.columns WHERE table_schema = $1 AND table_name = 'Prehledy'",
        {backupName().toStdString()}, QString());
    EXPECT_EQ(QByteArray(PQgetvalue(columns.get(), 0, 0)).toLongLong(),
              static_cast<qint64>(store::layouts::prehledy().fields.size()));
    EXPECT_EQ(backupNumbers("Prehledy.DB"), QStringList({"1/16", "2/16", "3/16"}));
}

// Two imports within one second (the clock stands still here): the second
// backup takes a name of its own and the first keeps the orders it saved.
TEST_P(ExternalImportTest, BackupsOfOneSecondTakeNamesOfTheirOwn)
{
    putExistingOrders(2);
    writeFile({externalOffer("N1")});
    inst.dialogs.answers = {true, true};
    // The first run moves 1/16 and 2/16 into backup 1. The second run then finds one order, N1,
    // and moves it into backup 2.
    ASSERT_TRUE(started()->run(true, progress));
    writeFile({externalOffer("N2")});
    inst.dialogs.clear();
    inst.dialogs.answers = {true, true};

    ASSERT_TRUE(started()->run(true, progress));

    EXPECT_EQ(inst.dialogs.texts(),
              QStringList({tpc::kQuestion, tpc::kReplaceTables.arg("ZURUV2").arg(1).arg(intoBackup(2)),
                           tpc::kDone + kBreak + tpc::kBackupMade.arg(inBackup(2))}));
    for (const char* table : {"Prijeti.DB", "Prehledy.DB", "TSvyb.DB", "TScheck.DB"}) {
        EXPECT_EQ(backupNumbers(table, 1), QStringList({"1/16", "2/16"})) << table;
        EXPECT_EQ(backupNumbers(table, 2), QStringList({"N1"})) << table;
        EXPECT_EQ(numbers(table), QStringList({"N2"})) << table;
    }
    // The two imports made exactly two backups.
    EXPECT_FALSE(backupExists(3));
}

// A protected intake table's backup is protected too (on a server no
// personal value lies there plain), and put back it reads as it did.
TEST_P(ExternalImportTest, AProtectedTablesBackupStaysProtectedAndPutBackReadsAsBefore)
{
    {
        store::Table prijeti(inst.session, "ZURUV2", "Prijeti.DB");
        // Protecting the table needs it opened exclusively. Afterwards the session needs the
        // password to fill and read it, hence addPassword before putExistingOrders.
        prijeti.openExclusive();
        prijeti.restructure("heslo-tabulky");
    }
    inst.session.addPassword("heslo-tabulky");
    putExistingOrders(2);
    writeFile({externalOffer("N1")});
    inst.dialogs.answers = {true, true};

    ASSERT_TRUE(started()->run(true, progress));

    ASSERT_EQ(backupNumbers("Prijeti.DB"), QStringList({"1/16", "2/16"}));
    // The new table took the protection over before the first imported person went in.
    EXPECT_TRUE(store::Table(inst.session, "ZURUV2", "Prijeti.DB").isProtected());
    EXPECT_EQ(numbers(), QStringList({"N1"}));
    // The server check reads three things: the table comment marks the backup as protected, no row
    // holds the seller's text in plain form, and the column's type is bytea.
    if (onServer()) {
        const store::pg::Connection conn = test::connectServer(inst.session, "ZURUV2");
        const std::string table = "\"" + backupName().toStdString() + "\".\"Prijeti\"";
        const store::pg::Result seen = store::pg::exec(
            conn.get(),
            "SELECT obj_description('" + table + "'::regclass, 'pg_class') LIKE 'vigilo protected %', "
            "  (SELECT count(*) FROM " + table + " WHERE \"JMENO_PRODAVAJICIHO\"::text LIKE '%Prod%'), "
            "  (SELECT format_type(atttypid, atttypmod) FROM pg_attribute WHERE attrelid = '" + table + "'::regclass "
            "   AND attname = 'JMENO_PRODAVAJICIHO')",
            backupName());
        EXPECT_STREQ(PQgetvalue(seen.get(), 0, 0), "t");
        EXPECT_STREQ(PQgetvalue(seen.get(), 0, 1), "0");
        EXPECT_STREQ(PQgetvalue(seen.get(), 0, 2), "bytea");
    } else {
        EXPECT_TRUE(store::Session::isProtectedFile(backupName() + "/Prijeti.DB"));
    }

    if (onServer()) {
        // Only the alias's own backups may replace its tables: the same backup under another name may not.
        const QStringList before = numbers("Prijeti.DB");
        const store::pg::Connection admin = test::connectServer(inst.session, "ZURUV2");
        const auto rename = [&](const QString& from, const QString& to) {
            store::pg::exec(admin.get(), "ALTER SCHEMA \"" + from.toStdString() + "\" RENAME TO \"" + to.toStdString() + "\"", from);
        };
        // One name lacks the backup form and the other carries another alias's prefix. Each must
        // be refused, and the schema is renamed back so the real backup remains for the restore
        // below.
        for (const QString& notABackup : {QStringLiteral("ZALOHA_IMPORTU"), QStringLiteral("ZURUV1_ZALOHA_20241209_083000")}) {
            rename(backupName(), notABackup);
            EXPECT_THROW(store::restoreBackup(inst.session, "ZURUV2", notABackup), store::EngineError) << notABackup.toStdString();
            rename(notABackup, backupName());
        }
        // The refused restores left the live table untouched.
        EXPECT_EQ(numbers("Prijeti.DB"), before);
    }
    // One entry per order table comes back, and all four tables hold the backed-up orders again.
    EXPECT_EQ(store::restoreBackup(inst.session, "ZURUV2", backupName()).size(), 4);
    for (const char* table : {"Prijeti.DB", "Prehledy.DB", "TSvyb.DB", "TScheck.DB"})
        EXPECT_EQ(numbers(table), QStringList({"1/16", "2/16"})) << table;
    store::Table prijeti(inst.session, "ZURUV2", "Prijeti.DB");
    EXPECT_TRUE(prijeti.isProtected());
    EXPECT_EQ(field("Prijeti.DB", "2/16", "JMENO_PRODAVAJICIHO"), "Prodávající 2");
    // Put back, the table takes new rows after its old keys.
    prijeti.open();
    prijeti.append();
    prijeti.setText("CIS_ZAK", "3/16");
    prijeti.post();
    EXPECT_EQ(numbers(), QStringList({"1/16", "2/16", "3/16"}));
}

// Another program's hold on one order table, on the engine that holds it:
// the import says which table it cannot make and changes nothing.
TEST_P(ExternalImportTest, TablesInAnotherProgramsUseAreNeitherBackedUpNorReplaced)
{
    putExistingOrders(1);
    writeFile({externalOffer("N1")});
    // Three ways another program can hold a table. Only the records program's connection needs a
    // server.
    enum class Hold { RecordsProgramConnected, WriteUnderWay, ExclusiveOpen };
    // Each ends its hold before the next case asks; a closed server connection's locks go a moment later, so last.
    const struct {
        const char* what;
        Hold hold;
        bool serverOnly;
    } cases[] = {
        {"the records program connected to the database", Hold::RecordsProgramConnected, true},
        {"a write under way", Hold::WriteUnderWay, false},
        {"an exclusive open", Hold::ExclusiveOpen, false},
    };
    for (const auto& c : cases) {
        if (c.serverOnly && !onServer())
            continue;
        SCOPED_TRACE(c.what);
        inst.dialogs.clear();
        auto import = started();
        // Nothing is held yet, so the import must see every table as free.
        EXPECT_FALSE(import->tablesInUse());
        std::optional<store::Table> held;
        std::optional<test::OtherProgramWrite> writing;
        store::pg::Connection recordsProgram;
        switch (c.hold) {
        case Hold::RecordsProgramConnected: {
            const QString uri = inst.session.serverOf("ZURUV2");
            // The connection announces itself as the records program through application_name with
            // "-7" appended. In that case the refusal names Prijeti.DB, while the other holds name
            // TSvyb's table.
            recordsProgram = store::pg::connect(uri + (uri.contains('?') ? "&" : "?") + "application_name="
                                                    + store::pg::kRecordsProgramApplication + "-7",
                                                1000);
            break;
        }
        case Hold::WriteUnderWay:
            writing.emplace(inst.session, "ZURUV2", "TSvyb.DB");
            break;
        case Hold::ExclusiveOpen:
            held.emplace(inst.session, "ZURUV2", "TSvyb.DB");
            held->openExclusive();
            break;
        }
        EXPECT_TRUE(import->tablesInUse());

        const ExternalImport::Outcome outcome = import->importFile(true, progress);

        EXPECT_FALSE(outcome.done);
        const QString refused = c.hold == Hold::RecordsProgramConnected ? "Prijeti.DB" : "TSVyb.DB";
        EXPECT_EQ(inst.dialogs.texts(), QStringList({tpc::kTableNotCreated.arg(refused)}));
        EXPECT_FALSE(backupExists());
        for (const char* table : {"Prijeti.DB", "Prehledy.DB", "TScheck.DB"})
            EXPECT_EQ(numbers(table), QStringList({"1/16"})) << table;
        // Held exclusively, the table is read through its holder.
        store::Table own(inst.session, "ZURUV2", "TSvyb.DB");
        // An exclusive hold would keep a second opening out, so the held table is read through its
        // holder instead.
        store::Table& tsVyb = held ? *held : own;
        if (!held)
            tsVyb.open();
        tsVyb.first();
        EXPECT_EQ(tsVyb.recordCount(), 1);
        EXPECT_EQ(tsVyb.text("CIS_ZAK"), "1/16");
        // The same session under another program's name is no longer the records program.
        if (recordsProgram)
            store::pg::exec(recordsProgram.get(), "SET application_name = 'psql'", QString());
        // Releases the write and the exclusive hold before the next case asks.
        writing.reset();
        held.reset();
    }
    // Checked on files only: the existing comment above explains why a closed server connection's
    // locks may still linger.
    if (!onServer()) {
        EXPECT_FALSE(started()->tablesInUse());
    }
}

TEST_P(ExternalImportTest, TheUniqueIdNumbersTheOrderAndItsLackIsReported)
{
    // An offer without an id is numbered by its place in the file, giving 1 and 3. A long id is
    // cut to 10 characters, ABCDEFGHIJ. Each missing id brings one warning.
    writeFile({externalOffer(""), externalOffer("ABCDEFGHIJKLMN"), externalOffer("")});
    auto import = started();
    const ExternalImport::Outcome outcome = import->importFile(true, progress);
    EXPECT_TRUE(outcome.done);
    EXPECT_EQ(outcome.imported, 3);
    EXPECT_EQ(numbers(), QStringList({"1", "ABCDEFGHIJ", "3"}));
    EXPECT_EQ(inst.dialogs.texts(Kind::Warning), QStringList({tpc::kNoUniqueId, tpc::kNoUniqueId}));
    // The series is the current environment's and stays as it was.
    EXPECT_EQ(platform::IniFile(inst.dataDirectory() + "INI/cislovani.ini").text("Zprostredkovani", "Poradi"), "1");
}

TEST_P(ExternalImportTest, TheExternalLinesGoWhereTheyBelong)
{
    writeFile({externalOffer("E1")});
    auto import = started();
    ASSERT_TRUE(import->importFile(true, progress).done);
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

TEST_P(ExternalImportTest, PhotosComeFromTheirDirectoryAndACopyThereIsCheckedBySize)
{
    const QByteArray a = test::jpegPicture(640, 480, Qt::red);
    const QByteArray c = test::jpegPicture(400, 300, Qt::blue);
    // a.jpg exists, b.jpg does not, and c.jpg exists only as C.JPG, so the lookup has to ignore
    // case.
    test::writeFile(photos() + "/a.jpg", a);
    test::writeFile(photos() + "/C.JPG", c);
    test::writeFile(inst.root() + "import/evil.jpg", a);
    writeFile({externalOffer("F1", {{48, photos()}, {49, "a.jpg|b.jpg|c.jpg|../evil.jpg|"}})});
    // Copies of an earlier import: photo 1 of another size, photo 3 of the same size.
    const QByteArray smaller = test::jpegPicture(20, 20, Qt::black);
    QByteArray sameSize = c;
    // Flipping one bit near the end keeps the size but changes the bytes, so only a size check
    // would treat the two files as the same.
    sameSize[sameSize.size() - 3] = sameSize[sameSize.size() - 3] ^ 1;
    test::writeFile(photo("F1_1_MAX.JPG"), smaller);
    test::writeFile(photo("F1_3_MAX.JPG"), sameSize);

    auto import = started();
    ASSERT_TRUE(import->importFile(true, progress).done);

    EXPECT_EQ(inst.dialogs.texts(Kind::Warning), QStringList({tpc::kPhotoNameRefused.arg("../evil.jpg")}));
    // Photos keep the numbers of their places in the list. The missing b.jpg leaves no 2, and the
    // refused ../evil.jpg leaves no 4.
    EXPECT_EQ(field("Prehledy.DB", "F1", "FOTKY"), "FOTO\\FOTO2017\\F1_1.JPG\r\nFOTO\\FOTO2017\\F1_3.JPG");
    // The earlier copy differed in size and is replaced. The original also goes in as the _WEB
    // file, and the plain name holds a reduced picture 270 wide.
    EXPECT_EQ(test::readFile(photo("F1_1_MAX.JPG")), a);
    EXPECT_EQ(test::readFile(photo("F1_1_WEB.JPG")), a);
    EXPECT_EQ(QImage(photo("F1_1.JPG")).width(), 270);
    EXPECT_EQ(test::readFile(photo("F1_3_MAX.JPG")), sameSize); // same size: taken as the same photo
    EXPECT_FALSE(QFileInfo::exists(photo("F1_2_MAX.JPG")));
    EXPECT_FALSE(QFileInfo::exists(photo("F1_4_MAX.JPG")));

    // Without the check a copy that is there stays whatever its size.
    test::writeFile(photo("F1_1_MAX.JPG"), smaller);
    inst.dialogs.clear();
    ASSERT_TRUE(import->importFile(false, progress).done);
    // With the check off, the smaller copy from before stays, yet the photo list is written the
    // same.
    EXPECT_EQ(test::readFile(photo("F1_1_MAX.JPG")), smaller);
    EXPECT_EQ(field("Prehledy.DB", "F1", "FOTKY"), "FOTO\\FOTO2017\\F1_1.JPG\r\nFOTO\\FOTO2017\\F1_3.JPG");
}

// Every test runs once per engine in test::kBothEngines, named by test::engineName.
INSTANTIATE_TEST_SUITE_P(Engines, ExternalImportTest, test::kBothEngines, test::engineName);
