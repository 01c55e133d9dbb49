/*
 * Tests the Paradox import tool end to end. Source tables are written into a temporary source
 * directory, either by pxlib in a child process or byte by byte. An import then runs into an alias
 * over a temporary target directory, and the tests check each table's report, the converted
 * values, backups, protection and the hidden scratch directories. ParadoxImportTest runs every
 * case on the files and the server engine through EngineAliases, ParadoxImportFilesTest only on
 * files, and the ParadoxAdminTest cases go through the command line with test::admin. Some cases
 * fork a run and kill it part way.
 */
#include "AdminRun.h"
#include "EngineAliases.h"
#include "PxFixture.h"

#include "orders/OrderLayouts.h"
#include "orders/PendingFileWork.h"
#include "platform/Dates.h"
#include "store/Session.h"
#include "store/Table.h"
#include "tools/ParadoxImport.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

extern "C" {
#include <paradox.h>
}

#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>
#include <utime.h>

using namespace vigilo;
using test::PxCell;
using test::PxField;
using test::PxTable;
using tools::ParadoxImport;
using tools::ParadoxTableReport;

namespace {

// The alias every test maps onto its target directory, on the files engine and, where chosen, onto
// the server database too.
const QString kAlias = QStringLiteral("CIL");

// Source text is given in CP1250, matching the 1250 code page PxTable uses by default.
QByteArray cp1250(const char* utf8) { return test::encoded(QString::fromUtf8(utf8), "CP1250"); }

// Each test gets a fresh source and target directory and a session of its own, removed with the
// fixture.
class ParadoxImportFilesTest : public ::testing::Test {
protected:
    QTemporaryDir source;
    QTemporaryDir target;
    store::Session session;

    // Maps the alias onto the target directory only. ParadoxImportTest replaces this SetUp with
    // its own.
    void SetUp() override { session.setAlias(kAlias, target.path()); }
    QString sourcePath(const QString& name) const { return source.filePath(name); }

    // Builds a new ParadoxImport for every call, so each call is a separate run over the whole
    // source directory. It returns one report per table found.
    std::vector<ParadoxTableReport> import(tools::ParadoxImportOptions options = {})
    {
        ParadoxImport run(session, kAlias, options);
        return run.run(source.path());
    }

    // A missing table records a failure and returns an empty static report. The checks that follow
    // then fail instead of reading past the vector.
    static const ParadoxTableReport& reportOf(const std::vector<ParadoxTableReport>& reports, const QString& table)
    {
        for (const ParadoxTableReport& r : reports) {
            if (r.tableName == table)
                return r;
        }
        static const ParadoxTableReport none;
        ADD_FAILURE() << "no report of " << table.toStdString();
        return none;
    }

    // The files of the target directory, hidden ones too.
    QStringList targetFiles() const
    {
        // Sorted by name, and hidden entries are included so that any ".paradox-" scratch
        // directory left behind shows up in comparisons.
        return QDir(target.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }

    // Each file's name goes into the hash before its contents, in name order, so a renamed, added
    // or edited file changes the result. Subdirectories are not hashed.
    static QByteArray checksumOf(const QString& directory)
    {
        QCryptographicHash hash(QCryptographicHash::Sha256);
        for (const QFileInfo& info : QDir(directory).entryInfoList(QDir::Files, QDir::Name)) {
            QFile f(info.filePath());
            EXPECT_TRUE(f.open(QIODevice::ReadOnly));
            hash.addData(info.fileName().toUtf8());
            hash.addData(f.readAll());
        }
        return hash.result().toHex();
    }

    // Writes a keyed table whose rows hold PORADI 10, 20, 30 and so on, CIS_ZAK "Č1", "Č2" and so
    // on, and the same note. The memo takes 11 bytes in the record, so the note lives in the ".MB"
    // file beside the table.
    void writeSmall(const QString& name, int rows)
    {
        PxTable t;
        t.keyFields = 1;
        t.fields = {{"PORADI", pxfLong, 4}, {"CIS_ZAK", pxfAlpha, 10}, {"POZN", pxfMemoBLOb, 11}};
        for (int i = 1; i <= rows; ++i)
            t.rows.push_back({static_cast<long long>(i * 10), cp1250("Č") + QByteArray::number(i), cp1250("dlouhá poznámka")});
        test::writeWithPxlib(sourcePath(name), t);
    }
};

// The import into an alias on either engine.
class ParadoxImportTest : public ParadoxImportFilesTest, public ::testing::WithParamInterface<test::Engine> {
protected:
    // Built before SetUp runs. On the server engine it creates the scratch database, or records
    // that no test server is available.
    test::EngineAliases engines{GetParam()};

    // Skips the case when the server engine is asked for but missing. Otherwise place sets the
    // alias, and on the server engine also points it at the scratch database.
    void SetUp() override
    {
        VIGILO_SKIP_WITHOUT_SERVER(engines);
        engines.place(session, kAlias, target.path());
    }

    bool isProtected(const QString& tableName) { return store::Table(session, kAlias, tableName).isProtected(); }
};

// Every TEST_P below runs once for each engine in kBothEngines, named by engineName.
INSTANTIATE_TEST_SUITE_P(Engines, ParadoxImportTest, test::kBothEngines, test::engineName);

TEST_P(ParadoxImportTest, ConvertsEveryFieldTypeIntoTheEnginesValues)
{
    PxTable t;
    t.fields = {{"Jmeno", pxfAlpha, 20}, {"Datum", pxfDate, 4}, {"Kratke", pxfShort, 2}, {"Dlouhe", pxfLong, 4},
                {"Cislo", pxfNumber, 8}, {"Cena", pxfCurrency, 8}, {"Ano", pxfLogical, 1}, {"Pozn", pxfMemoBLOb, 11},
                {"Format", pxfFmtMemoBLOb, 11}, {"Binarni", pxfBLOb, 11}, {"Graf", pxfGraphic, 11}, {"Ole", pxfOLE, 11},
                {"Poradi", pxfAutoInc, 4}, {"Cas", pxfTime, 4}, {"Okamzik", pxfTimestamp, 8}, {"Presne", pxfBCD, 2},
                {"Bajty", pxfBytes, 4}};
    // Cas is 13:05:07.250 in milliseconds, 47107250. Okamzik is 29.2.2024 as days times 86400000,
    // plus one hour. Presne has 2 digits after the point. The graphic is an empty byte array, not
    // a blank.
    t.rows.push_back({cp1250("Žluťoučký"), test::pxDay(2008, 3, 5), -12LL, 123456789LL, 0.1, 1999.9, 1LL,
                      cp1250("kůň"), QByteArray("{\\rtf1}"), QByteArray("\x00\x01\x02", 3), QByteArray(), QByteArray("o"),
                      7LL, 13LL * 3600000 + 5 * 60000 + 7000 + 250, double(test::pxDay(2024, 2, 29)) * 86400000.0 + 3600000.0,
                      QByteArray("-3.25"), QByteArray("\x0A\x0B\x0C\x0D", 4)});
    std::vector<PxCell> blanks(t.fields.size(), std::monostate{});
    // A second row of all blanks checks that empty fields arrive as the engine's nulls.
    t.rows.push_back(blanks);
    test::writeWithPxlib(sourcePath(QStringLiteral("Typy.DB")), t);

    const auto reports = import();
    ASSERT_EQ(reports.size(), 1u);
    ASSERT_TRUE(reports[0].converted()) << reports[0].failure.toStdString();
    EXPECT_EQ(reports[0].rows, 2);
    EXPECT_EQ(reports[0].fields, 17);
    EXPECT_EQ(reports[0].differences, 0);

    store::Table table(session, kAlias, QStringLiteral("Typy.DB"));
    table.open();
    ASSERT_EQ(table.fields().size(), 17u);
    EXPECT_EQ(table.fields()[0].type, store::FieldType::Alpha);
    EXPECT_EQ(table.fields()[0].width, 20);
    // What each field was goes with it, for the export to give it back.
    for (size_t i = 0; i < t.fields.size(); ++i) {
        // The origin keeps pxlib's type code and size for every field, with code page 1250, even
        // where the engine type differs.
        EXPECT_EQ(table.fields()[i].origin, (store::ParadoxOrigin{t.fields[i].type, t.fields[i].size, 1250, false}))
            << t.fields[i].name;
    }
    table.first();
    struct Expect {
        const char* field;
        QString text;
    };
    // Plain memos are decoded from CP1250. Formatted memo, blob, OLE and bytes come as Base64,
    // with "{\rtf1}" becoming "e1xydGYxfQ==". Dates are day.month.year, and logical true reads
    // "True".
    const std::vector<Expect> values = {
        {"Jmeno", QStringLiteral("Žluťoučký")},   {"Datum", QStringLiteral("5.3.2008")},
        {"Kratke", QStringLiteral("-12")},        {"Dlouhe", QStringLiteral("123456789")},
        {"Cislo", QStringLiteral("0.1")},         {"Cena", QStringLiteral("1999.9")},
        {"Ano", QStringLiteral("True")},          {"Pozn", QStringLiteral("kůň")},
        {"Format", QStringLiteral("e1xydGYxfQ==")}, {"Binarni", QStringLiteral("AAEC")},
        {"Graf", QString()},                       {"Ole", QStringLiteral("bw==")},
        {"Poradi", QStringLiteral("7")},          {"Cas", QStringLiteral("13:05:07.250")},
        {"Okamzik", QStringLiteral("29.2.2024 1:00:00")}, {"Presne", QStringLiteral("-3.25")},
        {"Bajty", QStringLiteral("CgsMDQ==")},
    };
    for (const Expect& e : values)
        EXPECT_EQ(table.text(QString::fromLatin1(e.field)), e.text) << e.field;
    // Blanks are the engine's empty values: an empty date, not 30.12.1899 written down.
    table.next();
    for (const store::FieldDef& f : table.fields())
        EXPECT_TRUE(table.isNull(f.name)) << f.name.toStdString();
    // An empty date must be the platform's empty date, and not a day number of 0 turned into a
    // date.
    EXPECT_EQ(table.date(QStringLiteral("Datum")), platform::Dates::emptyDate());
}

TEST_P(ParadoxImportTest, KeepsRowOrderAndMakesAnIntegerKeyThePrimaryIndex)
{
    // 3000 keyed rows hold PORADI 10 to 30000, so locating 15000 lands on row 1500, whose CIS_ZAK
    // is "Č1500".
    writeSmall(QStringLiteral("Pokladna.DB"), 3000);
    const auto reports = import();
    ASSERT_TRUE(reports[0].converted()) << reports[0].failure.toStdString();
    store::Table table(session, kAlias, QStringLiteral("Pokladna.DB"));
    table.open();
    EXPECT_EQ(table.recordCount(), 3000);
    ASSERT_TRUE(table.locate(QStringLiteral("PORADI"), qint64(15000)));
    EXPECT_EQ(table.text(QStringLiteral("CIS_ZAK")), QStringLiteral("Č1500"));
    qint64 previous = 0;
    bool ascending = true;
    // Checks that PORADI rises strictly over the whole table, so that rows read back in source
    // order with no duplicates.
    for (table.first(); !table.eof(); table.next()) {
        ascending = ascending && table.integer(QStringLiteral("PORADI")) > previous;
        previous = table.integer(QStringLiteral("PORADI"));
    }
    EXPECT_TRUE(ascending);
}

TEST_P(ParadoxImportTest, OrderTablesMissingAFieldOrTooNarrowAreNamedAndLeftOut)
{
    PxTable prehledy = test::pxTableOf(orders::layouts::prehledy());
    ASSERT_GT(prehledy.fields.size(), 3u);
    // Drops the third field of the order layout but keeps its name, which the failure must
    // mention.
    const std::string missing = prehledy.fields[2].name;
    prehledy.fields.erase(prehledy.fields.begin() + 2);
    PxField* narrowed = nullptr;
    // Narrows the first alpha wider than 5 other than CIS_ZAK to 3 characters, and keeps its
    // layout width for the expected message.
    for (PxField& f : prehledy.fields) {
        if (f.type == pxfAlpha && f.size > 5 && f.name != "CIS_ZAK") {
            narrowed = &f;
            break;
        }
    }
    ASSERT_NE(narrowed, nullptr);
    const int wanted = narrowed->size;
    narrowed->size = 3;
    prehledy.fields.push_back({"NAVIC", pxfAlpha, 5}); // an extra field is kept
    prehledy.rows.push_back(test::pxRowOf(prehledy, 1));
    test::writeWithPxlib(sourcePath(QStringLiteral("Prehledy.DB")), prehledy);

    // TSvyb has every layout field plus an extra one, so it must convert and keep NAVIC, while
    // Prehledy fails on its own faults.
    PxTable tsvyb = test::pxTableOf(orders::layouts::tsVyb());
    tsvyb.fields.push_back({"NAVIC", pxfAlpha, 5});
    tsvyb.rows.push_back(test::pxRowOf(tsvyb, 1));
    test::writeWithPxlib(sourcePath(QStringLiteral("TSvyb.DB")), tsvyb);

    const auto reports = import();
    const ParadoxTableReport& bad = reportOf(reports, QStringLiteral("Prehledy.DB"));
    EXPECT_FALSE(bad.converted());
    EXPECT_TRUE(bad.failure.contains(QStringLiteral("field %1 is missing").arg(QString::fromStdString(missing))))
        << bad.failure.toStdString();
    EXPECT_TRUE(bad.failure.contains(QStringLiteral("field %1 is 3 characters wide, the order layout has %2")
                                         .arg(QString::fromStdString(narrowed->name))
                                         .arg(wanted)))
        << bad.failure.toStdString();
    EXPECT_TRUE(reportOf(reports, QStringLiteral("TSvyb.DB")).converted());
    store::Table table(session, kAlias, QStringLiteral("TSvyb.DB"));
    table.open();
    EXPECT_TRUE(table.hasField(QStringLiteral("NAVIC")));
    // A failed table leaves no target table at all.
    EXPECT_FALSE(store::Table(session, kAlias, QStringLiteral("Prehledy.DB")).exists());
}

// Each damaged table is reported and skipped; the others convert and nothing half-written stays.
TEST_P(ParadoxImportTest, DamagedTablesAreSkippedAndLeaveNothingBehind)
{
    writeSmall(QStringLiteral("Dobra.DB"), 10);
    // 400 rows fill several blocks, and cutting the last 3000 bytes breaks the final ones.
    writeSmall(QStringLiteral("Vadna.DB"), 400);
    QFile damaged(sourcePath(QStringLiteral("Vadna.DB")));
    ASSERT_TRUE(damaged.open(QIODevice::ReadWrite));
    damaged.resize(damaged.size() - 3000); // cut short in its last blocks
    damaged.close();
    writeSmall(QStringLiteral("BezMemo.DB"), 5);
    // BezMemo keeps its notes in the ".MB" file, so deleting that file must fail the table with a
    // message about its memo file.
    ASSERT_TRUE(QFile::remove(sourcePath(QStringLiteral("BezMemo.MB"))));

    const auto reports = import();
    ASSERT_EQ(reports.size(), 3u);
    EXPECT_TRUE(reportOf(reports, QStringLiteral("Dobra.DB")).converted());
    EXPECT_TRUE(reportOf(reports, QStringLiteral("Vadna.DB")).failure.contains(QLatin1String("cut short")));
    EXPECT_TRUE(reportOf(reports, QStringLiteral("BezMemo.DB")).failure.contains(QLatin1String("memo file")));
    EXPECT_TRUE(store::Table(session, kAlias, QStringLiteral("Dobra.DB")).exists());
    for (const QString& failed : {QStringLiteral("Vadna.DB"), QStringLiteral("BezMemo.DB")})
        EXPECT_FALSE(store::Table(session, kAlias, failed).exists()) << failed.toStdString();
    // No scratch stays beside the tables; on a server not even the table file.
    EXPECT_EQ(targetFiles(), engines.onServer() ? QStringList() : QStringList{QStringLiteral("Dobra.DB")});
}

TEST_P(ParadoxImportTest, ATableWithRowsIsReplacedOnlyWhenAskedAndAfterABackup)
{
    writeSmall(QStringLiteral("Ceny.DB"), 4);
    ASSERT_TRUE(import()[0].converted());
    QFile first(target.filePath(QStringLiteral("Ceny.DB")));
    // On the server engine there is no such file, so "before" stays empty and is compared only on
    // files.
    const QByteArray before = first.open(QIODevice::ReadOnly) ? first.readAll() : QByteArray();
    first.close();

    writeSmall(QStringLiteral("Ceny.DB"), 6);
    // The second import without replace must refuse, name the --replace option and leave the 4 old
    // rows in place.
    const auto refused = import();
    EXPECT_FALSE(refused[0].converted());
    EXPECT_TRUE(refused[0].failure.contains(QLatin1String("--replace"))) << refused[0].failure.toStdString();
    {
        store::Table table(session, kAlias, QStringLiteral("Ceny.DB"));
        table.open();
        EXPECT_EQ(table.recordCount(), 4);
    }

    tools::ParadoxImportOptions replace;
    replace.replace = true;
    const auto replaced = import(replace);
    ASSERT_TRUE(replaced[0].converted()) << replaced[0].failure.toStdString();
    ASSERT_FALSE(replaced[0].backup.isEmpty());
    // The backup goes into a directory whose name starts with ZALOHA_PARADOX_. On files its bytes
    // equal the old table file.
    EXPECT_TRUE(QFileInfo(replaced[0].backup).dir().dirName().startsWith(QLatin1String("ZALOHA_PARADOX_")));
    // A table file, whichever engine held the table: the file itself, or the server table's rows in one.
    if (!engines.onServer()) {
        QFile backup(replaced[0].backup);
        ASSERT_TRUE(backup.open(QIODevice::ReadOnly));
        EXPECT_EQ(backup.readAll(), before);
    }
    // The backup is opened through a plain files session, whichever engine held the table, and
    // must show the old 4 rows.
    store::Session files;
    files.setAlias(QStringLiteral("ZALOHA"), QFileInfo(replaced[0].backup).absolutePath());
    store::Table old(files, QStringLiteral("ZALOHA"), QStringLiteral("Ceny.DB"));
    old.open();
    EXPECT_EQ(old.recordCount(), 4);
    store::Table table(session, kAlias, QStringLiteral("Ceny.DB"));
    table.open();
    EXPECT_EQ(table.recordCount(), 6);
}

TEST_P(ParadoxImportTest, SourcesAreReadOnlyAndStayUnchanged)
{
    writeSmall(QStringLiteral("Pokladna.DB"), 50);
    PxTable prot;
    prot.password = "heslo";
    prot.fields = {{"CIS_ZAK", pxfAlpha, 10}, {"POZN", pxfMemoBLOb, 11}};
    prot.rows = {{QByteArray("A1"), QByteArray(5000, 'x')}};
    test::writeWithPxlib(sourcePath(QStringLiteral("Chranena.DB")), prot);
    const QByteArray before = checksumOf(source.path());
    // Makes every source file readable by the owner only, and the directory readable and listable
    // but not writable. A run that tries to write or create anything there then fails.
    for (const QFileInfo& info : QDir(source.path()).entryInfoList(QDir::Files))
        QFile::setPermissions(info.filePath(), QFileDevice::ReadOwner);
    QFile::setPermissions(source.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);

    const auto reports = import();
    // Write permission comes back before any check, so the temporary directory can still be
    // removed if a check fails.
    QFile::setPermissions(source.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    for (const ParadoxTableReport& r : reports)
        EXPECT_TRUE(r.converted()) << r.tableName.toStdString() << ": " << r.failure.toStdString();
    // Chranena has a password, so the report must mark its source as protected while the import
    // still reads it.
    EXPECT_TRUE(reportOf(reports, QStringLiteral("Chranena.DB")).sourceProtected);
    EXPECT_EQ(checksumOf(source.path()), before);
}

// Where the lot asked for protection, personal data never lands unprotected.
TEST_P(ParadoxImportTest, PersonalDataTablesAreProtectedWhenAskedFor)
{
    PxTable prijeti = test::pxTableOf(orders::layouts::prijeti());
    for (int i = 1; i <= 3; ++i)
        prijeti.rows.push_back(test::pxRowOf(prijeti, i));
    test::writeWithPxlib(sourcePath(QStringLiteral("Prijeti.DB")), prijeti);
    writeSmall(QStringLiteral("Pokladna.DB"), 3);
    writeSmall(QStringLiteral("Ceny.DB"), 3);
    // Hardening the session with the master password must report 0 before the import is asked to
    // protect tables.
    ASSERT_EQ(session.harden(QStringLiteral("hlavni-heslo")), 0);
    tools::ParadoxImportOptions options;
    options.protectionPassword = QStringLiteral("heslo-tabulky");
    const auto reports = import(options);
    for (const ParadoxTableReport& r : reports)
        ASSERT_TRUE(r.converted()) << r.tableName.toStdString() << ": " << r.failure.toStdString();
    // Prijeti and Pokladna must come out protected while Ceny stays plain, though all three run in
    // one import.
    EXPECT_TRUE(isProtected(QStringLiteral("Prijeti.DB")));
    EXPECT_TRUE(isProtected(QStringLiteral("Pokladna.DB")));
    EXPECT_FALSE(isProtected(QStringLiteral("Ceny.DB")));
    EXPECT_TRUE(reportOf(reports, QStringLiteral("Prijeti.DB")).protectedInTarget);

    // A separate session opens the protected table only with both the master password and the
    // table password.
    store::Session reader;
    engines.place(reader, kAlias, target.path());
    ASSERT_EQ(reader.harden(QStringLiteral("hlavni-heslo")), 0);
    reader.addPassword(QStringLiteral("heslo-tabulky"));
    store::Table table(reader, kAlias, QStringLiteral("Prijeti.DB"));
    table.open();
    EXPECT_EQ(table.recordCount(), 3);
    // Protection keeps what each field was, enciphered fields too.
    ASSERT_EQ(table.fields().size(), prijeti.fields.size());
    for (size_t i = 0; i < prijeti.fields.size(); ++i)
        EXPECT_EQ(table.fields()[i].origin,
                  (store::ParadoxOrigin{prijeti.fields[i].type, prijeti.fields[i].size, 1250, false}))
            << prijeti.fields[i].name;
}

// A real table in code page 852 sits beside a 200-byte file that is not a table. Each command must
// report both tables and exit with 1.
TEST(ParadoxAdminTest, ImportReportsEachTableAndFailsWhenOneFailed)
{
    QTemporaryDir source;
    QTemporaryDir target;
    PxTable t;
    t.fields = {{"CIS_ZAK", pxfAlpha, 10}};
    t.codePage = 852;
    t.rows = {{QByteArray("X1")}, {QByteArray("X2")}};
    test::writeWithPxlib(source.filePath(QStringLiteral("Ceny.DB")), t);
    QFile junk(source.filePath(QStringLiteral("Junk.db")));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write(QByteArray(200, 'j'));
    junk.close();

    // A dry run must report both tables and fail on Junk.db, leaving the target directory empty.
    const test::AdminRun dry = test::admin({QStringLiteral("import-paradox"), source.path(), target.path(),
                                            QStringLiteral("--dry-run")});
    EXPECT_EQ(dry.status, 1) << dry.err.toStdString();
    EXPECT_TRUE(dry.out.contains(QLatin1String("Ceny.DB: 2 rows, 1 fields, code page 852"))) << dry.out.toStdString();
    EXPECT_TRUE(dry.out.contains(QLatin1String("Junk.db: FAILED"))) << dry.out.toStdString();
    EXPECT_TRUE(QDir(target.path()).isEmpty());

    // The real run reports its progress per table and the number converted. It writes Ceny.DB and
    // still exits with 1 because of the junk.
    const test::AdminRun run = test::admin({QStringLiteral("import-paradox"), source.path(), target.path()});
    EXPECT_EQ(run.status, 1) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains(QLatin1String("table 2 of 2: Junk.db"))) << run.out.toStdString();
    EXPECT_TRUE(run.out.contains(QLatin1String("Ceny.DB: 2 rows, 1 fields, code page 852, 0 differences"))) << run.out.toStdString();
    EXPECT_TRUE(run.out.contains(QLatin1String("1 of 2 tables converted."))) << run.out.toStdString();
    EXPECT_TRUE(QFileInfo::exists(target.filePath(QStringLiteral("Ceny.DB"))));

    QFile::remove(source.filePath(QStringLiteral("Junk.db")));
    // With the junk removed, --replace lets Ceny.DB, which now has rows, be converted again, and
    // the run exits with 0.
    const test::AdminRun again = test::admin({QStringLiteral("import-paradox"), source.path(), target.path(),
                                              QStringLiteral("--replace")});
    EXPECT_EQ(again.status, 0) << again.out.toStdString() << again.err.toStdString();
}

} // namespace

namespace {

// An installation that asked for protection gets its personal data protected by the engine's scheme.
TEST(ParadoxAdminTest, ImportIntoAnInstallationAliasProtectsWhereTheLotAsked)
{
    QTemporaryDir root;
    QTemporaryDir source;
    // Sets up an installation with init, then creates the empty marker file under PRG before
    // importing into its alias.
    const test::AdminRun made = test::admin({QStringLiteral("init"), root.path()});
    ASSERT_EQ(made.status, 0) << made.err.toStdString();
    QFile marker(root.filePath(QStringLiteral("PRG/GDPR_activ.ddd")));
    ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
    marker.close();
    PxTable prijeti = test::pxTableOf(orders::layouts::prijeti());
    prijeti.rows.push_back(test::pxRowOf(prijeti, 7));
    test::writeWithPxlib(source.filePath(QStringLiteral("PRIJETI.DB")), prijeti);

    // The source directory is imported into the installation's alias ZURUV1 under the given root.
    const test::AdminRun run = test::admin({QStringLiteral("import-paradox"), source.path(), QStringLiteral("--alias"),
                                            QStringLiteral("ZURUV1"), root.path()});
    EXPECT_EQ(run.status, 0) << run.out.toStdString() << run.err.toStdString();
    EXPECT_TRUE(run.out.contains(QLatin1String("0 differences"))) << run.out.toStdString();
    EXPECT_TRUE(run.out.contains(QLatin1String(", protected"))) << run.out.toStdString();
    QString table;
    // The table's file name is searched without regard to case, since only the name matters and
    // not its letter case.
    for (const QString& entry : QDir(root.filePath(QStringLiteral("DATA"))).entryList(QDir::Files)) {
        if (entry.compare(QLatin1String("Prijeti.DB"), Qt::CaseInsensitive) == 0)
            table = root.filePath(QStringLiteral("DATA/") + entry);
    }
    ASSERT_FALSE(table.isEmpty());
    EXPECT_TRUE(store::Session::isProtectedFile(table));
}

} // namespace

namespace {

// A later run (a session of its own) replaces the protected table it left.
TEST_P(ParadoxImportTest, AProtectedTargetTableIsReplacedByALaterRun)
{
    // Two runs, each with a fresh hardened session. The first creates the protected table with no
    // backup, and the second replaces it and backs it up.
    writeSmall(QStringLiteral("Pokladna.DB"), 3);
    tools::ParadoxImportOptions options;
    options.protectionPassword = QStringLiteral("heslo-tabulky");
    options.replace = true;
    for (int run = 0; run < 2; ++run) {
        store::Session fresh;
        engines.place(fresh, kAlias, target.path());
        ASSERT_EQ(fresh.harden(QStringLiteral("hlavni-heslo")), 0);
        ParadoxImport import(fresh, kAlias, options);
        const auto reports = import.run(source.path());
        ASSERT_TRUE(reports[0].converted()) << "run " << run << ": " << reports[0].failure.toStdString();
        EXPECT_EQ(reports[0].backup.isEmpty(), run == 0);
        // The old table's copy is as protected as the table was, on either engine.
        if (run == 1) {
            EXPECT_TRUE(store::Session::isProtectedFile(reports[0].backup)) << reports[0].backup.toStdString();
        }
    }
    EXPECT_TRUE(isProtected(QStringLiteral("Pokladna.DB")));
}

} // namespace

namespace {

// A run stopped half-way leaves its hidden scratch directory; a later run clears it once it is a day old.
TEST_F(ParadoxImportFilesTest, ScratchLeftByAStoppedRunIsClearedLater)
{
    // Two stale-looking scratch directories. Only the one whose time is set back two days must be
    // removed by the next run.
    writeSmall(QStringLiteral("Ceny.DB"), 2);
    const QString stale = target.filePath(QStringLiteral(".paradox-AbC123"));
    const QString young = target.filePath(QStringLiteral(".paradox-XyZ789"));
    for (const QString& dir : {stale, young}) {
        ASSERT_TRUE(QDir().mkpath(dir));
        QFile part(dir + QStringLiteral("/Ceny.DB"));
        ASSERT_TRUE(part.open(QIODevice::WriteOnly));
    }
    const time_t twoDaysAgo = QDateTime::currentDateTime().addDays(-2).toSecsSinceEpoch();
    const utimbuf times{twoDaysAgo, twoDaysAgo};
    ASSERT_EQ(::utime(QFile::encodeName(stale).constData(), &times), 0);

    ASSERT_TRUE(import()[0].converted());
    EXPECT_FALSE(QFileInfo::exists(stale));
    EXPECT_TRUE(QFileInfo::exists(young));
}

} // namespace

namespace {

const QString kMasterPassword = QStringLiteral("hlavni-heslo");
const QString kTablePassword = QStringLiteral("heslo-tabulky");

// Matches a progress line that, once trimmed, reads exactly like "5000 rows".
bool isRowsLine(const QString& line, int rows)
{
    return line.trimmed() == QStringLiteral("%1 rows").arg(rows);
}

// The hidden directories runs build their tables in.
QStringList scratchDirectoriesOf(const QString& directory)
{
    return QDir(directory).entryList({QStringLiteral(".paradox-*")}, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
}

// Those directories and whatever else a run leaves beside them (their marks).
QStringList scratchEntriesOf(const QString& directory)
{
    return QDir(directory).entryList({QStringLiteral(".paradox-*")},
                                     QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// A run of its own process, killed (SIGKILL) once it has written the given rows of a table.
bool importKilledAfter(const QString& source, const QString& target, int rows)
{
    // Returns true only when the child died from SIGKILL. A child that never sees the line exits
    // with 0, and one whose hardening fails exits with 3, both giving false.
    const pid_t child = ::fork();
    if (child < 0)
        return false;
    if (child == 0) {
        store::Session own;
        own.setAlias(kAlias, target);
        if (own.harden(kMasterPassword) != 0)
            ::_exit(3);
        tools::ParadoxImportOptions options;
        options.protectionPassword = kTablePassword;
        options.replace = true;
        // The progress callback kills the child right after it reports the given row count, in the
        // middle of the table.
        ParadoxImport run(own, kAlias, options, [rows](const QString& line) {
            if (isRowsLine(line, rows))
                ::raise(SIGKILL);
        });
        run.run(source);
        ::_exit(0);
    }
    int status = 0;
    return ::waitpid(child, &status, 0) == child && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

// A run killed in the middle of a personal-data table leaves no plain copy
// of it, and the directory it was built in goes with the program's start or
// the next run, whichever comes first.
TEST_F(ParadoxImportFilesTest, AKilledRunLeavesNoPlainCopyAndItsScratchGoesWithTheNextRunOrStart)
{
    // 5000 rows are written, and the run is killed once it reports them. Exactly one scratch
    // directory must remain.
    writeSmall(QStringLiteral("Pokladna.DB"), 5000);
    ASSERT_TRUE(importKilledAfter(source.path(), target.path(), 5000));
    const QStringList left = scratchDirectoriesOf(target.path());
    ASSERT_EQ(left.size(), 1);
    const QDir scratch(target.filePath(left.front()));
    int tableFiles = 0;
    for (const QFileInfo& file : scratch.entryInfoList(QDir::Files | QDir::Hidden)) {
        // Journal files and files of other names are skipped. Every remaining file of the table in
        // the scratch directory must be protected.
        if (!file.fileName().contains(QLatin1String("Pokladna"), Qt::CaseInsensitive)
            || file.fileName().endsWith(QLatin1String("-journal")))
            continue;
        ++tableFiles;
        EXPECT_TRUE(store::Session::isProtectedFile(file.filePath())) << file.fileName().toStdString();
    }
    EXPECT_GT(tableFiles, 0);

    // The program's start sweep must clear the killed run's directory and any marks beside it,
    // however young they are.
    orders::PendingFileWork::sweepScratch(target.path());
    EXPECT_EQ(scratchEntriesOf(target.path()), QStringList());

    // A second killed run leaves a fresh directory. An import in this process, with the same
    // passwords, must clear it and write the table protected.
    ASSERT_TRUE(importKilledAfter(source.path(), target.path(), 5000));
    ASSERT_EQ(scratchDirectoriesOf(target.path()).size(), 1);
    ASSERT_EQ(session.harden(kMasterPassword), 0);
    tools::ParadoxImportOptions options;
    options.protectionPassword = kTablePassword;
    const auto reports = import(options);
    ASSERT_TRUE(reports[0].converted()) << reports[0].failure.toStdString();
    EXPECT_EQ(scratchEntriesOf(target.path()), QStringList());
    EXPECT_TRUE(store::Session::isProtectedFile(target.filePath(QStringLiteral("Pokladna.DB"))));
}

// The directory of a run at work stays, whatever its age: neither the
// program's start nor another run takes it away.
TEST_F(ParadoxImportFilesTest, AScratchDirectoryInUseIsLeftAlone)
{
    writeSmall(QStringLiteral("Ceny.DB"), 5000);
    QStringList seen;
    // The callback runs inside the run at its 5000th row: it ages the run's own scratch directory
    // two days and calls both sweepers. The run must still finish with all rows.
    ParadoxImport run(session, kAlias, {}, [&](const QString& line) {
        if (!isRowsLine(line, 5000))
            return;
        seen = scratchDirectoriesOf(target.path());
        const time_t twoDaysAgo = QDateTime::currentDateTime().addDays(-2).toSecsSinceEpoch();
        const utimbuf times{twoDaysAgo, twoDaysAgo};
        for (const QString& dir : seen)
            ::utime(QFile::encodeName(target.filePath(dir)).constData(), &times);
        orders::PendingFileWork::sweepScratch(target.path());
        tools::removeStaleParadoxScratch(target.path());
    });
    const auto reports = run.run(source.path());
    EXPECT_EQ(seen.size(), 1);
    ASSERT_TRUE(reports[0].converted()) << reports[0].failure.toStdString();
    store::Table table(session, kAlias, QStringLiteral("Ceny.DB"));
    table.open();
    EXPECT_EQ(table.recordCount(), 5000);
}

// A repeat within the same second (or a backup of another run under the
// name of this one's second) gets a directory of its own.
TEST_P(ParadoxImportTest, ARepeatInTheSameSecondKeepsItsBackupApart)
{
    // Creates dummy backups under the names of this second and the next four. Two replace runs
    // must each pick an unused directory and leave those files untouched.
    writeSmall(QStringLiteral("Ceny.DB"), 4);
    ASSERT_TRUE(import()[0].converted());
    const QDateTime now = QDateTime::currentDateTime();
    QStringList taken;
    for (int second = 0; second < 5; ++second) {
        const QString dir = target.filePath(QStringLiteral("ZALOHA_PARADOX_")
                                            + now.addSecs(second).toString(QStringLiteral("yyyyMMdd_HHmmss")));
        ASSERT_TRUE(QDir().mkpath(dir));
        QFile earlier(dir + QStringLiteral("/Ceny.DB"));
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
        earlier.write("an earlier backup");
        taken << QDir(dir).absolutePath();
    }
    tools::ParadoxImportOptions replace;
    replace.replace = true;
    for (int run = 0; run < 2; ++run) {
        const auto reports = import(replace);
        ASSERT_TRUE(reports[0].converted()) << "run " << run << ": " << reports[0].failure.toStdString();
        const QString backupDir = QFileInfo(reports[0].backup).absolutePath();
        EXPECT_FALSE(taken.contains(backupDir)) << backupDir.toStdString();
        taken << backupDir;
    }
    for (int second = 0; second < 5; ++second) {
        QFile earlier(taken[second] + QStringLiteral("/Ceny.DB"));
        ASSERT_TRUE(earlier.open(QIODevice::ReadOnly));
        EXPECT_EQ(earlier.readAll(), QByteArray("an earlier backup"));
    }
}

// Formatted memos, OLE and graphics as the Paradox engine writes them, with
// no leader in the record, come over.
TEST_P(ParadoxImportTest, BlobFieldsWithoutLeaderComeOver)
{
    // Blob fields 10 bytes wide in the record. Row two leaves them blank, so OLE must read back as
    // null.
    PxTable t;
    t.fields = {{"CIS_ZAK", pxfAlpha, 10}, {"FORMAT", pxfFmtMemoBLOb, 10}, {"OLE", pxfOLE, 10},
                {"OBRAZ", pxfGraphic, 10}, {"BINARNI", pxfBLOb, 10}};
    t.rows.push_back({QByteArray("A1"), QByteArray("{\\rtf1 x}"), QByteArray(3000, '\x07'), QByteArray("BM obraz"),
                      QByteArray("\x00\x01", 2)});
    t.rows.push_back({QByteArray("A2"), std::monostate{}, std::monostate{}, std::monostate{}, std::monostate{}});
    test::writeWithPxlib(sourcePath(QStringLiteral("Obrazy.DB")), t);
    const auto reports = import();
    ASSERT_TRUE(reports[0].converted()) << reports[0].failure.toStdString();
    EXPECT_EQ(reports[0].differences, 0);
    store::Table table(session, kAlias, QStringLiteral("Obrazy.DB"));
    table.open();
    table.first();
    EXPECT_EQ(table.text(QStringLiteral("FORMAT")), QString::fromLatin1(QByteArray("{\\rtf1 x}").toBase64()));
    EXPECT_EQ(table.text(QStringLiteral("OLE")), QString::fromLatin1(QByteArray(3000, '\x07').toBase64()));
    EXPECT_EQ(table.text(QStringLiteral("OBRAZ")), QString::fromLatin1(QByteArray("BM obraz").toBase64()));
    // The two bytes 00 01 read back as "AAE=" in Base64.
    EXPECT_EQ(table.text(QStringLiteral("BINARNI")), QStringLiteral("AAE="));
    EXPECT_EQ(table.fields()[2].origin, (store::ParadoxOrigin{pxfOLE, 10, 1250, false}));
    table.next();
    EXPECT_TRUE(table.isNull(QStringLiteral("OLE")));
}

// A memo the memo file holds behind a pointer that says "empty" fails its
// table, named with the record and field, instead of coming over blank.
TEST_P(ParadoxImportTest, AnEmptyPointerToAHeldMemoFailsItsTable)
{
    writeSmall(QStringLiteral("Vadna.DB"), 3);
    QFile db(sourcePath(QStringLiteral("Vadna.DB")));
    ASSERT_TRUE(db.open(QIODevice::ReadWrite));
    const QByteArray head = db.read(4);
    // The record size and the header size are the first two little-endian 16-bit words of the
    // table file.
    const int recordSize = static_cast<unsigned char>(head[0]) | static_cast<unsigned char>(head[1]) << 8;
    const int headerSize = static_cast<unsigned char>(head[2]) | static_cast<unsigned char>(head[3]) << 8;
    // Record 3: PORADI (4), CIS_ZAK (10), the memo's leader (1) and block pointer (4), then its length.
    ASSERT_TRUE(db.seek(headerSize + 6 + 2 * recordSize + 4 + 10 + 1 + 4));
    ASSERT_EQ(db.write(QByteArray(4, '\0')), 4);
    db.close();
    const auto reports = import();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_FALSE(reports[0].converted());
    EXPECT_TRUE(reports[0].failure.contains(QLatin1String("record 3")) && reports[0].failure.contains(QLatin1String("POZN")))
        << reports[0].failure.toStdString();
    EXPECT_FALSE(store::Table(session, kAlias, QStringLiteral("Vadna.DB")).exists());
}

} // namespace
