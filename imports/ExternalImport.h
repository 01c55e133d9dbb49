#pragma once

#include "imports/TpcProgress.h"
#include "imports/TransferFileImport.h"
#include "store/TableBackup.h"

#include <QStringList>

#include <optional>

namespace vigilo::imports {

// "IMPORT": the file of an external dealer system, imported into new order
// tables of a chosen alias (the old ones kept in a dated backup: a directory
// beside the tables, or a schema on their server).
class ExternalImport : public TransferFileImport {
public:
    ExternalImport(store::Session& session, ui::Dialogs& dialogs, const platform::Clock& clock,
                   QString programDirectory, environment::DataEnvironment environment);

    // [Ostatni] "Cesta_Import" and "Alias_Import" with the import settings.
    void loadSettings();
    const QString& filePath() const { return m_filePath; }
    const QString& alias() const { return m_alias; }
    // Stored at once in the settings. Throws UserError when they cannot be written.
    void setFilePath(const QString& path);
    void setAlias(const QString& alias);

    int countOffers() const;
    // True when another program (the records program) has an order table of
    // the alias in use.
    bool tablesInUse() const;
    // Where the orders' photographs go: the data directory of the alias.
    QString photoDataDirectory() const;
    // The orders the alias's intake table holds; nullopt when the alias has
    // none of the order tables.
    std::optional<qint64> existingOrders() const;
    // The backup an import would make now: "Zaloha_<stamp>" beside the
    // alias's tables, or "<ALIAS>_ZALOHA_<stamp>" on their server.
    store::TableBackup plannedBackup() const;

    struct Outcome {
        bool done = false;
        int imported = 0;
        store::TableBackup backup; // its name empty when there was nothing to back up
    };
    // Backs the alias's order tables up (when it has any), replaces them
    // with empty ones and imports offer after offer. A stop (a broken
    // separator, a failed backup or creation, an offer that cannot be
    // written) is shown and keeps the offers written before it.
    Outcome importFile(bool checkPhotos, TpcProgress& progress);
    // As the import button carries it out, with the questions and the final
    // message. False when the user said No.
    bool run(bool checkPhotos, TpcProgress& progress);

private:
    std::optional<store::TableBackup> backUpTables() const;
    bool tablesFree() const;
    // The order tables protected now: their new tables are protected too.
    // UserError when the session knows no password to protect them with.
    QStringList protectedTables() const;
    bool replaceTables(const QStringList& protectedTables) const;
    // False when a broken separator stopped it; imported counts the offers written.
    bool importOffers(bool checkPhotos, TpcProgress& progress, int& imported);
    QStringList storePhotos(const OfferRecord& offer, const QString& number, const PhotoStore& store,
                            bool checkPhotos) const;

    QString m_filePath;
    QString m_alias = QStringLiteral("ZURUV1");
};

} // namespace vigilo::imports
