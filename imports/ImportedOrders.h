#pragma once

#include "imports/OrderRows.h"
#include "store/Session.h"

#include <QStringList>

#include <functional>

namespace vigilo::imports {

// Writes imported orders into the four order tables of an alias: each
// offer in one transaction, so an offer is there whole or not at all.
class ImportedOrders {
public:
    ImportedOrders(store::Session& session, QString alias);

    // Refuses a number the tables hold already (UserError), stores the
    // order's photographs through storePhotos while the tables are held (its
    // list lines become FOTKY), writes the four rows and commits. The
    // engine's error leaves nothing of the offer.
    WriteOutcome write(OrderRows rows, const std::function<QStringList()>& storePhotos);

private:
    store::Session& m_session;
    QString m_alias;
};

} // namespace vigilo::imports
