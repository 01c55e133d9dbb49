/*
 * Carries one order from the current data place to another. A local transfer writes a transfer
 * file and reads it straight into the target's tables. An internet transfer writes it into a
 * branch outbox and hands that outbox to a sender. Either path turns a UserError into a warning
 * and returns StayOpen so the window stays open, and returns Done otherwise. After a local
 * transfer the target's numbering series may advance, and on request the source's order rows, cash
 * book rows and wages rows are deleted.
 */
#include "PrevDoProstr_Form/EnvironmentTransfer.h"

#include "PrevDoProstr_Form/PrevDoProstrTexts.h"
#include "environment/EngineMessages.h"
#include "orders/Numbering.h"
#include "platform/Error.h"
#include "platform/Paths.h"
#include "platform/TextFile.h"
#include "store/OrderRecords.h"
#include "store/Table.h"

#include <QFile>
#include <QFileInfo>

namespace vigilo::transfer {

using orders::TransferPlace;
using store::Table;

namespace {

// The tables from which the order's row is removed at the source, one deleteRow per table.
const char* const kOrderTables[] = {"Prijeti.DB", "Prehledy.DB", "TSvyb.DB", "TScheck.DB"};

} // namespace

EnvironmentTransfer::EnvironmentTransfer(store::Session& session, ui::Dialogs& dialogs, const platform::Clock& clock,
                                         QString programDirectory, TransferPlace current, TransferSettings settings,
                                         environment::Language language)
    : m_session(session), m_dialogs(dialogs), m_clock(clock), m_programDirectory(std::move(programDirectory)),
      m_current(std::move(current)), m_settings(std::move(settings)), m_language(language)
{
}

QString EnvironmentTransfer::receivingNumber(bool buyout, const QString& newNumber)
{
    // A buyout's number gets a "V" prefix: "123" becomes "V123".
    return buyout ? QStringLiteral("V") + newNumber : newNumber;
}

void EnvironmentTransfer::warn(const environment::Text& text)
{
    m_dialogs.warning(text.in(m_language), environment::kWarningCaption.in(m_language));
}

bool EnvironmentTransfer::targetHas(const TransferPlace& target, const QString& number)
{
    // The target's alias is registered on first use, so the table can be opened under it.
    if (!m_session.hasAlias(target.alias))
        m_session.setAlias(target.alias, target.dataDirectory);
    Table prehledy(m_session, target.alias, QStringLiteral("Prehledy.DB"));
    return store::OrderRecords::find(prehledy, number);
}

ExportOutcome EnvironmentTransfer::carryOutLocal(const ExportRequest& request)
{
    const TransferPlace target{request.target.chosenAlias(), request.target.dataDirectory};
    const QString number = receivingNumber(request.buyout, request.newNumber);
    try {
        const bool exists = targetHas(target, number);
        if (request.newNumber.isEmpty()) {
            warn(texts::kNoNewNumber);
            return ExportOutcome::StayOpen;
        }
        // Overwriting an existing order in the target needs the user's consent; a refusal leaves
        // everything unchanged.
        if (exists && !m_dialogs.question(texts::kOverwriteQuestion.in(m_language),
                                          texts::kQuestionCaption.in(m_language)))
            return ExportOutcome::StayOpen;

        orders::WriteTransferRequest write;
        write.programDirectory = m_programDirectory;
        write.source = m_current;
        write.sourceNumber = request.sourceNumber;
        write.targetNumber = number;
        write.photos = request.photos;
        write.language = m_language;
        const orders::WrittenTransfer written = orders::WriteOrderTransfer(m_session, write);

        orders::ReadTransferRequest read;
        read.filePath = written.filePath;
        read.stagingDirectory = written.stagingDirectory;
        read.target = target;
        read.receivingNumber = number;
        read.deleteSourcePhotos = request.deleteSource;
        read.source = m_current;
        read.language = m_language;
        // Reads the file just written into the target under the receiving number.
        orders::ReadOrderTransfer(m_session, read);
        // Read once: a later transfer must never find it.
        QFile::remove(written.filePath);

        // The copy now holds the number: the series moves on before anything else can fail.
        if (request.byNumbering && !exists)
            orders::NumberingSeries(target.dataDirectory, m_clock, m_language)
                .commit(request.buyout ? orders::OrderKind::Buyout : orders::OrderKind::Mediation);

        if (request.deleteSource) {
            // Source rows go only after the copy is in place and the number has been committed.
            deleteSourceRows(request.sourceNumber);
            deleteCashBookAndWages(request.sourceNumber);
        }
    } catch (const UserError& error) {
        m_dialogs.warning(environment::userMessage(error, m_language), environment::kWarningCaption.in(m_language));
        return ExportOutcome::StayOpen;
    }
    warn(texts::kTransferDone);
    return ExportOutcome::Done;
}

ExportOutcome EnvironmentTransfer::carryOutInternet(const ExportRequest& request, const OutboxSender& send)
{
    if (request.branchDirectory.isEmpty()) {
        // Without a branch directory nothing is written.
        warn(texts::kNoBranchDirectory);
        return ExportOutcome::StayOpen;
    }
    try {
        orders::WriteTransferRequest write;
        write.mode = orders::WriteTransferRequest::Mode::Internet;
        write.programDirectory = m_programDirectory;
        write.source = m_current;
        write.sourceNumber = request.sourceNumber;
        write.targetNumber = receivingNumber(request.buyout, request.newNumber);
        write.branchDirectory = request.branchDirectory;
        write.photos = request.photos;
        write.scans = request.scans;
        write.language = m_language;
        orders::WriteOrderTransfer(m_session, write);
        // An order that did not reach the server stays here.
        const bool sent = send && send(request.branchDirectory);
        // Deletion needs a successful send and the user's consent; the cash book and wages are not
        // touched on this path.
        if (sent && request.deleteSource
            && m_dialogs.question(texts::kDeleteAfterInternet.in(m_language), texts::kQuestionCaption.in(m_language)))
            deleteSourceRows(request.sourceNumber);
    } catch (const UserError& error) {
        m_dialogs.warning(environment::userMessage(error, m_language), environment::kWarningCaption.in(m_language));
        return ExportOutcome::StayOpen;
    }
    return ExportOutcome::Done;
}

void EnvironmentTransfer::deleteSourceRows(const QString& number)
{
    for (const char* tableName : kOrderTables) {
        Table table(m_session, m_current.alias, QString::fromLatin1(tableName));
        store::OrderRecords::deleteRow(table, number);
    }
}

void EnvironmentTransfer::deleteCashBookAndWages(const QString& number)
{
    // Guards both deletions below, since each matches rows by number.
    if (number.isEmpty())
        return; // an empty number would match every row without one
    const auto present = [this](const char* tableName) {
        return QFileInfo::exists(m_session.tablePath(m_current.alias, QString::fromLatin1(tableName)));
    };
    // The cash book is cleared only when the setting keeps one, its table file exists, and the
    // user agrees; afterwards "True" is written to DataMenu\Zprac_pokl.TXT under the current data
    // directory.
    if (m_settings.keepsCashBook && present("Pokladna.db")
        && m_dialogs.question(texts::kDeleteCashBook.in(m_language), texts::kCashBookCaption.in(m_language))) {
        Table pokladna(m_session, m_current.alias, QStringLiteral("Pokladna.DB"));
        store::OrderRecords::deleteAllRows(pokladna, number);
        platform::TextFile::writeLines(
            platform::Paths::resolve(m_current.dataDirectory, QStringLiteral("DataMenu\\Zprac_pokl.TXT")),
            {QStringLiteral("True")});
    }
    // Wages rows are deleted without asking once the setting and the table file are present.
    if (m_settings.keepsWages && present("Mzdy.db")) {
        Table mzdy(m_session, m_current.alias, QStringLiteral("Mzdy.DB"));
        store::OrderRecords::deleteAllRows(mzdy, number);
    }
}

} // namespace vigilo::transfer
