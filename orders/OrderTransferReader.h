#pragma once

#include "orders/OrderTransferFormat.h"
#include "store/Session.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace vigilo::store {
class Table;
class Transaction;
}

namespace vigilo::orders {

// ReadOrderTransfer: a transfer file into the receiving place's four tables,
// with its staged files.
struct ReadTransferRequest {
    enum class Mode { Local, Import };
    Mode mode = Mode::Local;
    TransferLayout layout = TransferLayout::Transfer;
    QString filePath;
    QString stagingDirectory;
    TransferPlace target;      // the receiving environment
    QString receivingNumber;   // T'
    // Local mode: the source order's photographs go once its copy is
    // committed (recorded as file work of the source, see PendingFileWork).
    bool deleteSourcePhotos = false;
    TransferPlace source;
    // Called on each row after the file's values, before it is posted; the
    // order maintenance sets the values its conversions change here.
    std::function<void(TransferBlock, store::Table&, bool appended)> adjustRow;
    // The rows are written in the caller's transaction, which must hold the
    // target's four tables (and the source's pending file work when the
    // source photographs are to go); the caller commits, finishes the file
    // work and discards the staging. Without one the read makes and commits its own.
    store::Transaction* transaction = nullptr;
    // With the caller's transaction: receives the staged files the read
    // installed, for the caller to remove once it has committed.
    QStringList* installedStaging = nullptr;
    // Receives the source photographs this copy stands for (those that
    // deleteSourcePhotos records), for a caller that deletes the source in
    // a transaction of its own.
    QStringList* sourcePhotos = nullptr;
    environment::Language language = environment::Language::Czech;
};

// Everything is checked before the first row is written: a damaged file, a
// value that does not convert, a receiving number that cannot be stored or a
// name that is no photograph's changes nothing. The four rows are written in
// one transaction: all of them or none. Throws UserError.
void ReadOrderTransfer(store::Session& session, const ReadTransferRequest& request);

} // namespace vigilo::orders
