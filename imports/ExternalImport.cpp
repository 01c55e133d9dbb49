/*
 * Imports an external dealer system's file into freshly created order tables of a chosen alias.
 * The file path and alias live in the data directory's settings INI and each setter saves at once.
 * run asks the user, showing how many orders the alias holds and where the backup would go, then
 * importFile checks that no order table is held by another program, collects the protected tables,
 * backs the old tables up when any exist, recreates them empty and reads offer after offer. Each
 * offer is mapped to rows and written, its photographs stored through a callback; refusals reach
 * the user through warn.
 */
#include "imports/ExternalImport.h"

#include "imports/ImportedOrders.h"
#include "imports/TipCarsMapping.h"
#include "imports/TpcTexts.h"
#include "orders/OrderNumber.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "store/OrderLayouts.h"
#include "store/OrderRecords.h"
#include "store/Table.h"
#include "store/TableFiles.h"
#include "store/TableNames.h"

#include <QDir>
#include <QFileInfo>

namespace vigilo::imports {

using platform::Paths::resolve;

namespace {

// Resolved against the data directory; both settings sit under this section.
const QString kSettingsFile = QStringLiteral("INI\\Parametry.ini");
const QString kOtherSection = QStringLiteral("Ostatni");
const QString kPathKey = QStringLiteral("Cesta_Import");
const QString kAliasKey = QStringLiteral("Alias_Import");
const QString kExternalBackupPrefix = QStringLiteral("Zaloha_");

// Reopens, sets and saves the INI on every call, so each setter persists its value immediately.
void storeSetting(const QString& dataDirectory, const QString& key, const QString& value)
{
    platform::IniFile ini(resolve(dataDirectory, kSettingsFile));
    ini.setText(kOtherSection, key, value);
    ini.save();
}

// The tables as the creation messages name them.
QString messageName(const store::TableLayout& layout)
{
    // Layouts are compared by address: the two TS tables are named by their imported-table message
    // names, any other by its own table name.
    if (&layout == &store::layouts::tsVyb())
        return store::tableNames::kTSvybImported;
    if (&layout == &store::layouts::tsCheck())
        return store::tableNames::kTScheckImported;
    return layout.tableName;
}

// In orderLayouts order; the same list drives the held-table check, the backup and the protection
// scan.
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
    // native separators; inBackup does the same for the finished backup's message.
    return backup.onServer ? tpc::kIntoSchema.arg(backup.name, backup.server)
                           : tpc::kIntoDirectory.arg(QDir::toNativeSeparators(backup.name));
}

QString inBackup(const store::TableBackup& backup)
{
    return backup.onServer ? tpc::kInSchema.arg(backup.name, backup.server)
                           : tpc::kInDirectory.arg(QDir::toNativeSeparators(backup.name));
}

} // namespace

ExternalImport::ExternalImport(store::Session& session, ui::Dialogs& dialogs, const platform::Clock& clock,
                               QString programDirectory, environment::DataEnvironment environment)
    : TransferFileImport(session, dialogs, clock, std::move(programDirectory), std::move(environment))
{
}

void ExternalImport::loadSettings()
{
    // The base class's import settings are read first; a missing path key leaves the path empty
    // and a missing alias key gives ZURUV1, the same default as the member.
    readSettings();
    const platform::IniFile ini(resolve(m_environment.dataDirectory(), kSettingsFile));
    m_filePath = ini.text(kOtherSection, kPathKey);
    m_alias = ini.text(kOtherSection, kAliasKey, QStringLiteral("ZURUV1"));
}

void ExternalImport::setFilePath(const QString& path)
{
    m_filePath = path;
    storeSetting(m_environment.dataDirectory(), kPathKey, path);
}

void ExternalImport::setAlias(const QString& alias)
{
    m_alias = alias;
    storeSetting(m_environment.dataDirectory(), kAliasKey, alias);
}

int ExternalImport::countOffers() const
{
    // An empty or non-file path gives 0 without opening anything.
    if (m_filePath.isEmpty() || !QFileInfo(m_filePath).isFile())
        return 0;
    return TransferFile::countExternalOffers(m_filePath);
}

bool ExternalImport::tablesInUse() const
{
    // An alias the session does not know is reported as not in use, without asking the store.
    if (!m_session.hasAlias(m_alias))
        return false;
    return !store::firstHeldByAnotherProgram(m_session, m_alias, orderTableNames()).isEmpty();
}

QString ExternalImport::photoDataDirectory() const
{
    // A known environment's alias, matched case-insensitively, maps to its directory under the
    // installation root; the trailing separator lets photo names be appended directly.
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
    // nullopt only when none of the order tables exists. If some exist but not Prijeti, the answer
    // is 0, which callers test with has_value, so the tables are still announced and backed up.
    bool any = false;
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
    // Computed only so that a failed backup can say where it was going.
    const store::TableBackup planned = plannedBackup();
    try {
        // A failure is shown and gives nullopt, which makes importFile stop before any table is
        // replaced.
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
    for (const store::TableLayout* layout : orderLayouts()) {
        const store::Table table(m_session, m_alias, layout->tableName);
        if (table.exists() && table.isProtected())
            names << layout->tableName;
    }
    // Thrown before any backup or replacement, so a missing password leaves the alias untouched.
    if (!names.isEmpty() && m_session.passwords().isEmpty())
        throw UserError(tpc::kNoPasswordForNewTables.arg(names.join(QStringLiteral(", "))));
    return names;
}

bool ExternalImport::replaceTables(const QStringList& protectedTables) const
{
    for (const store::TableLayout* layout : orderLayouts()) {
        try {
            store::Table table(m_session, m_alias, layout->tableName);
            // Tables are created in orderLayouts order; a protected one is reopened exclusively
            // and restructured with the session's first password.
            table.create(*layout);
            // Protected while still empty: the imported persons never lie plain where the old ones were protected.
            if (protectedTables.contains(layout->tableName)) {
                table.openExclusive();
                table.restructure(m_session.passwords().value(0));
            }
        } catch (const UserError&) {
            // Tables created before the failing one stay replaced; importFile then imports nothing
            // and reports the import as not done.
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
    // Example: "a.jpg||c.jpg|" splits into a.jpg, empty, c.jpg and the trailing empty part, which
    // is dropped; k keeps the place of skipped names, so c.jpg is photograph 3. A split always
    // gives at least one part for removeLast.
    QStringList names = offer.line(ExternalLine::PhotoNames).split(QLatin1Char('|'));
    names.removeLast(); // what follows the last bar is no name
    QStringList stored;
    for (int k = 1; k <= names.size(); ++k) {
        const QString& name = names[k - 1];
        if (name.isEmpty())
            continue;
        const auto bytes = readPhoto(directory, name);
        // A photograph that cannot be read is skipped and its number stays unused.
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
        // An empty result means nothing was stored, and the photograph is left out of the list.
        if (!written.isEmpty())
            stored << written;
    }
    return stored;
}

bool ExternalImport::importOffers(bool checkPhotos, TpcProgress& progress, int& imported)
{
    auto file = TransferFile::open(m_filePath, TransferScheme::External);
    if (!file)
        throw UserError(QStringLiteral("Cannot read file %1").arg(QDir::toNativeSeparators(m_filePath)));
    // Counted by a separate pass over the file, only for the progress display.
    const int total = countOffers();
    ImportedOrders orders(m_session, m_alias);
    const PhotoStore store(photoDataDirectory(), year());
    const QDate today = m_clock.today();
    int position = 0;
    while (!file->atEnd()) {
        const OfferRecord offer = file->next();
        ++position;
        // A broken separator ends the import at that offer; the offers written before it stay in
        // the new tables.
        if (!isExternalSeparator(offer.line(ExternalLine::Separator))) {
            warn(tpc::kSeparatorError);
            return false;
        }
        progress.offerStarted(imported + 1, total);
        QString number = offer.line(ExternalLine::UniqueId).left(orders::kOrderNumberWidth);
        if (number.isEmpty()) {
            warn(tpc::kNoUniqueId);
            // The fallback number is the offer's place among those written, so the third offer
            // without an id becomes "3".
            number = QString::number(imported + 1);
        }
        // Checked before any row is mapped or written for this offer.
        orders::requireStorableNumber(number, Language::Czech);
        const OrderRows rows =
            mapTransferOffer(offer, TransferScheme::External, number, m_settings, today, position, nullptr);
        const WriteOutcome outcome =
            orders.write(rows, [&] { return storePhotos(offer, number, store, checkPhotos); });
        // A failed technical state is shown but the offer still counts as imported.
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
        if (!tablesFree()) {
            progress.busy(false);
            return outcome;
        }
        const QStringList keepProtected = protectedTables();
        // Tests has_value, so an alias whose tables exist with no intake orders is backed up all
        // the same.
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
    // Reached on every path but the two early returns above, which clear busy themselves.
    progress.busy(false);
    return outcome;
}

bool ExternalImport::run(bool checkPhotos, TpcProgress& progress)
{
    // A No here returns false before anything is read or changed.
    if (!m_dialogs.question(tpc::kQuestion, tpc::kQuestionCaption))
        return false;
    try {
        // Replacing the tables takes every order of the alias out of it: the
        // user is to know how many, and where they are kept.
        if (const auto orders = existingOrders()) {
            if (!m_dialogs.question(tpc::kReplaceTables.arg(m_alias).arg(*orders).arg(intoBackup(plannedBackup())),
                                    tpc::kQuestionCaption))
                return false;
        }
    } catch (const UserError& error) {
        // A failure reading the existing orders is shown and counts as handled, so run returns
        // true without importing.
        warn(error.message());
        return true;
    }
    const Outcome outcome = importFile(checkPhotos, progress);
    // A stopped import reports how many offers were written before the stop; a backup's place is
    // added whenever one was made.
    QString message = outcome.done ? tpc::kDone : tpc::kNotDone + kBreak + tpc::kImportedBeforeStop.arg(outcome.imported);
    if (!outcome.backup.name.isEmpty())
        message += kBreak + tpc::kBackupMade.arg(inBackup(outcome.backup));
    warn(message);
    return true;
}

} // namespace vigilo::imports
