#include "tools/ParadoxExport.h"

#include "formats/ParadoxTable.h"
#include "formats/ParadoxWriter.h"
#include "platform/Dates.h"
#include "platform/Error.h"
#include "platform/ScratchDirectory.h"
#include "store/Table.h"
#include "store/server/PgTable.h"
#include "tools/ParadoxImport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <optional>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vigilo::tools {
namespace {

using store::FieldDef;
using store::FieldType;
using store::Value;
using PxType = formats::ParadoxTable::Type;

// The in-record part of a memo field; the rest goes into the memo file.
constexpr int kMemoFieldBytes = 40;
// A child that writes no row for this long is taken for hung.
constexpr int kChildSilenceMs = 120000;

// A field as the Paradox table has it, and whether it belongs to the key.
struct PxFieldOf {
    PxType type = PxType::Alpha;
    int bytes = 0;
    int decimals = 0; // digits after the point of a BCD field
    bool key = false;
};

[[noreturn]] void unfit(const FieldDef& def, const QString& why)
{
    throw UserError(QStringLiteral("field %1 %2").arg(def.name, why));
}

// The engine field kind an import makes of each Paradox type.
enum class Kind { Text, Integer, Date, Logical };

Kind engineKind(FieldType type)
{
    switch (type) {
    case FieldType::Integer:
    case FieldType::AutoInc:
        return Kind::Integer;
    case FieldType::Date:
        return Kind::Date;
    case FieldType::Logical:
        return Kind::Logical;
    case FieldType::Alpha:
    case FieldType::Memo:
        break;
    }
    return Kind::Text;
}

// The field as the Paradox table it was imported from had it.
PxFieldOf fieldOfOrigin(const FieldDef& def, const store::ParadoxOrigin& origin)
{
    if (!formats::ParadoxTable::isKnownType(origin.type))
        unfit(def, QStringLiteral("has the unknown Paradox type %1").arg(origin.type));
    const auto type = static_cast<PxType>(origin.type);
    const int fixed = formats::ParadoxTable::fixedSize(type);
    if (engineKind(engineFieldOf({def.name, type, fixed}, false).type) != engineKind(def.type))
        unfit(def, QStringLiteral("is no longer of its Paradox type %1").arg(origin.type));
    // A BCD's size in the origin is its digits after the point; its bytes are fixed.
    const bool bcd = type == PxType::Bcd;
    PxFieldOf px{type, bcd ? fixed : origin.size, bcd ? origin.size : 0, origin.key};
    formats::ParadoxWriter::checkField({def.name, px.type, px.bytes, px.decimals});
    return px;
}

// A field without origin: the nearest Paradox type of its engine type.
PxFieldOf paradoxFieldOf(const FieldDef& def)
{
    if (def.origin)
        return fieldOfOrigin(def, *def.origin);
    switch (def.type) {
    case FieldType::Alpha:
        if (def.width > 0 && def.width <= formats::ParadoxWriter::kMaxAlphaBytes)
            return {PxType::Alpha, def.width};
        return {PxType::Memo, kMemoFieldBytes};
    case FieldType::Logical:
        return {PxType::Logical, 1};
    case FieldType::Date:
        return {PxType::Date, 4};
    case FieldType::Integer:
        return {PxType::Long, 4};
    case FieldType::AutoInc:
        return {PxType::AutoInc, 4};
    case FieldType::Memo:
        return {PxType::Memo, kMemoFieldBytes};
    }
    return {PxType::Memo, kMemoFieldBytes};
}

// The number of leading key fields; a key field after one that is none cannot be a Paradox key.
int keyFieldsOf(const std::vector<FieldDef>& defs, const std::vector<PxFieldOf>& px)
{
    int keys = 0;
    while (keys < static_cast<int>(px.size()) && px[static_cast<size_t>(keys)].key)
        ++keys;
    for (size_t i = static_cast<size_t>(keys); i < px.size(); ++i) {
        if (px[i].key)
            unfit(defs[i], QStringLiteral("belongs to the key but follows a field that does not"));
    }
    return keys;
}

// The table's code page: as the source had it, else Windows-1250.
int codePageOf(const std::vector<FieldDef>& defs)
{
    for (const FieldDef& def : defs) {
        if (def.origin && def.origin->codePage > 0)
            return def.origin->codePage;
    }
    return ParadoxExport::kCodePage;
}

// The Paradox table an engine table goes back as.
formats::ParadoxWriter::Layout layoutOf(const std::vector<FieldDef>& defs)
{
    std::vector<PxFieldOf> px;
    formats::ParadoxWriter::Layout layout;
    for (const FieldDef& def : defs) {
        px.push_back(paradoxFieldOf(def));
        layout.fields.push_back({def.name, px.back().type, px.back().bytes, px.back().decimals});
    }
    layout.keyFields = keyFieldsOf(defs, px);
    layout.codePage = codePageOf(defs);
    return layout;
}

// Empty text and the empty date are the blank of a Paradox field.
bool isBlank(const FieldDef& def, const Value& v)
{
    return v.kind == Value::Kind::Null || (v.kind == Value::Kind::Text && v.text.empty())
        || (def.type == FieldType::Date && v.kind == Value::Kind::Integer && v.number == 0);
}

Value normalized(const FieldDef& def, const Value& v)
{
    return isBlank(def, v) ? Value{} : v;
}

bool sameValue(const Value& a, const Value& b)
{
    if (a.kind != b.kind)
        return false;
    if (a.kind == Value::Kind::Integer)
        return a.number == b.number;
    return a.kind == Value::Kind::Null || a.text == b.text;
}

QByteArray decodedBytes(const FieldDef& def, const Value& v)
{
    const auto decoded = QByteArray::fromBase64Encoding(QByteArray::fromStdString(v.text),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        unfit(def, QStringLiteral("holds no Base64 of bytes"));
    return *decoded;
}

// An engine value as the Paradox field holds it: the way back of engineValueOf.
formats::ParadoxValue paradoxValueOf(const FieldDef& def, PxType type, const Value& v)
{
    using Kind = formats::ParadoxValue::Kind;
    formats::ParadoxValue out;
    if (isBlank(def, v))
        return out;
    const QString text = v.kind == Value::Kind::Text ? QString::fromStdString(v.text) : QString();
    switch (type) {
    case PxType::Alpha:
    case PxType::Memo:
    case PxType::Bcd:
        out.kind = Kind::Text;
        out.text = text;
        break;
    case PxType::Binary:
    case PxType::FormattedMemo:
    case PxType::Ole:
    case PxType::Graphic:
    case PxType::Bytes:
        out.kind = Kind::Bytes;
        out.bytes = decodedBytes(def, v);
        break;
    case PxType::Logical:
        out.kind = Kind::Integer;
        out.integer = v.number ? 1 : 0;
        break;
    case PxType::Date:
        out.kind = Kind::Integer;
        out.integer = platform::Dates::fromDays(v.number).toJulianDay() - kParadoxDayZero;
        break;
    case PxType::Money:
    case PxType::Number: {
        bool ok = false;
        out.kind = Kind::Real;
        out.real = text.toDouble(&ok);
        if (!ok)
            unfit(def, QStringLiteral("holds \"%1\", no number").arg(text));
        break;
    }
    case PxType::Time: {
        const std::optional<qint64> ms = timeOfText(text);
        if (!ms)
            unfit(def, QStringLiteral("holds \"%1\", no time").arg(text));
        out.kind = Kind::Integer;
        out.integer = *ms;
        break;
    }
    case PxType::Timestamp: {
        const std::optional<double> ms = timestampOfText(text);
        if (!ms)
            unfit(def, QStringLiteral("holds \"%1\", no timestamp").arg(text));
        out.kind = Kind::Real;
        out.real = *ms;
        break;
    }
    case PxType::Short:
    case PxType::Long:
    case PxType::AutoInc:
        out.kind = Kind::Integer;
        out.integer = v.number;
        break;
    }
    return out;
}

// The child's work: the table written with pxlib. Its exit status says whether
// that went well; a reason goes down the pipe.
int writeTable(store::Session& session, const QString& alias, const QString& tableName, const QString& dbPath,
               const QString& mbPath, int reasons)
{
    auto fail = [reasons](const std::string& reason, int status) {
        [[maybe_unused]] const ssize_t written = ::write(reasons, reason.data(), reason.size());
        return status;
    };
    try {
        store::Table table(session, alias, tableName);
        table.open();
        const std::vector<FieldDef> defs = table.fields();
        const formats::ParadoxWriter::Layout layout = layoutOf(defs);
        formats::ParadoxWriter writer(dbPath, mbPath, tableName, layout);
        std::vector<formats::ParadoxValue> values(defs.size());
        for (table.first(); !table.eof(); table.next()) {
            for (size_t i = 0; i < defs.size(); ++i)
                values[i] = paradoxValueOf(defs[i], layout.fields[i].type, table.value(static_cast<int>(i)));
            writer.append(values);
        }
        writer.close();
        return 0;
    } catch (const UserError& error) {
        return fail(error.message().toStdString(), 7);
    }
}

// Waits for the child, reading its reason; a child silent too long is stopped.
QString awaitChild(pid_t child, int reasons)
{
    QByteArray reason;
    pollfd fd{reasons, POLLIN, 0};
    for (;;) {
        const int ready = ::poll(&fd, 1, kChildSilenceMs);
        if (ready == 0) {
            ::kill(child, SIGKILL);
            break;
        }
        char buffer[512];
        const ssize_t got = ::read(reasons, buffer, sizeof buffer);
        if (got <= 0)
            break;
        if (reason.size() < 4096)
            reason.append(buffer, got);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
        return {};
    if (!WIFEXITED(status))
        return QStringLiteral("the Paradox writer stopped (signal %1)").arg(WTERMSIG(status));
    return reason.isEmpty() ? QStringLiteral("the Paradox writer failed (%1)").arg(WEXITSTATUS(status))
                            : QString::fromUtf8(reason);
}

// What of the fields, key and code page pxlib did not write as asked.
QStringList writtenLayoutProblems(const formats::ParadoxTable& written, const std::vector<FieldDef>& defs)
{
    QStringList problems;
    const formats::ParadoxWriter::Layout asked = layoutOf(defs);
    for (size_t i = 0; i < defs.size(); ++i) {
        const formats::ParadoxTable::Field& f = written.fields()[i];
        const formats::ParadoxTable::Field& a = asked.fields[i];
        if (f.type != a.type || f.size != a.size || f.decimals != a.decimals)
            problems << QStringLiteral("field %1 was written as type %2 of %3 bytes")
                            .arg(defs[i].name)
                            .arg(static_cast<int>(f.type))
                            .arg(f.size);
    }
    if (written.keyFields() != asked.keyFields)
        problems << QStringLiteral("the written table has %1 key fields").arg(written.keyFields());
    if (written.codePage() != asked.codePage)
        problems << QStringLiteral("the written table has the code page %1").arg(written.codePage());
    return problems;
}

// Reads the written file with our reader and counts, per field, the values that differ.
QStringList compareWritten(store::Table& table, const QString& dbPath, ParadoxExportReport& report)
{
    formats::ParadoxTable written(dbPath);
    written.open();
    report.codePage = written.codePage();
    const auto& defs = table.fields();
    if (written.fields().size() != defs.size())
        return {QStringLiteral("the written table has %1 fields").arg(written.fields().size())};
    QStringList wrong = writtenLayoutProblems(written, defs);
    if (!wrong.isEmpty())
        return wrong;
    std::vector<qint64> perField(defs.size(), 0);
    table.first();
    while (written.next()) {
        for (size_t i = 0; i < defs.size(); ++i) {
            const Value back = engineValueOf(written.fields()[i], written.value(static_cast<int>(i)));
            const Value mine = normalized(defs[i], table.eof() ? Value{} : table.value(static_cast<int>(i)));
            if (table.eof() || !sameValue(normalized(defs[i], back), mine))
                ++perField[i];
        }
        if (!table.eof())
            table.next();
    }
    report.rows = written.recordsRead();
    for (; !table.eof(); table.next()) {
        for (qint64& d : perField)
            ++d;
    }
    QStringList differing;
    for (size_t i = 0; i < perField.size(); ++i) {
        report.differences += perField[i];
        if (perField[i] > 0)
            differing << QStringLiteral("%1 (%2)").arg(defs[i].name).arg(perField[i]);
    }
    return differing;
}

void moveInto(const QString& built, const QString& target)
{
    if (::rename(QFile::encodeName(built).constData(), QFile::encodeName(target).constData()) != 0)
        throw UserError(QStringLiteral("%1 cannot be moved to %2.").arg(built, target));
}

QString existingFile(const QString& directory, const QString& name)
{
    for (const QString& entry : QDir(directory).entryList(QDir::Files)) {
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return QDir(directory).filePath(entry);
    }
    return {};
}

// The primary index (.PX) and secondary indexes (.Xnn, .Ynn) of a replaced
// table describe its old rows; left beside the new table they would be taken
// for its indexes.
void removeIndexesOf(const QString& directory, const QString& stem)
{
    static const QRegularExpression indexSuffix(QStringLiteral("^(PX|[XY][0-9A-F]{2})$"),
                                                QRegularExpression::CaseInsensitiveOption);
    for (const QFileInfo& entry : QDir(directory).entryInfoList(QDir::Files | QDir::NoSymLinks)) {
        if (entry.completeBaseName().compare(stem, Qt::CaseInsensitive) == 0
            && indexSuffix.match(entry.suffix()).hasMatch())
            QFile::remove(entry.filePath());
    }
}

} // namespace

ParadoxExport::ParadoxExport(store::Session& session, QString alias, Progress progress)
    : m_session(session), m_alias(std::move(alias)), m_progress(std::move(progress))
{
}

std::vector<ParadoxExportReport> ParadoxExport::run(const QString& targetDirectory, bool replace)
{
    if (!QDir().mkpath(targetDirectory))
        throw UserError(QStringLiteral("The directory %1 cannot be made.").arg(targetDirectory));
    removeStaleParadoxScratch(targetDirectory);
    const QStringList tables = tablesOfAlias();
    std::vector<ParadoxExportReport> reports;
    for (qsizetype i = 0; i < tables.size(); ++i) {
        ParadoxExportReport report;
        report.tableName = tables[i];
        if (m_progress)
            m_progress(QStringLiteral("table %1 of %2: %3").arg(i + 1).arg(tables.size()).arg(tables[i]));
        QElapsedTimer timer;
        timer.start();
        try {
            exportTable(tables[i], targetDirectory, replace, report);
        } catch (const UserError& error) {
            report.failure = error.message();
        }
        report.milliseconds = timer.elapsed();
        reports.push_back(report);
    }
    return reports;
}

QStringList ParadoxExport::tablesOfAlias() const
{
    if (m_session.isOnServer(m_alias)) {
        const store::pg::Lease conn = m_session.sharedServer(m_alias);
        return store::PgTable::tableNames(conn.get(), m_session.schemaOf(m_alias));
    }
    return QDir(m_session.directoryOf(m_alias))
        .entryList({QStringLiteral("*.db")}, QDir::Files | QDir::NoSymLinks, QDir::Name);
}

void ParadoxExport::exportTable(const QString& tableName, const QString& targetDirectory, bool replace,
                                ParadoxExportReport& report)
{
    const QString stem = QFileInfo(tableName).completeBaseName();
    const QString oldDb = existingFile(targetDirectory, stem + QStringLiteral(".DB"));
    if (!oldDb.isEmpty() && !replace)
        throw UserError(QStringLiteral("%1 exists already; --replace replaces it.").arg(oldDb));
    const platform::ScratchDirectory scratch(targetDirectory, platform::kParadoxScratch);
    if (!scratch.isValid())
        throw UserError(QStringLiteral("No scratch directory can be made in %1.").arg(targetDirectory));
    const QString db = QDir(scratch.path()).filePath(stem + QStringLiteral(".DB"));
    const QString mb = QDir(scratch.path()).filePath(stem + QStringLiteral(".MB"));

    int pipeEnds[2];
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0)
        throw UserError(QStringLiteral("No pipe for the Paradox writer."));
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(pipeEnds[0]);
        ::close(pipeEnds[1]);
        throw UserError(QStringLiteral("The Paradox writer cannot be started."));
    }
    if (child == 0) {
        ::close(pipeEnds[0]);
        // The parent's connections to a server stay the parent's: a copy of the session makes its own.
        store::Session own = m_session;
        ::_exit(writeTable(own, m_alias, tableName, db, mb, pipeEnds[1]));
    }
    ::close(pipeEnds[1]);
    const QString failure = awaitChild(child, pipeEnds[0]);
    ::close(pipeEnds[0]);
    if (!failure.isEmpty())
        throw UserError(QStringLiteral("%1: %2.").arg(tableName, failure));

    store::Table table(m_session, m_alias, tableName);
    table.open();
    report.fields = static_cast<int>(table.fields().size());
    const QStringList differing = compareWritten(table, db, report);
    table.close();
    if (!differing.isEmpty())
        throw UserError(QStringLiteral("%1: values read back differ in %2; nothing was written.")
                            .arg(tableName, differing.join(QStringLiteral(", "))));
    // The memo file first: a table is never in place without the memos it points into.
    const QString oldMb = existingFile(targetDirectory, stem + QStringLiteral(".MB"));
    const bool hasMemos = QFileInfo::exists(mb);
    if (hasMemos)
        moveInto(mb, oldMb.isEmpty() ? QDir(targetDirectory).filePath(stem + QStringLiteral(".MB")) : oldMb);
    moveInto(db, oldDb.isEmpty() ? QDir(targetDirectory).filePath(stem + QStringLiteral(".DB")) : oldDb);
    if (!hasMemos && !oldMb.isEmpty())
        QFile::remove(oldMb);
    if (!oldDb.isEmpty())
        removeIndexesOf(targetDirectory, stem);
}

} // namespace vigilo::tools
