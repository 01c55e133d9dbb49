/*
 * Carries out the Export tab. It either copies one order of the current environment into another
 * local environment or writes it to a branch's outbox and hands it to a sender. On the local path,
 * carryOutLocal first tries finishTransferred, which completes a source deletion left behind by an
 * earlier copy. Otherwise transfer asks about overwriting and loops over transferOnce.
 * transferOnce writes a transfer file, reads it into the target inside one transaction under the
 * numbering lock, and removes the source either in that same transaction or afterwards through a
 * record kept in the target. The cash-book question always comes last, after the order itself has
 * gone.
 */
#include "orders/exchange/EnvironmentTransfer.h"

#include "environment/EngineMessages.h"
#include "orders/Numbering.h"
#include "orders/OrderNumber.h"
#include "orders/PendingFileWork.h"
#include "orders/TransferTexts.h"
#include "orders/exchange/ExchangeTexts.h"
#include "platform/Error.h"
#include "platform/Paths.h"
#include "platform/TextFile.h"
#include "store/OrderRecords.h"
#include "store/Table.h"
#include "store/TableNames.h"
#include "store/Transaction.h"

#include <optional>

#include <QCryptographicHash>
#include <QFile>

namespace vigilo::transfer {

using orders::TransferPlace;
using store::Table;

namespace {

// The wage rows are deleted together with the order, and only when the settings keep wages and the
// order number is not empty.
const QString kWagesTable = store::tableNames::kMzdy;

// The staged copy of one run goes whatever happens to the run.
struct StagingCleanup {
    // Holds a reference, so it must be declared after the WrittenTransfer it cleans up. In
    // transferOnce it is, which makes it run on the early false return, on each throw and on
    // success.
    const orders::WrittenTransfer& written;
    ~StagingCleanup() { orders::discardStaging(written); }
};

} // namespace

// The session, dialogs and clock are kept by reference and must outlive this object. The rest are
// kept as copies.
EnvironmentTransfer::EnvironmentTransfer(store::Session& session, ui::Dialogs& dialogs, const platform::Clock& clock,
                                         QString programDirectory, TransferPlace current, TransferSettings settings,
                                         environment::Language language)
    : m_session(session), m_dialogs(dialogs), m_clock(clock), m_programDirectory(std::move(programDirectory)),
      m_current(std::move(current)), m_settings(std::move(settings)), m_language(language)
{
}

QString EnvironmentTransfer::receivingNumber(bool buyout, const QString& newNumber)
{
    // For example, buyout with "124/24" gives "V124/24", and a mediation order keeps "124/24". An
    // empty newNumber with buyout gives just "V".
    return buyout ? QStringLiteral("V") + newNumber : newNumber;
}

void EnvironmentTransfer::warn(const environment::Text& text)
{
    // Every warning of this class carries the common warning caption in the chosen language.
    m_dialogs.warning(text.in(m_language), environment::kWarningCaption.in(m_language));
}

void EnvironmentTransfer::knowAlias(const TransferPlace& place)
{
    // An alias the session already knows keeps its own directory. The place's dataDirectory is
    // used only to register an unknown alias, so that tables under it can be opened.
    if (!m_session.hasAlias(place.alias))
        m_session.setAlias(place.alias, place.dataDirectory);
}

bool EnvironmentTransfer::targetHas(const TransferPlace& target, const QString& number)
{
    // Outside any transaction, the answer can be stale by the time of the copy, which is why
    // transferOnce looks again under its locks.
    knowAlias(target);
    Table prehledy(m_session, target.alias, store::tableNames::kPrehledy);
    return store::OrderRecords::find(prehledy, number);
}

ExportOutcome EnvironmentTransfer::carryOutLocal(const ExportRequest& request)
{
    // The target is known here by the alias the user chose, not by the one stored in the transfer
    // target.
    const TransferPlace target{request.target.chosenAlias(), request.target.dataDirectory};
    try {
        // finishTransferred runs only when the source is to be deleted. When it completes an
        // earlier copy, no second copy is made.
        const bool finished = request.deleteSource && finishTransferred(target, request.sourceNumber);
        if (!finished && !transfer(request, target))
            return ExportOutcome::StayOpen;
    } catch (const UserError& error) {
        environment::showUserError(m_dialogs, error, m_language);
        return ExportOutcome::StayOpen;
    }
    // The cash-book question comes only after the order has been copied and, where asked, deleted.
    if (request.deleteSource) {
        try {
            deleteCashBook(request.sourceNumber);
        } catch (const UserError& error) {
            // The order itself went whole; say what is left of the rest.
            environment::showUserError(m_dialogs, error, m_language);
        }
    }
    // Shown even when the cash-book step above ended in an error message.
    warn(texts::kTransferDone);
    return ExportOutcome::Done;
}

bool EnvironmentTransfer::transfer(const ExportRequest& request, const TransferPlace& target)
{
    // When an earlier run removed the order but left its cash-book rows, this asks about those
    // rows and stops without copying.
    if (request.deleteSource && finishInterrupted(request.sourceNumber))
        return false;
    if (request.newNumber.isEmpty()) {
        warn(texts::kNoNewNumber);
        return false;
    }
    const QString number = receivingNumber(request.buyout, request.newNumber);
    orders::requireStorableNumber(number, m_language);
    // The overwrite question is asked at most once per command. Later passes of the loop keep the
    // consent already given.
    bool overwriteAgreed = false;
    for (;;) {
        const bool exists = targetHas(target, number);
        if (exists && !overwriteAgreed) {
            if (!m_dialogs.question(texts::kOverwriteQuestion.in(m_language), texts::kQuestionCaption.in(m_language)))
                return false;
            overwriteAgreed = true;
        }
        // transferOnce returns false only when the number appeared after the check without
        // consent. The loop then finds it, asks, and returns false if the user declines.
        if (transferOnce(request, target, number, overwriteAgreed))
            return true;
        // The order appeared in the target after the question was answered: ask again.
    }
}

bool EnvironmentTransfer::transferOnce(const ExportRequest& request, const TransferPlace& target,
                                       const QString& number, bool overwriteAgreed)
{
    // The source order is written to a staging file first. Reading that file is what fills the
    // target.
    orders::WriteTransferRequest write;
    write.programDirectory = m_programDirectory;
    write.source = m_current;
    write.sourceNumber = request.sourceNumber;
    write.targetNumber = number;
    write.photos = request.photos;
    write.language = m_language;
    const orders::WrittenTransfer written = orders::WriteOrderTransfer(m_session, write);
    const StagingCleanup cleanup{written};

    // One critical section: the series lock and the transaction's write
    // locks are held from the check of the number to the commit, so nobody
    // issues or stores the number meanwhile.
    orders::NumberingSeries series(m_session, target.alias, m_clock, m_language);
    std::optional<orders::NumberingSeries::Lock> seriesLock;
    if (request.byNumbering)
        series.lockInto(seriesLock);

    // Where nothing can commit both sides together, the source (and its
    // locks) stays out of the copy's transaction.
    const bool sourceInCopy = request.deleteSource && m_session.sameDatabase(m_current.alias, target.alias);
    const bool sourceAfterCopy = request.deleteSource && !sourceInCopy;
    auto members = store::Transaction::orderTables(target.alias);
    // Same database: the source's order tables, its pending-work table and, if asked, the wage
    // table join the copy's transaction, so the copy and the deletion commit together.
    if (sourceInCopy) {
        orders::PendingFileWork::prepare(m_session, m_current.alias);
        for (const auto& member : sourceMembers(deletesWages(request.sourceNumber)))
            members.push_back(member);
    }
    // Two databases: only the target's pending-work table joins, to hold the record of the source
    // still to go.
    if (sourceAfterCopy) {
        orders::PendingFileWork::prepare(m_session, target.alias);
        members.push_back(orders::PendingFileWork::member(target.alias));
    }
    orders::PendingFileWork::TransferredOrder copy{m_current.alias, request.sourceNumber, number, {}, {}};
    {
        store::Transaction transaction(m_session, members);
        Table prehledy(transaction, target.alias, store::tableNames::kPrehledy);
        // The same check as targetHas, now under the transaction's locks. The early return leaves
        // the transaction uncommitted.
        const bool existsNow = store::OrderRecords::find(prehledy, number);
        if (existsNow && !overwriteAgreed)
            return false;

        orders::ReadTransferRequest read;
        read.filePath = written.filePath;
        read.stagingDirectory = written.stagingDirectory;
        read.target = target;
        read.receivingNumber = number;
        // Source photos are deleted by the read only when the source rows go in this same
        // transaction. Otherwise they are collected into copy.sourcePhotos for later.
        read.deleteSourcePhotos = sourceInCopy;
        read.sourcePhotos = &copy.sourcePhotos;
        read.source = m_current;
        read.transaction = &transaction;
        read.language = m_language;
        orders::ReadOrderTransfer(m_session, read);

        // Another program moved or deleted the order since its file was
        // written: this copy would be a second one of it.
        if (sourceInCopy && !deleteSourceRowsIn(transaction, request.sourceNumber, deletesWages(request.sourceNumber)))
            throw UserError(orders::texts::kSourceOrderMissing.in(m_language).arg(request.sourceNumber));
        if (sourceAfterCopy) {
            // An empty digest means the source no longer holds the order, so there is nothing to
            // delete later and no copy is committed.
            copy.sourceState = sourceState(request.sourceNumber);
            if (copy.sourceState.isEmpty())
                throw UserError(orders::texts::kSourceOrderMissing.in(m_language).arg(request.sourceNumber));
            // The record commits with the copy. A failure in the later deletion therefore leaves
            // it behind for finishTransferred.
            orders::PendingFileWork::recordTransferredOrder(transaction, target.alias, copy);
        }
        // Before the commit: a series that cannot be advanced leaves no
        // copy behind under a number the series would issue again.
        if (seriesLock && !existsNow)
            series.commit(request.buyout ? orders::OrderKind::Buyout : orders::OrderKind::Mediation, *seriesLock);
        transaction.commit();
    }
    // The series lock is released only after the commit. The number stays reserved until the copy
    // is stored under it.
    seriesLock.reset();
    // finish runs only after a successful commit. A throw before it skips both this and the
    // separate deletion below.
    if (sourceInCopy)
        orders::PendingFileWork::finish(m_session, m_current.alias);
    if (sourceAfterCopy)
        deleteSourceOfCopy(target, copy);
    return true;
}

QString EnvironmentTransfer::sourceState(const QString& number)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    bool found = false;
    // The digest covers only the order tables that hold the number, in the order orderTables
    // gives, and starts each with the table's name.
    for (const auto& member : store::Transaction::orderTables(m_current.alias)) {
        Table table(m_session, m_current.alias, member.tableName);
        if (!store::OrderRecords::find(table, number))
            continue;
        found = true;
        hash.addData(member.tableName.toUtf8());
        for (int i = 0; i < static_cast<int>(table.fields().size()); ++i) {
            // A 0x1F byte before each field keeps field boundaries in the digest. For example,
            // "ab"+"c" and "a"+"bc" hash differently.
            hash.addData(QByteArrayView("\x1f"));
            hash.addData(table.text(i).toUtf8());
        }
    }
    // A 64-character hex SHA-256 string, or empty when no table holds the order.
    return found ? QString::fromLatin1(hash.result().toHex()) : QString();
}

bool EnvironmentTransfer::deletesWages(const QString& sourceNumber) const
{
    // An empty number would match every wage row without one.
    return m_settings.keepsWages && !sourceNumber.isEmpty();
}

std::vector<store::Transaction::Member> EnvironmentTransfer::sourceMembers(bool withWages) const
{
    // Includes the source's pending-work table so that photo deletions can be recorded in the same
    // transaction.
    auto members = store::Transaction::orderTables(m_current.alias);
    members.push_back(orders::PendingFileWork::member(m_current.alias));
    // The wage rows go without a question: with the order, in its transaction.
    if (withWages)
        members.push_back({m_current.alias, kWagesTable});
    return members;
}

bool EnvironmentTransfer::deleteSourceRowsIn(store::Transaction& transaction, const QString& number, bool withWages)
{
    bool found = false;
    for (const auto& member : store::Transaction::orderTables(m_current.alias)) {
        Table table(transaction, m_current.alias, member.tableName);
        // deleteRow is called first, so every table loses its row even after an earlier table has
        // set found.
        found = store::OrderRecords::deleteRow(table, number) || found;
    }
    // Wages are touched only when the wage table is part of this transaction.
    if (withWages && !transaction.pathOf(m_current.alias, kWagesTable).isEmpty()) {
        Table wages(transaction, m_current.alias, kWagesTable);
        // Every wage row with this number goes, not just the first one.
        store::OrderRecords::deleteAllRows(wages, number);
    }
    return found;
}

void EnvironmentTransfer::deleteSourceOfCopy(const TransferPlace& target,
                                             const orders::PendingFileWork::TransferredOrder& copy)
{
    // The copy in the target is whole and committed: a source gone already
    // (an earlier attempt got this far) is no reason to stop.
    const bool withWages = deletesWages(copy.sourceNumber);
    try {
        // Its own transaction on the source alone, because source and target cannot commit
        // together.
        orders::PendingFileWork::prepare(m_session, m_current.alias);
        store::Transaction transaction(m_session, sourceMembers(withWages));
        // The return value is ignored: a source that is already gone still lets the record be
        // forgotten.
        deleteSourceRowsIn(transaction, copy.sourceNumber, withWages);
        for (const QString& photo : copy.sourcePhotos)
            orders::PendingFileWork::recordPhotoDeletion(transaction, m_current.alias, photo, copy.number);
        transaction.commit();
    } catch (const UserError& error) {
        // The message names the committed copy's number and the cause. Repeating the command with
        // deletion leads into finishTransferred.
        throw UserError(texts::kSourceNotDeleted.in(m_language)
                            .arg(copy.number, environment::userMessage(error, m_language)));
    }
    // The record in the target is forgotten only after the source deletion has committed. A stop
    // in between leaves the record, and the next run repeats a deletion that finds nothing.
    orders::PendingFileWork::finish(m_session, m_current.alias);
    orders::PendingFileWork::forgetTransferredOrder(m_session, target.alias, m_current.alias, copy.sourceNumber);
}

bool EnvironmentTransfer::finishTransferred(const TransferPlace& target, const QString& sourceNumber)
{
    knowAlias(target);
    // Looks up the record left by an earlier copy of this source number into this target.
    const auto copy = orders::PendingFileWork::transferredOrder(m_session, target.alias, m_current.alias, sourceNumber);
    if (!copy)
        return false;
    const QString state = sourceState(sourceNumber);
    // The copy went from the target since, or the source's order under that
    // number is not the one copied (changed since, or another one): the
    // source's order is not deleted for it, the transfer starts afresh.
    if (!targetHas(target, copy->number) || (!state.isEmpty() && state != copy->sourceState)) {
        // A stale record is dropped, and returning false lets the full transfer run.
        orders::PendingFileWork::forgetTransferredOrder(m_session, target.alias, m_current.alias, sourceNumber);
        return false;
    }
    deleteSourceOfCopy(target, *copy);
    return true;
}

ExportOutcome EnvironmentTransfer::carryOutInternet(const ExportRequest& request, const OutboxSender& send)
{
    // Without a branch directory, no file is written and the window stays open.
    if (request.branchDirectory.isEmpty()) {
        warn(texts::kNoBranchDirectory);
        return ExportOutcome::StayOpen;
    }
    try {
        orders::WriteTransferRequest write;
        write.mode = orders::WriteTransferRequest::Mode::Internet;
        write.programDirectory = m_programDirectory;
        write.source = m_current;
        write.sourceNumber = request.sourceNumber;
        // Unlike the local path, the number is neither required nor checked for storage here.
        write.targetNumber = receivingNumber(request.buyout, request.newNumber);
        write.branchDirectory = request.branchDirectory;
        write.photos = request.photos;
        write.scans = request.scans;
        write.language = m_language;
        orders::WriteOrderTransfer(m_session, write);
        // An order that did not reach the server stays here.
        const bool sent = send && send(request.branchDirectory);
        // The internet path asks the user again before deleting. It deletes only the order tables,
        // without wages or cash book.
        if (sent && request.deleteSource
            && m_dialogs.question(texts::kDeleteAfterInternet.in(m_language), texts::kQuestionCaption.in(m_language)))
            deleteSourceRows(request.sourceNumber);
    } catch (const UserError& error) {
        environment::showUserError(m_dialogs, error, m_language);
        return ExportOutcome::StayOpen;
    }
    return ExportOutcome::Done;
}

void EnvironmentTransfer::deleteSourceRows(const QString& number)
{
    // Only the order tables take part. Whether the number was found is not checked.
    store::Transaction transaction(m_session, store::Transaction::orderTables(m_current.alias));
    deleteSourceRowsIn(transaction, number, false);
    transaction.commit();
}

// A transfer killed after the source went, before the cash-book question
// was answered, leaves the order's cash-book rows: the same command again
// says the order is gone and asks that question.
bool EnvironmentTransfer::finishInterrupted(const QString& sourceNumber)
{
    // Applies only with a non-empty number, a cash book kept by the settings, and the cash-book
    // table present.
    if (sourceNumber.isEmpty() || !m_settings.keepsCashBook || !cashBookPresent())
        return false;
    // Reads outside a transaction, through the session.
    const auto holds = [this, &sourceNumber](const QString& tableName) {
        Table table(m_session, m_current.alias, tableName);
        return store::OrderRecords::find(table, sourceNumber);
    };
    // The interrupted case is exactly this: PRIJETI no longer holds the order, but POKLADNA still
    // has its rows.
    if (holds(store::tableNames::kPrijeti) || !holds(store::tableNames::kPokladna))
        return false;
    m_dialogs.warning(texts::kOrderNotHere.in(m_language).arg(sourceNumber),
                      environment::kWarningCaption.in(m_language));
    deleteCashBook(sourceNumber);
    // True makes transfer return false, so the window stays open after the question.
    return true;
}

bool EnvironmentTransfer::cashBookPresent() const
{
    return Table(m_session, m_current.alias, store::tableNames::kPokladna).exists();
}

void EnvironmentTransfer::deleteCashBook(const QString& number)
{
    // The empty-number guard comes before any question is shown.
    if (number.isEmpty())
        return; // an empty number would match every row without one
    // The user is asked only when the cash book is kept and its table exists. Declining leaves
    // every row in place.
    if (m_settings.keepsCashBook && cashBookPresent()
        && m_dialogs.question(texts::kDeleteCashBook.in(m_language), texts::kCashBookCaption.in(m_language))) {
        // Removes every cash-book row with this number in one call.
        store::OrderRecords::deleteAllRowsAtOnce(m_session, m_current.alias, store::tableNames::kPokladna, number);
        // Writes the single line "True" to DataMenu\Zprac_pokl.TXT under the current environment's
        // data directory, and only after the rows have gone.
        platform::TextFile::writeLines(
            platform::Paths::resolve(m_current.dataDirectory, QStringLiteral("DataMenu\\Zprac_pokl.TXT")),
            {QStringLiteral("True")});
    }
}

} // namespace vigilo::transfer
