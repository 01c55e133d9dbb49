#pragma once

#include "environment/DataEnvironment.h"
#include "imports/ImportNumbering.h"
#include "imports/OfferMapping.h"
#include "imports/OrderRows.h"
#include "imports/PhotoStore.h"
#include "orders/OrderFileNames.h"
#include "imports/TipCarsTables.h"
#include "imports/TipCarsTransferFile.h"
#include "platform/Dates.h"
#include "store/Session.h"
#include "store/TableBackup.h"
#include "store/TData.h"
#include "ui/Dialogs.h"

#include <QStringList>

#include <functional>
#include <optional>

namespace vigilo::imports {

// What the TipCars form shows while an import works; every call comes from
// the form's thread, often enough to keep it repainted.
class TpcProgress {
public:
    virtual ~TpcProgress() = default;
    virtual void transferFileStarted() {}                          // "Zacatek"
    virtual void transferFileOffer(int position) { (void)position; }
    virtual void offerStarted(int position, int total) { (void)position; (void)total; }
    virtual void photoStarted(int handled, int total) { (void)handled; (void)total; } // "fotky: n/total"
    virtual void imported(int count) { (void)count; }               // "naimportováno vozidel: n"
    virtual void busy(bool on) { (void)on; }
};

// Writes imported orders into the four order tables of an alias: each
// offer in one transaction, so an offer is there whole or not at all.
class ImportedOrders {
public:
    ImportedOrders(store::Session& session, QString alias);

    // Refuses a number the tables hold already (UserError), stores the
    // order's photographs through storePhotos while the tables are held (its
    // list lines become FOTKY), writes the four rows and commits. The
    // engine's error leaves nothing of the offer.
    WriteOutcome write(OrderRows rows, const std::function<QStringList()>& storePhotos);

private:
    store::Session& m_session;
    QString m_alias;
};

// What the TipCars and the external import share: the environment, the
// messages and the photographs.
class TpcImportBase {
public:
    TpcImportBase(store::Session& session, ui::Dialogs& dialogs, const platform::Clock& clock,
                  QString programDirectory, environment::DataEnvironment environment);

    const environment::DataEnvironment& environment() const { return m_environment; }
    bool isDemo() const;
    const ImportSettings& settings() const { return m_settings; }

protected:
    void warn(const QString& text) const;
    // The bytes of a photo named by a file of another program, found in its
    // directory without regard to case. A name that would leave the
    // directory is refused with a message; a missing file gives nullopt.
    std::optional<QByteArray> readPhoto(const QString& directory, const QString& name) const;
    // Photo k of the order through the photo store; its list line, or empty
    // (with a message) when it could not be stored.
    QString storePhoto(const PhotoStore& store, const QByteArray& bytes, const QString& source,
                       const QString& number, int k, orders::PhotoNames* names = nullptr) const;
    QString year() const;

    store::Session& m_session;
    ui::Dialogs& m_dialogs;
    const platform::Clock& m_clock;
    QString m_programDirectory;
    environment::DataEnvironment m_environment;
    ImportSettings m_settings;
};

// "IMPORT_TIP": the offers of the TipCars program's tables, written to the
// transfer file "DataMenu\Zal_Dat.TXT" and read back as orders of the
// current environment, numbered from the mediation series.
class TipCarsImport : public TpcImportBase {
public:
    TipCarsImport(store::TData& data, ui::Dialogs& dialogs, const platform::Clock& clock, QString programDirectory,
                  environment::DataEnvironment environment);

    // Looks for the TipCars location; false when there is none.
    bool locate();
    const std::optional<TipCarsLocation>& location() const { return m_location; }
    // Counts the offers of "Caoffer.dbf".
    TipCarsCounts count();
    const TipCarsCounts& counts() const { return m_counts; }
    // The settings and the series, as the form reads them at start. Throws
    // UserError for a series whose counter is no number.
    void loadSettings();
    ImportNumbering& numbering() { return m_numbering; }

    QString transferFilePath() const;
    void writeTransferFile(TpcProgress& progress);
    // Copies the alias's order tables into its "Zaloha" directory,
    // replacing the copies there; a table that cannot be copied is passed over.
    void backUpOrderTables() const;
    // Reads the transfer file back: every offer, the archived ones only with
    // the archive, as orders. Returns how many were imported. The series is
    // written back also when an offer stops the run (UserError rethrown).
    int importOffers(bool withArchive, TpcProgress& progress);

    // As the import button carries it out: the question, the transfer file,
    // the backup, the import and the final message. False when the user said No.
    bool run(bool withArchive, TpcProgress& progress);

private:
    QStringList storePhotos(const OfferRecord& offer, const QString& number, const PhotoStore& store,
                            TpcProgress& progress) const;

    store::TData& m_data;
    std::optional<TipCarsLocation> m_location;
    TipCarsCounts m_counts;
    ImportNumbering m_numbering;
};

// "IMPORT": the file of an external dealer system, imported into new order
// tables of a chosen alias (the old ones kept in a dated backup: a directory
// beside the tables, or a schema on their server).
class ExternalImport : public TpcImportBase {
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
