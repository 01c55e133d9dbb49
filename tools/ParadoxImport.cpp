/*
 * Converts Paradox tables (".DB") into engine tables of one alias, either as files in the alias's
 * directory or inside a server transaction. run() lists the source tables and calls convert() for
 * each one. convert() reads the header, builds an engine layout with engineLayoutOf() and checks
 * any order table against its expected layout. It then writes every row, reads every row back and
 * compares it with the source read again, and only then moves the table into place or commits it.
 * Replacing a table that already holds rows needs the replace option, and the old table is first
 * copied into one backup directory made once per run.
 */
#include "tools/ParadoxImport.h"

#include "platform/Dates.h"
#include "platform/Error.h"
#include "platform/SafeFiles.h"
#include "platform/ScratchDirectory.h"
#include "store/EngineError.h"
#include "store/OrderLayouts.h"
#include "store/Table.h"
#include "store/TableFiles.h"
#include "store/TableLayoutOf.h"
#include "store/Transaction.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>
#include <chrono>
#include <cmath>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vigilo::tools {

using store::FieldDef;
using store::FieldType;
using formats::ParadoxTable;
using formats::ParadoxValue;
using store::Value;
using PxType = formats::ParadoxTable::Type;

namespace {

constexpr qint64 kMsPerDay = 86400000;
// Widths of the text forms of the types our engine has no counterpart of.
constexpr int kNumberWidth = 40;
// Fits "H:mm:ss.zzz", the longest form timeText() produces.
constexpr int kTimeWidth = 12;
// Fits a formatted date, a space and the longest time form.
constexpr int kTimestampWidth = 24;
// writeRows() reports progress when the count of rows read is a multiple of this.
constexpr int kReportEvery = 5000;

// Alias pointed at the scratch directory while a table is built there.
const QString kScratchAlias = QStringLiteral("PARADOX_SCRATCH");
// Alias pointed at the run's backup directory while a server table is copied into it.
const QString kBackupAlias = QStringLiteral("PARADOX_BACKUP");

// Plain digits where a person reads them so, the shortest exact form always.
QString numberText(double number)
{
    // Plain digits only for zero or magnitudes from 1e-4 up to below 1e15; 1234.5 gives "1234.5",
    // 1e20 goes to the 'g' branch and gives "1e+20". Both branches give the shortest form that
    // reads back as the same double.
    const double magnitude = std::fabs(number);
    if (number == 0 || (magnitude >= 1e-4 && magnitude < 1e15))
        return QString::number(number, 'f', QLocale::FloatingPointShortest);
    return QString::number(number, 'g', QLocale::FloatingPointShortest);
}

QString timeText(qint64 msOfDay)
{
    // The caller keeps msOfDay below kMsPerDay, so the int cast does not overflow.
    const QTime time = QTime::fromMSecsSinceStartOfDay(static_cast<int>(msOfDay));
    // 3723004 ms gives "1:02:03.004", and 3723000 gives "1:02:03"; timeOfText() reads both forms
    // back.
    return time.toString(time.msec() ? QStringLiteral("H:mm:ss.zzz") : QStringLiteral("H:mm:ss"));
}

QDate paradoxDate(qint64 day)
{
    // Paradox day numbers count from kParadoxDayZero, so day 1 becomes 1.1.0001.
    return QDate::fromJulianDay(day + kParadoxDayZero);
}

bool isIntegerType(PxType type)
{
    // Only these three types can become the row key of engineLayoutOf().
    return type == PxType::Short || type == PxType::Long || type == PxType::AutoInc;
}

// The six tables the order functions read, by file name.
const store::TableLayout* orderLayoutOf(const QString& tableName)
{
    for (const store::TableLayout* layout :
         {&store::layouts::prijeti(), &store::layouts::prehledy(), &store::layouts::tsVyb(),
          &store::layouts::tsCheck(), &store::layouts::pokladna(), &store::layouts::mzdy()}) {
        // The name is compared without letter case, so "PRIJETI.DB" and "Prijeti.DB" find the same
        // layout.
        if (layout->tableName.compare(tableName, Qt::CaseInsensitive) == 0)
            return layout;
    }
    return nullptr;
}

// The records program owns its cash book and wages: of those we read only these.
std::vector<FieldDef> requiredFields(const store::TableLayout& layout)
{
    // Every field of the layout counts for the four tables other than pokladna and mzdy.
    if (&layout != &store::layouts::pokladna() && &layout != &store::layouts::mzdy())
        return layout.fields;
    std::vector<FieldDef> fields;
    for (const FieldDef& f : layout.fields) {
        // From pokladna and mzdy only these two fields are required, wherever they sit in the
        // table.
        if (f.name == QLatin1String("CIS_ZAK") || f.name == QLatin1String("DALSI_NAKLADY"))
            fields.push_back(f);
    }
    return fields;
}

QString typeWord(FieldType type)
{
    // Gives the words orderLayoutProblems() puts in its messages.
    switch (type) {
    case FieldType::Alpha: return QStringLiteral("alpha");
    case FieldType::Logical: return QStringLiteral("logical");
    case FieldType::Date: return QStringLiteral("date");
    case FieldType::Integer: return QStringLiteral("integer");
    case FieldType::AutoInc: return QStringLiteral("autoincrement");
    case FieldType::Memo: return QStringLiteral("memo");
    }
    return {};
}

// What a value holds; a cursor's null keeps whatever its buffer held before.
bool sameValue(const Value& a, const Value& b)
{
    // Only the member that matches the kind is compared, because the other member may still hold
    // an earlier row's value.
    if (a.kind != b.kind)
        return false;
    switch (a.kind) {
    case Value::Kind::Null:
        return true;
    case Value::Kind::Integer:
        return a.number == b.number;
    case Value::Kind::Text:
        return a.text == b.text;
    }
    return false;
}

// The finished table replaces the target in one step; the directory entry is synced too.
void moveInto(const QString& built, const QString& target)
{
    // rename() replaces an existing target in one step. That only works because the scratch
    // directory is on the same file system as the target.
    if (::rename(QFile::encodeName(built).constData(), QFile::encodeName(target).constData()) != 0)
        throw UserError(QStringLiteral("%1 cannot be moved to %2.").arg(built, target));
    // The directory is synced so the renamed entry lasts; if the directory cannot be opened, the
    // sync is skipped without an error.
    const int dir = ::open(QFile::encodeName(QFileInfo(target).absolutePath()).constData(), O_RDONLY | O_DIRECTORY);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

} // namespace

FieldDef engineFieldOf(const ParadoxTable::Field& field, bool isRowKey)
{
    // Each Paradox type maps to the nearest engine type. Types the engine lacks (money, number,
    // BCD, time, timestamp) become text wide enough for their text form, and binary kinds become
    // memo.
    switch (field.type) {
    case PxType::Alpha:
        return {field.name, FieldType::Alpha, field.size};
    case PxType::Date:
        return {field.name, FieldType::Date, 0};
    case PxType::Short:
    case PxType::Long:
        return {field.name, FieldType::Integer, 0};
    case PxType::AutoInc:
        // An autoincrement field stays autoincrement only as the table's one-field key; anywhere
        // else it is a plain integer.
        return {field.name, isRowKey ? FieldType::AutoInc : FieldType::Integer, 0};
    case PxType::Logical:
        return {field.name, FieldType::Logical, 0};
    case PxType::Money:
    case PxType::Number:
    case PxType::Bcd:
        return {field.name, FieldType::Alpha, kNumberWidth};
    case PxType::Time:
        return {field.name, FieldType::Alpha, kTimeWidth};
    case PxType::Timestamp:
        return {field.name, FieldType::Alpha, kTimestampWidth};
    case PxType::Memo:
    case PxType::FormattedMemo:
    case PxType::Binary:
    case PxType::Ole:
    case PxType::Graphic:
    case PxType::Bytes:
        return {field.name, FieldType::Memo, 0};
    }
    return {field.name, FieldType::Memo, 0};
}

Value engineValueOf(const ParadoxTable::Field& field, const ParadoxValue& value)
{
    // A blank source value becomes the engine's null, whatever the field type.
    if (value.isBlank())
        return {};
    // The field is mapped as no row key, so an autoincrement value converts as an integer.
    const FieldDef def = engineFieldOf(field, false);
    auto textValue = [&def](const QString& text) { return store::Convert::fromText(def, text); };
    auto integerValue = [&def](qint64 number) { return store::Convert::fromInteger(def, number); };
    switch (field.type) {
    case PxType::Alpha:
    case PxType::Memo:
    case PxType::Bcd:
        return textValue(value.text);
    case PxType::Date:
        // The Paradox day number goes through a QDate into the engine's own day count.
        return integerValue(platform::Dates::toDays(paradoxDate(value.integer)));
    case PxType::Short:
    case PxType::Long:
    case PxType::AutoInc:
    case PxType::Logical:
        return integerValue(value.integer);
    case PxType::Money:
    case PxType::Number:
        // Money and number values are stored as text, so they keep their exact shortest digits
        // instead of being rounded by the engine.
        return textValue(numberText(value.real));
    case PxType::Time:
        // A time outside one day is refused with an EngineError rather than wrapped into a clock
        // time.
        if (value.integer < 0 || value.integer >= kMsPerDay)
            throw store::EngineError(QStringLiteral("Field '%1' holds the impossible time %2 ms.")
                                         .arg(field.name)
                                         .arg(value.integer));
        return textValue(timeText(value.integer));
    case PxType::Timestamp: {
        // The timestamp is milliseconds since Paradox day 0. Non-finite, negative or huge values
        // are refused before the rounding to qint64.
        if (!std::isfinite(value.real) || value.real < 0 || value.real > 1e15)
            throw store::EngineError(
                QStringLiteral("Field '%1' holds an impossible timestamp.").arg(field.name));
        // For example, 2 * 86400000 + 5000 ms gives day 2 at "0:00:05".
        const auto ms = static_cast<qint64>(std::llround(value.real));
        return textValue(platform::Dates::formatDate(paradoxDate(ms / kMsPerDay)) + QLatin1Char(' ')
                         + timeText(ms % kMsPerDay));
    }
    case PxType::FormattedMemo:
    case PxType::Binary:
    case PxType::Ole:
    case PxType::Graphic:
    case PxType::Bytes:
        // Binary contents are kept as Base64 text inside a memo.
        return textValue(QString::fromLatin1(value.bytes.toBase64()));
    }
    return {};
}

std::optional<qint64> timeOfText(const QString& text)
{
    // Matches the forms timeText() writes: an hour of one or two digits, two-digit minutes and
    // seconds, and an optional three-digit millisecond part.
    static const QRegularExpression form(QStringLiteral("^(\\d{1,2}):(\\d{2}):(\\d{2})(?:\\.(\\d{3}))?$"));
    const auto m = form.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const int h = m.captured(1).toInt();
    const int min = m.captured(2).toInt();
    const int sec = m.captured(3).toInt();
    // The regex accepts digit pairs such as 99, so impossible clock values are refused here.
    if (h > 23 || min > 59 || sec > 59)
        return std::nullopt;
    // The missing millisecond group reads as 0; "1:02:03.004" gives 3723004.
    return ((h * 60 + min) * 60 + sec) * qint64(1000) + m.captured(4).toInt();
}

std::optional<double> timestampOfText(const QString& text)
{
    // Splits at the first space, the one timestamp values get between date and time.
    const qsizetype space = text.indexOf(QLatin1Char(' '));
    if (space < 0)
        return std::nullopt;
    const std::optional<QDate> date = platform::Dates::parseDate(text.left(space));
    const std::optional<qint64> ms = timeOfText(text.mid(space + 1));
    if (!date || !ms)
        return std::nullopt;
    // The inverse of the timestamp branch of engineValueOf(): whole days since Paradox day 0 times
    // kMsPerDay, plus the time of day.
    return static_cast<double>((date->toJulianDay() - kParadoxDayZero) * kMsPerDay + *ms);
}

store::TableLayout engineLayoutOf(const ParadoxTable& table, const QString& tableName)
{
    store::TableLayout layout;
    layout.tableName = tableName;
    const auto& fields = table.fields();
    // Our engine's primary index is one integer field, the row's own key.
    const bool integerKey = table.keyFields() == 1 && isIntegerType(fields.front().type);
    for (size_t i = 0; i < fields.size(); ++i) {
        // Fields keep the source order, so field i of the layout is field i of the source in
        // writeRows() and compareRows().
        FieldDef def = engineFieldOf(fields[i], integerKey && i == 0);
        // What the export needs to give the field back as it came.
        def.origin = store::ParadoxOrigin{static_cast<int>(fields[i].type),
                                          fields[i].type == PxType::Bcd ? fields[i].decimals : fields[i].size,
                                          table.codePage(), static_cast<int>(i) < table.keyFields()};
        layout.fields.push_back(std::move(def));
    }
    // Any keyed table gets an index on its first field; integerKey is passed to it as well.
    if (table.keyFields() > 0)
        layout.indexes.push_back({QStringLiteral("Index"), fields.front().name, integerKey, false});
    return layout;
}

QStringList orderLayoutProblems(const store::TableLayout& layout)
{
    const store::TableLayout* expected = orderLayoutOf(layout.tableName);
    // A table with no order layout is never refused here.
    if (!expected)
        return {};
    QStringList problems;
    for (const FieldDef& want : requiredFields(*expected)) {
        const int at = layout.indexOf(want.name);
        if (at < 0) {
            problems << QStringLiteral("field %1 is missing").arg(want.name);
            continue;
        }
        const FieldDef& have = layout.fields[static_cast<size_t>(at)];
        // Integer and autoincrement may stand for each other, and an alpha field is accepted where
        // the order layout wants memo.
        const bool compatible = have.type == want.type
            || (want.type == FieldType::Integer && have.type == FieldType::AutoInc)
            || (want.type == FieldType::AutoInc && have.type == FieldType::Integer)
            || (want.type == FieldType::Memo && have.type == FieldType::Alpha);
        // The width check only runs for alpha fields of a compatible type. For example, wanting 30
        // characters and finding 20 is a problem, while finding 40 is fine.
        if (!compatible)
            problems << QStringLiteral("field %1 is %2, the order layout has %3")
                            .arg(want.name, typeWord(have.type), typeWord(want.type));
        else if (want.type == FieldType::Alpha && have.width < want.width)
            problems << QStringLiteral("field %1 is %2 characters wide, the order layout has %3")
                            .arg(want.name)
                            .arg(have.width)
                            .arg(want.width);
    }
    return problems;
}

int removeStaleParadoxScratch(const QString& directory)
{
    // Scratch directories left by killed runs are removed once no run owns them, or when their age
    // passes 24 hours.
    return platform::removeAbandonedScratchDirectories(directory, platform::kParadoxScratch,
                                                       std::chrono::hours(24));
}

ParadoxImport::ParadoxImport(store::Session& session, QString alias, ParadoxImportOptions options, Progress progress)
    : m_session(session), m_alias(std::move(alias)), m_options(std::move(options)), m_progress(std::move(progress))
{
    // A protected table already in the target is opened to see whether it holds rows.
    if (!m_options.protectionPassword.isEmpty())
        m_session.addPassword(m_options.protectionPassword);
}

QStringList ParadoxImport::tablesOf(const QString& sourceDirectory)
{
    const QDir dir(sourceDirectory);
    if (!dir.exists())
        throw UserError(QStringLiteral("The directory %1 does not exist.").arg(sourceDirectory));
    QStringList tables;
    // Only plain files are listed, in name order, which fixes the order of the run and of its
    // reports.
    for (const QString& entry : dir.entryList(QDir::Files, QDir::Name)) {
        if (entry.endsWith(QLatin1String(".DB"), Qt::CaseInsensitive))
            tables << entry;
    }
    return tables;
}

void ParadoxImport::say(const QString& line) const
{
    if (m_progress)
        m_progress(line);
}

std::vector<ParadoxTableReport> ParadoxImport::run(const QString& sourceDirectory)
{
    const QStringList tables = tablesOf(sourceDirectory);
    // A dry run writes nothing, and a server alias builds no scratch directories, so cleanup is
    // only done for file targets of a real run.
    if (!m_options.dryRun && !m_session.isOnServer(m_alias))
        removeStaleParadoxScratch(m_session.directoryOf(m_alias));
    std::vector<ParadoxTableReport> reports;
    for (qsizetype n = 0; n < tables.size(); ++n) {
        ParadoxTableReport report;
        report.tableName = tables[n];
        say(QStringLiteral("table %1 of %2: %3").arg(n + 1).arg(tables.size()).arg(tables[n]));
        QElapsedTimer timer;
        timer.start();
        // Only a UserError is caught: its message goes into the report and the next table still
        // runs. Any other exception leaves run().
        try {
            convert(QDir(sourceDirectory).filePath(tables[n]), report);
        } catch (const UserError& error) {
            report.failure = error.message();
        }
        // The time is recorded for failed tables too.
        report.milliseconds = timer.elapsed();
        reports.push_back(report);
    }
    return reports;
}

void ParadoxImport::convert(const QString& sourcePath, ParadoxTableReport& report)
{
    ParadoxTable source(sourcePath);
    source.open();
    report.fields = static_cast<int>(source.fields().size());
    report.codePage = source.codePage();
    report.sourceProtected = source.isProtected();
    // The row count from the header stands for a dry run or a failed table. verify() replaces it
    // with the count actually read.
    report.rows = source.headerRecordCount();
    const store::TableLayout layout = engineLayoutOf(source, report.tableName);
    const QStringList problems = orderLayoutProblems(layout);
    // An order table that does not fit is refused before anything is written, in a dry run too.
    if (!problems.isEmpty())
        throw UserError(QStringLiteral("%1 does not fit the order layout: %2.").arg(report.tableName,
                                                                                    problems.join(QStringLiteral("; "))));
    if (m_options.dryRun)
        return;
    // Checked before any writing, so a refused table leaves no scratch table and no backup behind.
    requireReplaceable(report.tableName);
    if (m_session.isOnServer(m_alias))
        convertOnServer(source, layout, report);
    else
        convertIntoFiles(source, layout, report);
}

void ParadoxImport::requireReplaceable(const QString& tableName) const
{
    store::Table target(m_session, m_alias, tableName);
    if (!target.exists())
        return;
    target.open();
    // An existing empty target may be replaced without the replace option.
    if (target.recordCount() > 0 && !m_options.replace)
        throw UserError(QStringLiteral("%1 holds rows already; --replace replaces it after a backup.").arg(tableName));
}

bool ParadoxImport::shouldProtect(const QString& tableName) const
{
    if (m_options.protectionPassword.isEmpty())
        return false;
    // completeBaseName() drops ".DB", so the file name compares with the bare stem, ignoring
    // letter case.
    const QString stem = QFileInfo(tableName).completeBaseName();
    return stem.compare(QLatin1String("Prijeti"), Qt::CaseInsensitive) == 0
        || stem.compare(QLatin1String("Pokladna"), Qt::CaseInsensitive) == 0;
}

// One dated directory of the run's own, beside the alias's tables (a server
// alias's directory too); a name taken already (a run of the same second)
// gets a number after it.
QString ParadoxImport::backupDirectory()
{
    // One backup directory serves the whole run and is made only when the first backup needs it.
    if (!m_backupDirectory.isEmpty())
        return m_backupDirectory;
    QDir().mkpath(m_session.directoryOf(m_alias));
    // directoryOf() is joined to the prefix with no separator of its own, as it is again when the
    // import's target path is formed.
    const QString head = m_session.directoryOf(m_alias) + QStringLiteral("ZALOHA_PARADOX_");
    m_backupDirectory = store::TableFiles::makeBackupDirectory(head, QDateTime::currentDateTime());
    return m_backupDirectory;
}

// The table as it was goes into the run's backup directory.
QString ParadoxImport::backUp(const QString& tableName)
{
    const QString path = m_session.tablePath(m_alias, tableName);
    // There is nothing to back up for a table that has no file yet, and the empty path then leaves
    // the report's backup empty.
    if (!QFileInfo(path).isFile())
        return {};
    const QString copy = backupDirectory() + QLatin1Char('/') + QFileInfo(path).fileName();
    // An existing file in the backup directory is never overwritten; that case fails like a copy
    // error.
    if (platform::SafeFiles::copyNoReplace(path, copy) != platform::SafeFiles::Outcome::Done)
        throw UserError(QStringLiteral("%1 cannot be copied into %2.").arg(path, m_backupDirectory));
    return copy;
}

namespace {

// Every row of the source, in table order, appended to a table of a transaction.
void writeRows(store::Table& table, ParadoxTable& source, const std::function<void(qint64)>& progress)
{
    const auto& fields = source.fields();
    source.rewind();
    while (source.next()) {
        table.append();
        for (size_t i = 0; i < fields.size(); ++i) {
            Value v = engineValueOf(fields[i], source.value(static_cast<int>(i)));
            // Null values are never set, so the appended row keeps its default for that field.
            if (v.kind != Value::Kind::Null)
                table.setValue(static_cast<int>(i), std::move(v));
        }
        table.post();
        // recordsRead() counts the rows the source has read so far, so the progress line appears
        // after every kReportEvery rows.
        if (source.recordsRead() % kReportEvery == 0)
            progress(source.recordsRead());
    }
}

// The differences by field, as the failure names them; the sum goes into the report.
QStringList differingFields(const std::vector<qint64>& differences, const ParadoxTable& source, qint64& total)
{
    QStringList differing;
    for (size_t i = 0; i < differences.size(); ++i) {
        // The counts are added to the total the caller passes in, not written over it.
        total += differences[i];
        if (differences[i] > 0)
            differing << QStringLiteral("%1 (%2)").arg(source.fields()[i].name).arg(differences[i]);
    }
    return differing;
}

// Reads every row back and counts, per field, the values that differ from the source's;
// a row too many or too few counts for every field.
std::vector<qint64> compareRows(store::Table& table, ParadoxTable& source)
{
    const auto& fields = source.fields();
    std::vector<qint64> differences(fields.size(), 0);
    // Every field counts one more difference for each row found on only one side. For example, 3
    // source rows against 2 table rows give every field 1.
    auto rowMissing = [&differences] {
        for (qint64& d : differences)
            ++d;
    };
    source.rewind();
    // Both sides are read from their first row again, so the rows are compared in order.
    table.first();
    while (source.next()) {
        if (table.eof()) {
            rowMissing();
            continue;
        }
        for (size_t i = 0; i < fields.size(); ++i) {
            if (!sameValue(engineValueOf(fields[i], source.value(static_cast<int>(i))), table.value(static_cast<int>(i))))
                ++differences[i];
        }
        table.next();
    }
    // Rows the table has beyond the source also count.
    for (; !table.eof(); table.next())
        rowMissing();
    return differences;
}

} // namespace

void ParadoxImport::convertIntoFiles(ParadoxTable& source, const store::TableLayout& layout, ParadoxTableReport& report)
{
    // A hidden directory of its own beside the tables: the same file system, so the finished table moves in by rename.
    const platform::ScratchDirectory scratch(m_session.directoryOf(m_alias), platform::kParadoxScratch);
    if (!scratch.isValid())
        throw UserError(QStringLiteral("No scratch directory can be made in %1.").arg(m_session.directoryOf(m_alias)));
    store::Session& session = m_session;
    // The session is shared, so the scratch alias stays pointed here until the next table sets it
    // again.
    session.setAlias(kScratchAlias, scratch.path());

    store::Table table(session, kScratchAlias, layout.tableName);
    table.create(layout);
    // Protected while still empty: no value of a personal-data table is ever written plain, not even in scratch.
    if (shouldProtect(layout.tableName)) {
        table.openExclusive();
        table.restructure(m_options.protectionPassword);
        report.protectedInTarget = true;
    }
    {
        // All rows go in under one transaction, and the block closes the handle before the table
        // is reopened for verifying.
        store::Transaction transaction(session, {{kScratchAlias, layout.tableName}});
        store::Table rows(transaction, kScratchAlias, layout.tableName);
        rows.open();
        writeRows(rows, source, rowProgress());
        transaction.commit();
    }
    table.open();
    // A difference throws here, before any backup and before the move, so the existing target is
    // not touched.
    verify(table, source, report, QStringLiteral("the table was not moved in"));
    if (m_options.replace)
        report.backup = backUp(layout.tableName);
    const QString built = session.tablePath(kScratchAlias, layout.tableName);
    const QString existing = m_session.tablePath(m_alias, layout.tableName);
    // An existing file keeps its own path and so its letter case; a new table takes the directory
    // plus the source's file name.
    const QString target = QFileInfo(existing).isFile()
        ? existing
        : m_session.directoryOf(m_alias) + layout.tableName;
    moveInto(built, target);
}

std::function<void(qint64)> ParadoxImport::rowProgress() const
{
    // The lambda holds this, so it must not outlive the import object.
    return [this](qint64 count) { say(QStringLiteral("  %1 rows").arg(count)); };
}

// Every row read back and compared with the source read again; a difference
// names its fields, and the table does not count.
void ParadoxImport::verify(store::Table& table, ParadoxTable& source, ParadoxTableReport& report,
                           const QString& consequence) const
{
    // The source is read a second time, so the comparison sees what the file holds now.
    const QStringList differing = differingFields(compareRows(table, source), source, report.differences);
    report.rows = source.recordsRead();
    // The table is closed whether or not the check throws next.
    table.close();
    if (report.differences > 0)
        throw UserError(QStringLiteral("%1: values read back differ from the source in %2; %3.")
                            .arg(report.tableName, differing.join(QStringLiteral(", ")), consequence));
}

// The table made, filled and read back in one server transaction, committed only when every value agrees.
void ParadoxImport::convertOnServer(ParadoxTable& source, const store::TableLayout& layout, ParadoxTableReport& report)
{
    // The old server table is copied out before the transaction creates its replacement.
    if (m_options.replace)
        report.backup = backUpFromServer(layout.tableName);
    store::Transaction transaction(m_session, {{m_alias, layout.tableName}});
    transaction.createTable(m_alias, layout);
    store::Table table(transaction, m_alias, layout.tableName);
    table.open();
    // Protected before the first row goes in: personal data never reaches the server plain.
    if (shouldProtect(layout.tableName)) {
        // Protection comes before the first row, inside the same transaction.
        table.protectInTransaction(m_options.protectionPassword);
        report.protectedInTarget = true;
    }
    writeRows(table, source, rowProgress());
    // A difference throws before the commit, so commit() is never reached.
    verify(table, source, report, QStringLiteral("nothing was committed"));
    transaction.commit();
}

// A server table with its rows, copied into a table file of the run's backup
// directory; a protected one's copy is protected while still empty. The
// run's own session makes it, hardened as it is, so the copy opens where
// the table did.
QString ParadoxImport::backUpFromServer(const QString& tableName)
{
    store::Table old(m_session, m_alias, tableName);
    // A table missing on the server gives an empty backup path.
    if (!old.exists())
        return {};
    old.open();
    m_session.setAlias(kBackupAlias, backupDirectory());
    store::Table copy(m_session, kBackupAlias, tableName);
    // The copy gets the old table's layout, and is protected before any row goes in.
    copy.create(store::layoutOf(old));
    if (old.isProtected()) {
        // The import's own password is used first, then the session's first known one; value(0)
        // gives an empty string when there is none.
        const QString password = m_options.protectionPassword.isEmpty() ? m_session.passwords().value(0)
                                                                         : m_options.protectionPassword;
        if (password.isEmpty())
            throw UserError(QStringLiteral("%1 is protected, and no password protects its backup.").arg(tableName));
        copy.openExclusive();
        copy.restructure(password);
    }
    store::Transaction transaction(m_session, {{kBackupAlias, tableName}});
    store::Table rows(transaction, kBackupAlias, tableName);
    rows.open();
    // Rows are copied in the old table's order, field by field, under one transaction on the
    // backup alias.
    for (old.first(); !old.eof(); old.next()) {
        rows.append();
        for (int i = 0; i < static_cast<int>(old.fields().size()); ++i)
            rows.setValue(i, old.value(i));
        rows.post();
    }
    transaction.commit();
    // This path goes into the report as where the replaced table was copied.
    return m_session.tablePath(kBackupAlias, tableName);
}

} // namespace vigilo::tools
