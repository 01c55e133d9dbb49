#pragma once

#include "environment/Settings.h"
#include "platform/Error.h"
#include "platform/TextFile.h"
#include "store/Layout.h"
#include "store/Record.h"

#include <QString>
#include <QStringList>

#include <array>
#include <optional>
#include <vector>

namespace vigilo::orders {

// The transfer between environments and branches carries the photo list in
// the overview block; the order maintenance's own form leaves that line out.
enum class TransferLayout { Transfer, Maintenance };

// The four tables of an order, in file order.
enum class TransferBlock { Prijeti = 0, Prehledy = 1, TSvyb = 2, TScheck = 3 };
inline constexpr int kTransferBlocks = 4;

// The most a transfer file may hold. An order is some 409 short lines, its
// memos a few kilobytes; a longer file is no order and is not read.
inline constexpr qint64 kMaxTransferFileBytes = 4 * 1024 * 1024;

// One order as a text file of one value per line, the lines assigned to
// fields by position (orders/OrderLayouts drives the order). A line break
// inside a value is written as DLE 'r' / DLE 'n' (DLE itself as DLE DLE), so
// every value keeps to its line and single-line values stay byte for byte
// what every branch reads.
class OrderTransferFile {
public:
    explicit OrderTransferFile(TransferLayout layout = TransferLayout::Transfer);

    TransferLayout layout() const { return m_layout; }
    static int lineCount(TransferLayout layout); // 409, or 408 without the photo line

    static const store::TableLayout& tableOf(TransferBlock block);
    // The fields a block carries in file order: all but PORADI and CIS_ZAK;
    // the maintenance form also leaves out FOTKY of the overview.
    static const std::vector<store::FieldDef>& carriedFields(TransferBlock block, TransferLayout layout);
    // The marker line before a block's number line ("" for the intake block).
    static QString markerOf(TransferBlock block);

    // 1-based line numbers.
    int numberLineOf(TransferBlock block) const;
    int lineOf(TransferBlock block, const QString& field) const; // 0 when not carried
    int photoLine() const;                                     // 224; 0 in the maintenance form

    // The receiving number of all four number lines.
    void setNumber(const QString& number);
    const QString& number(TransferBlock block) const { return m_numbers[index(block)]; }

    // Values as they stand in the lines, line breaks restored.
    QString value(TransferBlock block, const QString& field) const;
    void setValue(TransferBlock block, const QString& field, const QString& text);
    const QStringList& values(TransferBlock block) const { return m_values[index(block)]; }
    QString photoList() const;
    void setPhotoList(const QString& line);

    // The file's lines, values escaped.
    QStringList lines() const;
    // Throws UserError (in the language given) when the line count is not the layout's.
    static OrderTransferFile fromLines(const QStringList& lines, TransferLayout layout, const QString& fileName,
                                       environment::Language language);
    // Throws UserError when the file cannot be opened or is damaged.
    static OrderTransferFile load(const QString& path, TransferLayout layout, environment::Language language);
    // The lines of a transfer file as far as the layout goes; nullopt when it
    // cannot be opened, UserError when it is longer than kMaxTransferFileBytes.
    static std::optional<platform::TextFile::Lines> readLines(const QString& path, TransferLayout layout,
                                                              environment::Language language);
    // Replaces the file whole; throws UserError when it cannot be written.
    void save(const QString& path, environment::Language language) const;

    static QString escapeValue(const QString& value);
    static QString unescapeValue(const QString& line);

private:
    static size_t index(TransferBlock block) { return static_cast<size_t>(block); }
    qsizetype positionOf(TransferBlock block, const QString& field) const; // -1 when not carried

    TransferLayout m_layout;
    std::array<QString, kTransferBlocks> m_numbers;
    std::array<QStringList, kTransferBlocks> m_values;
};

// The written forms of values: texts as they are, flags "-1"/"0", dates in
// the short date form with "30.12.1899" for none, integers as digits.
namespace TransferValue {
QString written(const store::FieldDef& def, const store::RecordReader& row);
// The value for the row of empty fields (an order missing from a table).
QString writtenEmpty(const store::FieldDef& def);
// What a line does to its field: stores a value, leaves the field as it is
// (the empty date "30.12.1899"), or does not fit the field's form.
enum class LineEffect { Store, Keep, Invalid };
LineEffect stored(const store::FieldDef& def, const QString& line, store::Value& value);
// A number (0 false, any other true) or the words True and False in any case.
std::optional<bool> parseFlag(const QString& line);
} // namespace TransferValue

// Where an order lives: the alias of its tables and its data directory.
struct TransferPlace {
    QString alias;
    QString dataDirectory;
};

// The photo list's names on the way: FOTO\FOTO2024\124_24_1.JPG travels as
// FOTO\FOTO2024\124_24_1_PREV.JPG.
namespace TransferNames {
QString extensionOf(const QString& entry);  // from the last "." of the file name on
QString transferName(const QString& entry); // entry minus four characters, "_PREV", extension
QString fileNameOf(const QString& entry);   // the part after the last "\" or "/"
// The source photograph a transfer name stands for; empty when the name
// does not carry "_PREV" before its extension.
QString sourceEntryOf(const QString& transferName);
// The photo list line split into entries: one per "*", the last "*" opens none.
QStringList splitPhotoLine(const QString& line);
// A plain file name that stays in the directory it is joined to.
bool isPlainFileName(const QString& name);
} // namespace TransferNames

// Facts of the line layout that the writer and the reader share.
namespace TransferFormat {
// The four blocks in file order.
inline constexpr TransferBlock kBlocks[] = {TransferBlock::Prijeti, TransferBlock::Prehledy, TransferBlock::TSvyb,
                                            TransferBlock::TScheck};
inline const QString kOrderField = QStringLiteral("CIS_ZAK");
inline const QString kPoradiField = QStringLiteral("PORADI");
inline const QString kPhotoField = QStringLiteral("FOTKY");
// The overview's photo list, which travels on a line of its own.
bool isPhotoSlot(TransferBlock block, const store::FieldDef& def);
// A file beyond the size of any order, said in the user's language.
UserError tooLarge(const QString& path, environment::Language language);
} // namespace TransferFormat

} // namespace vigilo::orders
