// The installation tool: the layout it creates, its refusal to overwrite,
// the demo lot and the table dump.
#include "AdminRun.h"
#include "environment/DataEnvironment.h"
#include "environment/Settings.h"
#include "orders/OrderLayouts.h"
#include "orders/OrderRecords.h"
#include "platform/Dates.h"
#include "platform/Error.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "platform/TextFile.h"
#include "store/Session.h"
#include "store/Table.h"
#include "store/TableBackup.h"
#include "store/TableLayoutOf.h"
#include "TestServer.h"
#include "tools/DemoData.h"
#include "tools/Installation.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImageReader>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

using namespace vigilo;
using platform::Dates::formatDate;
using platform::Paths::findExisting;
using store::Table;
using test::admin;
using test::AdminRun;

namespace {

// Makes a directory path absolute and ends it with one slash, the form in which the installation
// writes directory paths; QDir cleans a trailing slash first, so "/tmp/x" and "/tmp/x/" both give
// "/tmp/x/".
QString slashed(const QString& dir)
{
    return QDir(dir).absolutePath() + QLatin1Char('/');
}

// The six table layouts that init must create empty in every environment, and that the demo tests
// compare table by table.
const store::TableLayout* const kTables[] = {
    &orders::layouts::prijeti(), &orders::layouts::prehledy(), &orders::layouts::tsVyb(),
    &orders::layouts::tsCheck(), &orders::layouts::pokladna(), &orders::layouts::mzdy(),
};

// Reads the index list from the layout of the opened table rather than from the declared layout,
// so it checks that the index really exists in the created file.
bool hasIndex(const Table& table, const QString& name)
{
    const auto indexes = store::layoutOf(table).indexes;
    return std::any_of(indexes.begin(), indexes.end(), [&](const store::IndexDef& index) { return index.name == name; });
}

} // namespace

TEST(AdminInit, LaysOutSixEnvironmentsWithTheProgramDirectory)
{
    QTemporaryDir dir;
    // Runs the tool with these arguments and collects its exit status, standard output and error
    // output into the run.
    const AdminRun run = admin({"init", dir.path()});
    ASSERT_EQ(run.status, 0) << run.err.toStdString();
    const QString root = slashed(dir.path());
    const QString prg = root + "PRG/";

    // With no environment chosen, the program directory resolves to the first environment: DATA
    // under the root, alias ZURUV1.
    const auto current = environment::DataEnvironment::read(prg);
    EXPECT_EQ(current.dataDirectory(), root + "DATA/");
    EXPECT_EQ(current.alias(), "ZURUV1");
    EXPECT_FALSE(current.displayName().isEmpty());
    EXPECT_EQ(current.installationRoot(), root);

    store::Session session;
    session.loadAliases(prg);
    const platform::IniFile vigiloIni(prg + "Vigilo.ini");
    // Route_Seznam.ddd keeps three lines per environment and Route_Seznam_Zobraz.ddd one, so six
    // environments give 18 and 6 lines.
    const auto seznam = platform::TextFile::readLines(prg + "Route_Seznam.ddd");
    const auto zobraz = platform::TextFile::readLines(prg + "Route_Seznam_Zobraz.ddd");
    ASSERT_TRUE(seznam && zobraz);
    // These are assertions, because the loop below indexes both lists by position and would read
    // past their ends if they were shorter.
    ASSERT_EQ(seznam->size(), 18);
    ASSERT_EQ(zobraz->size(), 6);

    int position = 0;
    // The environments must appear in the route files in the order of kEnvironments, since
    // position counts the loop passes.
    for (const auto& env : environment::kEnvironments) {
        const QString name = QString::fromLatin1(env.directory);
        const QString alias = QString::fromLatin1(env.alias);
        const QString dataDir = root + name + "/";
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(vigiloIni.text("Aliasy", alias), dataDir);
        EXPECT_EQ(session.directoryOf(alias), dataDir);
        EXPECT_EQ((*seznam)[position * 3], dataDir);
        EXPECT_EQ((*seznam)[position * 3 + 1], alias);
        EXPECT_EQ((*zobraz)[position], "TRUE");
        ++position;

        // Each environment gets its own startup settings and numbering ini under its data
        // directory, so the tool writes these once for every environment.
        EXPECT_EQ(environment::StartupSettings::read(dataDir).mena, "Kč");
        const platform::IniFile cislovani(dataDir + "INI/cislovani.ini");
        EXPECT_TRUE(cislovani.hasKey("Zprostredkovani", "Poradi"));
        EXPECT_TRUE(cislovani.hasKey("Odkoupeni", "JakoZprostr"));
        for (const store::TableLayout* layout : kTables) {
            Table table(session, alias, layout->tableName);
            table.open();
            EXPECT_TRUE(table.isEmpty()) << layout->tableName.toStdString();
            // Asserted, so the loop below can compare field by field without running past the
            // shorter list.
            ASSERT_EQ(table.fields().size(), layout->fields.size()) << layout->tableName.toStdString();
            for (size_t i = 0; i < layout->fields.size(); ++i) {
                EXPECT_EQ(table.fields()[i].name, layout->fields[i].name);
                EXPECT_EQ(table.fields()[i].type, layout->fields[i].type) << layout->fields[i].name.toStdString();
                EXPECT_EQ(table.fields()[i].width, layout->fields[i].width) << layout->fields[i].name.toStdString();
            }
            // Every table of every environment must carry the order-number index that the lookups
            // by CIS_ZAK depend on.
            EXPECT_TRUE(hasIndex(table, "Index_CIS_ZAK")) << layout->tableName.toStdString();
        }
    }

    // The print program built beside the tool, where the main program starts it.
    const QFileInfo printProgram(findExisting(prg, "Print\\Print_Taliso.exe"));
    // The print program is linked, not copied, so it always points at the program in the build
    // directory.
    EXPECT_TRUE(printProgram.isSymLink());
    EXPECT_TRUE(printProgram.isExecutable());
    EXPECT_EQ(printProgram.canonicalFilePath(), QFileInfo(VIGILO_BUILD_DIR "/vigilo-print").canonicalFilePath());
    // The program itself, where the records program starts it.
    const QFileInfo mainProgram(prg + "vigilo");
    EXPECT_TRUE(mainProgram.isSymLink());
    EXPECT_EQ(mainProgram.canonicalFilePath(), QFileInfo(VIGILO_BUILD_DIR "/vigilo").canonicalFilePath());
    // Both portal keys must exist with empty values, so hasKey tells a present but empty entry
    // apart from a missing one.
    for (const char* portal : {"AutoVia", "TipMoto"}) {
        EXPECT_TRUE(vigiloIni.hasKey("Portaly", portal)) << portal;
        EXPECT_EQ(vigiloIni.text("Portaly", portal), "") << portal;
    }

    const auto identity = environment::InstallationIdentity::read(prg);
    EXPECT_FALSE(identity.tradeName.isEmpty());
    EXPECT_FALSE(identity.companyId.isEmpty());
    // BIN.DDD is read from the Data directory under the root and must hold four lines, each at
    // least 18 characters long and made only of '1'.
    const auto bin = platform::TextFile::readLines(root + "Data/DataMenu/BIN.DDD");
    ASSERT_TRUE(bin);
    ASSERT_EQ(bin->size(), 4);
    for (const QString& line : *bin)
        EXPECT_TRUE(line.size() >= 18 && line.count('1') == line.size()) << line.toStdString();
}

TEST(AdminInit, RefusesADirectoryThatHoldsAnInstallation)
{
    // Each case pre-creates one entry in an empty root: a directory, or a plain file when
    // directory is false.
    struct Case {
        const char* existing; // created before init, relative to the root
        bool directory;
    };
    const Case cases[] = {
        {"PRG", true}, {"DATA3", true}, {"data_vyuka", true}, {"Data", true}, {"DATA", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.existing);
        QTemporaryDir dir;
        const QString existing = dir.filePath(c.existing);
        if (c.directory)
            ASSERT_TRUE(QDir().mkpath(existing));
        else
            platform::TextFile::writeLines(existing, {"kept"});
        // --demo is passed so the check also shows that a refused init fills nothing.
        const AdminRun run = admin({"init", dir.path(), "--demo"});
        EXPECT_NE(run.status, 0);
        EXPECT_TRUE(run.err.contains("already holds an installation")) << run.err.toStdString();
        // The root must still hold just the pre-created entry, so the refusal happens before
        // anything at all is laid out.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{c.existing});
    }

    QTemporaryDir dir;
    ASSERT_EQ(admin({"init", dir.path()}).status, 0);
    // After a real install, Route.ddd is pointed at another environment; a second init must fail
    // without rewriting it back to ZURUV2's defaults.
    const QString route = dir.filePath("PRG/Route.ddd");
    platform::TextFile::writeLines(route, {"/elsewhere/DATA2/", "ZURUV2", "Firma 2"});
    const AdminRun again = admin({"init", dir.path(), "--demo"});
    EXPECT_NE(again.status, 0);
    EXPECT_EQ(platform::TextFile::readLines(route)->value(1), "ZURUV2");
    store::Session session;
    // The alias is set by hand to the first environment's data directory, so the check does not
    // depend on the altered Route.ddd.
    session.setAlias("D", dir.filePath("DATA"));
    Table table(session, "D", "Prehledy.DB");
    table.open();
    EXPECT_TRUE(table.isEmpty()) << "the demo must not reach an existing installation";
}

TEST(AdminInit, RejectsMalformedArgumentsAndChangesNothing)
{
    QTemporaryDir dir;
    // Route.ddd keeps 150 characters of a data directory.
    const QString longRoot = dir.filePath(QString(150 - dir.path().size() - 12, 'x'));
    struct Case {
        QStringList args;
        QString named; // what the error names
    };
    // An empty named text matches any message, so the long-root case only requires that some error
    // is printed.
    const Case cases[] = {
        {{"init"}, "directory"},
        {{"init", dir.filePath("a"), "--bogus"}, "unknown option --bogus"},
        {{"init", dir.filePath("b"), "--today", "9.12.2024"}, "--today goes with --demo"},
        {{"init", dir.filePath("c"), "--demo", "--today", "2024-12-09"}, "2024-12-09"},
        {{"init", dir.filePath("d"), "--demo", "--today"}, "--today"},
        {{"init", dir.filePath("e"), dir.filePath("f")}, dir.filePath("f")},
        {{"init", longRoot}, ""},
        {{"dump", dir.path()}, "dump"},
        {{"frobnicate"}, "unknown command frobnicate"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const AdminRun run = admin(c.args);
        EXPECT_NE(run.status, 0);
        EXPECT_FALSE(run.err.isEmpty());
        EXPECT_TRUE(run.err.contains(c.named)) << run.err.toStdString();
    }
    // No malformed call may have created any of a to f or the long root.
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());

    // A print program that cannot run is refused before anything is laid out.
    tools::InstallationOptions options;
    options.printProgram = dir.filePath("no-such-program");
    // Calls the library directly with a print program path that does not exist; it must throw
    // before creating directory d.
    EXPECT_THROW(tools::createInstallation(dir.filePath("d"), options), UserError);
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
    // So is a main program that is missing or not executable.
    QTemporaryDir elsewhere;
    const QString plainFile = elsewhere.filePath("vigilo");
    ASSERT_TRUE(QFile(plainFile).open(QIODevice::WriteOnly));
    // A missing path and an existing file without execute permission must both be refused for the
    // main program.
    for (const QString& mainProgram : {dir.filePath("no-such-program"), plainFile}) {
        tools::InstallationOptions withMain;
        withMain.mainProgram = mainProgram;
        EXPECT_THROW(tools::createInstallation(dir.filePath("d"), withMain), UserError) << mainProgram.toStdString();
        EXPECT_TRUE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
    }

    // One character shorter than the refused root, and init succeeds with the usual DATA layout.
    const QString fittingRoot = longRoot.chopped(1);
    ASSERT_EQ(admin({"init", fittingRoot}).status, 0);
    EXPECT_EQ(environment::DataEnvironment::read(fittingRoot + "/PRG").dataDirectory(), fittingRoot + "/DATA/");
}

TEST(AdminInit, HelpShowsTheUsageAndSucceeds)
{
    // Both spellings print the usage on standard output, exit with 0 and write nothing to the
    // error stream.
    for (const char* option : {"--help", "-h"}) {
        const AdminRun run = admin({option});
        EXPECT_EQ(run.status, 0) << option;
        EXPECT_TRUE(run.out.startsWith("usage: vigilo-admin init DIR")) << run.out.toStdString();
        EXPECT_TRUE(run.err.isEmpty()) << run.err.toStdString();
    }
}

// --- the demo lot ---------------------------------------------------------------

namespace {

// Each test gets a fresh installation whose first environment is filled with the demo lot for the
// parameter day, reachable through the alias DEMO.
class DemoLot : public ::testing::TestWithParam<QDate> {
protected:
    QTemporaryDir dir;
    store::Session session;
    QString data;

    void SetUp() override
    {
        // Default options, so the build's programs are linked in as in the first test.
        tools::createInstallation(dir.path());
        data = slashed(dir.filePath("DATA"));
        tools::fillDemoData(data, GetParam());
        session.setAlias("DEMO", data);
    }

    // Every overview row, field name -> text.
    std::vector<std::map<QString, QString>> overview()
    {
        // The overview table has one row per order, so most demo checks start from it.
        return rowsOf("Prehledy.DB");
    }

    // Reads every row as text, keyed by field name; a repeated field name would keep only its last
    // value.
    std::vector<std::map<QString, QString>> rowsOf(const QString& tableName)
    {
        Table table(session, "DEMO", tableName);
        table.open();
        std::vector<std::map<QString, QString>> rows;
        for (table.first(); !table.eof(); table.next()) {
            std::map<QString, QString> row;
            for (int i = 0; i < static_cast<int>(table.fields().size()); ++i)
                row[table.fields()[static_cast<size_t>(i)].name] = table.text(i);
            rows.push_back(row);
        }
        return rows;
    }

    // The relative path uses backslashes and is resolved with findExisting; an empty result means
    // no such file, and the read must decode, not only have a JPEG header.
    bool isJpeg(const QString& relative)
    {
        const QString path = findExisting(data, relative);
        if (path.isEmpty())
            return false;
        QImageReader reader(path);
        return reader.format() == "jpeg" && !reader.read().isNull();
    }
};

// Strips leading V's and returns the number before the first slash: "V45/24" gives 45 and "55/24"
// gives 55.
int counterOf(const QString& number)
{
    QString digits = number;
    while (digits.startsWith('V'))
        digits.remove(0, 1);
    return digits.section('/', 0, 0).toInt();
}

} // namespace

TEST_P(DemoLot, EveryOverviewRowHasItsIntakeAndTechnicalStateRows)
{
    Table prijeti(session, "DEMO", "Prijeti.DB");
    Table tsVyb(session, "DEMO", "TSvyb.DB");
    Table tsCheck(session, "DEMO", "TScheck.DB");
    const auto rows = overview();
    // At least 20 orders, so the per-row checks cover a real spread of cases.
    ASSERT_GE(rows.size(), 20u);
    QSet<QString> seen;
    for (const auto& row : rows) {
        const QString number = row.at("CIS_ZAK");
        SCOPED_TRACE(number.toStdString());
        // Order numbers must be unique across the overview.
        EXPECT_FALSE(seen.contains(number));
        seen.insert(number);
        ASSERT_TRUE(orders::OrderRecords::find(prijeti, number));
        EXPECT_EQ(prijeti.text("TYP_SMLOUVY"), row.at("TYP_SMLOUVY"));
        // A leading V marks a buyout, and only a buyout.
        EXPECT_EQ(number.startsWith('V'), row.at("TYP_SMLOUVY") == "VYKUP");
        // VARIANTA_TS "1" selects the checklist table; each order must appear in exactly one of
        // the two technical-state tables.
        const bool checklist = prijeti.text("VARIANTA_TS") == "1";
        EXPECT_TRUE(orders::OrderRecords::find(checklist ? tsCheck : tsVyb, number));
        EXPECT_FALSE(orders::OrderRecords::find(checklist ? tsVyb : tsCheck, number));
    }
    // With every overview row found in the intake table and the counts equal, the two tables hold
    // the same orders.
    EXPECT_EQ(rowsOf("Prijeti.DB").size(), rows.size());
}

TEST_P(DemoLot, EveryListedPhotoIsAJpegWithBothCompanions)
{
    int photos = 0;
    int withoutPhotos = 0;
    for (const auto& row : overview()) {
        const QStringList entries = orders::OrderRecords::photoEntries(row.at("FOTKY"));
        // A bool adds 1 or 0; at least one order must come without photos.
        withoutPhotos += entries.isEmpty();
        for (const QString& entry : entries) {
            SCOPED_TRACE(entry.toStdString());
            EXPECT_TRUE(entry.startsWith("FOTO\\FOTO"));
            EXPECT_TRUE(isJpeg(entry));
            // Each photo has a larger and a web-sized companion, and all three must be readable
            // JPEGs.
            EXPECT_TRUE(isJpeg(orders::OrderRecords::maxCompanion(entry)));
            EXPECT_TRUE(isJpeg(orders::OrderRecords::webCompanion(entry)));
            ++photos;
        }
    }
    EXPECT_GT(photos, 20);
    EXPECT_GE(withoutPhotos, 1);
}

TEST_P(DemoLot, NotesAndScanListsLieInTheIntakeYear)
{
    int notes = 0;
    int scanLists = 0;
    for (const auto& row : overview()) {
        const QString number = row.at("CIS_ZAK");
        const auto intake = platform::Dates::parseDate(row.at("DAT_PRIJETI"));
        ASSERT_TRUE(intake);
        // Notes and scan lists are filed under the intake year, so they are looked up by the year
        // derived from DAT_PRIJETI.
        const QString year = orders::OrderRecords::intakeYear(*intake);
        notes += !findExisting(data, orders::OrderRecords::notePath(number, year)).isEmpty();
        const QString listPath = findExisting(data, orders::OrderRecords::scanListPath(number, year));
        if (listPath.isEmpty())
            continue;
        const auto list = platform::LineReader::open(listPath);
        ASSERT_TRUE(list);
        ++scanLists;
        auto reader = *list;
        while (!reader.atEnd()) {
            const QString scan = reader.next(50);
            reader.next(50);
            EXPECT_TRUE(isJpeg(QStringLiteral("Info\\%1\\%2").arg(year, scan))) << scan.toStdString();
        }
    }
    EXPECT_GE(notes, 2);
    EXPECT_GE(scanLists, 2);
}

TEST_P(DemoLot, NumberingContinuesAfterTheDemoNumbers)
{
    // The series prefix comes from the parameter day: "24" on 9.12.2024 and "25" on 3.1.2025.
    const QString yy = platform::Dates::twoDigitYear(GetParam());
    const auto rows = overview();
    const platform::IniFile ini(data + "INI/cislovani.ini");
    for (const bool buyout : {false, true}) {
        const QString section = buyout ? "Odkoupeni" : "Zprostredkovani";
        SCOPED_TRACE(section.toStdString());
        // Poradi is the next counter to be given out; Cislo shows it with the year suffix.
        const qint64 next = ini.integer(section, "Poradi", 0);
        EXPECT_EQ(ini.text(section, "Predcisli"), yy);
        EXPECT_EQ(ini.text(section, "Cislo"), QString::number(next) + "/" + yy);
        for (const auto& row : rows) {
            const QString number = row.at("CIS_ZAK");
            // Only this year's numbers of the matching series are compared, so on 3.1.2025 the
            // lot's older "/24" numbers are skipped; if Poradi were 56, then 55/24 passes and
            // 56/24 would fail.
            if (number.startsWith('V') == buyout && number.endsWith("/" + yy)) {
                EXPECT_LT(counterOf(number), next) << number.toStdString();
            }
        }
    }
}

TEST_P(DemoLot, ShowsEveryCaseTheWatchesAndMaintenanceTellApart)
{
    const QDate today = GetParam();
    // The shared number is used by a mediation and by its buyout twin with a V prefix, like 55/24
    // and V55/24 in the dump test.
    const QString shared = tools::demoSharedNumber(today);
    int dueToday = 0, dueEarlier = 0, later = 0, settled = 0, sold = 0, offered = 0, returned = 0;
    int mediation = 0, buyout = 0, stkDue = 0, stkEmpty = 0, insuranceThisMonth = 0, insuranceEmpty = 0;
    bool sharedMediation = false, sharedBuyout = false;
    for (const auto& row : overview()) {
        const bool onOffer = row.at("STAV_ZAKAZKY") == "nabízeno";
        offered += onOffer;
        // An order counts as sold when it has an invoice type other than BEZ_POPLATKU.
        sold += !row.at("TYP_FAKTURY").isEmpty() && row.at("TYP_FAKTURY") != "BEZ_POPLATKU";
        returned += row.at("STAV_ZAKAZKY") == "vráceno-bez";
        mediation += row.at("TYP_SMLOUVY") == "ZPROSTREDKOVANI";
        buyout += row.at("TYP_SMLOUVY") == "VYKUP";
        sharedMediation |= row.at("CIS_ZAK") == shared;
        sharedBuyout |= row.at("CIS_ZAK") == "V" + shared;
        const auto discount = platform::Dates::parseDate(row.at("DAT_SLEVY"));
        const bool dealtWith = row.at("JIZ_SLEVENO") == "True";
        settled += dealtWith;
        // Discount deadlines are sorted only for offered orders whose date is set and not yet
        // dealt with: due today, overdue, or later.
        if (onOffer && discount && !platform::Dates::isEmptyDate(*discount) && !dealtWith) {
            dueToday += *discount == today;
            dueEarlier += *discount < today;
            later += *discount > today;
        }
        if (!onOffer)
            continue;
        const QString stk = row.at("STK_DO");
        stkEmpty += stk.isEmpty();
        // STK_DO is read as MM/YYYY, month from the first two characters and year from positions 3
        // to 6; "12/2024" gives 1.12.2024, which is due on 9.12.2024.
        stkDue += !stk.isEmpty() && QDate(stk.mid(3, 4).toInt(), stk.left(2).toInt(), 1) <= today;
        // REZ_PREHL5 is '#'-separated, and its fifteenth field, index 14, holds the insurance end
        // date.
        const QString insurance = row.at("REZ_PREHL5").section('#', 14, 14);
        insuranceEmpty += insurance.isEmpty();
        const auto ends = platform::Dates::parseDate(insurance);
        // Ends counted here fall between today and the same day a month later, both included.
        insuranceThisMonth += ends && *ends >= today && *ends <= today.addMonths(1);
    }
    EXPECT_GE(dueToday, 2);
    EXPECT_GE(dueEarlier, 2);
    EXPECT_GE(later, 2);
    EXPECT_GE(settled, 1);
    EXPECT_GE(sold, 2);
    EXPECT_GE(offered, 10);
    EXPECT_GE(returned, 1);
    EXPECT_GE(mediation, 10);
    EXPECT_GE(buyout, 4);
    EXPECT_TRUE(sharedMediation && sharedBuyout) << shared.toStdString();
    EXPECT_GE(stkDue, 2);
    EXPECT_GE(stkEmpty, 1);
    EXPECT_GE(insuranceThisMonth, 2);
    EXPECT_GE(insuranceEmpty, 1);
    // The cash and wage tables must also get demo rows.
    EXPECT_FALSE(rowsOf("Pokladna.DB").empty());
    EXPECT_FALSE(rowsOf("Mzdy.DB").empty());
}

TEST_P(DemoLot, TheSameDayGivesTheSameLotAndAFilledEnvironmentIsRefused)
{
    QTemporaryDir other;
    // A second installation filled for the same day must match the first field by field.
    tools::createInstallation(other.path());
    const QString otherData = slashed(other.filePath("DATA"));
    tools::fillDemoData(otherData, GetParam());

    store::Session otherSession;
    otherSession.setAlias("DEMO", otherData);
    for (const store::TableLayout* layout : kTables) {
        Table a(session, "DEMO", layout->tableName);
        Table b(otherSession, "DEMO", layout->tableName);
        a.open();
        b.open();
        for (a.first(), b.first(); !a.eof() && !b.eof(); a.next(), b.next()) {
            for (int i = 0; i < static_cast<int>(a.fields().size()); ++i)
                ASSERT_EQ(a.text(i), b.text(i)) << layout->tableName.toStdString() << " " << a.text("CIS_ZAK").toStdString();
        }
        // Both tables must end together, or one lot has more rows.
        EXPECT_TRUE(a.eof() && b.eof()) << layout->tableName.toStdString();
    }
    // Each jpg and txt file is listed by its relative path and SHA-1, then sorted, so the order in
    // which the directories are walked does not matter.
    auto digestOfFiles = [](const QString& root) {
        QStringList digests;
        QDirIterator it(root, {"*.JPG", "*.jpg", "*.txt"}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile f(it.next());
            f.open(QIODevice::ReadOnly);
            digests << QDir(root).relativeFilePath(f.fileName()) + " "
                           + QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha1).toHex();
        }
        digests.sort();
        return digests;
    };
    EXPECT_EQ(digestOfFiles(data), digestOfFiles(otherData));

    const qint64 before = static_cast<qint64>(overview().size());
    // Filling an environment that already holds orders throws, and the overview keeps its row
    // count.
    EXPECT_THROW(tools::fillDemoData(data, GetParam()), UserError);
    EXPECT_EQ(static_cast<qint64>(overview().size()), before);
}

// Early December, and the first days of a year, when the lot's older orders
// carry last year's numbers and this year's series has only just begun.
INSTANTIATE_TEST_SUITE_P(Days, DemoLot, ::testing::Values(QDate(2024, 12, 9), QDate(2025, 1, 3)),
                         [](const auto& info) { return info.param.toString("yyyyMMdd").toStdString(); });

// --- dump -----------------------------------------------------------------------

TEST(AdminDump, PrintsTheRowsOfAnOrderFieldByField)
{
    QTemporaryDir dir;
    // --today takes the day as d.M.yyyy; the ISO form was refused in the argument test.
    const AdminRun init = admin({"init", dir.path(), "--demo", "--today", "9.12.2024"});
    ASSERT_EQ(init.status, 0) << init.err.toStdString();
    // The init output names the demo's shared order number for that day.
    EXPECT_TRUE(init.out.contains("55/24")) << init.out.toStdString();
    const QString data = dir.filePath("DATA");

    const AdminRun one = admin({"dump", data, "Prehledy.DB", "55/24"});
    ASSERT_EQ(one.status, 0) << one.err.toStdString();
    EXPECT_TRUE(one.out.contains("CIS_ZAK = 55/24\n"));
    EXPECT_TRUE(one.out.contains("ZNACKA_TYP = Škoda Octavia 1.6 MPI Tour\n"));
    EXPECT_TRUE(one.out.contains("STAV_ZAKAZKY = nabízeno\n"));
    // A value with several entries continues on further lines indented by four spaces.
    EXPECT_TRUE(one.out.contains("FOTKY = FOTO\\FOTO2024\\55_24_1.JPG\n    FOTO\\FOTO2024\\55_24_2.JPG\n"));
    // A null field is marked "(null)" after its name and printed with an empty value.
    EXPECT_TRUE(one.out.contains("REZ_RC_ICO (null) = \n"));
    EXPECT_TRUE(one.out.endsWith("1 row(s)\n"));
    EXPECT_EQ(one.out.count("-- row "), 1);

    // The table name is matched without regard to case.
    const AdminRun twin = admin({"dump", data, "prehledy.db", "V55/24"});
    EXPECT_TRUE(twin.out.contains("TYP_SMLOUVY = VYKUP\n")) << twin.out.toStdString();

    const AdminRun cash = admin({"dump", data, "Pokladna.DB", "V45/24"});
    EXPECT_TRUE(cash.out.contains("CIS_ZAK = V45/24\n"));
    EXPECT_TRUE(cash.out.endsWith("1 row(s)\n")) << cash.out.toStdString();

    const AdminRun all = admin({"dump", data, "Prehledy.DB"});
    // Without an order number, every overview row is printed.
    EXPECT_EQ(all.out.count("-- row "), 26);

    // No matching order is not an error: status 0 and only the row count.
    const AdminRun none = admin({"dump", data, "Prehledy.DB", "999/24"});
    EXPECT_EQ(none.status, 0);
    EXPECT_EQ(none.out, "0 row(s)\n");

    // A table that does not exist fails with a message prefixed by the tool's name and naming the
    // table.
    const AdminRun missing = admin({"dump", data, "Nabidka.DB"});
    EXPECT_NE(missing.status, 0);
    EXPECT_TRUE(missing.err.contains("vigilo-admin: ")) << missing.err.toStdString();
    EXPECT_TRUE(missing.err.contains("Nabidka.DB")) << missing.err.toStdString();
}

// A backup's tables go back over the alias's, named by the backup directory's
// name alone; while another program writes into one of them, none does.
TEST(AdminRestoreBackup, PutsTheTablesOfABackupBackUnlessOneIsInUse)
{
    QTemporaryDir dir;
    ASSERT_EQ(admin({"init", dir.path(), "--demo", "--today", "9.12.2024"}).status, 0);
    store::Session session;
    session.loadAliases(dir.filePath("PRG"));
    const QStringList tables{"Prijeti.DB", "Prehledy.DB"};
    // The backup directory lies in the alias's data directory and is named by the prefix and the
    // time as yyyyMMdd_HHmmss.
    const store::TableBackup backup =
        store::backUpTables(session, "ZURUV1", tables, "Zaloha_", QDateTime(QDate(2024, 12, 9), QTime(8, 30)));
    ASSERT_EQ(backup.name, session.directoryOf("ZURUV1") + "Zaloha_20241209_083000");
    // Opens a new table object on each call, so each count reads the table as it is now.
    const auto count = [&](const QString& table) {
        Table t(session, "ZURUV1", table);
        t.open();
        return t.recordCount();
    };
    const qint64 orders = count("Prehledy.DB");
    {
        Table prehledy(session, "ZURUV1", "Prehledy.DB");
        prehledy.open();
        prehledy.first();
        prehledy.deleteRecord();
    }
    ASSERT_EQ(count("Prehledy.DB"), orders - 1);

    {
        // While this object lives, another program is writing into Prijeti.DB; the restore must
        // then fail with status 1 and leave Prehledy.DB, which is not busy, untouched too.
        const test::OtherProgramWrite writing(session, "ZURUV1", "Prijeti.DB");
        const AdminRun busy = admin({"restore-backup", dir.path(), "ZURUV1", "Zaloha_20241209_083000"});
        EXPECT_EQ(busy.status, 1);
        EXPECT_TRUE(busy.err.contains("Table is busy.")) << busy.err.toStdString();
        EXPECT_EQ(count("Prehledy.DB"), orders - 1);
    }
    const AdminRun restored = admin({"restore-backup", dir.path(), "ZURUV1", "Zaloha_20241209_083000"});
    ASSERT_EQ(restored.status, 0) << restored.err.toStdString();
    // The output lists Prehledy.DB before Prijeti.DB, not in the order the backup was made with.
    EXPECT_TRUE(restored.out.startsWith("ZURUV1: Prehledy.DB, Prijeti.DB put back from "))
        << restored.out.toStdString();
    EXPECT_EQ(count("Prehledy.DB"), orders);
    // Restoring copies from the backup and leaves it in place.
    EXPECT_TRUE(QFileInfo::exists(backup.name + "/Prehledy.DB"));
}
