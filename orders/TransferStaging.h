#pragma once

#include "environment/Settings.h"
#include "orders/OrderTransferFormat.h"
#include "platform/TextFile.h"
#include "store/Session.h"

#include <QString>

#include <optional>

namespace vigilo::orders {

// What the writer produced, so that only this file is read back.
struct WrittenTransfer {
    QString filePath;
    QString stagingDirectory;
    QString targetNumber;
};

// Removes what a local write staged (its own run directory); for other
// modes only the transfer file.
void discardStaging(const WrittenTransfer& written);

// The file steps of staging an order and installing what was staged.
namespace staging {
// Photographs and transfers replace an existing target; the copy arrives
// whole or not at all, and a staged link is never followed.
void copyReplacing(const QString& from, const QString& to);
// A name that is now in the way is removed; one that cannot be is an error.
void removeExisting(const QString& path);
// A directory of its own for one local run ("Prenos-XXXXXX") below parent.
QString makeRunDirectory(const QString& parent);
void makeDirectory(const QString& path);
QString directoryOf(const QString& path);
// Gives the session the place's alias when it does not know it yet.
void ensureAlias(store::Session& session, const TransferPlace& place);
// "Info\" + year: where an order's note and scans are kept.
QString yearDirectory(const QString& year);
// A file that came over the network, bounded as a transfer file is.
std::optional<platform::TextFile::Lines> readReceivedList(const QString& path, environment::Language language);
} // namespace staging

} // namespace vigilo::orders
