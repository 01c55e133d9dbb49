#pragma once

#include "formats/ParadoxTable.h"
#include "store/Layout.h"
#include "store/Record.h"
#include "store/Session.h"
#include "store/Table.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace vigilo::tools {

// Julian day of day 0 of the Paradox calendar (day 1 is 1.1.0001).
inline constexpr qint64 kParadoxDayZero = 1721425;

// The engine field a Paradox field becomes, and its value (docs/paradox.md).
store::FieldDef engineFieldOf(const formats::ParadoxTable::Field& field, bool isRowKey);
store::Value engineValueOf(const formats::ParadoxTable::Field& field, const formats::ParadoxValue& value);
// The text forms the import gives a time and a timestamp, read back: the
// milliseconds of the day; the milliseconds since 1.1.0001 0:00 (day 1).
// nullopt for text of another form.
std::optional<qint64> timeOfText(const QString& text);
std::optional<double> timestampOfText(const QString& text);
// The engine layout of a Paradox table: fields in their order, names and
// widths kept; a one-field integer key becomes the primary index.
store::TableLayout engineLayoutOf(const formats::ParadoxTable& table, const QString& tableName);
// What an order table lacks against its order layout, each by name; empty
// for a table that is no order table.
QStringList orderLayoutProblems(const store::TableLayout& layout);

// Removes the hidden directories (".paradox-XXXXXX") that runs killed
// while building a table left beside the tables (of an import or an
// export): those whose run is gone, and, where that cannot be told, those a
// day old. The count removed.
int removeStaleParadoxScratch(const QString& directory);

struct ParadoxTableReport {
    QString tableName;
    qint64 rows = 0;
    int fields = 0;
    int codePage = 0;
    bool sourceProtected = false;
    bool protectedInTarget = false;
    qint64 differences = 0;
    qint64 milliseconds = 0;
    QString backup;  // where the table it replaced was copied
    QString failure; // empty when the table was converted
    bool converted() const { return failure.isEmpty(); }
};

struct ParadoxImportOptions {
    bool replace = false; // a target table with rows is replaced, after a backup
    bool dryRun = false;
    // "Prijeti" and "Pokladna" are protected with this password in the target
    // (empty: not protected); the session must be hardened already.
    QString protectionPassword;
};

// Converts every Paradox table of a directory into an engine table of the
// same name in an alias: each is written into a scratch table, read back
// and compared value by value, and moved into place only when whole and
// equal. A table that fails is reported and left out; the others go on.
class ParadoxImport {
public:
    using Progress = std::function<void(const QString& line)>;

    ParadoxImport(store::Session& session, QString alias, ParadoxImportOptions options, Progress progress = {});

    std::vector<ParadoxTableReport> run(const QString& sourceDirectory);
    // The Paradox tables of the directory (".DB", letter case ignored), sorted.
    static QStringList tablesOf(const QString& sourceDirectory);

private:
    void convert(const QString& sourcePath, ParadoxTableReport& report);
    void convertIntoFiles(formats::ParadoxTable& source, const store::TableLayout& layout, ParadoxTableReport& report);
    void convertOnServer(formats::ParadoxTable& source, const store::TableLayout& layout, ParadoxTableReport& report);
    void requireReplaceable(const QString& tableName) const;
    QString backUp(const QString& tableName);
    QString backUpFromServer(const QString& tableName);
    QString backupDirectory();
    bool shouldProtect(const QString& tableName) const;
    void say(const QString& line) const;
    std::function<void(qint64)> rowProgress() const;
    void verify(store::Table& table, formats::ParadoxTable& source, ParadoxTableReport& report,
                const QString& consequence) const;

    store::Session& m_session;
    QString m_alias;
    ParadoxImportOptions m_options;
    Progress m_progress;
    QString m_backupDirectory; // made at the first backup of the run
};

} // namespace vigilo::tools
