/*
 * Moves one order between two data places through a line-based transfer file. OrderTransferFile
 * holds, for each of the four blocks (intake, overview, TS_V, TS_X), a number line and one value
 * line per carried field, with a marker line before every block but the first; lines() and
 * fromLines() turn this into text, escaping line breaks with DLE. TransferWriter reads the source
 * order's rows, fills the file and stages it in an IMPORT directory, together with photographs
 * and, for an Internet transfer, the note and scans. TransferReader converts and checks the whole
 * file and every received name before it installs any file, then writes each block's row inside a
 * transaction and removes the files it newly created if anything fails. TransferValue converts
 * field values to and from line text, and TransferNames handles the _PREV names that staged
 * photographs travel under.
 */
#include "orders/OrderTransferFile.h"

#include "orders/OrderFileNames.h"
#include "orders/OrderNumber.h"
#include "orders/PendingFileWork.h"
#include "orders/TransferTexts.h"
#include "platform/Codec.h"
#include "platform/Dates.h"
#include "platform/Error.h"
#include "platform/Paths.h"
#include "platform/SafeFiles.h"
#include "platform/TextFile.h"
#include "store/OrderLayouts.h"
#include "store/OrderRecords.h"
#include "store/Table.h"
#include "store/Transaction.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <stdlib.h>

namespace vigilo::orders {

using environment::Language;
using platform::Paths::findExisting;
using platform::Paths::resolve;
using store::FieldDef;
using store::FieldType;
using store::OrderRecords::fileForm;
using store::Table;

namespace {

// A file beyond the size of any order, said in the user's language.
UserError tooLarge(const QString& path, Language language)
{
    // The limit is shown in whole mebibytes, rounded down by the integer division.
    return UserError(texts::kTransferFileTooLarge.in(language)
                         .arg(QDir::toNativeSeparators(path))
                         .arg(kMaxTransferFileBytes / (1024 * 1024)));
}

const QString kOrderField = QStringLiteral("CIS_ZAK");
const QString kPoradiField = QStringLiteral("PORADI");
const QString kPhotoField = QStringLiteral("FOTKY");
// Lead character of the escapes in escapeValue; a DLE that is part of a value is written doubled,
// so it is never taken for an escape.
const QChar kEscape(0x10); // DLE

// File order of the blocks. Every walk over the file (lineCount, numberLineOf, lines, fromLines,
// the writer and the reader) follows this array, so reordering it changes the file format.
constexpr TransferBlock kBlocks[] = {TransferBlock::Prijeti, TransferBlock::Prehledy, TransferBlock::TSvyb,
                                     TransferBlock::TScheck};

// Only FOTKY in the overview block is the photo slot, matched case-insensitively; its line is
// filled from staged photographs rather than from the row.
bool isPhotoSlot(TransferBlock block, const FieldDef& def)
{
    return block == TransferBlock::Prehledy && def.name.compare(kPhotoField, Qt::CaseInsensitive) == 0;
}

} // namespace

// ---------------------------------------------------------------- the file

OrderTransferFile::OrderTransferFile(TransferLayout layout) : m_layout(layout)
{
    // One empty value per carried field, so an index from positionOf is always in range of
    // m_values for the same layout.
    for (TransferBlock block : kBlocks) {
        const auto count = carriedFields(block, layout).size();
        QStringList values;
        values.reserve(static_cast<qsizetype>(count));
        for (size_t i = 0; i < count; ++i)
            values << QString();
        m_values[index(block)] = values;
    }
}

// The intake block has a number line plus its fields; each later block also has a marker line.
// Example: with 10 intake fields and 5 in each other block, 11 + 3 × 7 = 32 lines.
int OrderTransferFile::lineCount(TransferLayout layout)
{
    int lines = 0;
    for (TransferBlock block : kBlocks)
        lines += (block == TransferBlock::Prijeti ? 1 : 2) + static_cast<int>(carriedFields(block, layout).size());
    return lines;
}

// TScheck leaves the switch and is answered after it, so every path returns a layout.
const store::TableLayout& OrderTransferFile::tableOf(TransferBlock block)
{
    switch (block) {
    case TransferBlock::Prijeti:
        return store::layouts::prijeti();
    case TransferBlock::Prehledy:
        return store::layouts::prehledy();
    case TransferBlock::TSvyb:
        return store::layouts::tsVyb();
    case TransferBlock::TScheck:
        break;
    }
    return store::layouts::tsCheck();
}

namespace {

// CIS_ZAK travels in the block's number line, and PORADI is assigned by the receiver (see
// writeRow), so neither gets a value line. The maintenance layout also drops the photo slot, which
// gives its overview block one line fewer.
std::vector<FieldDef> fieldsCarried(TransferBlock block, TransferLayout layout)
{
    std::vector<FieldDef> fields;
    for (const FieldDef& def : OrderTransferFile::tableOf(block).fields) {
        if (def.name.compare(kPoradiField, Qt::CaseInsensitive) == 0
            || def.name.compare(kOrderField, Qt::CaseInsensitive) == 0)
            continue;
        if (layout == TransferLayout::Maintenance && isPhotoSlot(block, def))
            continue;
        fields.push_back(def);
    }
    return fields;
}

} // namespace

const std::vector<FieldDef>& OrderTransferFile::carriedFields(TransferBlock block, TransferLayout layout)
{
    // The table layouts are fixed while the program runs; every value looked
    // up by name walks these lists, so they are made once.
    using Blocks = std::array<std::vector<FieldDef>, kTransferBlocks>;
    // Index 0 holds the Transfer layout and index 1 the Maintenance layout. A function-local
    // static is initialised once, even across threads, and the returned references stay valid for
    // the whole run.
    static const std::array<Blocks, 2> carried = [] {
        std::array<Blocks, 2> all;
        for (TransferBlock b : kBlocks) {
            all[0][index(b)] = fieldsCarried(b, TransferLayout::Transfer);
            all[1][index(b)] = fieldsCarried(b, TransferLayout::Maintenance);
        }
        return all;
    }();
    return carried[layout == TransferLayout::Transfer ? 0 : 1][index(block)];
}

// The marker is the block's name followed by 60 asterisks. fromLines skips markers by position and
// never reads their text.
QString OrderTransferFile::markerOf(TransferBlock block)
{
    const QString stars(60, QLatin1Char('*'));
    switch (block) {
    case TransferBlock::Prijeti:
        return {};
    case TransferBlock::Prehledy:
        return QStringLiteral("Prehledy") + stars;
    case TransferBlock::TSvyb:
        return QStringLiteral("TS_V") + stars;
    case TransferBlock::TScheck:
        break;
    }
    return QStringLiteral("TS_X") + stars;
}

int OrderTransferFile::numberLineOf(TransferBlock block) const
{
    int line = 1;
    for (TransferBlock b : kBlocks) {
        if (b == block)
            return line;
        line += static_cast<int>(m_values[index(b)].size()) + 2; // fields, marker, next number line
    }
    return line;
}

// Case-insensitive lookup in the layout's carried fields; -1 when this layout does not carry the
// field.
qsizetype OrderTransferFile::positionOf(TransferBlock block, const QString& field) const
{
    const auto& fields = carriedFields(block, m_layout);
    for (size_t i = 0; i < fields.size(); ++i) {
        if (fields[i].name.compare(field, Qt::CaseInsensitive) == 0)
            return static_cast<qsizetype>(i);
    }
    return -1;
}

int OrderTransferFile::lineOf(TransferBlock block, const QString& field) const
{
    const qsizetype position = positionOf(block, field);
    return position < 0 ? 0 : numberLineOf(block) + 1 + static_cast<int>(position);
}

// The maintenance layout has no photo slot, so it reports 0.
int OrderTransferFile::photoLine() const
{
    return m_layout == TransferLayout::Transfer ? lineOf(TransferBlock::Prehledy, kPhotoField) : 0;
}

// The same number goes into every block; a local read then requires that all of them equal the
// receiving number.
void OrderTransferFile::setNumber(const QString& number)
{
    m_numbers.fill(number);
}

// QStringList::value gives an empty string for an out-of-range index, and a field that is not
// carried also gives an empty string.
QString OrderTransferFile::value(TransferBlock block, const QString& field) const
{
    const qsizetype position = positionOf(block, field);
    return position < 0 ? QString() : m_values[index(block)].value(position);
}

// A field that is not carried is ignored without an error.
void OrderTransferFile::setValue(TransferBlock block, const QString& field, const QString& text)
{
    const qsizetype position = positionOf(block, field);
    if (position >= 0 && position < m_values[index(block)].size())
        m_values[index(block)][position] = text;
}

// Empty in the maintenance layout, which has no photo slot.
QString OrderTransferFile::photoList() const
{
    return m_layout == TransferLayout::Transfer ? value(TransferBlock::Prehledy, kPhotoField) : QString();
}

// Does nothing in the maintenance layout.
void OrderTransferFile::setPhotoList(const QString& line)
{
    if (m_layout == TransferLayout::Transfer)
        setValue(TransferBlock::Prehledy, kPhotoField, line);
}

// Numbers and values are escaped so that each one stays on a single line; markers hold no line
// breaks and are written as they are.
QStringList OrderTransferFile::lines() const
{
    QStringList out;
    for (TransferBlock block : kBlocks) {
        if (block != TransferBlock::Prijeti)
            out << markerOf(block);
        out << escapeValue(m_numbers[index(block)]);
        for (const QString& value : m_values[index(block)])
            out << escapeValue(value);
    }
    return out;
}

// Values are assigned by position alone, which is only sound because the count has been checked
// first. Example: expected 32, and 34 lines whose last two are empty, gives used = 32 and is
// accepted; 33 lines with a non-empty last line are rejected as 33 against 32.
OrderTransferFile OrderTransferFile::fromLines(const QStringList& lines, TransferLayout layout,
                                               const QString& fileName, Language language)
{
    OrderTransferFile file(layout);
    const int expected = lineCount(layout);
    // A file ended by blank lines is read as far as the layout goes.
    qsizetype used = lines.size();
    while (used > expected && lines[used - 1].isEmpty())
        --used;
    if (used != expected)
        throw UserError(texts::kTransferFileLineCount.in(language).arg(fileName).arg(used).arg(expected));
    qsizetype pos = 0;
    for (TransferBlock block : kBlocks) {
        if (block != TransferBlock::Prijeti)
            ++pos; // marker lines are skipped by position
        file.m_numbers[index(block)] = unescapeValue(lines[pos++]);
        QStringList& values = file.m_values[index(block)];
        for (qsizetype i = 0; i < values.size(); ++i)
            values[i] = unescapeValue(lines[pos++]);
    }
    return file;
}

// Reads with the byte cap and the layout's line count. An oversized file surfaces as a UserError
// in the user's language instead of the platform exception.
std::optional<platform::TextFile::Lines> OrderTransferFile::readLines(const QString& path, TransferLayout layout,
                                                                       Language language)
{
    try {
        return platform::TextFile::readLines(path, kMaxTransferFileBytes, lineCount(layout));
    } catch (const platform::TextFile::TooLarge&) {
        throw tooLarge(path, language);
    }
}

// Checks the count before fromLines repeats the check on head, so the message names the full
// native path.
OrderTransferFile OrderTransferFile::load(const QString& path, TransferLayout layout, Language language)
{
    const auto lines = readLines(path, layout, language);
    if (!lines)
        throw UserError(texts::kTransferFileNotOpened.in(language).arg(QDir::toNativeSeparators(path)));
    // A file ended by blank lines is read as far as the layout goes.
    const int expected = lineCount(layout);
    // With more lines than the layout, used is max(expected, filled). The file therefore passes
    // only when filled is not above the expected count.
    const qsizetype used = lines->count > expected ? std::max<qsizetype>(expected, lines->filled) : lines->count;
    if (used != expected)
        throw UserError(texts::kTransferFileLineCount.in(language).arg(QDir::toNativeSeparators(path)).arg(used).arg(expected));
    return fromLines(lines->head, layout, QDir::toNativeSeparators(path), language);
}

// Any write failure is re-raised with the target path and the underlying message.
void OrderTransferFile::save(const QString& path, Language language) const
{
    try {
        platform::TextFile::writeLines(path, lines());
    } catch (const UserError& error) {
        throw UserError(texts::kTransferFileNotWritten.in(language).arg(QDir::toNativeSeparators(path), error.message()));
    }
}

// Values without CR, LF or DLE come back unchanged. Otherwise CR becomes DLE r, LF becomes DLE n
// and DLE becomes DLE DLE; for example "a\r\nb" becomes a, DLE, r, DLE, n, b.
QString OrderTransferFile::escapeValue(const QString& value)
{
    if (!value.contains(QLatin1Char('\r')) && !value.contains(QLatin1Char('\n')) && !value.contains(kEscape))
        return value;
    QString out;
    out.reserve(value.size() + 8);
    for (const QChar c : value) {
        if (c == QLatin1Char('\r'))
            out += QString(kEscape) + QLatin1Char('r');
        else if (c == QLatin1Char('\n'))
            out += QString(kEscape) + QLatin1Char('n');
        else if (c == kEscape)
            out += QString(2, kEscape);
        else
            out += c;
    }
    return out;
}

// Reverses escapeValue. A DLE at the very end, or followed by anything other than r, n or DLE, is
// kept as it stands. Example: DLE DLE r decodes to DLE followed by a literal r, because the
// doubled DLE is consumed first.
QString OrderTransferFile::unescapeValue(const QString& line)
{
    if (!line.contains(kEscape))
        return line;
    QString out;
    out.reserve(line.size());
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (c != kEscape || i + 1 >= line.size()) {
            out += c;
            continue;
        }
        const QChar next = line[i + 1];
        if (next == QLatin1Char('r'))
            out += QLatin1Char('\r');
        else if (next == QLatin1Char('n'))
            out += QLatin1Char('\n');
        else if (next == kEscape)
            out += kEscape;
        else {
            out += c; // not one of ours: kept as it stands
            continue;
        }
        // Skips the second character of a recognised pair.
        ++i;
    }
    return out;
}

// ---------------------------------------------------------------- value forms

namespace TransferValue {

// What a missing row or field is written as. Dates are written in the empty-date form, which
// stored() reads back as Keep, so an empty date never overwrites the receiver's value.
QString writtenEmpty(const FieldDef& def)
{
    switch (def.type) {
    case FieldType::Logical:
        return QStringLiteral("0");
    case FieldType::Date:
        return platform::Dates::formatDate(platform::Dates::emptyDate());
    case FieldType::Integer:
    case FieldType::AutoInc:
        return QStringLiteral("0");
    case FieldType::Alpha:
    case FieldType::Memo:
        break;
    }
    return {};
}

// Logical values are written as -1 or 0, integers in decimal, and empty dates in the one
// empty-date form. Text and memo values are written as the row holds them.
QString written(const FieldDef& def, const store::RecordReader& row)
{
    switch (def.type) {
    case FieldType::Logical:
        return row.boolean(def.name) ? QStringLiteral("-1") : QStringLiteral("0");
    case FieldType::Date: {
        const QDate date = row.date(def.name);
        return platform::Dates::formatDate(platform::Dates::isEmptyDate(date) ? platform::Dates::emptyDate() : date);
    }
    case FieldType::Integer:
    case FieldType::AutoInc:
        return QString::number(row.integer(def.name));
    case FieldType::Alpha:
    case FieldType::Memo:
        break;
    }
    const QString text = row.text(def.name);
    // The records program leaves a bare line break in an untouched body memo.
    if (def.name.compare(QLatin1String("KAROSERIE"), Qt::CaseInsensitive) == 0 && text == QLatin1String("\r\n"))
        return {};
    return text;
}

// Any integer counts, with non-zero meaning true, so both "-1" and "1" give true; "True" and
// "False" are accepted in any case. Anything else gives nullopt, which stored() reports as
// Invalid.
std::optional<bool> parseFlag(const QString& line)
{
    const QString t = line.trimmed();
    bool ok = false;
    const qint64 number = t.toLongLong(&ok);
    if (ok)
        return number != 0;
    if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
        return true;
    if (t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
        return false;
    return std::nullopt;
}

// Invalid makes the reader stop with the line number, Keep leaves the field as the target row has
// it, and Store assigns value. A text or memo line is always stored, even when it is empty. An
// integer that does not fit qint64 fails toLongLong and is Invalid.
LineEffect stored(const FieldDef& def, const QString& line, store::Value& value)
{
    switch (def.type) {
    case FieldType::Logical: {
        const auto flag = parseFlag(line);
        if (!flag)
            return LineEffect::Invalid;
        value = store::Convert::fromBoolean(def, *flag);
        return LineEffect::Store;
    }
    case FieldType::Date: {
        const auto date = platform::Dates::parseDate(line);
        if (!date)
            return LineEffect::Invalid;
        if (*date == platform::Dates::emptyDate())
            return LineEffect::Keep;
        value = store::Convert::fromDate(def, *date);
        return LineEffect::Store;
    }
    case FieldType::Integer:
    case FieldType::AutoInc: {
        bool ok = false;
        const qint64 number = line.trimmed().toLongLong(&ok);
        if (!ok)
            return LineEffect::Invalid;
        value = store::Convert::fromInteger(def, number);
        return LineEffect::Store;
    }
    case FieldType::Alpha:
    case FieldType::Memo:
        break;
    }
    value = store::Convert::fromText(def, line);
    return LineEffect::Store;
}

} // namespace TransferValue

// ---------------------------------------------------------------- names

namespace TransferNames {

// Cuts after the last backslash or slash; with neither, lastIndexOf gives -1 and the whole entry
// is returned. Example: "Foto\\Foto2020\\a.jpg" gives "a.jpg".
QString fileNameOf(const QString& entry)
{
    const qsizetype cut = std::max(entry.lastIndexOf(QLatin1Char('\\')), entry.lastIndexOf(QLatin1Char('/')));
    return entry.mid(cut + 1);
}

// Includes the dot, for example ".jpg"; a name without a dot has no extension.
QString extensionOf(const QString& entry)
{
    const QString name = fileNameOf(entry);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot);
}

// The last four characters are taken as the extension when cutting. Example:
// "Foto\\Foto2020\\a.jpg" gives "Foto\\Foto2020\\a_PREV.jpg".
QString transferName(const QString& entry)
{
    return entry.left(entry.size() - 4) + QStringLiteral("_PREV") + extensionOf(entry);
}

// Reverses transferName: "x\\a_PREV.jpg" gives "x\\a.jpg". A name whose stem does not end in _PREV
// gives an empty string, and sourcePhotos skips it.
QString sourceEntryOf(const QString& name)
{
    const QString extension = extensionOf(name);
    const QString stem = name.left(name.size() - extension.size());
    if (!stem.endsWith(QLatin1String("_PREV")))
        return {};
    return stem.chopped(5) + extension;
}

// Entries end with '*', so "a*b*" gives [a, b]. An empty line splits into one empty entry, which
// is dropped, leaving an empty list.
QStringList splitPhotoLine(const QString& line)
{
    QStringList entries = line.split(QLatin1Char('*'));
    if (!entries.isEmpty() && entries.last().isEmpty())
        entries.removeLast();
    return entries;
}

// A single name that must stay in its directory: no separator, no drive colon, and not ".".
bool isPlainFileName(const QString& name)
{
    return platform::Paths::isContainedRelative(name) && !name.contains(QLatin1Char('\\'))
        && !name.contains(QLatin1Char('/')) && name != QLatin1String(".") && !name.contains(QLatin1Char(':'));
}

} // namespace TransferNames

// ---------------------------------------------------------------- files

namespace {

using namespace TransferNames;

// Reads errno, so it has to be called right after the failing call.
QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// Photographs and transfers replace an existing target; the copy arrives
// whole or not at all, and a staged link is never followed.
void copyReplacing(const QString& from, const QString& to)
{
    platform::SafeFiles::copyReplacing(from, to);
}

// A name that is now in the way is removed; one that cannot be is an error.
void removeExisting(const QString& path)
{
    // A name that is absent needs no work and is not an error.
    if (!QFileInfo::exists(path))
        return;
    QFile file(path);
    if (!file.remove())
        throw UserError(QStringLiteral("Cannot delete file %1: %2").arg(QDir::toNativeSeparators(path), file.errorString()));
}

// mkdtemp replaces the XXXXXX in the buffer with unique characters and creates the directory. The
// "Prenos-" prefix is what discardStaging looks for.
QString makeRunDirectory(const QString& parent)
{
    QByteArray pattern = QFile::encodeName(parent + QStringLiteral("/Prenos-XXXXXX"));
    if (!::mkdtemp(pattern.data()))
        throw UserError(QStringLiteral("Cannot create directory %1: %2")
                            .arg(QDir::toNativeSeparators(QFile::decodeName(pattern)), systemError()));
    return QFile::decodeName(pattern);
}

void makeDirectory(const QString& path)
{
    if (!QDir().mkpath(path))
        throw UserError(QStringLiteral("Cannot create directory %1").arg(QDir::toNativeSeparators(path)));
}

QString directoryOf(const QString& path)
{
    return QFileInfo(path).absolutePath();
}

// An alias that already exists is kept, and no alias is made without a data directory.
void ensureAlias(store::Session& session, const TransferPlace& place)
{
    if (!session.hasAlias(place.alias) && !place.dataDirectory.isEmpty())
        session.setAlias(place.alias, place.dataDirectory);
}

// A directory relative to a data directory, for example "Info\\2021", later passed through resolve
// or findExisting.
QString yearDirectory(const QString& year)
{
    return QStringLiteral("Info\\") + year;
}

// A scan list stands for a few dozen scans; a longer one is no list.
constexpr qsizetype kMaxScanListLines = 10000;

// A file that came over the network, bounded as a transfer file is.
std::optional<platform::TextFile::Lines> readReceivedList(const QString& path, Language language)
{
    try {
        // A list longer than kMaxScanListLines is reported with the same error as an oversized
        // file.
        auto lines = platform::TextFile::readLines(path, kMaxTransferFileBytes, kMaxScanListLines);
        if (lines && lines->count > kMaxScanListLines)
            throw platform::TextFile::TooLarge(path);
        return lines;
    } catch (const platform::TextFile::TooLarge&) {
        throw tooLarge(path, language);
    }
}

// ---------------------------------------------------------------- writing

class TransferWriter {
public:
    // The request is held by reference and must outlive the writer.
    TransferWriter(store::Session& session, const WriteTransferRequest& request)
        : m_session(session), m_request(request), m_file(request.layout)
    {
    }

    // Only a local run has a run directory; a failed Internet write leaves its staging directory
    // in place.
    WrittenTransfer run()
    {
        try {
            return write();
        } catch (...) {
            // A run directory of a failed write is of no use to anyone.
            if (!m_runDirectory.isEmpty())
                QDir(m_runDirectory).removeRecursively();
            throw;
        }
    }

private:
    // writeIntake must run before stageNoteAndScans because it sets m_year. The blocks are filled
    // in file order, and the file is saved last.
    WrittenTransfer write()
    {
        const bool internet = m_request.mode == WriteTransferRequest::Mode::Internet;
        // The branch name becomes a directory under IMPORT, so it has to be a single plain name.
        if (internet && !isPlainFileName(m_request.branchDirectory))
            throw UserError(texts::kTransferFileUnsafeName.in(m_request.language).arg(m_request.branchDirectory,
                                                                                      m_request.branchDirectory));
        QString staging = resolve(m_request.programDirectory, QStringLiteral("IMPORT"));
        if (internet)
            staging = resolve(staging, m_request.branchDirectory);
        // A local transfer stages in a directory of its own: two programs
        // transferring at once never read each other's file.
        try {
            makeDirectory(staging);
            if (!internet)
                staging = m_runDirectory = makeRunDirectory(staging);
        } catch (const UserError& error) {
            throw UserError(texts::kTransferFileNotWritten.in(m_request.language)
                                .arg(QDir::toNativeSeparators(staging), error.message()));
        }
        // m_staging always ends with '/', and it is returned that way in WrittenTransfer.
        m_staging = staging + QLatin1Char('/');
        // An Internet file is named after the source number with ".xxx"; the reader takes the
        // sender's form back by chopping those four characters.
        const QString fileName = internet ? fileForm(m_request.sourceNumber) + QStringLiteral(".xxx")
                                          : QStringLiteral("Prenos.txt");
        const QString filePath = resolve(m_staging, fileName);
        // A file left by an earlier run must not stand for this one.
        try {
            removeExisting(filePath);
        } catch (const UserError& error) {
            throw UserError(texts::kTransferFileNotWritten.in(m_request.language)
                                .arg(QDir::toNativeSeparators(filePath), error.message()));
        }

        ensureAlias(m_session, m_request.source);
        // The target number goes into every block, which is what a local read checks.
        m_file.setNumber(m_request.targetNumber);
        writeIntake();
        if (internet)
            stageNoteAndScans();
        writeOverview();
        writeBlock(TransferBlock::TSvyb);
        writeBlock(TransferBlock::TScheck);
        m_file.save(filePath, m_request.language);
        return {filePath, m_staging, m_request.targetNumber};
    }

    // The photo slot is skipped here and filled by writeOverview. A null row, or a table without
    // the field, gives the empty form of that field's type.
    void fillBlock(TransferBlock block, const Table* row)
    {
        for (const FieldDef& def : OrderTransferFile::carriedFields(block, m_request.layout)) {
            if (isPhotoSlot(block, def))
                continue;
            const bool carried = row && row->hasField(def.name);
            m_file.setValue(block, def.name,
                            carried ? TransferValue::written(def, *row) : TransferValue::writtenEmpty(def));
        }
    }

    // The source order must exist in the intake table; its intake date gives m_year for the note
    // and scan paths.
    void writeIntake()
    {
        Table table(m_session, m_request.source.alias, OrderTransferFile::tableOf(TransferBlock::Prijeti).tableName);
        if (!store::OrderRecords::find(table, m_request.sourceNumber))
            throw UserError(texts::kSourceOrderMissing.in(m_request.language).arg(m_request.sourceNumber));
        m_year = store::OrderRecords::intakeYear(table.date(QStringLiteral("DATUM_PRIJETI")));
        fillBlock(TransferBlock::Prijeti, &table);
    }

    // An order missing from one of the other tables travels as empty fields.
    void writeBlock(TransferBlock block)
    {
        Table table(m_session, m_request.source.alias, OrderTransferFile::tableOf(block).tableName);
        const bool found = store::OrderRecords::find(table, m_request.sourceNumber);
        fillBlock(block, found ? &table : nullptr);
    }

    // The photo line stays empty unless the row is found, the layout is Transfer and photos are
    // requested. An empty photo line leaves the receiver's FOTKY untouched.
    void writeOverview()
    {
        Table table(m_session, m_request.source.alias, OrderTransferFile::tableOf(TransferBlock::Prehledy).tableName);
        const bool found = store::OrderRecords::find(table, m_request.sourceNumber);
        fillBlock(TransferBlock::Prehledy, found ? &table : nullptr);
        if (found && m_request.layout == TransferLayout::Transfer && m_request.photos)
            m_file.setPhotoList(stagePhotos(store::OrderRecords::photoEntries(table.text(kPhotoField))));
    }

    // Entries that are not contained or whose file name is not plain are left out. Each other
    // entry is listed under its _PREV name even when its files are missing. Example:
    // "Foto\\Foto2020\\a.jpg" adds "Foto\\Foto2020\\a_PREV.jpg*" and stages a.jpg as a_PREV.jpg
    // and a_WEB.jpg as a_PREV_MAX.jpg, which is the _MAX name the reader looks for.
    QString stagePhotos(const QStringList& entries)
    {
        QString line;
        for (const QString& entry : entries) {
            if (!platform::Paths::isContainedRelative(entry) || !isPlainFileName(fileNameOf(entry)))
                continue;
            const QString name = transferName(entry);
            line += name + QLatin1Char('*');
            const QString extension = extensionOf(entry);
            const QString stagedBase = resolve(m_staging, fileNameOf(name));
            const QString stagedLarge = resolve(m_staging, fileNameOf(entry).chopped(4) + QStringLiteral("_PREV_MAX")
                                                               + extension);
            stageCopy(findExisting(m_request.source.dataDirectory, entry), stagedBase);
            stageCopy(findExisting(m_request.source.dataDirectory,
                                   entry.left(entry.size() - 4) + QStringLiteral("_WEB") + extension),
                      stagedLarge);
        }
        return line;
    }

    // A source that is missing leaves no stale copy of an earlier run behind.
    static void stageCopy(const QString& source, const QString& staged)
    {
        // An empty source means findExisting found nothing.
        if (source.isEmpty())
            removeExisting(staged);
        else
            copyReplacing(source, staged);
    }

    // Staged names use the source number's file form: Pozn_<n>.txt and Scan_<n>.txt. Scans are
    // copied only when requested and the list exists and is not empty; otherwise any staged list
    // from before is removed.
    void stageNoteAndScans()
    {
        const QString n = fileForm(m_request.sourceNumber);
        const QString& dd = m_request.source.dataDirectory;
        stageCopy(findExisting(dd, store::OrderRecords::notePath(m_request.sourceNumber, m_year)),
                  resolve(m_staging, QStringLiteral("Pozn_") + n + QStringLiteral(".txt")));

        const QString stagedList = resolve(m_staging, QStringLiteral("Scan_") + n + QStringLiteral(".txt"));
        const QString list = m_request.scans
            ? findExisting(dd, store::OrderRecords::scanListPath(m_request.sourceNumber, m_year))
            : QString();
        const auto lines = list.isEmpty() ? std::nullopt : platform::TextFile::readLines(list);
        if (!lines || lines->isEmpty()) {
            removeExisting(stagedList);
            return;
        }
        // Names that are not plain, and scans that are not found, are skipped. The list itself is
        // copied last and unchanged.
        for (const QString& name : scanListNames(*lines)) {
            if (!isPlainFileName(name))
                continue;
            const QString scan = findExisting(dd, yearDirectory(m_year) + QLatin1Char('\\') + name);
            if (!scan.isEmpty())
                copyReplacing(scan, resolve(m_staging, name));
        }
        copyReplacing(list, stagedList);
    }

    store::Session& m_session;
    const WriteTransferRequest& m_request;
    OrderTransferFile m_file;
    // Ends with '/', and is set by write() before any file is staged.
    QString m_staging;
    // Set only for a local run, and removed whole when that run fails.
    QString m_runDirectory;
    // Intake year, set by writeIntake.
    QString m_year;
};

// ---------------------------------------------------------------- reading

// One field assignment prepared from a line.
struct Assignment {
    QString field;
    store::Value value;
};

// Every check and conversion is done before any file or row changes, so a bad file leaves the
// target as it was.
class TransferReader {
public:
    TransferReader(store::Session& session, const ReadTransferRequest& request)
        : m_session(session), m_request(request), m_fileName(QDir::toNativeSeparators(request.filePath))
    {
    }

    // Without a caller transaction, a transaction is made over the target's order tables, plus the
    // source's pending file work when source photos are deleted. Staged files are removed, and
    // pending work finished, only after the commit; on any failure only the files in m_created are
    // removed.
    void run()
    {
        requireStorableNumber(m_request.receivingNumber, lang());
        const OrderTransferFile file = OrderTransferFile::load(m_request.filePath, m_request.layout, lang());
        checkNumbers(file);
        prepareAssignments(file);
        preparePhotos(file);
        if (m_request.mode == ReadTransferRequest::Mode::Import)
            prepareNoteAndScans();

        ensureAlias(m_session, m_request.target);
        // Only a local transfer can delete the source's photographs.
        const bool deletesSource = m_request.mode == ReadTransferRequest::Mode::Local && m_request.deleteSourcePhotos;
        try {
            if (m_request.transaction) {
                writeWithFiles(*m_request.transaction, deletesSource);
                // With the caller's transaction, staged-file removal and the source list are
                // handed back instead of done here.
                if (m_request.installedStaging)
                    *m_request.installedStaging = m_stagedToDelete;
                if (m_request.sourcePhotos)
                    *m_request.sourcePhotos = sourcePhotos();
                return; // the caller commits, then cleans up
            }
            auto members = store::Transaction::orderTables(m_request.target.alias);
            if (deletesSource) {
                ensureAlias(m_session, m_request.source);
                PendingFileWork::prepare(m_session, m_request.source.alias);
                members.push_back(PendingFileWork::member(m_request.source.alias));
            }
            store::Transaction transaction(m_session, members);
            writeWithFiles(transaction, deletesSource);
            transaction.commit();
        } catch (...) {
            // Files put under names nobody had are of no use without the rows.
            for (const QString& created : m_created)
                platform::SafeFiles::removePlainFile(created);
            throw;
        }
        for (const QString& staged : m_stagedToDelete)
            QFile::remove(staged);
        if (deletesSource)
            PendingFileWork::finish(m_session, m_request.source.alias);
    }

private:
    Language lang() const { return m_request.language; }

    // The message names both the transfer file and the offending name.
    [[noreturn]] void unsafeName(const QString& name) const
    {
        throw UserError(texts::kTransferFileUnsafeName.in(lang()).arg(m_fileName, name));
    }

    // A local transfer reads only the file written for it.
    void checkNumbers(const OrderTransferFile& file) const
    {
        // Every block's number must equal the receiving number; a file written by TransferWriter
        // for this order has the same number in all of them.
        if (m_request.mode != ReadTransferRequest::Mode::Local)
            return;
        for (TransferBlock block : kBlocks) {
            if (file.number(block) != m_request.receivingNumber)
                throw UserError(texts::kTransferFileOtherOrder.in(lang()).arg(m_fileName, file.number(block),
                                                                             m_request.receivingNumber));
        }
    }

    // Converts every carried line up front, and the first invalid one aborts the read with its
    // line number; Keep adds no assignment. The year falls back to 1899 when the intake date is
    // missing or unparsable, and is padded to four digits, so 2021 stays "2021" and 5 becomes
    // "0005".
    void prepareAssignments(const OrderTransferFile& file)
    {
        for (TransferBlock block : kBlocks) {
            const auto& fields = OrderTransferFile::carriedFields(block, m_request.layout);
            const QStringList& values = file.values(block);
            auto& assignments = m_assignments[static_cast<size_t>(block)];
            for (size_t i = 0; i < fields.size(); ++i) {
                const FieldDef& def = fields[i];
                if (isPhotoSlot(block, def))
                    continue;
                const QString& line = values[static_cast<qsizetype>(i)];
                store::Value value;
                switch (TransferValue::stored(def, line, value)) {
                case TransferValue::LineEffect::Invalid:
                    throw UserError(texts::kTransferFileBadValue.in(lang())
                                        .arg(m_fileName)
                                        .arg(file.lineOf(block, def.name))
                                        .arg(def.name, line));
                case TransferValue::LineEffect::Keep:
                    break;
                case TransferValue::LineEffect::Store:
                    assignments.push_back({def.name, std::move(value)});
                    break;
                }
            }
        }
        const auto intake = platform::Dates::parseDate(file.value(TransferBlock::Prijeti, QStringLiteral("DATUM_PRIJETI")));
        m_year = QStringLiteral("%1").arg(intake ? intake->year() : 1899, 4, 10, QLatin1Char('0'));
    }

    // An empty photo line leaves FOTKY untouched in writeRow, while a present one replaces it with
    // the installed list. One bad entry rejects the whole file.
    void preparePhotos(const OrderTransferFile& file)
    {
        m_photoLinePresent = !file.photoList().isEmpty();
        m_photos = splitPhotoLine(file.photoList());
        // Only photographs travel: any other name could replace a table or a setting.
        for (const QString& entry : m_photos) {
            if (!store::OrderRecords::isPhotoEntry(entry) || !isPlainFileName(fileNameOf(entry)))
                unsafeName(entry);
        }
    }

    // The sender's form is the file name without its last four characters, matching the ".xxx"
    // name the writer gives. The note and the list are optional, and empty scan names are allowed.
    void prepareNoteAndScans()
    {
        m_senderForm = QFileInfo(m_request.filePath).fileName();
        m_senderForm.chop(4);
        m_stagedNote = findExisting(m_request.stagingDirectory, QStringLiteral("Pozn_") + m_senderForm + QStringLiteral(".txt"));
        m_stagedScanList = findExisting(m_request.stagingDirectory, QStringLiteral("Scan_") + m_senderForm + QStringLiteral(".txt"));
        if (m_stagedScanList.isEmpty())
            return;
        // A received list, as bounded as the order file it came with.
        const auto lines = readReceivedList(m_stagedScanList, lang());
        if (!lines)
            throw UserError(texts::kTransferFileNotOpened.in(lang()).arg(QDir::toNativeSeparators(m_stagedScanList)));
        m_scanLines = lines->head;
        for (const QString& name : scanListNames(lines->head)) {
            if (name.isEmpty())
                continue;
            if (!isPlainFileName(name))
                unsafeName(name);
        }
    }

    // A received photograph takes the sender's name only where that name is
    // free or this order's own; else a free name of the receiving number.
    void installPhotos()
    {
        // Nothing is installed and m_installedList stays empty; FOTKY is untouched, since an empty
        // list also means no photo line.
        if (m_photos.isEmpty())
            return;
        const QString& r = m_request.target.dataDirectory;
        QDir().mkpath(resolve(r, QStringLiteral("Foto\\Foto") + m_year));
        PhotoNames names(m_session, m_request.target.alias, r, m_request.receivingNumber, lang());
        QStringList installed;
        for (qsizetype i = 0; i < m_photos.size(); ++i) {
            const QString stagedName = fileNameOf(m_photos[i]);
            const QString stagedBase = findExisting(m_request.stagingDirectory, stagedName);
            const QString stagedLarge = findExisting(m_request.stagingDirectory,
                                                     stagedName.left(stagedName.size() - 4) + QStringLiteral("_MAX")
                                                         + extensionOf(stagedName));
            // A staged name that exists but is not a plain file, such as a link, rejects the read.
            for (const QString& staged : {stagedBase, stagedLarge}) {
                if (!staged.isEmpty() && !platform::SafeFiles::isPlainFile(staged))
                    unsafeName(QFileInfo(staged).fileName());
            }
            // Gets the one-based position and the bytes of both staged files, so the choice of
            // name can compare contents.
            const QString entry = names.place(m_photos[i], static_cast<int>(i) + 1,
                                              {bytesOf(stagedBase), bytesOf(stagedLarge)});
            if (stagedBase.isEmpty() && stagedLarge.isEmpty()) {
                // Nothing came: the list keeps only what this order has already.
                if (names.ownsExisting(entry))
                    installed << entry;
                continue;
            }
            installed << entry;
            const bool own = names.owns(entry);
            makeDirectory(directoryOf(resolve(r, entry)));
            if (!stagedBase.isEmpty()) {
                install(stagedBase, resolve(r, entry), own);
                m_stagedToDelete << stagedBase;
            }
            if (!stagedLarge.isEmpty()) {
                // The one large staged file is installed under both the web and the max companion
                // names.
                install(stagedLarge, resolve(r, store::OrderRecords::webCompanion(entry)), own);
                install(stagedLarge, resolve(r, store::OrderRecords::maxCompanion(entry)), own);
                m_stagedToDelete << stagedLarge;
            }
        }
        // Joined with CR LF and no trailing break; writeRow stores it in FOTKY.
        m_installedList = installed.join(QStringLiteral("\r\n"));
    }

    // Windows-1250 with CR LF as the records program reads it; a link at the
    // name is replaced, never written through.
    static void writeListReplacing(const QString& path, const QStringList& lines)
    {
        const QString crlf = QStringLiteral("\r\n");
        platform::SafeFiles::writeReplacing(path, platform::toCp1250(lines.join(crlf) + crlf));
    }

    // nullopt when nothing was staged.
    static std::optional<QByteArray> bytesOf(const QString& staged)
    {
        return staged.isEmpty() ? std::nullopt : platform::SafeFiles::readPlainFile(staged);
    }

    void install(const QString& staged, const QString& target, bool own)
    {
        // isSymLink catches a dangling link, which exists() reports as absent.
        const bool existed = QFileInfo::exists(target) || QFileInfo(target).isSymLink();
        copyReplacing(staged, target);
        // Only new names that this order does not own are recorded, so a failed read removes those
        // and nothing else; replaced files are not restored.
        if (!own && !existed)
            m_created << target;
    }

    // The list holds pairs of lines, a name then the line after it. Example: ["s1.pdf", "d1",
    // "s2.pdf", "d2"] gives positions 1 and 2. A pair with an empty name is copied as it is.
    void installNoteAndScans()
    {
        const QString& r = m_request.target.dataDirectory;
        const QString yearDir = resolve(r, yearDirectory(m_year));
        QDir().mkpath(yearDir);
        const QString n = fileForm(m_request.receivingNumber);
        if (!m_stagedNote.isEmpty()) {
            copyReplacing(m_stagedNote, resolve(yearDir, QStringLiteral("Pozn_") + n + QStringLiteral(".txt")));
            m_stagedToDelete << m_stagedNote;
        }
        if (m_stagedScanList.isEmpty())
            return;
        // Read before a document goes in: the lists say which names are taken.
        ScanNames names(yearDir, m_request.receivingNumber, lang());
        QStringList list;
        bool renamed = false;
        for (qsizetype i = 0; i < m_scanLines.size(); i += 2) {
            // Only the first 50 characters are taken as the name, but renamed compares the target
            // with the whole line, so a longer line also counts as changed.
            const QString name = m_scanLines[i].left(50);
            const QStringList pair = m_scanLines.mid(i, 2);
            if (name.isEmpty()) {
                list << pair;
                continue;
            }
            const QString staged = findExisting(m_request.stagingDirectory, name);
            const QString target = names.place(name, static_cast<int>(i / 2) + 1, bytesOf(staged));
            if (staged.isEmpty() && !names.ownsExisting(target)) {
                renamed = true; // nothing of it here: the list does not name it
                continue;
            }
            if (!staged.isEmpty()) {
                install(staged, resolve(yearDir, target), names.owns(target));
                m_stagedToDelete << staged;
            }
            renamed = renamed || target != m_scanLines[i];
            list << target << pair.mid(1);
        }
        const QString ownList = resolve(yearDir, QStringLiteral("Scan_") + n + QStringLiteral(".txt"));
        // An unchanged list is copied byte for byte; a changed one is rewritten in Windows-1250
        // with CR LF.
        if (renamed)
            writeListReplacing(ownList, list);
        else
            copyReplacing(m_stagedScanList, ownList);
        m_stagedToDelete << m_stagedScanList;
    }

    // The files go in while the transaction holds the tables, so the
    // lists the names were chosen by stay as read; the rows follow.
    void writeWithFiles(store::Transaction& transaction, bool deletesSource)
    {
        installPhotos();
        if (m_request.mode == ReadTransferRequest::Mode::Import)
            installNoteAndScans();
        writeRows(transaction);
        if (deletesSource)
            recordSourcePhotos(transaction);
    }

    void writeRows(store::Transaction& transaction)
    {
        for (TransferBlock block : kBlocks)
            writeRow(transaction, block);
    }

    // PORADI is taken before the locate and used only when a row is appended. Assignments skip
    // fields the target table lacks. adjustRow sees the row, and whether it was appended, before
    // post.
    void writeRow(store::Transaction& transaction, TransferBlock block)
    {
        const QString tableName = OrderTransferFile::tableOf(block).tableName;
        Table table(transaction, m_request.target.alias, tableName);
        table.open();
        qint64 poradi = 0;
        if (block == TransferBlock::Prehledy)
            poradi = store::OrderRecords::nextPoradi(table);
        bool appended = false;
        if (table.locate(kOrderField, m_request.receivingNumber)) {
            table.edit();
        } else {
            appended = true;
            table.append();
            if (block == TransferBlock::Prehledy)
                table.setInteger(kPoradiField, poradi);
        }
        table.setText(kOrderField, m_request.receivingNumber);
        for (const Assignment& assignment : m_assignments[static_cast<size_t>(block)]) {
            if (table.hasField(assignment.field))
                table.setValue(table.fieldIndex(assignment.field), assignment.value);
        }
        if (block == TransferBlock::Prehledy && m_photoLinePresent)
            table.setText(kPhotoField, m_installedList);
        if (m_request.adjustRow)
            m_request.adjustRow(block, table, appended);
        table.post();
    }

    // The source's photographs go once the copy is committed, and only
    // those no order of the source lists any more.
    void recordSourcePhotos(store::Transaction& transaction) const
    {
        // Each recorded deletion names the receiving number, inside the same transaction as the
        // rows.
        for (const QString& original : sourcePhotos())
            PendingFileWork::recordPhotoDeletion(transaction, m_request.source.alias, original,
                                                 m_request.receivingNumber);
    }

    // Entries without _PREV are left out, because sourceEntryOf gives an empty string for them.
    QStringList sourcePhotos() const
    {
        QStringList originals;
        for (const QString& entry : m_photos) {
            const QString original = sourceEntryOf(entry);
            if (!original.isEmpty())
                originals << original;
        }
        return originals;
    }

    store::Session& m_session;
    const ReadTransferRequest& m_request;
    QString m_fileName;
    // Indexed by block, filled by prepareAssignments and used by writeRow.
    std::array<std::vector<Assignment>, kTransferBlocks> m_assignments;
    QString m_year;
    // True only when the file's photo line was non-empty.
    bool m_photoLinePresent = false;
    QStringList m_photos;
    QString m_installedList;
    QString m_senderForm;
    QString m_stagedNote;
    QString m_stagedScanList;
    QStringList m_scanLines;
    // Removed only after the commit, or handed to the caller when the caller holds the
    // transaction.
    QStringList m_stagedToDelete;
    // Removed only when the read fails.
    QStringList m_created;
};

} // namespace

// Throws UserError on failure, after removing a local run directory.
WrittenTransfer WriteOrderTransfer(store::Session& session, const WriteTransferRequest& request)
{
    return TransferWriter(session, request).run();
}

void ReadOrderTransfer(store::Session& session, const ReadTransferRequest& request)
{
    TransferReader(session, request).run();
}

void discardStaging(const WrittenTransfer& written)
{
    // cleanPath drops the trailing '/' of the staging path, without which fileName() would be
    // empty. Only a directory named like makeRunDirectory's, and not a link, is removed whole; an
    // Internet staging directory keeps everything but the transfer file.
    const QFileInfo directory(QDir::cleanPath(written.stagingDirectory));
    // Only a directory a local run made for itself goes whole.
    if (directory.fileName().startsWith(QLatin1String("Prenos-")) && !directory.isSymLink())
        QDir(directory.absoluteFilePath()).removeRecursively();
    else
        QFile::remove(written.filePath);
}

} // namespace vigilo::orders
