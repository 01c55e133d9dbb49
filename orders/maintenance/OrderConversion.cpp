/*
 * Carries out the contract conversions and the renumbering of an order. Each mode's run fills a
 * Conversion with the contract and sale checks, a source of the new number and adjusters for the
 * intake and overview rows; convertInPlace checks the request, obtains and vets the number and
 * hands over to moveRows. moveRows renames the rows of the intake, overview and two technical
 * tables and records the file moves in one transaction, then finishes the pending file work after
 * the commit. The copy variant of ZPR-VYK instead writes the order to a transfer file and reads it
 * back under the new number, optionally marking the source as returned to its owner.
 */
#include "orders/maintenance/OrderConversion.h"

#include "orders/Numbering.h"
#include "orders/OrderLayouts.h"
#include "orders/OrderNumber.h"
#include "orders/OrderRecords.h"
#include "orders/OrderTransferFile.h"
#include "orders/PendingFileWork.h"
#include "orders/maintenance/ConversionTexts.h"
#include "orders/maintenance/MaintenanceMode.h"
#include "orders/maintenance/MaintenanceTexts.h"
#include "orders/maintenance/OrderFiles.h"
#include "orders/maintenance/TableUse.h"
#include "platform/Dates.h"
#include "platform/Error.h"
#include "store/Transaction.h"

namespace vigilo::maintenance {

using orders::OrderRecords::fileForm;
using store::Table;
namespace T = conversionTexts;

namespace {

const QString kOrderNumber = QStringLiteral("CIS_ZAK");

// Writes an empty text into each named field; used where a field is reset to nothing rather than
// to zero.
void setEmpty(Table& table, std::initializer_list<const char*> fields)
{
    for (const char* field : fields)
        table.setText(QString::fromLatin1(field), QString());
}

// The contract part of an intake row that belongs to the mediation contract.
void clearMediationContract(Table& prijeti)
{
    // Only the mediation contract's prices, commission, price words, payout, validity and note are
    // cleared, with the discount flag and date; the other fields of the row are left as they are.
    setEmpty(prijeti, {"AKTUAL_CENA", "PROVIZE_PROCENTY", "PROVIZE_CASTKOU", "PRODEJNI_CENA", "PODEJCENA_SLOVY",
                       "POSLEVE_CENA", "POSLEVE_SLOVY", "PENIZE_ZA_VOZIDLO", "PLATNOST_SMLOUVY", "POZNAMKA_SMLOUVA"});
    prijeti.setBoolean(QStringLiteral("SLEVA"), false);
    prijeti.setDate(QStringLiteral("DATUM_SLEVY"), platform::Dates::emptyDate());
}

// The intake row of an order that the lot bought today.
void becomeBuyoutIntake(Table& prijeti, const QDate& today)
{
    // The intake date becomes the conversion day, so the buyout contract counts from today.
    prijeti.setText(QStringLiteral("TYP_SMLOUVY"), orders::ContractType::Buyout);
    prijeti.setDate(QStringLiteral("DATUM_PRIJETI"), today);
    clearMediationContract(prijeti);
}

// The overview row of a converted order is no longer watched for a discount.
void settleDiscount(Table& prehledy)
{
    // SLEVA_CENA is zeroed and JIZ_SLEVENO set so the row reads as already discounted; DAT_SLEVY
    // is rewritten only when it holds a date, leaving an empty one untouched.
    prehledy.setInteger(QStringLiteral("SLEVA_CENA"), 0);
    if (!platform::Dates::isEmptyDate(prehledy.date(QStringLiteral("DAT_SLEVY"))))
        prehledy.setDate(QStringLiteral("DAT_SLEVY"), platform::Dates::emptyDate());
    prehledy.setBoolean(QStringLiteral("JIZ_SLEVENO"), true);
}

// The overview row of an order that holds its new contract since today.
void restartOverview(Table& prehledy, const QString& contract, const QDate& today)
{
    // Used by the in-place ZPR-VYK and VYK-ZPR: the contract type, the intake date and the
    // discount state all restart together.
    prehledy.setText(QStringLiteral("TYP_SMLOUVY"), contract);
    prehledy.setDate(QStringLiteral("DAT_PRIJETI"), today);
    settleDiscount(prehledy);
}

} // namespace

// --- shared ----------------------------------------------------------------

std::optional<IntakeFacts> ConversionOperation::intakeOf(const QString& number)
{
    // nullopt when no intake row carries the number; otherwise the facts are read from the located
    // row.
    TableUse prijeti(m_data.TablePrijeti);
    if (!prijeti->locate(kOrderNumber, number))
        return std::nullopt;
    return IntakeFacts::of(*prijeti);
}

bool ConversionOperation::numberTaken(const QString& number)
{
    // Both the intake and the overview table are searched, so a number held only by an overview
    // row still counts as taken.
    for (Table* table : {&m_data.TablePrijeti, &m_data.TablePrehledy}) {
        TableUse use(*table);
        if (use->locate(kOrderNumber, number))
            return true;
    }
    return false;
}

bool ConversionOperation::refuseTaken(const QString& number)
{
    if (!numberTaken(number))
        return false;
    // The refusal is shown to the user here, so callers only need to stop on true.
    show(T::kNumberTaken, number);
    return true;
}

QString ConversionOperation::currentYear() const
{
    // The year is the last four characters of the formatted date, which relies on the date format
    // ending in a four-digit year.
    return platform::Dates::formatDate(m_context.clock.today()).right(4);
}

std::optional<ConversionOperation::NewNumber> ConversionOperation::issueNumber(bool buyout, const QString& mode,
                                                                               const environment::Text& noNumber)
{
    orders::NumberingSeries series(m_context.session, m_context.environment.alias(), m_context.clock,
                                   m_context.language());
    // The heading of the manual entry is derived from the mode word, for the case where the series
    // asks the user for the number.
    const QString base = series.issue(buyout ? orders::OrderKind::Buyout : orders::OrderKind::Mediation,
                                      m_context.dialogs, orders::manualEntryHeading(mode));
    // An empty base from the series is reported with the caller's noNumber text and ends the
    // operation without any change.
    if (base.isEmpty()) {
        m_context.warn(noNumber);
        return std::nullopt;
    }
    // A buyout number is stored with a V prefix but shown without it: base 123 gives number V123
    // and shown 123; a mediation base is used as is for both.
    return NewNumber{buyout ? QStringLiteral("V") + base : base, base};
}

bool ConversionOperation::Conversion::admits(const IntakeFacts& intake) const
{
    // Admits when no contract is required or the intake's contract matches, and, when unsoldOnly
    // is set, only if the intake has no invoice type; renumbering sets neither, so any order with
    // an intake row passes.
    return (contract.isEmpty() || intake.contractType == contract) && !(unsoldOnly && !intake.invoiceType.isEmpty());
}

void ConversionOperation::convertInPlace(const MaintenanceRequest& request, const Conversion& conversion)
{
    const QString& n = request.order.number;
    const auto& intake = request.order.intake;
    // Without an intake row the operation returns silently; nothing is changed or shown.
    if (!intake)
        return;
    // The refusal text gets the stored number, not the typed one.
    if (!conversion.admits(*intake)) {
        show(*conversion.refusal, n);
        return;
    }
    const auto target = conversion.newNumber();
    // The number is asked for only after the contract check; a number already in use is refused
    // here, before any row changes, and moveRows checks it again under the lock.
    if (!target || refuseTaken(target->number))
        return;
    // The done message follows only when an overview row was renamed, except for renumbering,
    // whose doneOnlyWhenListed is false so it always reports.
    if (moveRows(n, target->number, conversion) || !conversion.doneOnlyWhenListed)
        show(*conversion.done, n, target->shown);
}

bool ConversionOperation::moveRows(const QString& number, const QString& newNumber, const Conversion& conversion)
{
    // Throws before any table is opened when the new number cannot be stored.
    orders::requireStorableNumber(newNumber, m_context.language());
    const QString alias = m_data.alias();
    store::Session& session = m_context.session;
    // prepare runs before the transaction and finish after its block, so the file work recorded
    // inside is carried out only once the rows are committed.
    orders::PendingFileWork::prepare(session, alias);
    bool listed = false;
    {
        auto members = orders::orderTables(alias);
        // The pending-work table joins the transaction, so its records are committed together with
        // the row changes.
        members.push_back(orders::PendingFileWork::member(alias));
        store::Transaction transaction(session, members);
        Table prijeti(transaction, alias, m_data.TablePrijeti.tableName());
        Table prehledy(transaction, alias, m_data.TablePrehledy.tableName());
        // Asked before, checked again under the lock: another program may have taken it since.
        for (Table* table : {&prijeti, &prehledy}) {
            if (orders::OrderRecords::find(*table, newNumber))
                throw UserError(m_context.text(T::kNumberTaken).arg(newNumber));
        }
        // Every caller found the order before; gone now, another program
        // converted or deleted it meanwhile, and its files are that program's to move.
        if (!orders::OrderRecords::find(prijeti, number))
            throw UserError(m_context.text(texts::kOrderNotFound));
        // Found by the lookup a while ago: another program may have sold or converted it since.
        const IntakeFacts intake = IntakeFacts::of(prijeti);
        if (!conversion.admits(intake))
            throw UserError(m_context.text(*conversion.refusal).arg(number));
        const OrderFiles files(m_context.environment.dataDirectory());
        const QString from = fileForm(number);
        const QString to = fileForm(newNumber);
        orders::PendingFileWork::Records pending(transaction, alias);
        // notesStayInIntakeYear chooses between renaming the note and scans within the intake year
        // and moving them into the current year's place; the steps are only computed here and
        // recorded further down.
        const auto infoSteps = conversion.notesStayInIntakeYear
            ? files.noteAndScanRenames(from, to, intake.year)
            : files.noteAndScanMoves(from, to, intake.year, currentYear());
        // The intake row is still positioned on the old number by the find above, so edit changes
        // that row.
        prijeti.edit();
        prijeti.setText(kOrderNumber, newNumber);
        conversion.intake(prijeti);
        prijeti.post();
        // Their rows hold nothing the conversion reads: they follow the order's number unread.
        for (const QString& name : {m_data.TableTSvyb.tableName(), m_data.TableTScheck.tableName()}) {
            Table table(transaction, alias, name);
            // Every row of the two technical tables carrying the old number is rewritten, however
            // many there are, including none.
            orders::OrderRecords::changeRows(table, number, store::FieldValues().text(kOrderNumber, newNumber));
        }
        // An order without an overview row is still converted; listed records whether it had one,
        // for the done message and the return value.
        listed = orders::OrderRecords::find(prehledy, number);
        if (listed) {
            prehledy.edit();
            prehledy.setText(kOrderNumber, newNumber);
            conversion.overview(prehledy);
            if (conversion.photosFollow) {
                // The photo list in FOTKY is rewritten to the new file form, and each changed name
                // is queued as a pending rename to be done after the commit.
                const auto renamed = OrderFiles::renamedPhotoList(prehledy.text(QStringLiteral("FOTKY")), number,
                                                                  QString(), fileForm(newNumber));
                prehledy.setText(QStringLiteral("FOTKY"), renamed.list);
                for (const auto& [from, to] : renamed.moves)
                    pending.photoRename(from, to, newNumber);
            }
            prehledy.post();
        }
        // The note and scan steps are recorded last, within the same transaction, so a throw above
        // leaves them unrecorded.
        for (const OrderFiles::InfoStep& step : infoSteps)
            pending.infoStep(step.kind, step.from, step.to, newNumber);
        transaction.commit();
    }
    // Reached only when commit returned; a throw inside the block skips it.
    orders::PendingFileWork::finish(session, alias);
    return listed;
}

void ConversionOperation::show(const environment::Text& text, const QString& first, const QString& second)
{
    // A null second selects the one-argument arg, so a text with only %1 is filled; with two
    // values, kConvertedToBuyout gets the old number and the shown new one.
    const QString message = second.isNull() ? m_context.text(text).arg(first) : m_context.text(text).arg(first, second);
    m_context.dialogs.warning(message, m_context.text(environment::kWarningCaption));
}

// --- ZPR-VYK -----------------------------------------------------------------

void ToBuyoutOperation::run(const MaintenanceRequest& request)
{
    // Without the copy box the order itself changes contract under a new buyout number from the
    // series, its intake and overview restarting today.
    if (!request.createCopy) {
        const QDate today = m_context.clock.today();
        convertInPlace(request,
                       {.contract = orders::ContractType::Mediation,
                        .unsoldOnly = true,
                        .refusal = &T::kNotLogicalToBuyout,
                        .newNumber = [&] { return issueNumber(true, request.mode, T::kNoNumberToBuyout); },
                        .intake = [&](Table& prijeti) { becomeBuyoutIntake(prijeti, today); },
                        .overview = [&](Table& prehledy) { restartOverview(prehledy, orders::ContractType::Buyout, today); },
                        .done = &T::kConvertedToBuyout});
        return;
    }
    // The box can only be ticked together with the copy box.
    if (copyToBuyout(request) && request.returnSource)
        returnToOwner(request.order.typedNumber);
}

bool ToBuyoutOperation::copyToBuyout(const MaintenanceRequest& request)
{
    const QString& typed = request.order.typedNumber;
    // The copy is built from the typed number; nothing happens when no intake row has it.
    const auto intake = intakeOf(typed);
    if (!intake)
        return false;
    // An empty number would make an order "V"; a used one would overwrite another order.
    const auto issued = issueNumber(true, request.mode, T::kNoNumberToBuyout);
    if (!issued || refuseTaken(issued->number))
        return false;
    const QString& newNumber = issued->number;

    const QDate today = m_context.clock.today();
    const orders::TransferPlace here{m_context.environment.alias(), m_context.environment.dataDirectory()};
    orders::WriteTransferRequest write;
    write.layout = orders::TransferLayout::Maintenance;
    write.programDirectory = m_context.programDirectory;
    write.source = here;
    write.sourceNumber = typed;
    write.targetNumber = newNumber;
    write.photos = false; // the copy shows the source order's own photograph files
    write.language = m_context.language();
    // The source order is written to a transfer file in the maintenance layout, addressed to the
    // new number in the same alias and data directory.
    const orders::WrittenTransfer written = orders::WriteOrderTransfer(m_context.session, write);

    // Note and scans are copied from the intake year's place to the current year's before the rows
    // are read back.
    OrderFiles(here.dataDirectory).copyNoteAndScans(fileForm(typed), fileForm(newNumber), intake->year, currentYear());

    QString sourcePhotos;
    {
        // The source's photo list is read here and put unchanged into the copy's overview row,
        // since the transfer carries no photos.
        TableUse prehledy(m_data.TablePrehledy);
        if (prehledy->locate(kOrderNumber, typed))
            sourcePhotos = prehledy->text(QStringLiteral("FOTKY"));
    }
    orders::ReadTransferRequest read;
    read.layout = orders::TransferLayout::Maintenance;
    read.filePath = written.filePath;
    read.stagingDirectory = written.stagingDirectory;
    read.target = here;
    read.receivingNumber = newNumber;
    read.language = m_context.language();
    // Called for each row read back: the intake row becomes a buyout intake from today; an
    // appended overview row gets the next PORADI, and each overview row becomes buyout with the
    // discount settled and no reservation.
    read.adjustRow = [&](orders::TransferBlock block, Table& row, bool appended) {
        if (block == orders::TransferBlock::Prijeti) {
            becomeBuyoutIntake(row, today);
        } else if (block == orders::TransferBlock::Prehledy) {
            if (appended)
                row.setInteger(QStringLiteral("PORADI"), orders::OrderRecords::nextPoradi(m_data.TablePrehledy));
            row.setText(QStringLiteral("TYP_SMLOUVY"), orders::ContractType::Buyout);
            // Only an order that had an intake date gets today's; the empty one stays empty.
            if (!platform::Dates::isEmptyDate(row.date(QStringLiteral("DAT_PRIJETI"))))
                row.setDate(QStringLiteral("DAT_PRIJETI"), today);
            settleDiscount(row);
            orders::OrderRecords::clearReservation(row);
            row.setText(QStringLiteral("FOTKY"), sourcePhotos);
        }
    };
    // The staging files are discarded whether reading succeeds or fails; a failure is then passed
    // on unchanged.
    try {
        orders::ReadOrderTransfer(m_context.session, read);
    } catch (...) {
        orders::discardStaging(written);
        throw;
    }
    orders::discardStaging(written);
    show(T::kConvertedToBuyout, request.order.number, issued->shown);
    return true;
}

void ToBuyoutOperation::returnToOwner(const QString& number)
{
    // Marks the source as handed back without fee: the intake gets today's invoicing date, and the
    // overview row, when present, takes the returned state, today's sale date, zero amounts and no
    // invoice number, buyer or invoicing user.
    const QDate today = m_context.clock.today();
    {
        TableUse prijeti(m_data.TablePrijeti);
        if (prijeti->locate(kOrderNumber, number)) {
            prijeti->edit();
            prijeti->setDate(QStringLiteral("DATUM_FAKTURACE"), today);
            prijeti->setText(QStringLiteral("TYP_FAKTURY"), QStringLiteral("BEZ_POPLATKU"));
            prijeti->post();
        }
    }
    TableUse prehledy(m_data.TablePrehledy);
    // Without an overview row only the intake change is made.
    if (!prehledy->locate(kOrderNumber, number))
        return;
    prehledy->edit();
    prehledy->setText(QStringLiteral("STAV_ZAKAZKY"), orders::OrderState::ReturnedWithoutFee);
    orders::OrderRecords::clearReservation(*prehledy);
    prehledy->setDate(QStringLiteral("DAT_PRODEJE"), today);
    prehledy->setDate(QStringLiteral("DAT_VYPLACENI"), platform::Dates::emptyDate());
    for (const char* field : {"FAKTUROVANA_CENA", "PROVIZE_KC", "CASTKADPH"})
        prehledy->setText(QString::fromLatin1(field), QStringLiteral("0"));
    setEmpty(*prehledy, {"CIS_FAKTURY", "KUPUJICI", "FAKTURACE_UZIVATEL"});
    prehledy->setText(QStringLiteral("TYP_FAKTURY"), QStringLiteral("BEZ_POPLATKU"));
    prehledy->post();
}

// --- ZPR-VYK_PRODANE -----------------------------------------------------------

void SoldToBuyoutOperation::run(const MaintenanceRequest& request)
{
    const QString& n = request.order.number;
    convertInPlace(
        request,
        {.contract = orders::ContractType::Mediation,
         .refusal = &T::kNotLogicalToBuyout,
         .newNumber = [&]() -> std::optional<NewNumber> {
             // The new number is the old one with V, or VV when an intake already exists under V
             // plus the number: for 123, V123 if free, else VV123; refuseTaken still stops it when
             // that number is used too.
             const QString number = (intakeOf(QStringLiteral("V") + n) ? QStringLiteral("VV") : QStringLiteral("V")) + n;
             return NewNumber{number, number};
         },
         .intake =
             [](Table& prijeti) {
                 // Commission and price fields are set to 0 rather than emptied, and the intake
                 // date is kept, unlike the in-place ZPR-VYK.
                 prijeti.setText(QStringLiteral("TYP_SMLOUVY"), orders::ContractType::Buyout);
                 for (const char* field :
                      {"PROVIZE_PROCENTY", "PROVIZE_PROC_FAK", "PROVIZE_CASTKOU_FAK", "PROVIZE_CASTKOU", "PRODEJNI_CENA"})
                     prijeti.setText(QString::fromLatin1(field), QStringLiteral("0"));
                 setEmpty(prijeti, {"PODEJCENA_SLOVY", "POSLEVE_CENA", "POSLEVE_SLOVY", "PENIZE_ZA_VOZIDLO",
                                    "PLATNOST_SMLOUVY", "POZNAMKA_SMLOUVA"});
                 prijeti.setBoolean(QStringLiteral("SLEVA"), false);
                 prijeti.setDate(QStringLiteral("DATUM_SLEVY"), platform::Dates::emptyDate());
             },
         .overview =
             [](Table& prehledy) {
                 // The overview keeps its intake date; only the contract and discount state
                 // change, photos keep their names and the note stays in its intake year.
                 prehledy.setText(QStringLiteral("TYP_SMLOUVY"), orders::ContractType::Buyout);
                 settleDiscount(prehledy);
             },
         .photosFollow = false,
         .notesStayInIntakeYear = true,
         .done = &T::kConvertedToBuyout});
}

// --- VYK-ZPR -------------------------------------------------------------------

void ToMediationOperation::run(const MaintenanceRequest& request)
{
    // issueNumber(false, …) gives a mediation number, stored and shown without a prefix.
    const QDate today = m_context.clock.today();
    convertInPlace(request,
                   {.contract = orders::ContractType::Buyout,
                    .unsoldOnly = true,
                    .refusal = &T::kNotLogicalToMediation,
                    .newNumber = [&] { return issueNumber(false, request.mode, T::kNoNumber); },
                    .intake =
                        [&](Table& prijeti) {
                            // Besides the mediation contract fields, the buyout contract's own
                            // sale price, price words, payment form, note and due date are
                            // emptied.
                            prijeti.setDate(QStringLiteral("DATUM_PRIJETI"), today);
                            prijeti.setText(QStringLiteral("TYP_SMLOUVY"), orders::ContractType::Mediation);
                            clearMediationContract(prijeti);
                            setEmpty(prijeti, {"VYKUP_PRODEJNI_CENA", "VYKUP_PODEJCENA_SLOVY", "VYKUP_FORMA_UHRADY",
                                               "VYKUP_POZNAMKA_SMLOUVA"});
                            prijeti.setDate(QStringLiteral("VYKUP_DATUM_SPLATNOSTI"), platform::Dates::emptyDate());
                        },
                    .overview = [&](Table& prehledy) { restartOverview(prehledy, orders::ContractType::Mediation, today); },
                    .done = &T::kConvertedToMediation});
}

// --- PREC-ZAK ------------------------------------------------------------------

void RenumberOperation::run(const MaintenanceRequest& request)
{
    // Renumbering requires no contract and no unsold state and changes no other field; only the
    // number typed in nove_cis_zak decides the target.
    convertInPlace(request, {.newNumber = [&]() -> std::optional<NewNumber> {
                                 if (request.newNumber.isEmpty()) {
                                     m_context.warn(T::kNoNumber);
                                     return std::nullopt;
                                 }
                                 // A buyout order stays a buyout order.
                                 const QString prefix =
                                     request.order.number.startsWith(QLatin1Char('V')) ? QStringLiteral("V") : QString();
                                 // Old V123 with 500 typed gives V500, shown as 500; old 123 gives
                                 // 500 for both.
                                 return NewNumber{prefix + request.newNumber, request.newNumber};
                             },
                             .intake = [](Table&) {},
                             .overview = [](Table&) {},
                             .done = &T::kRenumbered,
                             .doneOnlyWhenListed = false});
}

} // namespace vigilo::maintenance
