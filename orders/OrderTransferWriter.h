#pragma once

#include "orders/OrderTransferFormat.h"
#include "orders/TransferStaging.h"
#include "store/Session.h"

#include <QString>

namespace vigilo::orders {

// WriteOrderTransfer: the order of the source place into a transfer file
// and its companion files in a staging directory.
struct WriteTransferRequest {
    enum class Mode { Local, Internet };
    Mode mode = Mode::Local;
    TransferLayout layout = TransferLayout::Transfer;
    QString programDirectory;
    TransferPlace source;
    QString sourceNumber;    // N, as stored
    QString targetNumber;    // T, for the number lines
    QString branchDirectory; // internet mode
    bool photos = true;
    bool scans = false;      // internet mode
    environment::Language language = environment::Language::Czech;
};

// Throws UserError when the order is not in the source or a file cannot be
// written; the staging directory then holds no transfer file of this order.
WrittenTransfer WriteOrderTransfer(store::Session& session, const WriteTransferRequest& request);

} // namespace vigilo::orders
