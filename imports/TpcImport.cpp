/*
 * Carries out the two offer imports of the TipCars form into the order tables. TipCarsImport::run
 * asks first, writes the transfer file from the TipCars tables, copies the order tables aside and
 * reads the file back through TransferFile, numbering each offer it takes from the series under
 * its lock. ExternalImport::run confirms the replacement; importFile then checks the tables are
 * free, notes the protected ones, backs up, recreates the tables empty and imports the external
 * file. Both write each mapped offer through ImportedOrders, whose callback stores the photographs
 * inside the offer's transaction.
 */
#include "imports/TpcImport.h"

#include "imports/PhotoReduction.h"
#include "imports/TipCarsMapping.h"
#include "imports/TipCarsScrambling.h"
#include "imports/TpcTexts.h"
#include "orders/OrderNumber.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "platform/SafeFiles.h"
#include "store/OrderLayouts.h"
#include "store/OrderRecords.h"
#include "store/Table.h"
#include "store/TableBackup.h"
#include "store/TableFiles.h"
#include "store/Transaction.h"
#include "store/TableNames.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace vigilo::imports {

using platform::Paths::resolve;

namespace {

const QString kSettingsFile = QStringLiteral("INI\\Parametry.ini");
const QString kOtherSection = QStringLiteral("Ostatni");
const QString kPathKey = QStringLiteral("Cesta_Import");
const QString kAliasKey = QStringLiteral("Alias_Import");
const QString kTransferFile = QStringLiteral("DataMenu\\Zal_Dat.TXT");
const QString kTipCarsBackup = QStringLiteral("Zaloha");
const QString kExternalBackupPrefix = QStringLiteral("Zaloha_");

// Built once; its order fixes the order in which tables are backed up, checked, created and
// listed.
const std::vector<const store::TableLayout*>& orderLayouts()
{
    static const std::vector<const store::TableLayout*> layouts{
        &store::layouts::prijeti(), &store::layouts::tsVyb(), &store::layouts::tsCheck(), &store::layouts::prehledy()};
    return layouts;
}

// The tables as the creation messages name them.
QString messageName(const store::TableLayout& layout)
{
    // Matched by address, so only the objects store::layouts returns get these names; any other
    // layout is named by its table name.
    if (&layout == &store::layouts::tsVyb())
        return store::tableNames::kTSvybImported;
    if (&layout == &store::layouts::tsCheck())
        return store::tableNames::kTScheckImported;
    return layout.tableName;
}

QString native(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

// A name from another program's file names one file of its directory.
bool isPlainName(const QString& name)
{
    // Refuses an empty name, a name with either separator, the dot names and whatever
    // isContainedRelative refuses, so such a name never reaches findExisting.
    return !name.isEmpty() && platform::Paths::isContainedRelative(name) && !name.contains(QLatin1Char('/'))
           && !name.contains(QLatin1Char('\\')) && name != QLatin1String(".") && name != QLatin1String("..");
}

QStringList orderTableNames()
{
    QStringList names;
    for (const store::TableLayout* layout : orderLayouts())
        names << layout->tableName;
    return names;
}

// Where a backup goes and where it is, as the messages say it.
QString intoBackup(const store::TableBackup& backup)
{
    // A server backup is described by schema and server, a directory backup by its path with
    // native separators.
    return backup.onServer ? tpc::kIntoSchema.arg(backup.name, backup.server)
                           : tpc::kIntoDirectory.arg(native(backup.name));
}

QString inBackup(const store::TableBackup& backup)
{
    return backup.onServer ? tpc::kInSchema.arg(backup.name, backup.server)
                           : tpc::kInDirectory.arg(native(backup.name));
}

} // namespace

// ---------------------------------------------------------------------------

ImportedOrders::ImportedOrders(store::Session& session, QString alias) : m_session(session), m_alias(std::move(alias))
{
}

WriteOutcome ImportedOrders::write(OrderRows rows, const std::function<QStringList()>& storePhotos)
{
    // The transaction spans every order table from the start, so the number check, the photographs
    // and the rows all happen while the tables are held.
    store::Transaction transaction(m_session, store::Transaction::orderTables(m_alias));
    {
        // Another order of the number would be found instead of this one,
        // and its photographs would be replaced.
        store::Table prijeti(transaction, m_alias, store::layouts::prijeti().tableName);
        store::Table prehledy(transaction, m_alias, store::layouts::prehledy().tableName);
        prijeti.open();
        prehledy.open();
        // A number found in either table throws before any photograph is stored; the inner scope
        // ends both Table objects before the rows are written.
        if (store::OrderRecords::find(prijeti, rows.number) || store::OrderRecords::find(prehledy, rows.number))
            throw UserError(tpc::kNumberTaken.arg(rows.number));
    }
    // Photographs are stored before writeOrder so their list lines, joined with CRLF, go into the
    // same write; commit comes last, so an exception before it leaves it uncalled.
    rows.prehledy.set(QStringLiteral("FOTKY"), storePhotos().join(QStringLiteral("\r\n")));
    const WriteOutcome outcome = writeOrder(transaction, m_alias, rows, Placement::Append);
    transaction.commit();
    return outcome;
}

// ---------------------------------------------------------------------------

TpcImportBase::TpcImportBase(store::Session& session, ui::Dialogs& dialogs, const platform::Clock& clock,
                             QString programDirectory, environment::DataEnvironment environment)
    : m_session(session), m_dialogs(dialogs), m_clock(clock), m_programDirectory(std::move(programDirectory)),
      m_environment(std::move(environment))
{
}

bool TpcImportBase::isDemo() const
{
    return m_environment.alias() == environment::kDemoAlias;
}

void TpcImportBase::warn(const QString& text) const
{
    m_dialogs.warning(text, tpc::kWarningCaption);
}

QString TpcImportBase::year() const
{
    return m_clock.today().toString(QStringLiteral("yyyy"));
}

std::optional<QByteArray> TpcImportBase::readPhoto(const QString& directory, const QString& name) const
{
    // A refused name warns. A missing file, or one that is not a plain file, gives nullopt
    // silently; a file that is found but unreadable warns and gives nullopt.
    if (!isPlainName(name)) {
        warn(tpc::kPhotoNameRefused.arg(name));
        return std::nullopt;
    }
    const QString path = platform::Paths::findExisting(directory, name);
    if (path.isEmpty() || !platform::SafeFiles::isPlainFile(path))
        return std::nullopt;
    const auto bytes = platform::SafeFiles::readPlainFile(path);
    if (!bytes)
        warn(tpc::kPhotoNotRead.arg(native(path)));
    return bytes;
}

QString TpcImportBase::storePhoto(const PhotoStore& store, const QByteArray& bytes, const QString& source,
                                  const QString& number, int k, orders::PhotoNames* names) const
{
    try {
        // Only JpegError and UserError become warnings with an empty result; any other exception
        // passes on. The messages are always Czech.
        return names ? store.store(bytes, number, k, *names) : store.store(bytes, number, k);
    } catch (const JpegError& error) {
        warn(kNotAJpeg.in(Language::Czech).arg(native(source), error.message()));
    } catch (const UserError& error) {
        warn(kPhotoNotStored.in(Language::Czech).arg(store.listLine(number, k), error.message()));
    }
    return {};
}

// ---------------------------------------------------------------------------

TipCarsImport::TipCarsImport(store::TData& data, ui::Dialogs& dialogs, const platform::Clock& clock,
                             QString programDirectory, environment::DataEnvironment environment)
    : TpcImportBase(data.session(), dialogs, clock, std::move(programDirectory), std::move(environment)),
      m_data(data),
      m_numbering(data.session(), m_environment.alias(), clock, Language::Czech)
{
}

bool TipCarsImport::locate()
{
    // Without a location, newerPhotos reads as false and the photo directory is empty.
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
    m_settings = ImportSettings::read(m_environment.dataDirectory());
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
        imports::writeTransferFile(m_data, m_location && m_location->newerPhotos, transferFilePath(),
                                   [&progress](int position) { progress.transferFileOffer(position); });
    } catch (const store::EngineError&) {
        throw;
    } catch (const UserError& error) {
        throw UserError(tpc::kTransferFileFailed.arg(native(transferFilePath()), error.message()));
    }
}

void TipCarsImport::backUpOrderTables() const
{
    const QString alias = m_environment.alias();
    // The backup directory sits under the alias's table directory and is made if missing; each
    // copy keeps the table file's name.
    const QString directory = resolve(m_session.directoryOf(alias), kTipCarsBackup);
    QDir().mkpath(directory);
    for (const store::TableLayout* layout : orderLayouts()) {
        const QString path = m_session.tablePath(alias, layout->tableName);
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
    // Every photo line is gathered, empty ones too, and tipCarsPhotos, told whether the location
    // uses newer photos, turns them into the photos to read.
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
        progress.photoStarted(++handled, static_cast<int>(photos.size()));
        const auto bytes = readPhoto(directory, photo.fileName);
        if (!bytes)
            continue;
        // Bytes pass through restorePhoto before they are stored; the source named in messages is
        // the directory joined directly to the file name.
        const QString line = storePhoto(store, TipCarsScrambling::restorePhoto(*bytes), directory + photo.fileName,
                                        number, photo.number, &names);
        if (!line.isEmpty())
            stored << line;
    }
    return stored;
}

int TipCarsImport::importOffers(bool withArchive, TpcProgress& progress)
{
    // If the transfer file written earlier cannot be read, the whole import stops with a message
    // naming it.
    auto file = TransferFile::open(transferFilePath(), TransferScheme::TipCars);
    if (!file)
        throw UserError(tpc::kTransferFileUnread.arg(native(transferFilePath())));
    const TipCarsCatalogue catalogue = TipCarsCatalogue::read(m_data, m_location && m_location->newerPhotos);
    // The progress total comes from the last count(), adding archived offers only when they are
    // wanted.
    const int total = m_counts.offered + (withArchive ? m_counts.archived : 0);
    const QString alias = m_environment.alias();
    ImportedOrders orders(m_session, alias);
    const PhotoStore store(m_environment.dataDirectory(), year());
    const QDate today = m_clock.today();
    int imported = 0;
    int position = 0;
    // Held until the series is written back: none of our programs issues a
    // number of the run meanwhile.
    const auto lock = m_numbering.lock();
    // The loop runs first and the series write-back second, using the lock; any text it reports
    // goes to warn.
    orders::runThenWriteBack(
        [&] {
            while (!file->atEnd()) {
                const OfferRecord offer = file->next();
                // position counts every offer read, skipped ones too, so it gives the offer's
                // place in the file; imported counts only offers written.
                ++position;
                // An archived offer left out takes no number.
                if (offer.line(TipLine::Archive) == kArchived && !withArchive)
                    continue;
                progress.offerStarted(imported + 1, total);
                // The series advances only after the offer is written, so a skipped offer takes no
                // number: archived, offered, offered without the archive gives numbers for 1 and 2
                // at positions 2 and 3.
                const QString number = m_numbering.numberFor(imported + 1);
                orders::requireStorableNumber(number, Language::Czech);
                const OrderRows rows =
                    mapTransferOffer(offer, TransferScheme::TipCars, number, m_settings, today, position,
                                     &catalogue.codes);
                const WriteOutcome outcome =
                    orders.write(rows, [&] { return storePhotos(offer, number, store, progress); });
                // A failed technical state only warns; the offer stays written and the loop goes
                // on.
                if (!outcome.technicalState)
                    warn(tpc::kTechnicalStateFailed);
                ++imported;
                m_numbering.advance();
            }
        },
        [&] { m_numbering.writeBack(lock); }, [this](const QString& text) { warn(text); });
    return imported;
}

bool TipCarsImport::run(bool withArchive, TpcProgress& progress)
{
    // No returns false with nothing done; after Yes the result is true whether or not the import
    // finished.
    if (!m_dialogs.question(tpc::kQuestion, tpc::kQuestionCaption))
        return false;
    progress.busy(true);
    try {
        // The transfer file is written before the backup and the read, so the import sees the
        // TipCars tables as they are now; a UserError at any step skips the rest and is shown.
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

// ---------------------------------------------------------------------------

ExternalImport::ExternalImport(store::Session& session, ui::Dialogs& dialogs, const platform::Clock& clock,
                               QString programDirectory, environment::DataEnvironment environment)
    : TpcImportBase(session, dialogs, clock, std::move(programDirectory), std::move(environment))
{
}

void ExternalImport::loadSettings()
{
    m_settings = ImportSettings::read(m_environment.dataDirectory());
    const platform::IniFile ini(resolve(m_environment.dataDirectory(), kSettingsFile));
    m_filePath = ini.text(kOtherSection, kPathKey);
    m_alias = ini.text(kOtherSection, kAliasKey, QStringLiteral("ZURUV1"));
}

void ExternalImport::setFilePath(const QString& path)
{
    m_filePath = path;
    platform::IniFile ini(resolve(m_environment.dataDirectory(), kSettingsFile));
    ini.setText(kOtherSection, kPathKey, path);
    ini.save();
}

void ExternalImport::setAlias(const QString& alias)
{
    m_alias = alias;
    platform::IniFile ini(resolve(m_environment.dataDirectory(), kSettingsFile));
    ini.setText(kOtherSection, kAliasKey, alias);
    ini.save();
}

int ExternalImport::countOffers() const
{
    // With no path, or a path that is not a file, the count is 0; otherwise every separator line
    // in the file is counted.
    if (m_filePath.isEmpty() || !QFileInfo(m_filePath).isFile())
        return 0;
    return TransferFile::countExternalOffers(m_filePath);
}

bool ExternalImport::tablesInUse() const
{
    if (!m_session.hasAlias(m_alias))
        return false;
    return !store::firstHeldByAnotherProgram(m_session, m_alias, orderTableNames()).isEmpty();
}

QString ExternalImport::photoDataDirectory() const
{
    // An alias matching a known environment, without regard to case, maps to that environment's
    // directory under the installation root; the result always ends in a separator.
    for (const environment::KnownEnvironment& known : environment::kEnvironments) {
        if (m_alias.compare(QLatin1String(known.alias), Qt::CaseInsensitive) == 0)
            return platform::Paths::withTrailingSeparator(
                resolve(m_environment.installationRoot(), QString::fromLatin1(known.directory)));
    }
    // Another alias: its tables' directory is its data directory.
    return platform::Paths::withTrailingSeparator(m_session.directoryOf(m_alias));
}

std::optional<qint64> ExternalImport::existingOrders() const
{
    bool any = false;
    // nullopt only when none of the four tables exists. When others exist but the intake table
    // does not, the result is 0, and callers still take that as orders being present.
    for (const store::TableLayout* layout : orderLayouts())
        any = any || store::Table(m_session, m_alias, layout->tableName).exists();
    if (!any)
        return std::nullopt;
    store::Table prijeti(m_session, m_alias, store::layouts::prijeti().tableName);
    if (!prijeti.exists())
        return 0;
    prijeti.open();
    return prijeti.recordCount();
}

store::TableBackup ExternalImport::plannedBackup() const
{
    return store::plannedBackup(m_session, m_alias, kExternalBackupPrefix, m_clock.now());
}

std::optional<store::TableBackup> ExternalImport::backUpTables() const
{
    // Computed first so the failure message can say where the backup was to go; a failure warns
    // and gives nullopt.
    const store::TableBackup planned = plannedBackup();
    try {
        return store::backUpTables(m_session, m_alias, orderTableNames(), kExternalBackupPrefix, m_clock.now());
    } catch (const UserError& error) {
        warn(tpc::kBackupFailed.arg(intoBackup(planned), error.message()));
    }
    return std::nullopt;
}

bool ExternalImport::tablesFree() const
{
    // A table in another program's use would go on being written there,
    // into the file this one replaces: none is replaced then.
    const QString held = store::firstHeldByAnotherProgram(m_session, m_alias, orderTableNames());
    // The held name is matched against the four layouts; a name that matches none lets the import
    // go on.
    for (const store::TableLayout* layout : orderLayouts()) {
        if (layout->tableName == held) {
            warn(tpc::kTableNotCreated.arg(messageName(*layout)));
            return false;
        }
    }
    return true;
}

QStringList ExternalImport::protectedTables() const
{
    QStringList names;
    // Read before replaceTables creates the new tables. Finding any protected table while the
    // session has no password throws before anything is backed up or replaced.
    for (const store::TableLayout* layout : orderLayouts()) {
        const store::Table table(m_session, m_alias, layout->tableName);
        if (table.exists() && table.isProtected())
            names << layout->tableName;
    }
    if (!names.isEmpty() && m_session.passwords().isEmpty())
        throw UserError(tpc::kNoPasswordForNewTables.arg(names.join(QStringLiteral(", "))));
    return names;
}

bool ExternalImport::replaceTables(const QStringList& protectedTables) const
{
    // Tables are created in layout order; a failure warns, names the table and stops, and tables
    // already created stay. A protected table is opened exclusively and restructured with the
    // session's first password.
    for (const store::TableLayout* layout : orderLayouts()) {
        try {
            store::Table table(m_session, m_alias, layout->tableName);
            table.create(*layout);
            // Protected while still empty: the imported persons never lie plain where the old ones were protected.
            if (protectedTables.contains(layout->tableName)) {
                table.openExclusive();
                table.restructure(m_session.passwords().value(0));
            }
        } catch (const UserError&) {
            warn(tpc::kTableNotCreated.arg(messageName(*layout)));
            return false;
        }
    }
    return true;
}

QStringList ExternalImport::storePhotos(const OfferRecord& offer, const QString& number, const PhotoStore& store,
                                        bool checkPhotos) const
{
    const QString directory = offer.line(ExternalLine::PhotoDirectory);
    // "a.jpg||c.jpg|" gives a, empty and c once the last piece is dropped; k keeps list positions,
    // so c is photo 3 and the empty entry is skipped.
    QStringList names = offer.line(ExternalLine::PhotoNames).split(QLatin1Char('|'));
    names.removeLast(); // what follows the last bar is no name
    QStringList stored;
    for (int k = 1; k <= names.size(); ++k) {
        const QString& name = names[k - 1];
        if (name.isEmpty())
            continue;
        // The source is read before the existing copy is checked, so a missing source skips the
        // photo even when a copy is already there.
        const auto bytes = readPhoto(directory, name);
        if (!bytes)
            continue;
        const QString line = store.listLine(number, k);
        const QFileInfo max(resolve(photoDataDirectory(), store::OrderRecords::maxCompanion(line)));
        // A copy already there stays, unless the check finds it differs from its source.
        const bool keep = max.isFile() && (!checkPhotos || max.size() == bytes->size());
        if (keep) {
            stored << line;
            continue;
        }
        const QString written = storePhoto(store, *bytes, directory + QLatin1Char('/') + name, number, k);
        if (!written.isEmpty())
            stored << written;
    }
    return stored;
}

bool ExternalImport::importOffers(bool checkPhotos, TpcProgress& progress, int& imported)
{
    auto file = TransferFile::open(m_filePath, TransferScheme::External);
    if (!file)
        throw UserError(QStringLiteral("Cannot read file %1").arg(native(m_filePath)));
    const int total = countOffers();
    ImportedOrders orders(m_session, m_alias);
    const PhotoStore store(photoDataDirectory(), year());
    const QDate today = m_clock.today();
    int position = 0;
    while (!file->atEnd()) {
        const OfferRecord offer = file->next();
        ++position;
        // Each offer's last line must begin with ten hyphens; otherwise the import stops with
        // false and keeps the offers already written.
        if (!isExternalSeparator(offer.line(ExternalLine::Separator))) {
            warn(tpc::kSeparatorError);
            return false;
        }
        progress.offerStarted(imported + 1, total);
        // The number is the start of the unique ID. When there is none, the import warns and falls
        // back to the running count, so the third offer written without an ID gets "3".
        QString number = offer.line(ExternalLine::UniqueId).left(orders::kOrderNumberWidth);
        if (number.isEmpty()) {
            warn(tpc::kNoUniqueId);
            number = QString::number(imported + 1);
        }
        orders::requireStorableNumber(number, Language::Czech);
        const OrderRows rows =
            mapTransferOffer(offer, TransferScheme::External, number, m_settings, today, position, nullptr);
        const WriteOutcome outcome =
            orders.write(rows, [&] { return storePhotos(offer, number, store, checkPhotos); });
        if (!outcome.technicalState)
            warn(tpc::kTechnicalStateFailed);
        progress.imported(++imported);
    }
    return true;
}

ExternalImport::Outcome ExternalImport::importFile(bool checkPhotos, TpcProgress& progress)
{
    Outcome outcome;
    progress.busy(true);
    try {
        // Steps run in this order: held tables, protected tables, backup, replacement, import.
        // Each stop clears busy and returns the outcome so far.
        if (!tablesFree()) {
            progress.busy(false);
            return outcome;
        }
        const QStringList keepProtected = protectedTables();
        // Tested for presence, not count: an alias whose order tables exist but hold no orders is
        // still backed up.
        if (existingOrders()) {
            const std::optional<store::TableBackup> backup = backUpTables();
            if (!backup) {
                progress.busy(false);
                return outcome;
            }
            outcome.backup = *backup;
        }
        if (replaceTables(keepProtected))
            outcome.done = importOffers(checkPhotos, progress, outcome.imported);
    } catch (const UserError& error) {
        warn(error.message());
    }
    progress.busy(false);
    return outcome;
}

bool ExternalImport::run(bool checkPhotos, TpcProgress& progress)
{
    if (!m_dialogs.question(tpc::kQuestion, tpc::kQuestionCaption))
        return false;
    try {
        // Replacing the tables takes every order of the alias out of it: the
        // user is to know how many, and where they are kept.
        if (const auto orders = existingOrders()) {
            // The question names the alias, the order count and the backup planned now; No returns
            // false before anything changes.
            if (!m_dialogs.question(tpc::kReplaceTables.arg(m_alias).arg(*orders).arg(intoBackup(plannedBackup())),
                                    tpc::kQuestionCaption))
                return false;
        }
    } catch (const UserError& error) {
        warn(error.message());
        return true;
    }
    const Outcome outcome = importFile(checkPhotos, progress);
    // The count reached before the stop is added only when the import did not finish, and the
    // backup line only when a backup was made.
    QString message = outcome.done ? tpc::kDone : tpc::kNotDone + kBreak + tpc::kImportedBeforeStop.arg(outcome.imported);
    if (!outcome.backup.name.isEmpty())
        message += kBreak + tpc::kBackupMade.arg(inBackup(outcome.backup));
    warn(message);
    return true;
}

} // namespace vigilo::imports
