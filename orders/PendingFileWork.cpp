/*
 * Keeps, per alias, a table of file operations owed after a committed transaction (photo deletions
 * and renames, copies and renames of year-directory files, and markers of transferred orders) and
 * carries them out later. Records appends steps inside a caller's transaction; finish reads every
 * step but the transfer markers, asks once which photo keys orders still list, lets a Worker
 * perform each step in the order read, and then deletes the steps by their PORADI keys. A step
 * finds its source missing or its target taken without harm, so an interrupted run can be
 * repeated. Transfer markers stay until forgetTransferredOrder removes them.
 */
#include "orders/PendingFileWork.h"

#include "orders/OrderFileNames.h"

#include "orders/OrderRecords.h"
#include "orders/TableNames.h"
#include "platform/Error.h"
#include "platform/Paths.h"
#include "platform/SafeFiles.h"
#include "platform/ScratchDirectory.h"
#include "store/Layout.h"
#include "store/Query.h"
#include "store/Table.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QtGlobal>

namespace vigilo::orders::PendingFileWork {

const QString kTableName = orders::tableNames::kPending;

const store::TableLayout& layout()
{
    // PORADI numbers the steps automatically; AKCE holds the action, SOUBOR and CIL the file and
    // its target, CIS_ZAK the order number.
    static const store::TableLayout table{
        kTableName,
        {store::autoinc("PORADI"), store::alpha("AKCE", 12), store::memo("SOUBOR"), store::memo("CIL"),
         store::alpha("CIS_ZAK", 10)},
        {{QStringLiteral("Index"), QStringLiteral("PORADI"), true, false}}};
    return table;
}

namespace {

namespace SafeFiles = platform::SafeFiles;

const QString kDelete = QStringLiteral("SMAZAT");
const QString kRename = QStringLiteral("PREJMENOVAT");
const QString kInfoRename = QStringLiteral("PREJM_INFO");
const QString kInfoCopy = QStringLiteral("KOPIE_INFO");
const QString kTransferred = QStringLiteral("PREVZATO");
const QChar kSourceSeparator = QLatin1Char('*'); // never part of an alias or a storable order number

// Which of the photographs' keys an order of the alias lists now.
QSet<QString> listedByOrders(store::Session& session, const QString& alias, const QStringList& entries)
{
    // Keys asked together share one read of the overview.
    constexpr qsizetype kKeysPerRead = 32;
    QSet<QString> listed;
    // Keys are asked 32 at a time, one overview read per chunk: 70 entries take three reads (32,
    // 32, 6).
    for (qsizetype first = 0; first < entries.size(); first += kKeysPerRead) {
        QStringList keys;
        for (const QString& entry : entries.mid(first, kKeysPerRead))
            keys << OrderRecords::photoKey(entry);
        store::Query overview(session, alias, orders::tableNames::kPrehledy);
        openListsClaiming(overview, keys);
        // Photo lists are checked again against the chunk's keys, so only keys asked in this chunk
        // are added.
        for (overview.first(); !overview.eof(); overview.next()) {
            for (const QString& entry : OrderRecords::photoEntries(overview.text(QStringLiteral("FOTKY")))) {
                const QString key = OrderRecords::photoKey(entry);
                if (keys.contains(key))
                    listed.insert(key);
            }
        }
    }
    return listed;
}

QStringList companionsOf(const QString& entry)
{
    // The order matters: renamePhoto pairs a source's companions with a target's by index.
    return {entry, OrderRecords::maxCompanion(entry), OrderRecords::webCompanion(entry)};
}

class Worker {
public:
    // listed: the keys of the photographs an order lists now.
    Worker(store::Session& session, const QString& alias, QSet<QString> listed)
        : m_directory(session.directoryOf(alias)), m_listed(std::move(listed))
    {
    }

    void deletePhoto(const QString& entry, const QString& order)
    {
        // A non-photograph or a still-listed photograph is kept and reported, never deleted.
        if (!OrderRecords::isPhotoEntry(entry))
            return skip(entry, order, QStringLiteral("not a photograph's name"));
        if (listedByAnOrder(entry))
            return skip(entry, order, QStringLiteral("still listed by an order"));
        for (const QString& file : companionsOf(entry)) {
            const QString path = platform::Paths::findExisting(m_directory, file);
            // A companion that is not there is passed over silently.
            if (path.isEmpty())
                continue;
            if (!SafeFiles::removePlainFile(path))
                skip(file, order, QStringLiteral("not a regular file, or not removable"));
        }
    }

    void renamePhoto(const QString& from, const QString& to, const QString& order)
    {
        if (!OrderRecords::isPhotoEntry(from) || !OrderRecords::isPhotoEntry(to))
            return skip(from, order, QStringLiteral("not a photograph's name"));
        // Another order still shows these files: it keeps them, this one gets copies.
        const bool shared = OrderRecords::photoKey(from) != OrderRecords::photoKey(to)
            && listedByAnOrder(from);
        const QStringList sources = companionsOf(from);
        const QStringList targets = companionsOf(to);
        for (int i = 0; i < sources.size(); ++i) {
            const QString source = platform::Paths::findExisting(m_directory, sources[i]);
            if (source.isEmpty())
                continue; // moved already, or never there
            if (!SafeFiles::isPlainFile(source)) {
                skip(sources[i], order, QStringLiteral("not a regular file"));
                continue;
            }
            const QString target = platform::Paths::resolve(m_directory, targets[i]);
            const auto outcome = shared ? SafeFiles::copyNoReplace(source, target)
                                        : SafeFiles::renameNoReplace(source, target);
            // A no-replace move never overwrites: a taken target leaves the source under its old
            // name.
            if (outcome == SafeFiles::Outcome::TargetExists)
                skip(targets[i], order, QStringLiteral("the new name is taken; the file keeps its old name"));
            else if (outcome == SafeFiles::Outcome::Failed)
                skip(sources[i], order, QStringLiteral("could not be renamed"));
        }
    }

    void moveInfo(const QString& from, const QString& to, InfoStep step, const QString& order)
    {
        if (!OrderRecords::isInfoEntry(from) || !OrderRecords::isInfoEntry(to))
            return skip(from, order, QStringLiteral("not a file of a year directory"));
        const QString source = platform::Paths::findExisting(m_directory, from);
        if (source.isEmpty())
            return; // moved already, or never there
        if (!SafeFiles::isPlainFile(source))
            return skip(from, order, QStringLiteral("not a regular file"));
        const QString target = platform::Paths::resolve(m_directory, to);
        // The target's parent directory is created first, since year directories may not exist
        // yet.
        QDir().mkpath(QFileInfo(target).absolutePath());
        const auto outcome = step == InfoStep::Copy ? SafeFiles::copyNoReplace(source, target)
                                                    : SafeFiles::renameNoReplace(source, target);
        // A copy made before finds its target: nothing more to do.
        if (outcome == SafeFiles::Outcome::TargetExists && step == InfoStep::Rename)
            skip(to, order, QStringLiteral("the new name is taken; the file keeps its old name"));
        else if (outcome == SafeFiles::Outcome::Failed)
            skip(from, order, QStringLiteral("could not be renamed or copied"));
    }

    QStringList skipped() const { return m_skipped; }

private:
    bool listedByAnOrder(const QString& entry) const { return m_listed.contains(OrderRecords::photoKey(entry)); }

    // Each passed-over step is logged and kept for finish to return.
    void skip(const QString& file, const QString& order, const QString& why)
    {
        const QString line = QStringLiteral("%1 (order %2): %3").arg(file, order, why);
        qWarning("Passed over %s", qPrintable(line));
        m_skipped << line;
    }

    QString m_directory;
    QSet<QString> m_listed;
    QStringList m_skipped;
};

} // namespace

namespace {
QStringList carryOut(store::Session& session, const QString& alias);
}

void prepare(store::Session& session, const QString& alias)
{
    // Two programs may both find the table missing: neither replaces the other's.
    store::Table(session, alias, kTableName).createIfMissing(layout());
}

store::Transaction::Member member(const QString& alias)
{
    return {alias, kTableName};
}

Records::Records(store::Transaction& transaction, const QString& alias) : m_pending(transaction, alias, kTableName)
{
}

// Each call appends one row; PORADI, assigned automatically, keeps the steps in order.
void Records::record(const QString& action, const QString& from, const QString& to, const QString& orderNumber)
{
    // Opened by the first step: an operation that owes none reads nothing.
    if (!m_pending.isOpen())
        m_pending.open();
    m_pending.append();
    m_pending.setText(QStringLiteral("AKCE"), action);
    m_pending.setText(QStringLiteral("SOUBOR"), from);
    m_pending.setText(QStringLiteral("CIL"), to);
    m_pending.setText(QStringLiteral("CIS_ZAK"), orderNumber);
    m_pending.post();
}

void Records::photoDeletion(const QString& entry, const QString& orderNumber)
{
    record(kDelete, entry, QString(), orderNumber);
}

void Records::photoRename(const QString& from, const QString& to, const QString& orderNumber)
{
    record(kRename, from, to, orderNumber);
}

void Records::infoStep(InfoStep step, const QString& from, const QString& to, const QString& orderNumber)
{
    record(step == InfoStep::Copy ? kInfoCopy : kInfoRename, from, to, orderNumber);
}

void recordPhotoDeletion(store::Transaction& transaction, const QString& alias, const QString& entry,
                         const QString& orderNumber)
{
    Records(transaction, alias).photoDeletion(entry, orderNumber);
}

void recordPhotoRename(store::Transaction& transaction, const QString& alias, const QString& from,
                       const QString& to, const QString& orderNumber)
{
    Records(transaction, alias).photoRename(from, to, orderNumber);
}

void recordInfoStep(store::Transaction& transaction, const QString& alias, InfoStep step, const QString& from,
                    const QString& to, const QString& orderNumber)
{
    Records(transaction, alias).infoStep(step, from, to, orderNumber);
}

namespace {

QString sourceOf(const QString& sourceAlias, const QString& sourceNumber)
{
    // The alias is trimmed and upper-cased, so " shop " with number 123 gives "SHOP*123".
    return sourceAlias.trimmed().toUpper() + kSourceSeparator + sourceNumber;
}

// SOUBOR holds the source and, after another separator, its state.
bool isTransferOf(const store::Table& pending, const QString& source)
{
    return pending.text(QStringLiteral("AKCE")) == kTransferred
        && pending.text(QStringLiteral("SOUBOR")).section(kSourceSeparator, 0, 1) == source;
}

} // namespace

void recordTransferredOrder(store::Transaction& transaction, const QString& alias, const TransferredOrder& order)
{
    Records(transaction, alias).transferredOrder(order);
}

void Records::transferredOrder(const TransferredOrder& order)
{
    // SOUBOR holds the source and its state, CIL the source photographs joined by CR LF, and
    // CIS_ZAK the order's number here.
    record(kTransferred, sourceOf(order.sourceAlias, order.sourceNumber) + kSourceSeparator + order.sourceState,
           order.sourcePhotos.join(QStringLiteral("\r\n")), order.number);
}

std::optional<TransferredOrder> transferredOrder(store::Session& session, const QString& alias,
                                                 const QString& sourceAlias, const QString& sourceNumber)
{
    store::Table pending(session, alias, kTableName);
    if (!pending.exists())
        return std::nullopt;
    pending.open();
    const QString source = sourceOf(sourceAlias, sourceNumber);
    // The first matching marker is returned.
    for (pending.first(); !pending.eof(); pending.next()) {
        if (!isTransferOf(pending, source))
            continue;
        const QString photos = pending.text(QStringLiteral("CIL"));
        // An empty CIL gives an empty list rather than one empty entry; the state is everything
        // after the second separator.
        return TransferredOrder{sourceAlias, sourceNumber, pending.text(QStringLiteral("CIS_ZAK")),
                                photos.isEmpty() ? QStringList() : photos.split(QStringLiteral("\r\n")),
                                pending.text(QStringLiteral("SOUBOR")).section(kSourceSeparator, 2)};
    }
    return std::nullopt;
}

void forgetTransferredOrder(store::Session& session, const QString& alias, const QString& sourceAlias,
                            const QString& sourceNumber)
{
    store::Table pending(session, alias, kTableName);
    if (!pending.exists())
        return;
    pending.open();
    const QString source = sourceOf(sourceAlias, sourceNumber);
    pending.first();
    while (!pending.eof()) {
        if (!isTransferOf(pending, source)) {
            pending.next();
            continue;
        }
        pending.deleteRecord();
        // After each deletion the scan restarts from the first row, so every marker of the source
        // goes.
        pending.first();
    }
}

QStringList finish(store::Session& session, const QString& alias)
{
    try {
        // Only UserError is caught here; its message is returned as the one skipped line.
        return carryOut(session, alias);
    } catch (const UserError& error) {
        // The records stay; the next run over the alias carries them out.
        qWarning("File work of %s left for the next run: %s", qPrintable(alias), qPrintable(error.message()));
        return {error.message()};
    }
}

int sweepScratch(const QString& dataDirectory)
{
    constexpr std::chrono::hours kDay{24};
    // Scratch files older than a day in the data directory, abandoned scratch directories, and
    // stale scratch in each year subdirectory of FOTO and Info, links not followed, are counted
    // together.
    int removed = platform::SafeFiles::removeStaleScratch(dataDirectory, kDay);
    removed += platform::removeAbandonedScratchDirectories(dataDirectory, platform::kParadoxScratch, kDay);
    for (const char* parent : {"FOTO", "Info"}) {
        const QString found = platform::Paths::findExisting(dataDirectory, QString::fromLatin1(parent));
        if (found.isEmpty())
            continue;
        const QDir dir(found);
        for (const QString& year : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks))
            removed += platform::SafeFiles::removeStaleScratch(dir.filePath(year), kDay);
    }
    return removed;
}

namespace {

QStringList carryOut(store::Session& session, const QString& alias)
{
    store::Table pending(session, alias, kTableName);
    if (!pending.exists())
        return {};
    pending.open();
    struct Step {
        qint64 key;
        QString action;
        QString from;
        QString to;
        QString order;
    };
    std::vector<Step> steps;
    for (pending.first(); !pending.eof(); pending.next()) {
        const QString action = pending.text(QStringLiteral("AKCE"));
        // Finished by the transfer that left it, which knows its source.
        if (action == kTransferred)
            continue;
        steps.push_back({pending.integer(QStringLiteral("PORADI")), action, pending.text(QStringLiteral("SOUBOR")),
                         pending.text(QStringLiteral("CIL")), pending.text(QStringLiteral("CIS_ZAK"))});
    }
    if (steps.empty())
        return {};
    // Whether another order still lists a photograph decides what happens
    // to its files: asked for all steps at once.
    QStringList asked;
    // Only deletions and renames to a different key depend on the listing, the same cases the
    // Worker checks.
    for (const Step& step : steps) {
        if (!OrderRecords::isPhotoEntry(step.from))
            continue;
        if (step.action == kDelete
            || (step.action == kRename && OrderRecords::isPhotoEntry(step.to)
                && OrderRecords::photoKey(step.from) != OrderRecords::photoKey(step.to)))
            asked << step.from;
    }
    // The listing is taken once before any step runs, so one step's effects do not change what
    // another step sees.
    Worker worker(session, alias, listedByOrders(session, alias, asked));
    for (const Step& step : steps) {
        if (step.action == kDelete)
            worker.deletePhoto(step.from, step.order);
        else if (step.action == kRename)
            worker.renamePhoto(step.from, step.to, step.order);
        else if (step.action == kInfoRename || step.action == kInfoCopy)
            worker.moveInfo(step.from, step.to, step.action == kInfoCopy ? InfoStep::Copy : InfoStep::Rename, step.order);
    }
    // Done (or passed over for good): the records go by their keys, unread.
    // A crash before leaves them, and the next run repeats the steps: each
    // finds nothing more to do, and a photograph an order lists again
    // meanwhile is never deleted.
    for (const Step& step : steps)
        pending.deleteWhere(QStringLiteral("PORADI"), step.key);
    return worker.skipped();
}

} // namespace

} // namespace vigilo::orders::PendingFileWork
