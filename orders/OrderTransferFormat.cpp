/*
 * Turns the four tables of one order into fixed-position text lines and back. For each block in
 * kBlocks order there is a marker line (none for the intake block), a number line, then one line
 * per carried field. The fields and their order come from carriedFields, and every line number,
 * lookup and read derives from that list. Values pass through escapeValue on the way out and
 * unescapeValue on the way in. TransferValue converts field values to and from line text, and
 * TransferNames maps photo-list entries to their transfer names and back.
 */
#include "orders/OrderTransferFormat.h"

#include "orders/OrderLayouts.h"
#include "orders/TransferTexts.h"
#include "platform/Dates.h"
#include "platform/Error.h"
#include "platform/Paths.h"
#include "platform/TextFile.h"

#include <QDir>

#include <algorithm>

namespace vigilo::orders {

using environment::Language;
using store::FieldDef;
using store::FieldType;
using namespace TransferFormat;

namespace {

// Escape character for line breaks inside a value; it is doubled when it appears in the value
// itself.
const QChar kEscape(0x10); // DLE

} // namespace

namespace TransferFormat {

UserError tooLarge(const QString& path, Language language)
{
    // The size is shown in whole megabytes: 4 * 1024 * 1024 / (1024 * 1024) gives 4.
    return UserError(texts::kTransferFileTooLarge.in(language)
                         .arg(QDir::toNativeSeparators(path))
                         .arg(kMaxTransferFileBytes / (1024 * 1024)));
}

bool isPhotoSlot(TransferBlock block, const FieldDef& def)
{
    // Only the overview block's FOTKY field counts, matched without regard to case; a FOTKY field
    // in another block is an ordinary field.
    return block == TransferBlock::Prehledy && def.name.compare(kPhotoField, Qt::CaseInsensitive) == 0;
}

} // namespace TransferFormat

// ---------------------------------------------------------------- the file

OrderTransferFile::OrderTransferFile(TransferLayout layout) : m_layout(layout)
{
    // Each block's list is sized up front to its carried field count and filled with empty
    // strings. positionOf can then index it directly, and fromLines relies on these sizes to know
    // how many value lines each block takes.
    for (TransferBlock block : kBlocks) {
        const auto count = carriedFields(block, layout).size();
        QStringList values;
        values.reserve(static_cast<qsizetype>(count));
        for (size_t i = 0; i < count; ++i)
            values << QString();
        m_values[index(block)] = values;
    }
}

int OrderTransferFile::lineCount(TransferLayout layout)
{
    int lines = 0;
    for (TransferBlock block : kBlocks)
        lines += (block == TransferBlock::Prijeti ? 1 : 2) + static_cast<int>(carriedFields(block, layout).size());
    return lines;
}

const store::TableLayout& OrderTransferFile::tableOf(TransferBlock block)
{
    switch (block) {
    case TransferBlock::Prijeti:
        return orders::layouts::prijeti();
    case TransferBlock::Prehledy:
        return orders::layouts::prehledy();
    case TransferBlock::TSvyb:
        return orders::layouts::tsVyb();
    case TransferBlock::TScheck:
        // TScheck falls out of the switch so that any value of the enum still returns a table.
        break;
    }
    return orders::layouts::tsCheck();
}

namespace {

std::vector<FieldDef> fieldsCarried(TransferBlock block, TransferLayout layout)
{
    std::vector<FieldDef> fields;
    for (const FieldDef& def : OrderTransferFile::tableOf(block).fields) {
        // PORADI and CIS_ZAK are dropped in every block and never get a line of their own.
        if (def.name.compare(kPoradiField, Qt::CaseInsensitive) == 0
            || def.name.compare(kOrderField, Qt::CaseInsensitive) == 0)
            continue;
        // Only the maintenance form drops the overview's photo slot, so the two layouts differ by
        // exactly that one line.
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
    // Row 0 holds the Transfer layout and row 1 the Maintenance layout, matching the selector on
    // the return line. The static is built on the first call, and the returned references stay
    // valid for the rest of the run.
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

QString OrderTransferFile::markerOf(TransferBlock block)
{
    // Every marker is its block tag followed by 60 asterisks. fromLines skips markers by position
    // and never compares their text.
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
    // Position 0 is the line right after the block's number line; a field the block does not carry
    // gives 0.
    return position < 0 ? 0 : numberLineOf(block) + 1 + static_cast<int>(position);
}

int OrderTransferFile::photoLine() const
{
    // The maintenance form carries no photo line, so it answers 0 instead of looking the field up.
    return m_layout == TransferLayout::Transfer ? lineOf(TransferBlock::Prehledy, kPhotoField) : 0;
}

void OrderTransferFile::setNumber(const QString& number)
{
    // All four blocks get the same number.
    m_numbers.fill(number);
}

QString OrderTransferFile::value(TransferBlock block, const QString& field) const
{
    const qsizetype position = positionOf(block, field);
    // Gives an empty string when the field is not carried in this layout.
    return position < 0 ? QString() : m_values[index(block)].value(position);
}

void OrderTransferFile::setValue(TransferBlock block, const QString& field, const QString& text)
{
    const qsizetype position = positionOf(block, field);
    // A field the layout does not carry is ignored without any error.
    if (position >= 0 && position < m_values[index(block)].size())
        m_values[index(block)][position] = text;
}

QString OrderTransferFile::photoList() const
{
    // FOTKY is not carried in the maintenance form, so this is always empty there.
    return m_layout == TransferLayout::Transfer ? value(TransferBlock::Prehledy, kPhotoField) : QString();
}

void OrderTransferFile::setPhotoList(const QString& line)
{
    if (m_layout == TransferLayout::Transfer)
        setValue(TransferBlock::Prehledy, kPhotoField, line);
}

QStringList OrderTransferFile::lines() const
{
    QStringList out;
    for (TransferBlock block : kBlocks) {
        if (block != TransferBlock::Prijeti)
            out << markerOf(block);
        // The marker is written before the number line for every block except intake, the mirror
        // of the ++pos in fromLines.
        out << escapeValue(m_numbers[index(block)]);
        for (const QString& value : m_values[index(block)])
            out << escapeValue(value);
    }
    return out;
}

OrderTransferFile OrderTransferFile::fromLines(const QStringList& lines, TransferLayout layout,
                                               const QString& fileName, Language language)
{
    OrderTransferFile file(layout);
    const int expected = lineCount(layout);
    // A file ended by blank lines is read as far as the layout goes.
    qsizetype used = lines.size();
    // Trailing blank lines are trimmed only down to the expected count, so empty values at the end
    // of the last block survive. With 409 expected, 411 lines ending in two blanks give 409, while
    // 411 lines ending in text give 411 and are rejected.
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

std::optional<platform::TextFile::Lines> OrderTransferFile::readLines(const QString& path, TransferLayout layout,
                                                                       Language language)
{
    try {
        // The expected line count is passed to TextFile::readLines alongside the byte limit. Only
        // the TooLarge exception is translated here; any other exception passes through unchanged.
        return platform::TextFile::readLines(path, kMaxTransferFileBytes, lineCount(layout));
    } catch (const platform::TextFile::TooLarge&) {
        throw tooLarge(path, language);
    }
}

OrderTransferFile OrderTransferFile::load(const QString& path, TransferLayout layout, Language language)
{
    const auto lines = readLines(path, layout, language);
    if (!lines)
        throw UserError(texts::kTransferFileNotOpened.in(language).arg(QDir::toNativeSeparators(path)));
    // A file ended by blank lines is read as far as the layout goes.
    const int expected = lineCount(layout);
    // Once the file has more lines than the layout, the count becomes expected unless
    // lines->filled is larger, so a surplus of blank lines alone does not fail.
    const qsizetype used = lines->count > expected ? std::max<qsizetype>(expected, lines->filled) : lines->count;
    if (used != expected)
        throw UserError(texts::kTransferFileLineCount.in(language).arg(QDir::toNativeSeparators(path)).arg(used).arg(expected));
    // fromLines receives only head and checks the count again, trimming its own trailing blanks.
    return fromLines(lines->head, layout, QDir::toNativeSeparators(path), language);
}

void OrderTransferFile::save(const QString& path, Language language) const
{
    try {
        platform::TextFile::writeLines(path, lines());
    } catch (const UserError& error) {
        // Any UserError from writing is rewrapped with the path and the original message; other
        // exceptions pass through.
        throw UserError(texts::kTransferFileNotWritten.in(language).arg(QDir::toNativeSeparators(path), error.message()));
    }
}

QString OrderTransferFile::escapeValue(const QString& value)
{
    // Values without CR, LF or DLE come back unchanged, so plain single-line values are written
    // exactly as given.
    if (!value.contains(QLatin1Char('\r')) && !value.contains(QLatin1Char('\n')) && !value.contains(kEscape))
        return value;
    QString out;
    out.reserve(value.size() + 8);
    for (const QChar c : value) {
        // For example, "a\r\nb" becomes a, DLE r, DLE n, b.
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

QString OrderTransferFile::unescapeValue(const QString& line)
{
    if (!line.contains(kEscape))
        return line;
    QString out;
    out.reserve(line.size());
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        // A DLE that is the last character is kept as it is.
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
            // The DLE is kept, and the following character is read normally on the next pass
            // because i is not advanced.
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

QString writtenEmpty(const FieldDef& def)
{
    // These are the values written for a table row that is missing: flags and numbers become "0",
    // dates the empty date, texts an empty line.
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

QString written(const FieldDef& def, const store::RecordReader& row)
{
    switch (def.type) {
    case FieldType::Logical:
        // True is written as "-1"; parseFlag reads back any nonzero number as true.
        return row.boolean(def.name) ? QStringLiteral("-1") : QStringLiteral("0");
    case FieldType::Date: {
        const QDate date = row.date(def.name);
        // Any date that isDateEmpty accepts is written as the one canonical empty date, so all of
        // them read back as Keep.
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

std::optional<bool> parseFlag(const QString& line)
{
    const QString t = line.trimmed();
    bool ok = false;
    // Numbers are tried first, so " -1 " and "5" are true and "0" is false, before the words True
    // and False are checked.
    const qint64 number = t.toLongLong(&ok);
    if (ok)
        return number != 0;
    if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
        return true;
    if (t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
        return false;
    return std::nullopt;
}

LineEffect stored(const FieldDef& def, const QString& line, store::Value& value)
{
    switch (def.type) {
    case FieldType::Logical: {
        const auto flag = parseFlag(line);
        // Invalid and Keep both leave value untouched; only Store assigns it.
        if (!flag)
            return LineEffect::Invalid;
        value = store::Convert::fromBoolean(def, *flag);
        return LineEffect::Store;
    }
    case FieldType::Date: {
        const auto date = platform::Dates::parseDate(line);
        if (!date)
            return LineEffect::Invalid;
        // A line holding the empty date keeps whatever the field already holds instead of clearing
        // it.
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
    // Text is stored without trimming, so leading and trailing spaces survive.
    value = store::Convert::fromText(def, line);
    return LineEffect::Store;
}

} // namespace TransferValue

// ---------------------------------------------------------------- names

namespace TransferNames {

QString fileNameOf(const QString& entry)
{
    // With no separator both searches give -1, so mid(0) returns the whole entry; "FOTO\A\x.JPG"
    // gives "x.JPG".
    const qsizetype cut = std::max(entry.lastIndexOf(QLatin1Char('\\')), entry.lastIndexOf(QLatin1Char('/')));
    return entry.mid(cut + 1);
}

QString extensionOf(const QString& entry)
{
    const QString name = fileNameOf(entry);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // The dot is included, as in ".JPG". Dots in directory names are never considered, because
    // only the file name is searched.
    return dot < 0 ? QString() : name.mid(dot);
}

QString transferName(const QString& entry)
{
    // Always cuts four characters before the marker. "FOTO\124_24_1.JPG" becomes "FOTO\124_24_1" +
    // "_PREV" + ".JPG".
    return entry.left(entry.size() - 4) + QStringLiteral("_PREV") + extensionOf(entry);
}

QString sourceEntryOf(const QString& name)
{
    const QString extension = extensionOf(name);
    const QString stem = name.left(name.size() - extension.size());
    if (!stem.endsWith(QLatin1String("_PREV")))
        return {};
    // Removes the five characters of "_PREV" and keeps any directory prefix:
    // "FOTO\124_24_1_PREV.JPG" gives "FOTO\124_24_1.JPG".
    return stem.chopped(5) + extension;
}

QStringList splitPhotoLine(const QString& line)
{
    QStringList entries = line.split(QLatin1Char('*'));
    // "a*b*" gives a and b. An empty line gives no entries. Only one trailing empty entry is
    // removed, so "a**" still gives a and an empty entry.
    if (!entries.isEmpty() && entries.last().isEmpty())
        entries.removeLast();
    return entries;
}

bool isPlainFileName(const QString& name)
{
    // Besides the isContainedRelative check, the name is rejected if it holds either slash or a
    // colon, or is a lone ".".
    return platform::Paths::isContainedRelative(name) && !name.contains(QLatin1Char('\\'))
        && !name.contains(QLatin1Char('/')) && name != QLatin1String(".") && !name.contains(QLatin1Char(':'));
}

} // namespace TransferNames

} // namespace vigilo::orders
