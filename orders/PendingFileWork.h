#pragma once

#include "store/Layout.h"
#include "store/Session.h"
#include "store/Table.h"
#include "store/Transaction.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace vigilo::orders {

// The file steps an operation owes after its rows changed. Each step is
// recorded in the table "Nedokoncene.DB" of the alias inside the operation's
// own transaction, so the rows and the record of their file work commit
// together. After the commit the steps are carried out and their records
// removed; a crash in between leaves records that the next run over the
// alias (a repeated command, the next start) carries out. Every step can be
// repeated: a step already done finds nothing more to do.
//
// Only photographs are ever deleted or renamed here: entries shaped as the
// photo store names them, regular files (never links), with their "_MAX"
// and "_WEB" companions; and a photograph still listed by an order of the
// alias is never deleted, nor renamed away from it (it is copied instead).
// The files of an order's year directory (note, scan list, scanned
// documents: Info\<year>\<name>) are renamed or copied, never deleted, and
// never onto a file that exists.
namespace PendingFileWork {

extern const QString kTableName; // "Nedokoncene.DB"
// The table's layout, for whoever makes it ahead of its first use.
const store::TableLayout& layout();

// Creates the alias's table when it has none; before the transaction starts.
void prepare(store::Session& session, const QString& alias);
store::Transaction::Member member(const QString& alias);

// A file of a year directory (both entries Info\<year>\<name>), renamed or copied.
enum class InfoStep { Rename, Copy };

// Inside the transaction: throws EngineError when the alias's table is not part of it.
void recordPhotoDeletion(store::Transaction& transaction, const QString& alias, const QString& entry,
                         const QString& orderNumber);
void recordPhotoRename(store::Transaction& transaction, const QString& alias, const QString& from,
                       const QString& to, const QString& orderNumber);
void recordInfoStep(store::Transaction& transaction, const QString& alias, InfoStep step, const QString& from,
                    const QString& to, const QString& orderNumber);

// An order copied here from an alias whose tables cannot change in the
// same transaction (another database): recorded in the receiving alias with
// the copy's rows, it says that the source order is still to be deleted
// there. The transfer that wrote it removes it once the source rows and
// their file work are done; repeating the transfer finds it and finishes
// instead of copying again. finish() leaves such records alone.
struct TransferredOrder {
    QString sourceAlias;
    QString sourceNumber;
    QString number;           // of the copy here
    QStringList sourcePhotos; // the source's photographs to go with its rows
    // What the source's rows held when copied, in short: tells the copied
    // order from one changed since, or another under the same number.
    QString sourceState;
};

// The steps of one transaction recorded through one handle of the table
// (the record functions write one each). Inside the transaction, as they.
class Records {
public:
    Records(store::Transaction& transaction, const QString& alias);
    void photoDeletion(const QString& entry, const QString& orderNumber);
    void photoRename(const QString& from, const QString& to, const QString& orderNumber);
    // A file of a year directory (both entries Info\<year>\<name>), renamed or copied.
    void infoStep(InfoStep step, const QString& from, const QString& to, const QString& orderNumber);
    void transferredOrder(const TransferredOrder& order);

private:
    void record(const QString& action, const QString& from, const QString& to, const QString& orderNumber);

    store::Table m_pending;
};

void recordTransferredOrder(store::Transaction& transaction, const QString& alias, const TransferredOrder& order);
std::optional<TransferredOrder> transferredOrder(store::Session& session, const QString& alias,
                                                 const QString& sourceAlias, const QString& sourceNumber);
void forgetTransferredOrder(store::Session& session, const QString& alias, const QString& sourceAlias,
                            const QString& sourceNumber);

// Carries out the recorded steps of the alias in the order recorded.
// Returns a line for each file passed over (also logged); a missing table
// is nothing to do. Never throws: what cannot be done now (a locked table)
// stays recorded for the next run.
QStringList finish(store::Session& session, const QString& alias);

// Removes the scratch files that steps cut short by a crash left in a data
// directory (the table files' directory, FOTO\FOTO<year>, Info\<year>):
// only files of the scratch shape untouched for a day. And the scratch
// directories of vigilo-admin's Paradox import whose run is gone (or, where
// that cannot be told, a day old). The count removed.
int sweepScratch(const QString& dataDirectory);

} // namespace PendingFileWork
} // namespace vigilo::orders
