#pragma once

#include "store/Session.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace vigilo::tools {

struct ParadoxExportReport {
    QString tableName;
    qint64 rows = 0;
    int fields = 0;
    int codePage = 0; // of the written table
    qint64 differences = 0;
    qint64 milliseconds = 0;
    QString failure; // empty when the table was written and verified
    bool written() const { return failure.isEmpty(); }
};

// Writes the engine tables of an alias back as Paradox tables (".DB" with
// its ".MB") into a directory: pxlib writes each in a child process of its
// own, so a fault of the library cannot take the tool down; each file is
// read back with our reader and compared value by value before it is moved
// in under its name. A table an import made goes back with the field types,
// sizes, key and code page its source had; another one gets the nearest
// types and Windows-1250.
class ParadoxExport {
public:
    using Progress = std::function<void(const QString& line)>;
    static constexpr int kCodePage = 1250;

    ParadoxExport(store::Session& session, QString alias, Progress progress = {});

    // Every table of the alias, in its directory or on its server; an
    // existing Paradox table of the same name in the target is replaced only
    // with replace set.
    std::vector<ParadoxExportReport> run(const QString& targetDirectory, bool replace);

private:
    QStringList tablesOfAlias() const;
    void exportTable(const QString& tableName, const QString& targetDirectory, bool replace,
                     ParadoxExportReport& report);

    store::Session& m_session;
    QString m_alias;
    Progress m_progress;
};

} // namespace vigilo::tools
