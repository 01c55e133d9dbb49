/*
 * Reads an order transfer file into the receiving place's order tables and installs the files
 * staged with it: photographs, plus the note and scan list with their scans on import.
 * TransferReader::run first checks everything and prepares per-block field assignments, the intake
 * year, the photo list and the scan lines, touching nothing. Then, inside a transaction (the
 * caller's or one it opens), it copies the staged files into the target data directory, writes one
 * row per block and, when the source's photographs are to go, records their deletion as pending
 * file work of the source. On failure it removes only the files it placed under names that were
 * free; after its own commit it deletes the installed staging files and carries out the source's
 * file work.
 */
#include "orders/OrderTransferReader.h"

#include "orders/OrderFileNames.h"
#include "orders/OrderLayouts.h"
#include "orders/OrderNumber.h"
#include "orders/OrderRecords.h"
#include "orders/PendingFileWork.h"
#include "orders/TransferStaging.h"
#include "orders/TransferTexts.h"
#include "platform/Codec.h"
#include "platform/Dates.h"
#include "platform/Error.h"
#include "platform/Paths.h"
#include "platform/SafeFiles.h"
#include "platform/TextFile.h"
#include "store/Table.h"
#include "store/Transaction.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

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

// One field assignment prepared from a line.
struct Assignment {
    QString field;
    store::Value value;
};

class TransferReader {
public:
    // The native-separator form of the path is kept only for error messages.
    TransferReader(store::Session& session, const ReadTransferRequest& request)
        : m_session(session), m_request(request), m_fileName(QDir::toNativeSeparators(request.filePath))
    {
    }

    void run()
    {
        // Checked before the file is even loaded, so an unstorable number fails with nothing read
        // or written.
        requireStorableNumber(m_request.receivingNumber, lang());
        const OrderTransferFile file = OrderTransferFile::load(m_request.filePath, m_request.layout, lang());
        // The steps up to the installs only read and check; each can throw UserError, and the
        // target is still untouched when one does.
        checkNumbers(file);
        prepareAssignments(file);
        preparePhotos(file);
        if (m_request.mode == ReadTransferRequest::Mode::Import)
            prepareNoteAndScans();

        ensureAlias(m_session, m_request.target);
        // Only a local transfer may delete the source's photographs; an import never does,
        // whatever deleteSourcePhotos says.
        const bool deletesSource = m_request.mode == ReadTransferRequest::Mode::Local && m_request.deleteSourcePhotos;
        try {
            // With a caller's transaction the read neither commits, removes staged files nor
            // finishes file work; it hands the staged files and source photographs back through
            // the request's pointers instead.
            if (m_request.transaction) {
                writeWithFiles(*m_request.transaction, deletesSource);
                if (m_request.installedStaging)
                    *m_request.installedStaging = m_stagedToDelete;
                if (m_request.sourcePhotos)
                    *m_request.sourcePhotos = sourcePhotos();
                return; // the caller commits, then cleans up
            }
            // The target's order tables, plus the source's pending-work table when source photos
            // are to be deleted; prepare creates that table beforehand so the transaction can hold
            // it.
            auto members = orders::orderTables(m_request.target.alias);
            if (deletesSource) {
                ensureAlias(m_session, m_request.source);
                PendingFileWork::prepare(m_session, m_request.source.alias);
                members.push_back(PendingFileWork::member(m_request.source.alias));
            }
            store::Transaction transaction(m_session, members);
            writeWithFiles(transaction, deletesSource);
            transaction.commit();
        } catch (...) {
            // Files put under names nobody had are of no use without the rows.
            for (const QString& created : m_created)
                platform::SafeFiles::removePlainFile(created);
            // The staged files stay in staging, so a failed read can be repeated from the same
            // directory.
            throw;
        }
        // Reached only after the commit, so a staged file is never lost while its row could still
        // roll back.
        for (const QString& staged : m_stagedToDelete)
            QFile::remove(staged);
        // Runs the photo deletions just recorded; the messages it returns for steps it passed over
        // are not used here.
        if (deletesSource)
            PendingFileWork::finish(m_session, m_request.source.alias);
    }

private:
    Language lang() const { return m_request.language; }

    // Always throws; the message names the transfer file and the offending entry.
    [[noreturn]] void unsafeName(const QString& name) const
    {
        throw UserError(texts::kTransferFileUnsafeName.in(lang()).arg(m_fileName, name));
    }

    // A local transfer reads only the file written for it.
    void checkNumbers(const OrderTransferFile& file) const
    {
        if (m_request.mode != ReadTransferRequest::Mode::Local)
            return;
        for (TransferBlock block : kBlocks) {
            // Every block carries its own number line, and each must equal the receiving number.
            if (file.number(block) != m_request.receivingNumber)
                throw UserError(texts::kTransferFileOtherOrder.in(lang()).arg(m_fileName, file.number(block),
                                                                             m_request.receivingNumber));
        }
    }

    void prepareAssignments(const OrderTransferFile& file)
    {
        for (TransferBlock block : kBlocks) {
            // The carried field definitions and the file's value lines are paired by index, so the
            // values are expected to hold one line per carried field.
            const auto& fields = OrderTransferFile::carriedFields(block, m_request.layout);
            const QStringList& values = file.values(block);
            auto& assignments = m_assignments[static_cast<size_t>(block)];
            for (size_t i = 0; i < fields.size(); ++i) {
                const FieldDef& def = fields[i];
                // The photo slot is handled by preparePhotos, not as an ordinary value.
                if (isPhotoSlot(block, def))
                    continue;
                const QString& line = values[static_cast<qsizetype>(i)];
                store::Value value;
                // Invalid aborts with the file line of the field; Keep adds no assignment, so an
                // edited row keeps its current value; Store queues the converted value for
                // writeRow.
                switch (TransferValue::stored(def, line, value)) {
                case TransferValue::LineEffect::Invalid:
                    throw UserError(texts::kTransferFileBadValue.in(lang())
                                        .arg(m_fileName)
                                        .arg(file.lineOf(block, def.name))
                                        .arg(def.name, line));
                case TransferValue::LineEffect::Keep:
                    break;
                case TransferValue::LineEffect::Store:
                    assignments.push_back({def.name, std::move(value)});
                    break;
                }
            }
        }
        const auto intake = platform::Dates::parseDate(file.value(TransferBlock::Prijeti, QStringLiteral("DATUM_PRIJETI")));
        // Four digits, zero-padded: an intake year 2023 gives "2023", a year 987 gives "0987", and
        // a missing or unparsable date gives "1899". The year picks the photo and note
        // directories.
        m_year = QStringLiteral("%1").arg(intake ? intake->year() : 1899, 4, 10, QLatin1Char('0'));
    }

    void preparePhotos(const OrderTransferFile& file)
    {
        // An absent photo line leaves the row's photo field untouched, while a present one
        // replaces it with the installed list.
        m_photoLinePresent = !file.photoList().isEmpty();
        m_photos = splitPhotoLine(file.photoList());
        // Only photographs travel: any other name could replace a table or a setting.
        for (const QString& entry : m_photos) {
            // Each entry must be a photograph's entry whose file part is a plain name; one bad
            // entry rejects the whole file.
            if (!orders::OrderRecords::isPhotoEntry(entry) || !isPlainFileName(fileNameOf(entry)))
                unsafeName(entry);
        }
    }

    void prepareNoteAndScans()
    {
        m_senderForm = QFileInfo(m_request.filePath).fileName();
        // The last four characters (the extension) are dropped, e.g. "12345.xxx" gives "12345",
        // the form under which the note and scan list were staged.
        m_senderForm.chop(4);
        // findExisting yields an empty path when the file is not there; an empty note or list path
        // means nothing of that kind came.
        m_stagedNote = findExisting(m_request.stagingDirectory, QStringLiteral("Pozn_") + m_senderForm + QStringLiteral(".txt"));
        m_stagedScanList = findExisting(m_request.stagingDirectory, QStringLiteral("Scan_") + m_senderForm + QStringLiteral(".txt"));
        if (m_stagedScanList.isEmpty())
            return;
        // A received list, as bounded as the order file it came with.
        const auto lines = readReceivedList(m_stagedScanList, lang());
        // A scan list that exists but cannot be read aborts the import instead of being skipped.
        if (!lines)
            throw UserError(texts::kTransferFileNotOpened.in(lang()).arg(QDir::toNativeSeparators(m_stagedScanList)));
        m_scanLines = lines->head;
        for (const QString& name : scanListNames(lines->head)) {
            // Blank names pass; any other name must be plain, because it is later looked up in
            // staging and installed in the year directory.
            if (name.isEmpty())
                continue;
            if (!isPlainFileName(name))
                unsafeName(name);
        }
    }

    // A received photograph takes the sender's name only where that name is
    // free or this order's own; else a free name of the receiving number.
    void installPhotos()
    {
        if (m_photos.isEmpty())
            return;
        const QString& r = m_request.target.dataDirectory;
        // Photographs go under Foto\Foto plus the intake year, e.g. Foto\Foto2023.
        QDir().mkpath(resolve(r, QStringLiteral("Foto\\Foto") + m_year));
        // PhotoNames is built before any photograph is installed, so its view of taken names
        // reflects the target as the transaction found it.
        PhotoNames names(m_session, m_request.target.alias, r, m_request.receivingNumber, lang(), m_photos);
        QStringList installed;
        for (qsizetype i = 0; i < m_photos.size(); ++i) {
            const QString stagedName = fileNameOf(m_photos[i]);
            const QString stagedBase = findExisting(m_request.stagingDirectory, stagedName);
            // The large version is the staged name without its last four characters plus "_MAX"
            // and the same extension, e.g. "A12.jpg" gives "A12_MAX.jpg".
            const QString stagedLarge = findExisting(m_request.stagingDirectory,
                                                     stagedName.left(stagedName.size() - 4) + QStringLiteral("_MAX")
                                                         + extensionOf(stagedName));
            // A staged name that is a link or other non-plain file aborts the read; photographs
            // installed before it are cleaned up by run's catch.
            for (const QString& staged : {stagedBase, stagedLarge}) {
                if (!staged.isEmpty() && !platform::SafeFiles::isPlainFile(staged))
                    unsafeName(QFileInfo(staged).fileName());
            }
            // Gets the sender's entry, its 1-based position and the staged contents (nullopt where
            // nothing came) and returns the entry the target will use.
            const QString entry = names.place(m_photos[i], static_cast<int>(i) + 1,
                                              {bytesOf(stagedBase), bytesOf(stagedLarge)});
            if (stagedBase.isEmpty() && stagedLarge.isEmpty()) {
                // Nothing came: the list keeps only what this order has already.
                if (names.ownsExisting(entry))
                    installed << entry;
                continue;
            }
            installed << entry;
            // Files under a name this order owns are not recorded as created, so a failure never
            // removes this order's own photographs.
            const bool own = names.owns(entry);
            makeDirectory(directoryOf(resolve(r, entry)));
            if (!stagedBase.isEmpty()) {
                install(stagedBase, resolve(r, entry), own);
                m_stagedToDelete << stagedBase;
            }
            if (!stagedLarge.isEmpty()) {
                // The one large staged file is installed as both the web and the max companion of
                // the target entry.
                install(stagedLarge, resolve(r, orders::OrderRecords::webCompanion(entry)), own);
                install(stagedLarge, resolve(r, orders::OrderRecords::maxCompanion(entry)), own);
                m_stagedToDelete << stagedLarge;
            }
        }
        // The installed entries, CR LF joined, become the overview row's photo field in writeRow.
        m_installedList = installed.join(QStringLiteral("\r\n"));
    }

    // Windows-1250 with CR LF as the records program reads it; a link at the
    // name is replaced, never written through.
    static void writeListReplacing(const QString& path, const QStringList& lines)
    {
        const QString crlf = QStringLiteral("\r\n");
        // Every line, the last included, ends with CR LF.
        platform::SafeFiles::writeReplacing(path, platform::toCp1250(lines.join(crlf) + crlf));
    }

    static std::optional<QByteArray> bytesOf(const QString& staged)
    {
        // An empty path means nothing was staged; otherwise the contents as readPlainFile returns
        // them.
        return staged.isEmpty() ? std::nullopt : platform::SafeFiles::readPlainFile(staged);
    }

    void install(const QString& staged, const QString& target, bool own)
    {
        // Checked before the copy, counting a dangling link as existing; only a target that
        // neither existed nor belongs to this order goes into m_created.
        const bool existed = QFileInfo::exists(target) || QFileInfo(target).isSymLink();
        copyReplacing(staged, target);
        if (!own && !existed)
            m_created << target;
    }

    void installNoteAndScans()
    {
        const QString& r = m_request.target.dataDirectory;
        const QString yearDir = resolve(r, yearDirectory(m_year));
        QDir().mkpath(yearDir);
        // Note and scan list are named by the receiving number, not by the sender's.
        const QString n = fileForm(m_request.receivingNumber);
        if (!m_stagedNote.isEmpty()) {
            copyReplacing(m_stagedNote, resolve(yearDir, QStringLiteral("Pozn_") + n + QStringLiteral(".txt")));
            m_stagedToDelete << m_stagedNote;
        }
        if (m_stagedScanList.isEmpty())
            return;
        // Read before a document goes in: the lists say which names are taken.
        ScanNames names(yearDir, m_request.receivingNumber, lang());
        QStringList list;
        bool renamed = false;
        // The scan list is read in pairs: a name line followed by one more line; a trailing name
        // without its second line still forms a pair of one.
        for (qsizetype i = 0; i < m_scanLines.size(); i += 2) {
            // Only the first 50 characters of a name line are used as the scan's name.
            const QString name = m_scanLines[i].left(50);
            const QStringList pair = m_scanLines.mid(i, 2);
            if (name.isEmpty()) {
                list << pair;
                continue;
            }
            const QString staged = findExisting(m_request.stagingDirectory, name);
            const QString target = names.place(name, static_cast<int>(i / 2) + 1, bytesOf(staged));
            // A scan that neither came nor already belongs to this order is left out of the list,
            // which then has to be rewritten.
            if (staged.isEmpty() && !names.ownsExisting(target)) {
                renamed = true; // nothing of it here: the list does not name it
                continue;
            }
            if (!staged.isEmpty()) {
                install(staged, resolve(yearDir, target), names.owns(target));
                m_stagedToDelete << staged;
            }
            // Any chosen name that differs from the received line, including a line cut at 50
            // characters, forces the rewrite.
            renamed = renamed || target != m_scanLines[i];
            list << target << pair.mid(1);
        }
        const QString ownList = resolve(yearDir, QStringLiteral("Scan_") + n + QStringLiteral(".txt"));
        // A rewritten list is stored in the records program's encoding; an unchanged one is copied
        // as received.
        if (renamed)
            writeListReplacing(ownList, list);
        else
            copyReplacing(m_stagedScanList, ownList);
        m_stagedToDelete << m_stagedScanList;
    }

    // The files go in while the transaction holds the tables, so the
    // lists the names were chosen by stay as read; the rows follow.
    void writeWithFiles(store::Transaction& transaction, bool deletesSource)
    {
        // Photographs go first because writeRow stores m_installedList in the overview row.
        installPhotos();
        if (m_request.mode == ReadTransferRequest::Mode::Import)
            installNoteAndScans();
        writeRows(transaction);
        if (deletesSource)
            recordSourcePhotos(transaction);
    }

    void writeRows(store::Transaction& transaction)
    {
        for (TransferBlock block : kBlocks)
            writeRow(transaction, block);
    }

    void writeRow(store::Transaction& transaction, TransferBlock block)
    {
        const QString tableName = OrderTransferFile::tableOf(block).tableName;
        Table table(transaction, m_request.target.alias, tableName);
        table.open();
        // The next overview order value is read before the row is located, and is used only when a
        // row is appended.
        qint64 poradi = 0;
        if (block == TransferBlock::Prehledy)
            poradi = orders::OrderRecords::nextPoradi(table);
        bool appended = false;
        // An existing row of the receiving number is edited; otherwise one is appended.
        if (table.locate(kOrderField, m_request.receivingNumber)) {
            table.edit();
        } else {
            appended = true;
            table.append();
            if (block == TransferBlock::Prehledy)
                table.setInteger(kPoradiField, poradi);
        }
        table.setText(kOrderField, m_request.receivingNumber);
        for (const Assignment& assignment : m_assignments[static_cast<size_t>(block)]) {
            // A field the target table lacks is passed over, so a file from a wider layout still
            // reads.
            if (table.hasField(assignment.field))
                table.setValue(table.fieldIndex(assignment.field), assignment.value);
        }
        if (block == TransferBlock::Prehledy && m_photoLinePresent)
            table.setText(kPhotoField, m_installedList);
        // The caller's hook sees the row with the file's values set and learns whether it was
        // appended; post follows.
        if (m_request.adjustRow)
            m_request.adjustRow(block, table, appended);
        table.post();
    }

    // The source's photographs go once the copy is committed, and only
    // those no order of the source lists any more.
    void recordSourcePhotos(store::Transaction& transaction) const
    {
        // One deletion record per source photograph, tagged with the receiving number; the file
        // work later keeps any photograph an order of the source still lists.
        PendingFileWork::Records pending(transaction, m_request.source.alias);
        for (const QString& original : sourcePhotos())
            pending.photoDeletion(original, m_request.receivingNumber);
    }

    QStringList sourcePhotos() const
    {
        QStringList originals;
        for (const QString& entry : m_photos) {
            // An entry without a source original contributes nothing.
            const QString original = sourceEntryOf(entry);
            if (!original.isEmpty())
                originals << original;
        }
        return originals;
    }

    store::Session& m_session;
    const ReadTransferRequest& m_request;
    QString m_fileName;
    // One list of prepared assignments per transfer block, indexed by the block's value.
    std::array<std::vector<Assignment>, kTransferBlocks> m_assignments;
    QString m_year;
    bool m_photoLinePresent = false;
    QStringList m_photos;
    QString m_installedList;
    QString m_senderForm;
    QString m_stagedNote;
    QString m_stagedScanList;
    QStringList m_scanLines;
    // Staged files to remove after commit: photographs, note, scans and the scan list that were
    // installed.
    QStringList m_stagedToDelete;
    // Files installed under previously free names; run removes these if anything fails.
    QStringList m_created;
};

} // namespace

void ReadOrderTransfer(store::Session& session, const ReadTransferRequest& request)
{
    // A fresh reader per call; its state lives only for one run.
    TransferReader(session, request).run();
}

} // namespace vigilo::orders
