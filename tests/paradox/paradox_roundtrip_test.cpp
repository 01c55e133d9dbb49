#include "AdminRun.h"
#include "EngineAliases.h"
#include "PxFixture.h"

#include "formats/ParadoxTable.h"
#include "store/OrderLayouts.h"
#include "store/Session.h"
#include "store/Table.h"
#include "tools/ParadoxExport.h"
#include "tools/ParadoxImport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

extern "C" {
#include <paradox.h>
}

#include <gtest/gtest.h>

#include <algorithm>

using namespace vigilo;
using test::PxCell;
using test::PxTable;

namespace {

std::string originOf(const store::FieldDef& f)
{
    if (!f.origin)
        return " without origin";
    return " from type " + std::to_string(f.origin->type) + " size " + std::to_string(f.origin->size) + " code page "
        + std::to_string(f.origin->codePage) + (f.origin->key ? " key" : "");
}

class ParadoxRoundTripTest : public ::testing::TestWithParam<test::Engine> {
protected:
    QTemporaryDir source;
    QTemporaryDir first;
    QTemporaryDir exported;
    QTemporaryDir second;
    store::Session session;
    test::EngineAliases engines{GetParam()};

    void SetUp() override
    {
        VIGILO_SKIP_WITHOUT_SERVER(engines);
        engines.place(session, QStringLiteral("FIRST"), first.path());
        engines.place(session, QStringLiteral("SECOND"), second.path());
    }

    void importInto(const QString& alias, const QString& from)
    {
        tools::ParadoxImport run(session, alias, {});
        for (const tools::ParadoxTableReport& r : run.run(from))
            ASSERT_TRUE(r.converted()) << r.tableName.toStdString() << ": " << r.failure.toStdString();
    }

    std::vector<tools::ParadoxExportReport> exportFirst(bool replace = false)
    {
        tools::ParadoxExport run(session, QStringLiteral("FIRST"));
        return run.run(exported.path(), replace);
    }

    // A table the same after as before, line by line (fields first, then rows).
    static void expectSameLines(const std::vector<std::string>& after, const std::vector<std::string>& before,
                                const QString& table)
    {
        ASSERT_EQ(after.size(), before.size()) << table.toStdString();
        for (size_t i = 0; i < before.size(); ++i)
            EXPECT_EQ(after[i], before[i]) << table.toStdString() << " line " << i;
    }

    // Every field of every row of a table, as the engine holds it.
    std::vector<std::string> contentOf(const QString& alias, const QString& tableName)
    {
        store::Table table(session, alias, tableName);
        table.open();
        std::vector<std::string> content;
        for (const store::FieldDef& f : table.fields())
            content.push_back(f.name.toStdString() + " " + std::to_string(static_cast<int>(f.type)) + " "
                              + std::to_string(f.width) + originOf(f));
        for (table.first(); !table.eof(); table.next()) {
            std::string row;
            for (int i = 0; i < static_cast<int>(table.fields().size()); ++i)
                row += (table.isNull(table.fields()[static_cast<size_t>(i)].name) ? "<null>" : table.text(i).toStdString()) + "|";
            content.push_back(row);
        }
        return content;
    }
};

INSTANTIATE_TEST_SUITE_P(Engines, ParadoxRoundTripTest, test::kBothEngines, test::engineName);

TEST_P(ParadoxRoundTripTest, ImportExportImportGivesIdenticalValues)
{
    PxTable types;
    types.fields = {{"Jmeno", pxfAlpha, 20}, {"Datum", pxfDate, 4}, {"Kratke", pxfShort, 2}, {"Cislo", pxfNumber, 8},
                    {"Ano", pxfLogical, 1}, {"Pozn", pxfMemoBLOb, 11}, {"Bin", pxfBLOb, 11}, {"Cas", pxfTime, 4},
                    {"Presne", pxfBCD, 2}};
    types.rows.push_back({test::encoded(QStringLiteral("Žluťoučký kůň"), "CP1250"), test::pxDay(1899, 12, 31), -5LL,
                          1e20, 0LL, test::encoded(QStringLiteral("dlouhá poznámka ").repeated(200), "CP1250"),
                          QByteArray(700, '\x01'), 1000LL, QByteArray("12.34")});
    types.rows.push_back(std::vector<PxCell>(types.fields.size(), std::monostate{}));
    test::writeWithPxlib(source.filePath(QStringLiteral("Typy.DB")), types);
    PxTable prijeti = test::pxTableOf(store::layouts::prijeti());
    for (int i = 1; i <= 25; ++i)
        prijeti.rows.push_back(test::pxRowOf(prijeti, i));
    test::writeWithPxlib(source.filePath(QStringLiteral("Prijeti.DB")), prijeti);

    importInto(QStringLiteral("FIRST"), source.path());
    for (const tools::ParadoxExportReport& r : exportFirst())
        ASSERT_TRUE(r.written()) << r.tableName.toStdString() << ": " << r.failure.toStdString();
    importInto(QStringLiteral("SECOND"), exported.path());

    for (const QString& table : {QStringLiteral("Typy.DB"), QStringLiteral("Prijeti.DB")}) {
        expectSameLines(contentOf(QStringLiteral("SECOND"), table), contentOf(QStringLiteral("FIRST"), table), table);
    }
}

// Every field type of the records program's tables, keyed on two fields, in
// code page 852: what the export gives back must read as the source did.
PxTable everyType()
{
    PxTable t;
    t.keyFields = 2;
    t.codePage = 852;
    t.fields = {{"Jmeno", pxfAlpha, 20}, {"Kratke", pxfShort, 2}, {"Datum", pxfDate, 4}, {"Dlouhe", pxfLong, 4},
                {"Cena", pxfCurrency, 8}, {"Cislo", pxfNumber, 8}, {"Ano", pxfLogical, 1}, {"Pozn", pxfMemoBLOb, 11},
                {"Bin", pxfBLOb, 11}, {"Format", pxfFmtMemoBLOb, 12}, {"Ole", pxfOLE, 14}, {"Cas", pxfTime, 4},
                {"Okamzik", pxfTimestamp, 8}, {"Pocitadlo", pxfAutoInc, 4}, {"Presne", pxfBCD, 3}, {"Bajty", pxfBytes, 6},
                {"Obraz", pxfGraphic, 11}};
    t.rows.push_back({test::encoded(QStringLiteral("Žluťoučký kůň"), "CP852"), -5LL, test::pxDay(1899, 12, 31), 70000LL,
                      199990.5, 0.1, 1LL, test::encoded(QStringLiteral("dlouhá poznámka ").repeated(200), "CP852"),
                      QByteArray(700, '\x01'), QByteArray("{\\rtf1 x}"), QByteArray(100, '\x07'),
                      13LL * 3600000 + 5 * 60000 + 7000 + 250,
                      double(test::pxDay(2024, 2, 29)) * 86400000.0 + 3600000.0, 7LL, QByteArray("-1234.567"),
                      QByteArray("\x01\x00\xFF\x10\x20\x30", 6), QByteArray("BM picture ").repeated(30)});
    t.rows.push_back({test::encoded(QStringLiteral("Ořech"), "CP852"), 12LL, std::monostate{},
                      -70000LL, -0.25, 1e20, 0LL, test::encoded(QStringLiteral("krátká"), "CP852"), std::monostate{},
                      std::monostate{}, std::monostate{}, std::monostate{}, std::monostate{}, 8LL, QByteArray("0.001"),
                      std::monostate{}, std::monostate{}});
    t.rows.push_back(std::vector<PxCell>(t.fields.size(), std::monostate{}));
    return t;
}

// The fields, key and code page of a Paradox table, and every value, as our reader reads them.
std::vector<std::string> paradoxContentOf(const QString& path)
{
    formats::ParadoxTable table(path);
    table.open();
    std::vector<std::string> content{"key fields " + std::to_string(table.keyFields()),
                                     "code page " + std::to_string(table.codePage())};
    for (const auto& f : table.fields())
        content.push_back(f.name.toStdString() + " type " + std::to_string(static_cast<int>(f.type)) + " size "
                          + std::to_string(f.size) + " decimals " + std::to_string(f.decimals));
    table.rewind();
    while (table.next()) {
        std::string row;
        for (int i = 0; i < static_cast<int>(table.fields().size()); ++i) {
            const formats::ParadoxValue v = table.value(i);
            row += std::to_string(static_cast<int>(v.kind)) + ":" + std::to_string(v.integer) + ":"
                + QString::number(v.real, 'g', 17).toStdString() + ":" + v.text.toStdString() + ":"
                + v.bytes.toHex().toStdString() + "|";
        }
        content.push_back(row);
    }
    return content;
}

TEST_P(ParadoxRoundTripTest, ExportGivesBackEveryFieldTypeSizeKeyAndCodePage)
{
    const PxTable source = everyType();
    test::writeWithPxlib(this->source.filePath(QStringLiteral("Vse.DB")), source);
    PxTable counted;
    counted.keyFields = 1;
    counted.fields = {{"Poradi", pxfAutoInc, 4}, {"Cena", pxfCurrency, 8}};
    for (int i = 1; i <= 30; ++i)
        counted.rows.push_back({static_cast<long long>(i), i * 10.5});
    test::writeWithPxlib(this->source.filePath(QStringLiteral("Citac.DB")), counted);

    importInto(QStringLiteral("FIRST"), this->source.path());
    for (const tools::ParadoxExportReport& r : exportFirst())
        ASSERT_TRUE(r.written()) << r.tableName.toStdString() << ": " << r.failure.toStdString();
    for (const QString& table : {QStringLiteral("Vse.DB"), QStringLiteral("Citac.DB")}) {
        expectSameLines(paradoxContentOf(QDir(exported.path()).filePath(table)),
                        paradoxContentOf(this->source.filePath(table)), table);
    }

    // Imported again, the tables are what the first import made of the sources, fields and all.
    importInto(QStringLiteral("SECOND"), exported.path());
    for (const QString& table : {QStringLiteral("Vse.DB"), QStringLiteral("Citac.DB")}) {
        expectSameLines(contentOf(QStringLiteral("SECOND"), table), contentOf(QStringLiteral("FIRST"), table), table);
    }
}

// A value the Paradox table cannot hold is named, and nothing of that table is written.
TEST_P(ParadoxRoundTripTest, ExportRefusesValuesAParadoxTableCannotHold)
{
    struct Case {
        const char* table;
        store::FieldDef field;
        std::function<void(store::Table&)> set;
    };
    const std::vector<Case> cases = {
        {"Azbuka.DB", store::alpha("JMENO", 20), [](store::Table& t) { t.setText(QStringLiteral("JMENO"), QStringLiteral("Жук")); }},
        {"Velke.DB", store::integer("POCET"), [](store::Table& t) { t.setInteger(QStringLiteral("POCET"), qint64(1) << 40); }},
    };
    for (const Case& c : cases) {
        store::Table table(session, QStringLiteral("FIRST"), QString::fromLatin1(c.table));
        store::TableLayout layout{QString::fromLatin1(c.table), {c.field}, {}};
        table.create(layout);
        table.open();
        table.append();
        c.set(table);
        table.post();
    }
    const auto reports = exportFirst();
    ASSERT_EQ(reports.size(), 2u);
    for (size_t i = 0; i < reports.size(); ++i) {
        EXPECT_FALSE(reports[i].written()) << reports[i].tableName.toStdString();
        EXPECT_TRUE(reports[i].failure.contains(cases[i].field.name)) << reports[i].failure.toStdString();
    }
    EXPECT_TRUE(QDir(exported.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
}

// Tables the program made have no origin: several go out in one run with
// the nearest types, and the session that exported them works on.
TEST_P(ParadoxRoundTripTest, TablesTheProgramMadeExportWithTheNearestTypes)
{
    const QStringList names{QStringLiteral("Prvni.DB"), QStringLiteral("Druha.DB"), QStringLiteral("Treti.DB")};
    for (const QString& name : names) {
        store::Table table(session, QStringLiteral("FIRST"), name);
        table.create({name, {store::alpha("JMENO", 20), store::integer("POCET")}, {}});
        table.open();
        for (int i = 1; i <= 3; ++i) {
            table.append();
            table.setText(QStringLiteral("JMENO"), name + QString::number(i));
            table.setInteger(QStringLiteral("POCET"), i);
            table.post();
        }
    }
    const auto reports = exportFirst();
    ASSERT_EQ(reports.size(), 3u);
    for (const tools::ParadoxExportReport& r : reports)
        EXPECT_TRUE(r.written()) << r.tableName.toStdString() << ": " << r.failure.toStdString();
    for (const QString& name : names) {
        const std::vector<std::string> lines = paradoxContentOf(exported.filePath(name));
        ASSERT_EQ(lines.size(), 2u + 2u + 3u) << name.toStdString();
        EXPECT_EQ(lines[0], "key fields 0");
        EXPECT_EQ(lines[1], "code page 1250");
        EXPECT_EQ(lines[2], "JMENO type " + std::to_string(pxfAlpha) + " size 20 decimals 0");
        EXPECT_EQ(lines[3], "POCET type " + std::to_string(pxfLong) + " size 4 decimals 0");
        EXPECT_NE(lines.back().find((name + "3").toStdString()), std::string::npos) << lines.back();
    }
    store::Table table(session, QStringLiteral("FIRST"), names.back());
    table.open();
    ASSERT_TRUE(table.locate(QStringLiteral("POCET"), qint64(2)));
    EXPECT_EQ(table.text(QStringLiteral("JMENO")), names.back() + "2");
}

// An origin the field or its value no longer fits is named with its table
// and field, and nothing of that table is written.
TEST_P(ParadoxRoundTripTest, ExportRefusesOriginsTheFieldDoesNotFit)
{
    auto from = [](store::FieldDef def, int type, int size, bool key = false) {
        def.origin = store::ParadoxOrigin{type, size, 1250, key};
        return def;
    };
    struct Case {
        const char* table;
        std::vector<store::FieldDef> fields;
        const char* value; // of the last field
        const char* named;
    };
    const std::vector<Case> cases = {
        {"Neznamy.DB", {from(store::alpha("POZN", 40), 0x42, 8)}, "x", "POZN"},
        {"Uzky.DB", {from(store::alpha("JMENO", 40), pxfAlpha, 5)}, "Dlouhé jméno", "JMENO"},
        {"Kratke.DB", {from(store::integer("POCET"), pxfShort, 2)}, "40000", "POCET"},
        {"Nejmensi.DB", {from(store::integer("POCET"), pxfLong, 4)}, "-2147483648", "POCET"},
        {"Presne.DB", {from(store::alpha("CENA", 40), pxfBCD, 2)}, "1.125", "CENA"},
        {"Cislo.DB", {from(store::alpha("CENA", 40), pxfNumber, 8)}, "sto", "CENA"},
        {"Cas.DB", {from(store::alpha("CAS", 12), pxfTime, 4)}, "25:00:00", "CAS"},
        {"Bajty.DB", {from(store::memo("DATA"), pxfBytes, 2)}, "AQID", "DATA"},
        {"Base.DB", {from(store::memo("DATA"), pxfBLOb, 11)}, "*no Base64*", "DATA"},
        {"Typ.DB", {from(store::date("KDY"), pxfLogical, 1)}, "1.1.2024", "KDY"},
        {"Velikost.DB", {from(store::integer("POCET"), pxfLong, 8)}, "1", "POCET"},
        {"Klic.DB", {from(store::alpha("A", 5), pxfAlpha, 5), from(store::alpha("B", 5), pxfAlpha, 5, true)}, "b", "B"},
    };
    for (const Case& c : cases) {
        store::Table table(session, QStringLiteral("FIRST"), QString::fromLatin1(c.table));
        table.create(store::TableLayout{QString::fromLatin1(c.table), c.fields, {}});
        table.open();
        table.append();
        table.setText(c.fields.back().name, QString::fromUtf8(c.value));
        table.post();
    }
    const auto reports = exportFirst();
    ASSERT_EQ(reports.size(), cases.size());
    for (const tools::ParadoxExportReport& r : reports) {
        const auto c = std::find_if(cases.begin(), cases.end(),
                                    [&r](const Case& k) { return r.tableName == QString::fromLatin1(k.table); });
        ASSERT_NE(c, cases.end()) << r.tableName.toStdString();
        EXPECT_FALSE(r.written()) << r.tableName.toStdString();
        EXPECT_TRUE(r.failure.contains(r.tableName) && r.failure.contains(QString::fromLatin1(c->named)))
            << r.failure.toStdString();
    }
    EXPECT_TRUE(QDir(exported.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
}

// Paradox keeps each key once: rows that came to repeat one since the import
// are refused, not written as a table the records program cannot trust.
TEST_P(ParadoxRoundTripTest, ExportRefusesAKeyTwice)
{
    store::FieldDef name = store::alpha("JMENO", 10);
    name.origin = store::ParadoxOrigin{pxfAlpha, 10, 1250, true};
    store::FieldDef number = store::integer("CISLO");
    number.origin = store::ParadoxOrigin{pxfShort, 2, 1250, true};
    store::Table table(session, QStringLiteral("FIRST"), QStringLiteral("Klice.DB"));
    table.create(store::TableLayout{QStringLiteral("Klice.DB"), {name, number, store::memo("POZN")}, {}});
    table.open();
    for (const auto& [text, value] : std::vector<std::pair<QString, int>>{{"A", 1}, {"A", 2}, {"B", 1}, {"A", 2}}) {
        table.append();
        table.setText(QStringLiteral("JMENO"), text);
        table.setInteger(QStringLiteral("CISLO"), value);
        table.post();
    }
    table.close();
    const auto reports = exportFirst();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_FALSE(reports[0].written());
    EXPECT_TRUE(reports[0].failure.contains(QLatin1String("Klice.DB")) && reports[0].failure.contains(QLatin1String("row 4")))
        << reports[0].failure.toStdString();
    EXPECT_TRUE(QDir(exported.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());

    // Once the row has a key of its own, the table goes.
    table.open();
    table.last();
    table.edit();
    table.setInteger(QStringLiteral("CISLO"), 3);
    table.post();
    table.close();
    const auto again = exportFirst();
    ASSERT_EQ(again.size(), 1u);
    EXPECT_TRUE(again[0].written()) << again[0].failure.toStdString();
}

// A replaced table's indexes describe its old rows: they go with it, and
// nothing of another table or another kind goes.
TEST_P(ParadoxRoundTripTest, ReplacingATableRemovesTheIndexesOfTheOldOne)
{
    store::Table table(session, QStringLiteral("FIRST"), QStringLiteral("Typy.DB"));
    table.create(store::TableLayout{QStringLiteral("Typy.DB"), {store::alpha("JMENO", 20)}, {}});
    table.open();
    table.append();
    table.setText(QStringLiteral("JMENO"), QStringLiteral("Nový"));
    table.post();
    table.close();
    ASSERT_TRUE(exportFirst().front().written());

    const QDir target(exported.path());
    const QStringList stale = {QStringLiteral("Typy.PX"), QStringLiteral("typy.x02")};
    // YG0 is no index suffix: G is no hexadecimal digit.
    const QStringList kept = {QStringLiteral("Typy2.PX"), QStringLiteral("Typy.TXT"), QStringLiteral("Typy.XYZ"),
                              QStringLiteral("TYPY.YG0"), QStringLiteral("Jine.PX")};
    for (const QString& name : stale + kept) {
        QFile file(target.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    EXPECT_FALSE(exportFirst().front().written()) << "replaced without --replace";
    EXPECT_TRUE(target.exists(QStringLiteral("Typy.PX")));

    const auto reports = exportFirst(true);
    ASSERT_EQ(reports.size(), 1u);
    ASSERT_TRUE(reports.front().written()) << reports.front().failure.toStdString();
    for (const QString& name : stale)
        EXPECT_FALSE(target.exists(name)) << name.toStdString();
    for (const QString& name : kept)
        EXPECT_TRUE(target.exists(name)) << name.toStdString();
}

} // namespace

namespace {

// An installation's data directory goes out from wherever its alias keeps
// the tables: the files there, or the server.
TEST_P(ParadoxRoundTripTest, ExportOfADataDirectoryTakesItsAliasTablesWhereverTheyAre)
{
    QTemporaryDir root;
    QStringList init{QStringLiteral("init"), root.path(), QStringLiteral("--demo"), QStringLiteral("--today"),
                     QStringLiteral("9.12.2024")};
    if (engines.onServer())
        init << QStringLiteral("--server") << engines.uri();
    const test::AdminRun made = test::admin(init);
    ASSERT_EQ(made.status, 0) << made.err.toStdString();

    const test::AdminRun run = test::admin({QStringLiteral("export-paradox"), root.filePath(QStringLiteral("DATA")),
                                            exported.path()});
    EXPECT_EQ(run.status, 0) << run.out.toStdString() << run.err.toStdString();
    const QStringList written = QDir(exported.path()).entryList({QStringLiteral("*.DB")}, QDir::Files, QDir::Name);
    EXPECT_TRUE(run.out.contains(QStringLiteral("%1 of %1 tables written.").arg(written.size()))) << run.out.toStdString();
    for (const char* table : {"Prijeti.DB", "Prehledy.DB", "TSvyb.DB", "TScheck.DB", "Pokladna.DB", "Mzdy.DB"})
        EXPECT_TRUE(written.contains(QString::fromLatin1(table), Qt::CaseInsensitive)) << table;
}

// A data directory of an alias on a server stands for the alias when tables
// come in too: they go to the server, not into files nobody reads.
TEST_P(ParadoxRoundTripTest, ImportIntoADataDirectoryGoesWhereItsAliasKeepsItsTables)
{
    QTemporaryDir root;
    QStringList init{QStringLiteral("init"), root.path()};
    if (engines.onServer())
        init << QStringLiteral("--server") << engines.uri();
    const test::AdminRun made = test::admin(init);
    ASSERT_EQ(made.status, 0) << made.err.toStdString();
    PxTable prices;
    prices.fields = {{"CIS_ZAK", pxfAlpha, 10}};
    prices.rows = {{QByteArray("X1")}, {QByteArray("X2")}};
    test::writeWithPxlib(source.filePath(QStringLiteral("Ceny.DB")), prices);

    const QString data = root.filePath(QStringLiteral("DATA"));
    const test::AdminRun run = test::admin({QStringLiteral("import-paradox"), source.path(), data});
    EXPECT_EQ(run.status, 0) << run.out.toStdString() << run.err.toStdString();
    EXPECT_EQ(QFileInfo::exists(QDir(data).filePath(QStringLiteral("Ceny.DB"))), !engines.onServer());
    store::Session lot;
    lot.loadAliases(root.filePath(QStringLiteral("PRG")));
    store::Table table(lot, QStringLiteral("ZURUV1"), QStringLiteral("Ceny.DB"));
    ASSERT_TRUE(table.exists());
    table.open();
    EXPECT_EQ(table.recordCount(), 2);
}

// Formatted memos, OLE and graphics without leader, as the Paradox engine
// writes them, go back with the size they came with.
TEST_P(ParadoxRoundTripTest, BlobFieldsWithoutLeaderGoBackAsTheyCame)
{
    PxTable t;
    t.fields = {{"CIS_ZAK", pxfAlpha, 10}, {"FORMAT", pxfFmtMemoBLOb, 10}, {"OLE", pxfOLE, 10},
                {"OBRAZ", pxfGraphic, 10}, {"BINARNI", pxfBLOb, 10}};
    t.rows.push_back({QByteArray("A1"), QByteArray("{\\rtf1 x}"), QByteArray(3000, '\x07'), QByteArray("BM obraz"),
                      QByteArray("\x00\x01", 2)});
    t.rows.push_back({QByteArray("A2"), std::monostate{}, std::monostate{}, std::monostate{}, std::monostate{}});
    test::writeWithPxlib(source.filePath(QStringLiteral("Obrazy.DB")), t);
    importInto(QStringLiteral("FIRST"), source.path());
    for (const tools::ParadoxExportReport& r : exportFirst())
        ASSERT_TRUE(r.written()) << r.tableName.toStdString() << ": " << r.failure.toStdString();
    expectSameLines(paradoxContentOf(exported.filePath(QStringLiteral("Obrazy.DB"))),
                    paradoxContentOf(source.filePath(QStringLiteral("Obrazy.DB"))), QStringLiteral("Obrazy.DB"));
}

// A directory that holds no table says so and fails: nothing is written silently.
TEST(ParadoxExportCommand, ADirectoryWithoutTablesIsRefused)
{
    QTemporaryDir empty;
    QTemporaryDir target;
    const test::AdminRun run = test::admin({QStringLiteral("export-paradox"), empty.path(), target.path()});
    EXPECT_NE(run.status, 0) << run.out.toStdString();
    EXPECT_TRUE(run.err.contains(empty.path())) << run.err.toStdString();
    EXPECT_TRUE(QDir(target.path()).isEmpty());
}

} // namespace
