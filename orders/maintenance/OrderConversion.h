#pragma once

#include "environment/Settings.h"
#include "orders/maintenance/MaintenanceOperation.h"
#include "orders/maintenance/OrderFiles.h"

#include <functional>

namespace vigilo::maintenance {

// What the contract conversions and the renumbering share: the checks, the
// number issue, the renaming of an order's rows in the four tables.
class ConversionOperation : public MaintenanceOperation {
public:
    ConversionOperation(environment::Context& context, store::TData& data) : m_context(context), m_data(data) {}

protected:
    // The intake row's contract type, sale state and intake year, when the order has one.
    struct Intake {
        QString contractType;
        QString invoiceType;
        QString year;
    };
    std::optional<Intake> intakeOf(const QString& number);
    // True when an order already lives under the number (intake or overview row).
    bool numberTaken(const QString& number);
    // Refuses a number that another order uses; true when refused.
    bool refuseTaken(const QString& number);
    QString currentYear() const;
    // Issues a base number from the series of the target; a number left
    // empty or one another order uses (with the prefix) is reported, nullopt.
    std::optional<QString> issueFreeNumber(bool buyout, const QString& mode, const environment::Text& noNumber,
                                           const QString& prefix);

    // Gives the order's intake, technical-state and overview rows the new
    // number; the adjusters set what the operation changes besides. True
    // when the order had an overview row.
    // The photographs follow the number: prefix + new file form + index part.
    struct PhotoNames {
        QString prefix;
        QString newFileForm;
    };
    // One transaction over the four tables: the number is checked again
    // there, and the photo renames are recorded with the rows and carried
    // out after the commit. Throws UserError when the number cannot be
    // stored or was taken meanwhile, or when the order is gone meanwhile;
    // nothing is changed then.
    // The moves of the note and scans are recorded there too (OrderFiles).
    using RowAdjuster = std::function<void(store::Table&)>;
    bool moveRows(const QString& number, const QString& newNumber, const RowAdjuster& intake,
                  const RowAdjuster& overview, const std::optional<PhotoNames>& photos,
                  const std::vector<OrderFiles::InfoStep>& infoSteps);
    void show(const environment::Text& text, const QString& first, const QString& second = {});

    environment::Context& m_context;
    store::TData& m_data;
};

// "ZPR-VYK": mediation to buyout, in place or as a copy; the source may
// become a returned vehicle.
class ToBuyoutOperation : public ConversionOperation {
public:
    using ConversionOperation::ConversionOperation;
    void run(const MaintenanceRequest& request) override;

private:
    bool convertInPlace(const MaintenanceRequest& request);
    bool copyToBuyout(const MaintenanceRequest& request);
    void returnToOwner(const QString& number);
};

// "ZPR-VYK_PRODANE": a sold mediation order under its own number with "V".
class SoldToBuyoutOperation : public ConversionOperation {
public:
    using ConversionOperation::ConversionOperation;
    void run(const MaintenanceRequest& request) override;
};

// "VYK-ZPR": buyout to mediation under a new mediation number.
class ToMediationOperation : public ConversionOperation {
public:
    using ConversionOperation::ConversionOperation;
    void run(const MaintenanceRequest& request) override;
};

// "PREC-ZAK": the order under the number typed in nove_cis_zak.
class RenumberOperation : public ConversionOperation {
public:
    using ConversionOperation::ConversionOperation;
    void run(const MaintenanceRequest& request) override;
};

} // namespace vigilo::maintenance
