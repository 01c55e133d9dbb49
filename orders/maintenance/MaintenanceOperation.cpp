/*
 * Builds and runs maintenance operations for a mode. operationFor returns the matching operation,
 * or null for any other mode. Deletion and storno log the request before they change data.
 * Deletion removes the order and then runs the cash-book and wage steps when "parametry.ini"
 * enables them, while storno runs only the wage step. finishInterrupted runs those steps for the
 * first form of a typed number that still holds entries.
 */
#include "orders/maintenance/MaintenanceOperation.h"

#include "orders/maintenance/MaintenanceMode.h"
#include "orders/maintenance/OperationLog.h"
#include "orders/maintenance/OrderConversion.h"
#include "orders/maintenance/OrderDeletion.h"
#include "orders/maintenance/OrderLookup.h"
#include "orders/maintenance/OrderStorno.h"
#include "platform/Paths.h"

namespace vigilo::maintenance {

std::unique_ptr<MaintenanceOperation> operationFor(Mode mode, environment::Context& context, store::TData& data)
{
    switch (mode) {
    case Mode::Smazat:
        return std::make_unique<DeletionOperation>(context, data);
    case Mode::Storno:
        return std::make_unique<StornoOperation>(context, data);
    case Mode::ZprVyk:
        return std::make_unique<ToBuyoutOperation>(context, data);
    case Mode::ZprVykProdane:
        return std::make_unique<SoldToBuyoutOperation>(context, data);
    case Mode::VykZpr:
        return std::make_unique<ToMediationOperation>(context, data);
    case Mode::PrecZak:
        return std::make_unique<RenumberOperation>(context, data);
    default:
        // Callers must check for null, since only the six listed modes have an operation.
        return nullptr;
    }
}

void logOperation(const environment::Context& context, const MaintenanceRequest& request)
{
    LogEntry entry;
    entry.mode = request.mode;
    entry.at = context.clock.now();
    entry.makeAndModel = request.order.vehicle.makeAndModel;
    entry.typedNumber = request.order.typedNumber;
    entry.price = request.order.vehicle.price;
    // The user name comes from a key derived from the program directory, looked up under the
    // Windows directory.
    entry.userName = signedInUser(platform::Paths::windowsDirectory(), userNameKey(context.programDirectory));
    OperationLog(context.environment.dataDirectory()).append(entry);
}

void DeletionOperation::run(const MaintenanceRequest& request)
{
    // Logging comes first, so the entry is written even when a later step throws.
    logOperation(m_context, request);
    OrderDeletion deletion(m_context, m_data);
    const QString& number = request.order.number;
    deletion.deleteOrder(number);
    // The settings are read fresh on each run, from the current environment's data directory.
    const MaintenanceSettings settings = MaintenanceSettings::read(m_context.environment.dataDirectory());
    if (settings.evidovatPokladnu)
        deletion.cashBookStep(number);
    if (settings.evidovatMzdy)
        deletion.wagesStep(number);
}

bool DeletionOperation::finishInterrupted(const QString& typedNumber)
{
    const MaintenanceSettings settings = MaintenanceSettings::read(m_context.environment.dataDirectory());
    OrderDeletion deletion(m_context, m_data);
    // Forms are tried in order and the loop stops at the first with anything pending. Example:
    // with forms A and B, where only B holds cash-book entries, cashBookStep(B) runs and true is
    // returned.
    for (const QString& number : OrderLookup::formsOf(typedNumber)) {
        // Both checks are made before either step runs, so the cash-book step cannot alter whether
        // the wage step is taken.
        const bool cashBook = settings.evidovatPokladnu && deletion.cashBookHolds(number);
        const bool wages = settings.evidovatMzdy && deletion.wagesHold(number);
        if (cashBook)
            deletion.cashBookStep(number);
        if (wages)
            deletion.wagesStep(number);
        if (cashBook || wages)
            return true;
    }
    return false;
}

void StornoOperation::run(const MaintenanceRequest& request)
{
    logOperation(m_context, request);
    OrderStorno(m_context, m_data).run(request.order.number);
    // Storno clears only wages, never the cash book, and only when Evidovat_Mzdy is set.
    if (MaintenanceSettings::read(m_context.environment.dataDirectory()).evidovatMzdy)
        OrderDeletion(m_context, m_data).wagesStep(request.order.number);
}

} // namespace vigilo::maintenance
