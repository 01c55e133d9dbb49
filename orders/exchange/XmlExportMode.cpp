#include "orders/exchange/XmlExportMode.h"

#include "environment/EngineMessages.h"
#include "orders/exchange/ExchangeTexts.h"
#include "orders/exchange/OrderXmlExport.h"
#include "platform/Error.h"
#include "store/OrderRecords.h"
#include "store/Table.h"
#include "store/TableNames.h"

namespace vigilo {

void XmlExportMode::run() const
{
    const environment::Context& context = m_context;
    try {
        const OrderXmlExport exporter(context.session, context.environment.alias(), context.clock);
        const QString number = context.launch.orderNumber.left(15);
        // A document of empty fields would pass for a sold vehicle.
        store::Table prijeti(context.session, context.environment.alias(), store::tableNames::kPrijeti);
        if (number.isEmpty() || !store::OrderRecords::find(prijeti, number)) {
            context.dialogs.warning(context.text(transfer::texts::kXmlOrderMissing).arg(number),
                                    context.text(environment::kWarningCaption));
            return;
        }
        prijeti.close();
        exporter.write(number, context.programDirectory, OrderXmlExport::copyDirectory(context.programDirectory));
    } catch (const UserError& error) {
        environment::showUserError(context.dialogs, error, context.language());
    }
}

} // namespace vigilo
