#include "tools/ParadoxExport.h"

#include "platform/Codec.h"
#include "platform/Dates.h"
#include "platform/Error.h"
#include "store/ParadoxTable.h"
#include "store/Table.h"
#include "tools/ParadoxImport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

extern "C" {
#include <paradox.h>
}

#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vigilo::tools {
namespace {

using store::FieldDef;
using store::FieldType;
using store::Value;

constexpr qint64 kParadoxDayZero = 1721425;
constexpr int kMaxAlphaWidth = 255;
// The in-record part of a memo field; the rest goes into the memo file.
constexpr int kMemoFieldBytes = 40;
// A child that writes no row for this long is taken for hung.
constexpr int kChildSilenceMs = 120000;

struct PxFieldOf {
    char type = pxfAlpha;
    int bytes = 0;
};

PxFieldOf paradoxFieldOf(const FieldDef& def)
{
    switch (def.type) {
    case FieldType::Alpha:
        if (def.width > 0 && def.width <= kMaxAlphaWidth)
            return {pxfAlpha, def.width};
        return {pxfMemoBLOb, kMemoFieldBytes};
    case FieldType::Logical:
        return {pxfLogical, 1};
    case FieldType::Date:
        return {pxfDate, 4};
    case FieldType::Integer:
        return {pxfLong, 4};
    case FieldType::AutoInc:
        return {pxfAutoInc, 4};
    case FieldType::Memo:
        return {pxfMemoBLOb, kMemoFieldBytes};
    }
    return {pxfMemoBLOb, kMemoFieldBytes};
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

// Puts one engine value into its place in a record; an empty string when it fits, else why not.
std::string putValue(pxdoc_t* doc, char* at, const FieldDef& def, const PxFieldOf& px, const Value& v)
{
    if (isBlank(def, v))
        return {};
    switch (px.type) {
    case pxfAlpha: {
        const QByteArray bytes = platform::toCp1250(QString::fromStdString(v.text));
        std::memcpy(at, bytes.constData(), static_cast<size_t>(std::min<qsizetype>(bytes.size(), px.bytes)));
        return {};
    }
    case pxfMemoBLOb: {
        QByteArray bytes = platform::toCp1250(QString::fromStdString(v.text));
        if (PX_put_data_blob(doc, at, px.bytes, bytes.data(), static_cast<int>(bytes.size())) < 0)
            return "the memo of field " + def.name.toStdString() + " cannot be written";
        return {};
    }
    case pxfLogical:
        *at = static_cast<char>(0x80 | (v.number ? 1 : 0));
        return {};
    case pxfDate: {
        const qint64 day = platform::Dates::fromDays(v.number).toJulianDay() - kParadoxDayZero;
        PX_put_data_long(doc, at, 4, static_cast<int>(day));
        return {};
    }
    default:
        if (v.number < INT32_MIN || v.number > INT32_MAX)
            return "field " + def.name.toStdString() + " holds " + std::to_string(v.number)
                + ", beyond a Paradox long integer";
        PX_put_data_long(doc, at, 4, static_cast<int>(v.number));
        return {};
    }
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
        pxdoc_t* doc = PX_new();
        const int n = static_cast<int>(defs.size());
        auto* fields = static_cast<pxfield_t*>(doc->malloc(doc, sizeof(pxfield_t) * static_cast<size_t>(n), "fields"));
        std::vector<PxFieldOf> px;
        bool memos = false;
        for (int i = 0; i < n; ++i) {
            px.push_back(paradoxFieldOf(defs[static_cast<size_t>(i)]));
            const QByteArray name = platform::toCp1250(defs[static_cast<size_t>(i)].name);
            fields[i].px_fname = static_cast<char*>(doc->malloc(doc, static_cast<size_t>(name.size()) + 1, "name"));
            std::memcpy(fields[i].px_fname, name.constData(), static_cast<size_t>(name.size()) + 1);
            fields[i].px_ftype = px.back().type;
            fields[i].px_flen = px.back().bytes;
            fields[i].px_fdc = 0;
            memos = memos || px.back().type == pxfMemoBLOb;
        }
        if (PX_create_file(doc, fields, n, QFile::encodeName(dbPath).constData(), pxfFileTypNonIndexDB) < 0)
            return fail("pxlib cannot create the table", 2);
        PX_set_parameter(doc, "tablename", QFile::encodeName(tableName).constData());
        if (PX_set_value(doc, "codepage", static_cast<float>(ParadoxExport::kCodePage)) < 0)
            return fail("pxlib cannot set the code page", 3);
        if (memos && PX_set_blob_file(doc, QFile::encodeName(mbPath).constData()) < 0)
            return fail("pxlib cannot create the memo file", 4);
        std::vector<char> record(static_cast<size_t>(PX_get_recordsize(doc)));
        for (table.first(); !table.eof(); table.next()) {
            std::fill(record.begin(), record.end(), 0);
            int offset = 0;
            for (int i = 0; i < n; ++i) {
                const std::string problem =
                    putValue(doc, record.data() + offset, defs[static_cast<size_t>(i)], px[static_cast<size_t>(i)], table.value(i));
                if (!problem.empty())
                    return fail(problem, 5);
                offset += px[static_cast<size_t>(i)].bytes;
            }
            if (PX_put_record(doc, record.data()) < 0)
                return fail("pxlib cannot write a record", 6);
        }
        PX_close(doc);
        PX_delete(doc);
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

// Reads the written file with our reader and counts, per field, the values that differ.
QStringList compareWritten(store::Table& table, const QString& dbPath, qint64& rows, qint64& differences)
{
    store::ParadoxTable written(dbPath);
    written.open();
    const auto& defs = table.fields();
    if (written.fields().size() != defs.size())
        return {QStringLiteral("the written table has %1 fields").arg(written.fields().size())};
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
    rows = written.recordsRead();
    for (; !table.eof(); table.next()) {
        for (qint64& d : perField)
            ++d;
    }
    QStringList differing;
    for (size_t i = 0; i < perField.size(); ++i) {
        differences += perField[i];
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
    if (m_session.isOnServer(m_alias))
        throw UserError(QStringLiteral("The tables of %1 are on a database server; export-paradox reads table files.")
                            .arg(m_alias));
    if (!QDir().mkpath(targetDirectory))
        throw UserError(QStringLiteral("The directory %1 cannot be made.").arg(targetDirectory));
    removeStaleParadoxScratch(targetDirectory);
    const QStringList tables = QDir(m_session.directoryOf(m_alias))
                                   .entryList({QStringLiteral("*.db")}, QDir::Files | QDir::NoSymLinks, QDir::Name);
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

void ParadoxExport::exportTable(const QString& tableName, const QString& targetDirectory, bool replace,
                                ParadoxExportReport& report)
{
    const QString stem = QFileInfo(tableName).completeBaseName();
    const QString oldDb = existingFile(targetDirectory, stem + QStringLiteral(".DB"));
    if (!oldDb.isEmpty() && !replace)
        throw UserError(QStringLiteral("%1 exists already; --replace replaces it.").arg(oldDb));
    QTemporaryDir scratch(paradoxScratchPattern(targetDirectory));
    if (!scratch.isValid())
        throw UserError(QStringLiteral("No scratch directory can be made in %1.").arg(targetDirectory));
    const QString db = scratch.filePath(stem + QStringLiteral(".DB"));
    const QString mb = scratch.filePath(stem + QStringLiteral(".MB"));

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
        ::_exit(writeTable(m_session, m_alias, tableName, db, mb, pipeEnds[1]));
    }
    ::close(pipeEnds[1]);
    const QString failure = awaitChild(child, pipeEnds[0]);
    ::close(pipeEnds[0]);
    if (!failure.isEmpty())
        throw UserError(QStringLiteral("%1: %2.").arg(tableName, failure));

    store::Table table(m_session, m_alias, tableName);
    table.open();
    report.fields = static_cast<int>(table.fields().size());
    const QStringList differing = compareWritten(table, db, report.rows, report.differences);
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
