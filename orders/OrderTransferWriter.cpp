/*
 * Writes one order of the source place into a transfer file, staging its photographs and, in
 * internet mode, its note and scan list with the listed scans. run wraps write so that a failed
 * local write removes the run directory it made. write chooses the staging directory (IMPORT under
 * the program directory, plus the branch subdirectory for internet, plus a fresh run directory for
 * a local transfer) and removes a transfer file left by an earlier run. It then fills the intake
 * block, the overview with its photo list, and the two remaining blocks before saving. The intake
 * comes first because it finds the order and sets the year the note and scan paths use.
 */
#include "orders/OrderTransferWriter.h"

#include "orders/OrderFileNames.h"
#include "orders/OrderLayouts.h"
#include "orders/OrderRecords.h"
#include "orders/TransferTexts.h"
#include "platform/Error.h"
#include "platform/Paths.h"
#include "platform/TextFile.h"
#include "store/Table.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace vigilo::orders {

using environment::Language;
using platform::Paths::findExisting;
using platform::Paths::resolve;
using store::FieldDef;
using store::FieldType;
using orders::OrderRecords::fileForm;
using store::Table;

using namespace TransferFormat;
using namespace TransferNames;
using namespace staging;

namespace {

class TransferWriter {
public:
    TransferWriter(store::Session& session, const WriteTransferRequest& request)
        : m_session(session), m_request(request), m_file(request.layout)
    {
    }

    WrittenTransfer run()
    {
        try {
            return write();
        } catch (...) {
            // A run directory of a failed write is of no use to anyone.
            if (!m_runDirectory.isEmpty())
                QDir(m_runDirectory).removeRecursively();
            throw;
        }
    }

private:
    WrittenTransfer write()
    {
        const bool internet = m_request.mode == WriteTransferRequest::Mode::Internet;
        // The branch directory becomes a path component of the staging directory, so it must be a
        // plain name.
        if (internet && !isPlainFileName(m_request.branchDirectory))
            throw UserError(texts::kTransferFileUnsafeName.in(m_request.language).arg(m_request.branchDirectory,
                                                                                      m_request.branchDirectory));
        QString staging = resolve(m_request.programDirectory, QStringLiteral("IMPORT"));
        if (internet)
            staging = resolve(staging, m_request.branchDirectory);
        // A local transfer stages in a directory of its own: two programs
        // transferring at once never read each other's file.
        try {
            makeDirectory(staging);
            if (!internet)
                staging = m_runDirectory = makeRunDirectory(staging);
        } catch (const UserError& error) {
            // Directory errors are rethrown naming the staging path the write wanted.
            throw UserError(texts::kTransferFileNotWritten.in(m_request.language)
                                .arg(QDir::toNativeSeparators(staging), error.message()));
        }
        m_staging = staging + QLatin1Char('/');
        // Internet transfers name the file by the order's file form with ".xxx"; local ones always
        // use "Prenos.txt" inside their own run directory.
        const QString fileName = internet ? fileForm(m_request.sourceNumber) + QStringLiteral(".xxx")
                                          : QStringLiteral("Prenos.txt");
        const QString filePath = resolve(m_staging, fileName);
        // A file left by an earlier run must not stand for this one.
        try {
            removeExisting(filePath);
        } catch (const UserError& error) {
            throw UserError(texts::kTransferFileNotWritten.in(m_request.language)
                                .arg(QDir::toNativeSeparators(filePath), error.message()));
        }

        ensureAlias(m_session, m_request.source);
        // The number lines carry the target number the receiving side will check against.
        m_file.setNumber(m_request.targetNumber);
        writeIntake();
        if (internet)
            stageNoteAndScans();
        writeOverview();
        writeBlock(TransferBlock::TSvyb);
        writeBlock(TransferBlock::TScheck);
        m_file.save(filePath, m_request.language);
        return {filePath, m_staging, m_request.targetNumber};
    }

    void fillBlock(TransferBlock block, const Table* row)
    {
        for (const FieldDef& def : OrderTransferFile::carriedFields(block, m_request.layout)) {
            if (isPhotoSlot(block, def))
                continue;
            // With no row, or a field the source table lacks, the field is written as its empty
            // form.
            const bool carried = row && row->hasField(def.name);
            m_file.setValue(block, def.name,
                            carried ? TransferValue::written(def, *row) : TransferValue::writtenEmpty(def));
        }
    }

    void writeIntake()
    {
        Table table(m_session, m_request.source.alias, OrderTransferFile::tableOf(TransferBlock::Prijeti).tableName);
        // Only a missing intake row aborts the write; the other tables may lack the order.
        if (!orders::OrderRecords::find(table, m_request.sourceNumber))
            throw UserError(texts::kSourceOrderMissing.in(m_request.language).arg(m_request.sourceNumber));
        m_year = orders::OrderRecords::intakeYear(table.date(QStringLiteral("DATUM_PRIJETI")));
        fillBlock(TransferBlock::Prijeti, &table);
    }

    // An order missing from one of the other tables travels as empty fields.
    void writeBlock(TransferBlock block)
    {
        Table table(m_session, m_request.source.alias, OrderTransferFile::tableOf(block).tableName);
        const bool found = orders::OrderRecords::find(table, m_request.sourceNumber);
        fillBlock(block, found ? &table : nullptr);
    }

    void writeOverview()
    {
        Table table(m_session, m_request.source.alias, OrderTransferFile::tableOf(TransferBlock::Prehledy).tableName);
        const bool found = orders::OrderRecords::find(table, m_request.sourceNumber);
        fillBlock(TransferBlock::Prehledy, found ? &table : nullptr);
        // A photo line is written only for the Transfer layout with photographs requested and the
        // overview row found; otherwise the reader leaves the target's photo field as it is.
        if (found && m_request.layout == TransferLayout::Transfer && m_request.photos)
            m_file.setPhotoList(stagePhotos(orders::OrderRecords::photoEntries(table.text(kPhotoField))));
    }

    QString stagePhotos(const QStringList& entries)
    {
        QString line;
        for (const QString& entry : entries) {
            // Entries that leave the data directory or have no plain file name are skipped
            // silently and do not appear in the photo line.
            if (!platform::Paths::isContainedRelative(entry) || !isPlainFileName(fileNameOf(entry)))
                continue;
            const QString name = transferName(entry);
            // Every name is followed by '*', e.g. two photographs give "a*b*".
            line += name + QLatin1Char('*');
            const QString extension = extensionOf(entry);
            const QString stagedBase = resolve(m_staging, fileNameOf(name));
            // The large staged copy is the entry's file name without its last four characters plus
            // "_PREV_MAX", taken from the source's "_WEB" companion.
            const QString stagedLarge = resolve(m_staging, fileNameOf(entry).chopped(4) + QStringLiteral("_PREV_MAX")
                                                               + extension);
            stageCopy(findExisting(m_request.source.dataDirectory, entry), stagedBase);
            stageCopy(findExisting(m_request.source.dataDirectory,
                                   entry.left(entry.size() - 4) + QStringLiteral("_WEB") + extension),
                      stagedLarge);
        }
        return line;
    }

    // A source that is missing leaves no stale copy of an earlier run behind.
    static void stageCopy(const QString& source, const QString& staged)
    {
        if (source.isEmpty())
            removeExisting(staged);
        else
            copyReplacing(source, staged);
    }

    void stageNoteAndScans()
    {
        const QString n = fileForm(m_request.sourceNumber);
        const QString& dd = m_request.source.dataDirectory;
        stageCopy(findExisting(dd, orders::OrderRecords::notePath(m_request.sourceNumber, m_year)),
                  resolve(m_staging, QStringLiteral("Pozn_") + n + QStringLiteral(".txt")));

        const QString stagedList = resolve(m_staging, QStringLiteral("Scan_") + n + QStringLiteral(".txt"));
        // Scans travel only when asked for; otherwise the staged list is removed below.
        const QString list = m_request.scans
            ? findExisting(dd, orders::OrderRecords::scanListPath(m_request.sourceNumber, m_year))
            : QString();
        const auto lines = list.isEmpty() ? std::nullopt : platform::TextFile::readLines(list);
        // An unreadable or empty list stages no list, and a stale one from an earlier run is
        // removed.
        if (!lines || lines->isEmpty()) {
            removeExisting(stagedList);
            return;
        }
        for (const QString& name : scanListNames(*lines)) {
            // Names that are not plain are not staged but stay in the copied list.
            if (!isPlainFileName(name))
                continue;
            const QString scan = findExisting(dd, yearDirectory(m_year) + QLatin1Char('\\') + name);
            // A scan missing from the year directory is not staged; the list still names it.
            if (!scan.isEmpty())
                copyReplacing(scan, resolve(m_staging, name));
        }
        copyReplacing(list, stagedList);
    }

    store::Session& m_session;
    const WriteTransferRequest& m_request;
    OrderTransferFile m_file;
    QString m_staging;
    QString m_runDirectory;
    QString m_year;
};

} // namespace

WrittenTransfer WriteOrderTransfer(store::Session& session, const WriteTransferRequest& request)
{
    return TransferWriter(session, request).run();
}

} // namespace vigilo::orders
