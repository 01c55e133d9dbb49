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
    ConversionOperation(environment::Context& context, orders::TData& data) : m_context(context), m_data(data) {}

protected:
    // Of the number's intake row, when there is one.
    std::optional<IntakeFacts> intakeOf(const QString& number);
    // True when an order already lives under the number (intake or overview row).
    bool numberTaken(const QString& number);
    // Refuses a number that another order uses; true when refused.
    bool refuseTaken(const QString& number);
    QString currentYear() const;
    using RowAdjuster = std::function<void(store::Table&)>;
    // The new number, and how the closing message names it.
    struct NewNumber {
        QString number;
        QString shown;
    };
    // Issues a base number from the series of the target (a buyout order's
    // number is "V" and the base, shown without it); a number left empty
    // is reported, nullopt.
    std::optional<NewNumber> issueNumber(bool buyout, const QString& mode, const environment::Text& noNumber);
    // What tells one conversion of an order in place from another;
    // convertInPlace() takes the steps they share.
    struct Conversion {
        // The contract the order must hold (any when empty) and whether it
        // must be unsold; otherwise the refusal is shown and nothing changes.
        QString contract = {};
        bool unsoldOnly = false;
        const environment::Text* refusal = nullptr;
        bool admits(const IntakeFacts& intake) const;
        // Nullopt once the user has been told why there is none.
        std::function<std::optional<NewNumber>()> newNumber = {};
        // What changes in the intake and overview rows besides the number.
        RowAdjuster intake = {};
        RowAdjuster overview = {};
        // The photographs take the new number, or keep their names (the list still names them).
        bool photosFollow = true;
        // The note and scans are only renamed in the intake year, never copied to this one.
        bool notesStayInIntakeYear = false;
        const environment::Text* done = nullptr;
        // Shown only when the order had an overview row.
        bool doneOnlyWhenListed = true;
    };
    // Intake row (as the lookup read it), contract check, new number
    // (refused when another order uses it), rows and files, message.
    void convertInPlace(const MaintenanceRequest& request, const Conversion& conversion);

    // One transaction over the four tables: the number and the contract
    // are checked again there, and the renames of the photographs, the note
    // and the scans are recorded with the rows and carried out after the
    // commit. Throws UserError when the number cannot be stored or was
    // taken meanwhile, or when the order is gone or no longer fits
    // meanwhile; nothing is changed then. True when the order had an
    // overview row.
    bool moveRows(const QString& number, const QString& newNumber, const Conversion& conversion);
    void show(const environment::Text& text, const QString& first, const QString& second = {});

    environment::Context& m_context;
    orders::TData& m_data;
};

// "ZPR-VYK": mediation to buyout, in place or as a copy; the source may
// become a returned vehicle.
class ToBuyoutOperation : public ConversionOperation {
public:
    using ConversionOperation::ConversionOperation;
    void run(const MaintenanceRequest& request) override;

private:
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
