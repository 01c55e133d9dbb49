/*
 * Imports received order transfer files from a branch inbox into the current environment's order
 * tables, and discards the ones the user does not want. ReceivedSummary::read pulls the few fields
 * the list shows, and receivedOrders lists the candidate files. BranchImport::import checks the
 * file name, asks before overwriting an existing number, then repeats importOnce until it succeeds
 * or the user declines. importOnce holds the numbering series lock and a table transaction from
 * the number check to the commit. After a successful import the web export record is appended when
 * online, and only then is the received file removed.
 */
#include "orders/exchange/BranchImport.h"

#include "orders/Numbering.h"
#include "orders/OrderNumber.h"
#include "orders/TransferTexts.h"
#include "orders/exchange/BranchExchange.h"
#include "orders/exchange/EnvironmentTransfer.h"
#include "orders/exchange/ExchangeTexts.h"
#include "platform/Error.h"
#include "platform/Paths.h"
#include "platform/TextFile.h"
#include "store/OrderRecords.h"
#include "store/Table.h"
#include "store/TableNames.h"
#include "store/Transaction.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <optional>

namespace vigilo::transfer {

using orders::OrderTransferFile;
using orders::TransferBlock;
using platform::Paths::resolve;

namespace {

// Every record value is cut to this many characters, so a 70-character make and model keeps only
// its first 50.
constexpr int kRecordValueWidth = 50;

// A value of the transfer file by its field; line breaks would shift the
// record's lines, so they become blanks.
QString recordValue(const OrderTransferFile& file, TransferBlock block, const char* field)
{
    // The cut comes first; the replacements keep the length, so the value stays within the width.
    QString value = file.value(block, QString::fromLatin1(field)).left(kRecordValueWidth);
    value.replace(QLatin1Char('\r'), QLatin1Char(' '));
    value.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return value;
}

// Letter of the current environment in the record, when at least two environments are shown.
QString environmentLetter(const QString& installationRoot, const QString& alias)
{
    // Counts "TRUE" among the first five lines of the list file, reading up to 30 characters per
    // line; a missing file leaves the count at 0 and so no letter.
    int shown = 0;
    if (auto list = platform::LineReader::open(resolve(installationRoot, QStringLiteral("PRG\\Route_Seznam_Zobraz.ddd")))) {
        for (int i = 0; i < 5; ++i)
            shown += list->next(30) == QLatin1String("TRUE") ? 1 : 0;
    }
    if (shown < 2)
        return {};
    // Any alias not in this table also gets an empty letter.
    const std::pair<const char*, const char*> letters[] = {{"ZURUV1", "A"},     {"ZURUV2", "B"},
                                                           {"ZURUV3", "C"},     {"ZURUV4", "D"},
                                                           {"ZURUV_DEMO", "E"}, {"ZURUV_VYUKA", "F"}};
    for (const auto& [name, letter] : letters) {
        if (alias == QLatin1String(name))
            return QString::fromLatin1(letter);
    }
    return {};
}

// The staged photographs of a received order: the entry's file name and its "_MAX" form.
QStringList stagedPhotoNames(const QString& photoLine)
{
    QStringList names;
    // Each entry is cut to 60 characters before its file name is taken.
    for (const QString& entry : orders::TransferNames::splitPhotoLine(photoLine)) {
        const QString name = orders::TransferNames::fileNameOf(entry.left(60));
        // Only names shaped as a staged photograph are ever deleted.
        if (!BranchExchange::isSafeReceivedName(name) || orders::TransferNames::sourceEntryOf(name).isEmpty())
            continue;
        const QString extension = orders::TransferNames::extensionOf(name);
        // If extensionOf gives ".jpg", "A.jpg" yields "A.jpg" and "A_MAX.jpg".
        names << name << name.left(name.size() - extension.size()) + QStringLiteral("_MAX") + extension;
    }
    return names;
}

} // namespace

ReceivedSummary ReceivedSummary::read(const QString& path, environment::Language language)
{
    ReceivedSummary s;
    const auto lines = OrderTransferFile::readLines(path, orders::TransferLayout::Transfer, language);
    // A file that cannot be read gives a summary with opened false and every field empty.
    if (!lines)
        return s;
    s.opened = true;
    const OrderTransferFile layout;
    // Numbers are 1-based; a line beyond the end of the head reads as an empty string through
    // QList::value.
    const auto line = [&lines](int number) { return OrderTransferFile::unescapeValue(lines->head.value(number - 1)); };
    const auto field = [&](const char* name) { return line(layout.lineOf(TransferBlock::Prehledy, QString::fromLatin1(name))); };
    s.senderNumber = line(layout.numberLineOf(TransferBlock::Prehledy)).left(15);
    // "V124/24" is a buyout with base number "124/24"; "124/24" is a mediation and is kept as it
    // is.
    s.buyout = s.senderNumber.startsWith(QLatin1Char('V'));
    s.baseNumber = s.buyout ? s.senderNumber.mid(1) : s.senderNumber;
    s.makeAndModel = field("ZNACKA_TYP");
    s.year = field("ROKVYR");
    s.price = field("PRODEJ_CENA");
    s.colour = field("BARVA");
    s.plate = field("SPZ");
    s.photoLine = line(layout.photoLine());
    return s;
}

QString ReceivedSummary::heading() const
{
    // Chooses the heading by the buyout flag and appends the number without its "V".
    return (buyout ? QStringLiteral("Vykoupené vozidlo - číslo zakázky  ")
                   : QStringLiteral("Vozidlo na zprostředkování - číslo zakázky  "))
        + baseNumber;
}

QStringList receivedOrders(const QString& inbox)
{
    QStringList orders;
    // Only regular files are listed, sorted by name; the suffix check ignores case, so "A.XXX"
    // counts too.
    for (const QString& name : QDir(inbox).entryList(QDir::Files, QDir::Name)) {
        if (name.endsWith(QLatin1String(".xxx"), Qt::CaseInsensitive))
            orders << name;
    }
    return orders;
}

QStringList webExportRecord(const QString& installationRoot, const QString& alias, const QString& receivingNumber,
                            const OrderTransferFile& file, const QTime& now)
{
    const QString letter = environmentLetter(installationRoot, alias);
    // For letters "E" and "F" the record is empty, and appendWebExport then writes nothing.
    if (letter == QLatin1String("E") || letter == QLatin1String("F"))
        return {};
    QString code;
    // The code is the file's second line; the first is skipped. When the file cannot be opened,
    // the code stays empty.
    if (auto settings = platform::LineReader::open(resolve(installationRoot, QStringLiteral("www_export\\Data\\Setting\\Sys_nast.txt")))) {
        settings->next(30);
        code = settings->next(30);
    }
    const auto intake = [&] { return recordValue(file, TransferBlock::Prijeti, "DATUM_PRIJETI"); };
    const auto prijeti = [&](const char* field) { return recordValue(file, TransferBlock::Prijeti, field); };
    const auto prehledy = [&](const char* field) { return recordValue(file, TransferBlock::Prehledy, field); };

    QString colour = prijeti("BARVA_VOZIDLA");
    // A flag that cannot be parsed counts as false, so no suffix is added.
    if (orders::TransferValue::parseFlag(prijeti("METALIZA")).value_or(false))
        colour += QStringLiteral(" metalíza");
    const QString variant = prijeti("VARIANTA_TS");
    const bool checklist = variant == QLatin1String("1");
    const bool freeText = variant == QLatin1String("0");
    // "1" reads the TScheck block and "0" the TSvyb block; any other variant leaves equipment and
    // the state note empty.
    const TransferBlock state = checklist ? TransferBlock::TScheck : TransferBlock::TSvyb;
    const QString equipment = checklist || freeText ? recordValue(file, state, "Vybava") : QString();
    const QString stateNote = checklist || freeText ? recordValue(file, state, "TSTAV_POZNAMKA") : QString();

    QStringList record;
    // First line: code, current time and intake date joined by "/".
    record << code + QLatin1Char('/') + platform::Dates::formatTime(now) + QLatin1Char('/') + intake();
    record << prehledy("ZNACKA_TYP") << prijeti("OBSAH_MOTORU") << prehledy("VYKON") << prijeti("ROK_VYROBY")
           << prijeti("MESIC_VYROBY") << prijeti("STAV_TACHOM") << prehledy("PRODEJ_CENA") << colour
           << prijeti("PALIVO") << prijeti("STK_DO") << prijeti("DRUH_VOZIDLA") << equipment << QString() << stateNote
           << intake();
    // 1 header line, 15 values and 7 blanks come before the last 4 lines, giving the 27 lines in
    // all.
    for (int i = 0; i < 7; ++i)
        record << QString();
    // The environment letter, possibly empty, is put before the receiving number; 42 dashes close
    // the record.
    record << letter + receivingNumber << QString() << QString() << QString(42, QLatin1Char('-'));
    return record;
}

BranchImport::BranchImport(store::Session& session, ui::Dialogs& dialogs, const platform::Clock& clock, QString inbox,
                           orders::TransferPlace current, QString installationRoot, bool online,
                           environment::Language language)
    : m_session(session), m_dialogs(dialogs), m_clock(clock), m_inbox(std::move(inbox)), m_current(std::move(current)),
      m_root(std::move(installationRoot)), m_online(online), m_language(language)
{
}

void BranchImport::appendWebExport(const QString& path, const QString& receivingNumber)
{
    // Reloads the received file, so it must still exist; import removes it only after this call.
    const OrderTransferFile file = OrderTransferFile::load(path, orders::TransferLayout::Transfer, m_language);
    const QStringList record = webExportRecord(m_root, m_current.alias, receivingNumber, file, m_clock.now().time());
    if (record.isEmpty())
        return;
    const QString target = resolve(m_root, QStringLiteral("www_Export\\Data\\Aktual.txt"));
    // The target's directory is created first, so the first append works in a fresh installation.
    QDir().mkpath(QFileInfo(target).absolutePath());
    platform::TextFile::appendLines(target, record);
}

bool BranchImport::import(const ImportRequest& request)
{
    const QString number = EnvironmentTransfer::receivingNumber(request.buyout, request.newNumber);
    const QString caption = environment::kWarningCaption.in(m_language);
    try {
        // The name is checked before it is joined to the inbox path or any table is opened.
        if (!BranchExchange::isSafeReceivedName(request.fileName))
            throw UserError(orders::texts::kTransferFileUnsafeName.in(m_language).arg(request.fileName, request.fileName));
        bool overwriteAgreed = false;
        {
            store::Table prehledy(m_session, m_current.alias, store::tableNames::kPrehledy);
            // This check, outside any transaction, only decides whether to ask; importOnce checks
            // the number again under its locks.
            if (store::OrderRecords::find(prehledy, number)) {
                if (!m_dialogs.question(texts::kImportOverwriteQuestion.in(m_language),
                                        texts::kQuestionCaption.in(m_language)))
                    return false;
                overwriteAgreed = true;
            }
        }
        if (request.newNumber.isEmpty()) {
            m_dialogs.warning(texts::kImportNoNewNumber.in(m_language), caption);
            return false;
        }
        // Each refusal raised here or in the import loop arrives as a UserError, is shown as a
        // warning, and leaves the received file in the inbox.
        orders::requireStorableNumber(number, m_language);
        const QString path = resolve(m_inbox, request.fileName);
        // importOnce returns false only when the number exists and the user has not agreed to
        // overwrite it; declining here returns without importing.
        while (!importOnce(request, path, number, overwriteAgreed)) {
            // The number was taken after the question: ask again.
            if (!m_dialogs.question(texts::kImportOverwriteQuestion.in(m_language),
                                    texts::kQuestionCaption.in(m_language)))
                return false;
            overwriteAgreed = true;
        }
        // The order is stored whole; what follows is file work that a repeat finishes.
        if (m_online)
            appendWebExport(path, number);
        // Removal comes last, after the web export that still reads this file.
        QFile::remove(path);
    } catch (const UserError& error) {
        m_dialogs.warning(error.message(), caption);
        return false;
    }
    m_dialogs.warning(texts::kTransferDone.in(m_language), caption);
    return true;
}

// One critical section: the series lock and the tables' write locks are held
// from the check of the number to the commit. False when the number turned
// out taken without the user's leave.
bool BranchImport::importOnce(const ImportRequest& request, const QString& path, const QString& number,
                              bool overwriteAgreed)
{
    // The series lock is taken only for a numbering import. The optional lives to the end of the
    // function, so the lock spans the whole transaction and the removal of staged files.
    orders::NumberingSeries series(m_session, m_current.alias, m_clock, m_language);
    std::optional<orders::NumberingSeries::Lock> seriesLock;
    if (request.byNumbering)
        series.lockInto(seriesLock);
    QStringList installed;
    {
        store::Transaction transaction(m_session, store::Transaction::orderTables(m_current.alias));
        store::Table prehledy(transaction, m_current.alias, store::tableNames::kPrehledy);
        const bool existsNow = store::OrderRecords::find(prehledy, number);
        // Returns without committing, so nothing read from this file is stored under the taken
        // number.
        if (existsNow && !overwriteAgreed)
            return false;
        orders::ReadTransferRequest read;
        read.mode = orders::ReadTransferRequest::Mode::Import;
        read.filePath = path;
        read.stagingDirectory = m_inbox;
        read.target = m_current;
        read.receivingNumber = number;
        read.transaction = &transaction;
        read.installedStaging = &installed;
        read.language = m_language;
        orders::ReadOrderTransfer(m_session, read);
        // Before the commit: a series that cannot move on leaves no order
        // behind under a number it would issue again.
        if (seriesLock && !existsNow)
            series.commit(request.buyout ? orders::OrderKind::Buyout : orders::OrderKind::Mediation, *seriesLock);
        transaction.commit();
    }
    // Staged files are deleted only after the commit, so a failed read or commit leaves them for
    // another try.
    for (const QString& staged : installed)
        QFile::remove(staged);
    return true;
}

bool BranchImport::discard(const QString& fileName, const QString& photoLine)
{
    // The question comes before the name check, so an unsafe name returns false after the user
    // agreed, without deleting anything.
    if (!m_dialogs.question(texts::kDiscardQuestion.in(m_language), texts::kDiscardCaption.in(m_language)))
        return false;
    if (!BranchExchange::isSafeReceivedName(fileName))
        return false;
    QFile::remove(resolve(m_inbox, fileName));
    for (const QString& name : stagedPhotoNames(photoLine)) {
        // Only an existing regular file found in the inbox is removed; names with no such file are
        // skipped.
        const QString staged = platform::Paths::findExisting(m_inbox, name);
        if (!staged.isEmpty() && QFileInfo(staged).isFile())
            QFile::remove(staged);
    }
    return true;
}

} // namespace vigilo::transfer
