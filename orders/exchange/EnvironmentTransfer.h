#pragma once

#include "environment/Settings.h"
#include "orders/OrderTransferFile.h"
#include "orders/PendingFileWork.h"
#include "orders/exchange/TransferTargets.h"
#include "platform/Dates.h"
#include "store/Session.h"
#include "store/Transaction.h"
#include "ui/Dialogs.h"

#include <functional>

namespace vigilo::transfer {

// What the Export tab has set when "Provést Export" is pressed.
struct ExportRequest {
    QString sourceNumber;    // N as stored, e.g. V124/24
    QString newNumber;       // NoveCJ: the base number in the target
    bool buyout = false;     // N begins with "V"
    TransferTarget target;   // local transfer
    bool byNumbering = false; // "Dle číselné řady zakázek"
    bool deleteSource = false;
    bool photos = true;
    QString branchDirectory; // internet transfer
    bool scans = false;
};

// Whether the window closes after the attempt.
enum class ExportOutcome { Done, StayOpen };

// Sends the outbox of a branch to the exchange server; true when every
// file went. The exchange itself belongs to the branch exchange.
using OutboxSender = std::function<bool(const QString& branchDirectory)>;

// Carrying out the Export tab: the order of the current environment into
// another environment of the installation, or into a branch's outbox.
class EnvironmentTransfer {
public:
    EnvironmentTransfer(store::Session& session, ui::Dialogs& dialogs, const platform::Clock& clock,
                        QString programDirectory, orders::TransferPlace current, TransferSettings settings,
                        environment::Language language);

    // "V" and the new number for a buyout order.
    static QString receivingNumber(bool buyout, const QString& newNumber);

    ExportOutcome carryOutLocal(const ExportRequest& request);
    ExportOutcome carryOutInternet(const ExportRequest& request, const OutboxSender& send);

private:
    void knowAlias(const orders::TransferPlace& place);
    bool targetHas(const orders::TransferPlace& target, const QString& number);
    // False when the window stays open (a message said why, or the user declined).
    bool transfer(const ExportRequest& request, const orders::TransferPlace& target);
    // False (nothing changed) when the number turned up in the target
    // after the question was answered.
    bool transferOnce(const ExportRequest& request, const orders::TransferPlace& target, const QString& number,
                      bool overwriteAgreed);
    // Source and target in two databases: the copy commits first with a
    // record of the source still to go, then the source goes on its own.
    void deleteSourceOfCopy(const orders::TransferPlace& target, const orders::PendingFileWork::TransferredOrder& copy);
    // The same command after a copy whose source could not go: finishes
    // that deletion instead of copying again. False when there is none.
    bool finishTransferred(const orders::TransferPlace& target, const QString& sourceNumber);
    // A digest of the source order's rows; empty when the source holds none.
    QString sourceState(const QString& number);
    bool deletesWages(const QString& sourceNumber) const;
    std::vector<store::Transaction::Member> sourceMembers(bool withWages) const;
    // The order's four rows and, when it is part of the transaction, its
    // wage rows; false when the source held none of the four.
    bool deleteSourceRowsIn(store::Transaction& transaction, const QString& number, bool withWages);
    void deleteSourceRows(const QString& number);
    // Asks, then removes the order's cash-book rows (the wage rows went with the order).
    void deleteCashBook(const QString& number);
    bool finishInterrupted(const QString& sourceNumber);
    bool cashBookPresent() const;
    void warn(const environment::Text& text);

    store::Session& m_session;
    ui::Dialogs& m_dialogs;
    const platform::Clock& m_clock;
    QString m_programDirectory;
    orders::TransferPlace m_current;
    TransferSettings m_settings;
    environment::Language m_language;
};

} // namespace vigilo::transfer
