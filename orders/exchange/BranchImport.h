#pragma once

#include "environment/Settings.h"
#include "orders/OrderTransferFile.h"
#include "platform/Dates.h"
#include "store/Session.h"
#include "ui/Dialogs.h"

#include <QString>
#include <QStringList>

namespace vigilo::transfer {

// What the Import tab shows of a received order, from its transfer file.
struct ReceivedSummary {
    bool opened = false;
    QString senderNumber; // line 189, at most 15 characters
    bool buyout = false;  // the sender's number begins with "V"
    QString baseNumber;   // the sender's number without its "V"
    QString makeAndModel; // 190
    QString year;         // 191
    QString price;        // 193
    QString colour;       // 199
    QString plate;        // 200
    QString photoLine;    // 224, for a discard

    // Not opened when the file cannot be; UserError when it is no order by its size.
    static ReceivedSummary read(const QString& path, environment::Language language);
    // "Vykoupené vozidlo - číslo zakázky  124/24" or "Vozidlo na zprostředkování - …".
    QString heading() const;
};

// The received orders of an inbox: its "*.xxx" files (any case), by name.
QStringList receivedOrders(const QString& inbox);

struct ImportRequest {
    QString fileName;   // the selected file of the inbox
    QString newNumber;  // New_CJ_Import
    bool buyout = false;
    bool byNumbering = false; // "Dle číselné řady zakázek"
};

// The web export record of an imported order: 27 lines for the web export
// tool, empty when the environment letter says nothing is written.
QStringList webExportRecord(const QString& installationRoot, const QString& alias, const QString& receivingNumber,
                            const orders::OrderTransferFile& file, const QTime& now);

// Importing received orders from the own inbox into the current environment.
class BranchImport {
public:
    // online: [Ostatni] Prenos_online, a web export record after every import.
    BranchImport(store::Session& session, ui::Dialogs& dialogs, const platform::Clock& clock, QString inbox,
                 orders::TransferPlace current, QString installationRoot, bool online, environment::Language language);

    // True when the order was imported (the window then drops it from its list).
    bool import(const ImportRequest& request);
    // Asks first; deletes the received file and its staged photographs.
    bool discard(const QString& fileName, const QString& photoLine);

private:
    bool importOnce(const ImportRequest& request, const QString& path, const QString& number, bool overwriteAgreed);
    void appendWebExport(const QString& path, const QString& receivingNumber);

    store::Session& m_session;
    ui::Dialogs& m_dialogs;
    const platform::Clock& m_clock;
    QString m_inbox;
    orders::TransferPlace m_current;
    QString m_root;
    bool m_online;
    environment::Language m_language;
};

} // namespace vigilo::transfer
