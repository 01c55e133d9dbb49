#include "orders/maintenance/OrderConversion.h"

#include "orders/Numbering.h"
#include "orders/OrderNumber.h"
#include "orders/OrderTransferFile.h"
#include "orders/PendingFileWork.h"
#include "orders/maintenance/ConversionTexts.h"
#include "orders/maintenance/MaintenanceMode.h"
#include "orders/maintenance/MaintenanceTexts.h"
#include "orders/maintenance/OrderFiles.h"
#include "orders/maintenance/TableUse.h"
#include "platform/Dates.h"
#include "platform/Error.h"
#include "store/OrderRecords.h"
#include "store/Transaction.h"

namespace vigilo::maintenance {

using store::OrderRecords::fileForm;
using store::Table;
namespace T = conversionTexts;

namespace {

const QString kOrderNumber = QStringLiteral("CIS_ZAK");

void setEmpty(Table& table, std::initializer_list<const char*> fields)
{
    for (const char* field : fields)
        table.setText(QString::fromLatin1(field), QString());
}

// The contract part of an intake row that belongs to the mediation contract.
void clearMediationContract(Table& prijeti)
{
    setEmpty(prijeti, {"AKTUAL_CENA", "PROVIZE_PROCENTY", "PROVIZE_CASTKOU", "PRODEJNI_CENA", "PODEJCENA_SLOVY",
                       "POSLEVE_CENA", "POSLEVE_SLOVY", "PENIZE_ZA_VOZIDLO", "PLATNOST_SMLOUVY", "POZNAMKA_SMLOUVA"});
    prijeti.setBoolean(QStringLiteral("SLEVA"), false);
    prijeti.setDate(QStringLiteral("DATUM_SLEVY"), platform::Dates::emptyDate());
}

// The overview row of a converted order is no longer watched for a discount.
void settleDiscount(Table& prehledy)
{
    prehledy.setInteger(QStringLiteral("SLEVA_CENA"), 0);
    if (!platform::Dates::isEmptyDate(prehledy.date(QStringLiteral("DAT_SLEVY"))))
        prehledy.setDate(QStringLiteral("DAT_SLEVY"), platform::Dates::emptyDate());
    prehledy.setBoolean(QStringLiteral("JIZ_SLEVENO"), true);
}

} // namespace

// --- shared ----------------------------------------------------------------

std::optional<ConversionOperation::Intake> ConversionOperation::intakeOf(const QString& number)
{
    TableUse prijeti(m_data.TablePrijeti);
    if (!prijeti->locate(kOrderNumber, number))
        return std::nullopt;
    return Intake{prijeti->text(QStringLiteral("TYP_SMLOUVY")), prijeti->text(QStringLiteral("TYP_FAKTURY")),
                  store::OrderRecords::intakeYear(prijeti->date(QStringLiteral("DATUM_PRIJETI")))};
}

bool ConversionOperation::numberTaken(const QString& number)
{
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
    show(T::kNumberTaken, number);
    return true;
}

QString ConversionOperation::currentYear() const
{
    return platform::Dates::formatDate(m_context.clock.today()).right(4);
}

std::optional<QString> ConversionOperation::issueFreeNumber(bool buyout, const QString& mode,
                                                            const environment::Text& noNumber, const QString& prefix)
{
    orders::NumberingSeries series(m_context.session, m_context.environment.alias(), m_context.clock,
                                   m_context.language());
    const QString base = series.issue(buyout ? orders::OrderKind::Buyout : orders::OrderKind::Mediation,
                                      m_context.dialogs, orders::manualEntryHeading(mode));
    if (base.isEmpty()) {
        m_context.warn(noNumber);
        return std::nullopt;
    }
    if (refuseTaken(prefix + base))
        return std::nullopt;
    return base;
}

bool ConversionOperation::moveRows(const QString& number, const QString& newNumber, const RowAdjuster& intake,
                                   const RowAdjuster& overview, const std::optional<PhotoNames>& photos,
                                   const std::vector<OrderFiles::InfoStep>& infoSteps)
{
    orders::requireStorableNumber(newNumber, m_context.language());
    const QString alias = m_data.alias();
    store::Session& session = m_context.session;
    orders::PendingFileWork::prepare(session, alias);
    bool listed = false;
    {
        auto members = store::Transaction::orderTables(alias);
        members.push_back(orders::PendingFileWork::member(alias));
        store::Transaction transaction(session, members);
        Table prijeti(transaction, alias, m_data.TablePrijeti.tableName());
        Table prehledy(transaction, alias, m_data.TablePrehledy.tableName());
        // Asked before, checked again under the lock: another program may have taken it since.
        for (Table* table : {&prijeti, &prehledy}) {
            if (store::OrderRecords::find(*table, newNumber))
                throw UserError(m_context.text(T::kNumberTaken).arg(newNumber));
        }
        // Every caller found the order before; gone now, another program
        // converted or deleted it meanwhile, and its files are that program's to move.
        if (!store::OrderRecords::find(prijeti, number))
            throw UserError(m_context.text(texts::kOrderNotFound));
        prijeti.edit();
        prijeti.setText(kOrderNumber, newNumber);
        intake(prijeti);
        prijeti.post();
        for (const QString& name : {m_data.TableTSvyb.tableName(), m_data.TableTScheck.tableName()}) {
            Table table(transaction, alias, name);
            if (!store::OrderRecords::find(table, number))
                continue;
            table.edit();
            table.setText(kOrderNumber, newNumber);
            table.post();
        }
        listed = store::OrderRecords::find(prehledy, number);
        if (listed) {
            prehledy.edit();
            prehledy.setText(kOrderNumber, newNumber);
            overview(prehledy);
            if (photos) {
                const auto renamed = OrderFiles::renamedPhotoList(prehledy.text(QStringLiteral("FOTKY")), number,
                                                                  photos->prefix, photos->newFileForm);
                prehledy.setText(QStringLiteral("FOTKY"), renamed.list);
                for (const auto& [from, to] : renamed.moves)
                    orders::PendingFileWork::recordPhotoRename(transaction, alias, from, to, newNumber);
            }
            prehledy.post();
        }
        for (const OrderFiles::InfoStep& step : infoSteps)
            orders::PendingFileWork::recordInfoStep(transaction, alias, step.kind, step.from, step.to, newNumber);
        transaction.commit();
    }
    orders::PendingFileWork::finish(session, alias);
    return listed;
}

void ConversionOperation::show(const environment::Text& text, const QString& first, const QString& second)
{
    const QString message = second.isNull() ? m_context.text(text).arg(first) : m_context.text(text).arg(first, second);
    m_context.dialogs.warning(message, m_context.text(environment::kWarningCaption));
}

// --- ZPR-VYK -----------------------------------------------------------------

void ToBuyoutOperation::run(const MaintenanceRequest& request)
{
    const bool done = request.createCopy ? copyToBuyout(request) : convertInPlace(request);
    // The box can only be ticked together with the copy box.
    if (done && request.createCopy && request.returnSource)
        returnToOwner(request.order.typedNumber);
}

bool ToBuyoutOperation::convertInPlace(const MaintenanceRequest& request)
{
    const QString& n = request.order.number;
    const auto intake = intakeOf(n);
    if (!intake)
        return false;
    if (intake->contractType != store::ContractType::Mediation || !intake->invoiceType.isEmpty()) {
        show(T::kNotLogicalToBuyout, n);
        return false;
    }
    const auto issued = issueFreeNumber(true, request.mode, T::kNoNumberToBuyout, QStringLiteral("V"));
    if (!issued)
        return false;
    const QString& base = *issued;
    const QString newNumber = QStringLiteral("V") + base;

    const QDate today = m_context.clock.today();
    const bool listed = moveRows(
        n, newNumber,
        [&](Table& prijeti) {
            prijeti.setText(QStringLiteral("TYP_SMLOUVY"), store::ContractType::Buyout);
            prijeti.setDate(QStringLiteral("DATUM_PRIJETI"), today);
            clearMediationContract(prijeti);
        },
        [&](Table& prehledy) {
            prehledy.setText(QStringLiteral("TYP_SMLOUVY"), store::ContractType::Buyout);
            prehledy.setDate(QStringLiteral("DAT_PRIJETI"), today);
            settleDiscount(prehledy);
        },
        PhotoNames{QStringLiteral("V"), fileForm(base)},
        OrderFiles(m_context.environment.dataDirectory())
            .noteAndScanMoves(fileForm(n), fileForm(newNumber), intake->year, currentYear()));
    if (listed)
        show(T::kConvertedToBuyout, n, base);
    return true;
}

bool ToBuyoutOperation::copyToBuyout(const MaintenanceRequest& request)
{
    const QString& typed = request.order.typedNumber;
    const auto intake = intakeOf(typed);
    if (!intake)
        return false;
    // An empty number would make an order "V"; a used one would overwrite another order.
    const auto issued = issueFreeNumber(true, request.mode, T::kNoNumberToBuyout, QStringLiteral("V"));
    if (!issued)
        return false;
    const QString& base = *issued;
    const QString newNumber = QStringLiteral("V") + base;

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
    const orders::WrittenTransfer written = orders::WriteOrderTransfer(m_context.session, write);

    OrderFiles(here.dataDirectory).copyNoteAndScans(fileForm(typed), fileForm(newNumber), intake->year, currentYear());

    QString sourcePhotos;
    {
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
    read.adjustRow = [&](orders::TransferBlock block, Table& row, bool appended) {
        if (block == orders::TransferBlock::Prijeti) {
            row.setText(QStringLiteral("TYP_SMLOUVY"), store::ContractType::Buyout);
            row.setDate(QStringLiteral("DATUM_PRIJETI"), today);
            clearMediationContract(row);
        } else if (block == orders::TransferBlock::Prehledy) {
            if (appended)
                row.setInteger(QStringLiteral("PORADI"), store::OrderRecords::nextPoradi(m_data.TablePrehledy));
            row.setText(QStringLiteral("TYP_SMLOUVY"), store::ContractType::Buyout);
            // Only an order that had an intake date gets today's; the empty one stays empty.
            if (!platform::Dates::isEmptyDate(row.date(QStringLiteral("DAT_PRIJETI"))))
                row.setDate(QStringLiteral("DAT_PRIJETI"), today);
            settleDiscount(row);
            store::OrderRecords::clearReservation(row);
            row.setText(QStringLiteral("FOTKY"), sourcePhotos);
        }
    };
    try {
        orders::ReadOrderTransfer(m_context.session, read);
    } catch (...) {
        orders::discardStaging(written);
        throw;
    }
    orders::discardStaging(written);
    show(T::kConvertedToBuyout, request.order.number, base);
    return true;
}

void ToBuyoutOperation::returnToOwner(const QString& number)
{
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
    if (!prehledy->locate(kOrderNumber, number))
        return;
    prehledy->edit();
    prehledy->setText(QStringLiteral("STAV_ZAKAZKY"), store::OrderState::ReturnedWithoutFee);
    store::OrderRecords::clearReservation(*prehledy);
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
    const bool taken = intakeOf(QStringLiteral("V") + n).has_value();
    const auto intake = intakeOf(n);
    if (!intake)
        return;
    if (intake->contractType != store::ContractType::Mediation) {
        show(T::kNotLogicalToBuyout, n);
        return;
    }
    const QString newNumber = (taken ? QStringLiteral("VV") : QStringLiteral("V")) + n;
    if (refuseTaken(newNumber))
        return;

    const bool listed = moveRows(
        n, newNumber,
        [](Table& prijeti) {
            prijeti.setText(QStringLiteral("TYP_SMLOUVY"), store::ContractType::Buyout);
            for (const char* field :
                 {"PROVIZE_PROCENTY", "PROVIZE_PROC_FAK", "PROVIZE_CASTKOU_FAK", "PROVIZE_CASTKOU", "PRODEJNI_CENA"})
                prijeti.setText(QString::fromLatin1(field), QStringLiteral("0"));
            setEmpty(prijeti, {"PODEJCENA_SLOVY", "POSLEVE_CENA", "POSLEVE_SLOVY", "PENIZE_ZA_VOZIDLO",
                               "PLATNOST_SMLOUVY", "POZNAMKA_SMLOUVA"});
            prijeti.setBoolean(QStringLiteral("SLEVA"), false);
            prijeti.setDate(QStringLiteral("DATUM_SLEVY"), platform::Dates::emptyDate());
        },
        [](Table& prehledy) {
            prehledy.setText(QStringLiteral("TYP_SMLOUVY"), store::ContractType::Buyout);
            settleDiscount(prehledy);
        },
        std::nullopt,
        OrderFiles(m_context.environment.dataDirectory()).noteAndScanRenames(fileForm(n), fileForm(newNumber), intake->year));
    if (listed)
        show(T::kConvertedToBuyout, n, newNumber);
}

// --- VYK-ZPR -------------------------------------------------------------------

void ToMediationOperation::run(const MaintenanceRequest& request)
{
    const QString& n = request.order.number;
    const auto intake = intakeOf(n);
    if (!intake)
        return;
    if (intake->contractType != store::ContractType::Buyout || !intake->invoiceType.isEmpty()) {
        show(T::kNotLogicalToMediation, n);
        return;
    }
    const auto issued = issueFreeNumber(false, request.mode, T::kNoNumber, QString());
    if (!issued)
        return;
    const QString& newNumber = *issued;

    const QDate today = m_context.clock.today();
    const bool listed = moveRows(
        n, newNumber,
        [&](Table& prijeti) {
            prijeti.setDate(QStringLiteral("DATUM_PRIJETI"), today);
            prijeti.setText(QStringLiteral("TYP_SMLOUVY"), store::ContractType::Mediation);
            clearMediationContract(prijeti);
            setEmpty(prijeti, {"VYKUP_PRODEJNI_CENA", "VYKUP_PODEJCENA_SLOVY", "VYKUP_FORMA_UHRADY",
                               "VYKUP_POZNAMKA_SMLOUVA"});
            prijeti.setDate(QStringLiteral("VYKUP_DATUM_SPLATNOSTI"), platform::Dates::emptyDate());
        },
        [&](Table& prehledy) {
            prehledy.setText(QStringLiteral("TYP_SMLOUVY"), store::ContractType::Mediation);
            prehledy.setDate(QStringLiteral("DAT_PRIJETI"), today);
            settleDiscount(prehledy);
        },
        PhotoNames{QString(), fileForm(newNumber)},
        OrderFiles(m_context.environment.dataDirectory())
            .noteAndScanMoves(fileForm(n), fileForm(newNumber), intake->year, currentYear()));
    if (listed)
        show(T::kConvertedToMediation, n, newNumber);
}

// --- PREC-ZAK ------------------------------------------------------------------

void RenumberOperation::run(const MaintenanceRequest& request)
{
    const QString& n = request.order.number;
    const auto intake = intakeOf(n);
    if (!intake)
        return;
    if (request.newNumber.isEmpty()) {
        m_context.warn(T::kNoNumber);
        return;
    }
    // A buyout order stays a buyout order.
    const QString newNumber = (n.startsWith(QLatin1Char('V')) ? QStringLiteral("V") : QString()) + request.newNumber;
    if (refuseTaken(newNumber))
        return;

    moveRows(n, newNumber, [](Table&) {}, [](Table&) {}, PhotoNames{QString(), fileForm(newNumber)},
             OrderFiles(m_context.environment.dataDirectory())
                 .noteAndScanMoves(fileForm(n), fileForm(newNumber), intake->year, currentYear()));
    show(T::kRenumbered, n, request.newNumber);
}

} // namespace vigilo::maintenance
