#pragma once

#include "formats/ParadoxTable.h"

#include <QString>

#include <memory>
#include <vector>

namespace vigilo::formats {

// Writes a Paradox table (version 7: ".DB", and its memo file ".MB" when a
// field is a memo or blob) from values as ParadoxTable reads them, with
// pxlib. The layout and every value are checked against the format before
// pxlib sees them; what does not fit throws UserError naming the field (a
// repeated key names the row). pxlib can fault on its own: whoever must not
// go down with it runs the writer in a process of its own (docs/paradox.md).
class ParadoxWriter {
public:
    struct Layout {
        std::vector<ParadoxTable::Field> fields; // name, type, size and decimals; offsets are the writer's
        int keyFields = 0;                       // the leading fields that make the primary key
        int codePage = ParadoxTable::kDefaultCodePage;
    };

    static constexpr int kMaxAlphaBytes = 255;

    // Checks the layout and creates the table; the memo file only when a
    // field needs one.
    ParadoxWriter(const QString& tablePath, const QString& memoPath, const QString& tableName, const Layout& layout);
    ~ParadoxWriter();
    ParadoxWriter(const ParadoxWriter&) = delete;
    ParadoxWriter& operator=(const ParadoxWriter&) = delete;

    // One record, a value for each field in its order; a blank leaves the field blank.
    void append(const std::vector<ParadoxValue>& values);
    // Finishes the files; a writer destroyed before leaves them unfinished.
    void close();

    // Whether a field's size (and a BCD field's decimals) is one its type can
    // have; throws UserError naming the field otherwise.
    static void checkField(const ParadoxTable::Field& field);

private:
    struct Writing;
    std::unique_ptr<Writing> m_writing;
};

} // namespace vigilo::formats
