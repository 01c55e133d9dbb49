#pragma once

#include "imports/ImportNumbering.h"
#include "imports/TipCarsTables.h"
#include "imports/TpcProgress.h"
#include "imports/TransferFileImport.h"
#include "store/TData.h"

#include <QStringList>

#include <optional>

namespace vigilo::imports {

// "IMPORT_TIP": the offers of the TipCars program's tables, written to the
// transfer file "DataMenu\Zal_Dat.TXT" and read back as orders of the
// current environment, numbered from the mediation series.
class TipCarsImport : public TransferFileImport {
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

} // namespace vigilo::imports
