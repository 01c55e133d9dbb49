/*
 * Imports TipCars offers in steps. locate finds the TipCars location, whose directory and
 * newerPhotos flag steer how photos are named and looked up. count stores the counts that
 * importOffers later uses for its progress total, and loadSettings reads the settings and the
 * series. run then asks the question, writes the transfer file, backs up the order tables and
 * reads the transfer file back, numbering each offer from the locked series and storing its photos
 * inside the offer's write. Without a prior call to count, the progress total stays at the counts'
 * defaults.
 */
#include "imports/TipCarsImport.h"

#include "imports/ImportedOrders.h"
#include "imports/TipCarsMapping.h"
#include "imports/TipCarsScrambling.h"
#include "imports/TpcTexts.h"
#include "orders/OrderNumber.h"
#include "platform/Paths.h"
#include "store/TableFiles.h"

#include <QDir>
#include <QFileInfo>

namespace vigilo::imports {

using platform::Paths::resolve;

namespace {

const QString kTransferFile = QStringLiteral("DataMenu\\Zal_Dat.TXT");
const QString kTipCarsBackup = QStringLiteral("Zaloha");

} // namespace

TipCarsImport::TipCarsImport(store::TData& data, ui::Dialogs& dialogs, const platform::Clock& clock,
                             QString programDirectory, environment::DataEnvironment environment)
    : TransferFileImport(data.session(), dialogs, clock, std::move(programDirectory), std::move(environment)),
      m_data(data),
      m_numbering(data.session(), m_environment.alias(), clock, Language::Czech)
{
}

bool TipCarsImport::locate()
{
    m_location = TipCarsLocation::find(m_session, m_programDirectory);
    return m_location.has_value();
}

TipCarsCounts TipCarsImport::count()
{
    m_counts = countOffers(m_data.TableTipCars);
    return m_counts;
}

void TipCarsImport::loadSettings()
{
    readSettings();
    m_numbering.load();
}

QString TipCarsImport::transferFilePath() const
{
    return resolve(m_environment.dataDirectory(), kTransferFile);
}

void TipCarsImport::writeTransferFile(TpcProgress& progress)
{
    progress.transferFileStarted();
    try {
        // newerPhotos counts as false when no location was found, as in storePhotos and
        // importOffers.
        imports::writeTransferFile(m_data, m_location && m_location->newerPhotos, transferFilePath(),
                                   [&progress](int position) { progress.transferFileOffer(position); });
    } catch (const store::EngineError&) {
        // Engine errors pass on unchanged, ahead of the UserError handler below; any other
        // UserError is reported with the transfer file's path in native separators.
        throw;
    } catch (const UserError& error) {
        throw UserError(tpc::kTransferFileFailed.arg(QDir::toNativeSeparators(transferFilePath()), error.message()));
    }
}

void TipCarsImport::backUpOrderTables() const
{
    const QString alias = m_environment.alias();
    const QString directory = resolve(m_session.directoryOf(alias), kTipCarsBackup);
    // The result of mkpath is not checked; a copy into a directory that could not be made fails
    // and is passed over like any other.
    QDir().mkpath(directory);
    for (const store::TableLayout* layout : orderLayouts()) {
        const QString path = m_session.tablePath(alias, layout->tableName);
        // A table without a file in the alias has nothing to back up.
        if (!QFileInfo(path).isFile())
            continue;
        try {
            store::TableFiles::copy(m_session, alias, layout->tableName,
                                    directory + QLatin1Char('/') + QFileInfo(path).fileName());
        } catch (const UserError&) {
            // A backup that cannot be made does not keep the offers out.
        }
    }
}

QStringList TipCarsImport::storePhotos(const OfferRecord& offer, const QString& number, const PhotoStore& store,
                                       TpcProgress& progress) const
{
    QStringList photoLines;
    for (int line = Line::FirstPhoto; line <= Line::LastPhoto; ++line)
        photoLines << offer.line(line);
    const std::vector<TipCarsPhoto> photos = tipCarsPhotos(photoLines, m_location && m_location->newerPhotos);
    const QString directory = m_location ? m_location->directory : QString();
    QStringList stored;
    int handled = 0;
    // Read while the offer's transaction holds the tables.
    orders::PhotoNames names(m_session, m_environment.alias(), m_environment.dataDirectory(), number,
                             Language::Czech);
    for (const TipCarsPhoto& photo : photos) {
        // Progress counts every photo, including one whose file cannot be read and is passed over.
        progress.photoStarted(++handled, static_cast<int>(photos.size()));
        const auto bytes = readPhoto(directory, photo.fileName);
        if (!bytes)
            continue;
        // The bytes are restored by TipCarsScrambling before they are stored. An empty result from
        // storePhoto means nothing was stored, and it adds no line.
        const QString line = storePhoto(store, TipCarsScrambling::restorePhoto(*bytes), directory + photo.fileName,
                                        number, photo.number, &names);
        if (!line.isEmpty())
            stored << line;
    }
    return stored;
}

int TipCarsImport::importOffers(bool withArchive, TpcProgress& progress)
{
    auto file = TransferFile::open(transferFilePath(), TransferScheme::TipCars);
    if (!file)
        throw UserError(tpc::kTransferFileUnread.arg(QDir::toNativeSeparators(transferFilePath())));
    const TipCarsCatalogue catalogue = TipCarsCatalogue::read(m_data, m_location && m_location->newerPhotos);
    // Relies on count having been called; with the archive, the archived offers count toward the
    // total too.
    const int total = m_counts.offered + (withArchive ? m_counts.archived : 0);
    const QString alias = m_environment.alias();
    ImportedOrders orders(m_session, alias);
    const PhotoStore store(m_environment.dataDirectory(), year());
    const QDate today = m_clock.today();
    int imported = 0;
    // position counts every record of the file, including the archived ones that are left out,
    // while imported counts only those written. With records active, archived, active and no
    // archive, positions are 1, 2 and 3, but the numbers are taken for 1 and 2.
    int position = 0;
    // Held until the series is written back: none of our programs issues a
    // number of the run meanwhile.
    const auto lock = m_numbering.lock();
    orders::runThenWriteBack(
        [&] {
            while (!file->atEnd()) {
                const OfferRecord offer = file->next();
                ++position;
                // An archived offer left out takes no number.
                if (offer.line(TipLine::Archive) == kArchived && !withArchive)
                    continue;
                progress.offerStarted(imported + 1, total);
                const QString number = m_numbering.numberFor(imported + 1);
                // Checked before mapping and writing, so an unfit number stops the run without
                // writing a row for it.
                orders::requireStorableNumber(number, Language::Czech);
                const OrderRows rows =
                    mapTransferOffer(offer, TransferScheme::TipCars, number, m_settings, today, position,
                                     &catalogue.codes);
                const WriteOutcome outcome =
                    orders.write(rows, [&] { return storePhotos(offer, number, store, progress); });
                // A failed technical state only warns; the offer still counts as imported and
                // keeps its number.
                if (!outcome.technicalState)
                    warn(tpc::kTechnicalStateFailed);
                ++imported;
                // Advancing only after the write keeps the series written back at the last written
                // offer when a later offer throws.
                m_numbering.advance();
            }
        },
        [&] { m_numbering.writeBack(lock); }, [this](const QString& text) { warn(text); });
    return imported;
}

bool TipCarsImport::run(bool withArchive, TpcProgress& progress)
{
    if (!m_dialogs.question(tpc::kQuestion, tpc::kQuestionCaption))
        return false;
    // A UserError from any step clears the busy state and is shown; run still returns true because
    // the user said Yes.
    progress.busy(true);
    try {
        writeTransferFile(progress);
        backUpOrderTables();
        importOffers(withArchive, progress);
    } catch (const UserError& error) {
        progress.busy(false);
        warn(error.message());
        return true;
    }
    progress.busy(false);
    warn(tpc::kTipCarsDone);
    return true;
}

} // namespace vigilo::imports
