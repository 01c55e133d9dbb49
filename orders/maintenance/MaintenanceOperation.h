#pragma once

#include "environment/Context.h"
#include "orders/maintenance/OrderLookup.h"
#include "store/TData.h"

#include <QString>

#include <memory>

namespace vigilo::maintenance {

// What the window hands to the operation of its mode when the user executes.
struct MaintenanceRequest {
    QString mode;
    ChosenOrder order;          // found for the text now in CJ (order.typedNumber)
    bool createCopy = false;    // Vytvor_kopii ticked
    bool returnSource = false;  // Prevest_vracena ticked
    QString newNumber;          // nove_cis_zak, blanks removed
};

// The operation behind a mode word's execute button. It runs once; engine
// errors propagate as store::EngineError (UserError) and leave the steps
// already done.
class MaintenanceOperation {
public:
    virtual ~MaintenanceOperation() = default;
    virtual void run(const MaintenanceRequest& request) = 0;
};

// The operation of a mode, or nullptr when the word has none: executing
// then only closes the window.
std::unique_ptr<MaintenanceOperation> operationFor(environment::Mode mode, environment::Context& context,
                                                   store::TData& data);

// Deletion of the chosen order: log line, deletion, cash book, wages.
class DeletionOperation : public MaintenanceOperation {
public:
    DeletionOperation(environment::Context& context, store::TData& data) : m_context(context), m_data(data) {}
    void run(const MaintenanceRequest& request) override;
    // A deletion cut short after the order went (a crash, a kill) leaves its
    // cash-book and wage rows; executing it again for a number no order has
    // any more asks the questions of those steps. False when no such rows are left.
    bool finishInterrupted(const QString& typedNumber);

private:
    environment::Context& m_context;
    store::TData& m_data;
};

// Storno of the chosen order's sale: log line, storno, wages.
class StornoOperation : public MaintenanceOperation {
public:
    StornoOperation(environment::Context& context, store::TData& data) : m_context(context), m_data(data) {}
    void run(const MaintenanceRequest& request) override;

private:
    environment::Context& m_context;
    store::TData& m_data;
};

// Writes the log line of a deletion or storno, before the operation itself.
void logOperation(const environment::Context& context, const MaintenanceRequest& request);

} // namespace vigilo::maintenance
