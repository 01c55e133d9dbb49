/*
 * Runs the XML export for the command-line order without a window. It keeps the first 15
 * characters of the number and writes the document and its copy. It warns when there is no number
 * or when the intake table lacks the order; a UserError raised during the export is shown instead.
 */
#include "orders/exchange/XmlExportMode.h"

#include "environment/EngineMessages.h"
#include "orders/exchange/ExchangeTexts.h"
#include "orders/exchange/OrderXmlExport.h"
#include "platform/Error.h"

namespace vigilo {

void XmlExportMode::run() const
{
    const environment::Context& context = m_context;
    try {
        const OrderXmlExport exporter(context.session, context.environment.alias(), context.clock);
        const QString number = context.launch.orderNumber.left(15);
        // The export's own reading of the intake row is the check that the order is there.
        if (number.isEmpty()
            || exporter.write(number, context.programDirectory, OrderXmlExport::copyDirectory(context.programDirectory))
                == OrderXmlExport::Written::NoOrder) {
            context.dialogs.warning(context.text(transfer::texts::kXmlOrderMissing).arg(number),
                                    context.text(environment::kWarningCaption));
        }
    } catch (const UserError& error) {
        environment::showUserError(context.dialogs, error, context.language());
    }
}

} // namespace vigilo
