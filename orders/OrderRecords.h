#pragma once

#include "store/Table.h"

#include <QDate>
#include <QString>
#include <QStringList>

namespace vigilo::orders {

// Contract types and order states the program tests for.
namespace ContractType {
inline const QString Mediation = QStringLiteral("ZPROSTREDKOVANI");
inline const QString Buyout = QStringLiteral("VYKUP");
} // namespace ContractType

namespace OrderState {
inline const QString OnOffer = QStringLiteral("nabízeno");
inline const QString ReturnedWithoutFee = QStringLiteral("vráceno-bez");
inline const QString SoldByImport = QStringLiteral("prodáno-KS");
} // namespace OrderState

// Helpers on one order's records and files, shared by every function.
namespace OrderRecords {

// Positions the table on the order's first row; "not found" is a normal answer.
bool find(store::Table& table, const QString& orderNumber);
// Deletes the order's row; false when there is none.
bool deleteRow(store::Table& table, const QString& orderNumber);
// Deletes every row of the number (cash book, wages); returns how many.
int deleteAllRows(store::Table& table, const QString& orderNumber);
// The same in one transaction of its own: all of the rows go, or none.
int deleteAllRowsAtOnce(store::Session& session, const QString& alias, const QString& tableName, const QString& orderNumber);
// Empties the eight REZ_ fields of the overview row being edited: the
// vehicle's reservation for a prospective buyer (the date becomes null).
void clearReservation(store::Table& prehledy);
// Sets the values on the rows of the order without reading them (opening
// the table if need be); answers how many rows there were.
qint64 changeRows(store::Table& table, const QString& orderNumber, const store::FieldValues& values);
// The same for overview rows changed unread.
void clearReservation(store::FieldValues& prehledy);
// PORADI for a new overview row: the last row's plus one, 1 in an empty table.
qint64 nextPoradi(store::Table& prehledy);

// 124/24 -> 124_24
QString fileForm(const QString& orderNumber);
// The year directory of an order's note and scans: the last four characters
// of its intake date as text.
QString intakeYear(const QDate& intakeDate);
// "Info\2024\Pozn_124_24.txt" and "Info\2024\Scan_124_24.txt" (relative, "\").
QString notePath(const QString& orderNumber, const QString& year);
QString scanListPath(const QString& orderNumber, const QString& year);
// The photo list of FOTKY: one relative path per line, blank lines skipped.
QStringList photoEntries(const QString& fotky);
// True for an entry shaped as the photographs are stored:
// FOTO\FOTO<year>\<plain file name>.JPG, letter case aside. Only such
// entries may ever name a file to delete, replace or rename.
bool isPhotoEntry(const QString& entry);
// True for a file of an order's year directory: Info\<year>\<plain file
// name>, letter case aside, the name not hidden. Notes, scan lists and
// scanned documents are only ever renamed or copied under such names.
bool isInfoEntry(const QString& entry);
// The same entry in one spelling, for comparing lists: upper case, "\".
QString photoKey(const QString& entry);
// FOTO\FOTO2024\124_24_1.JPG with "_MAX" -> FOTO\FOTO2024\124_24_1_MAX.JPG
QString photoCompanion(const QString& entry, const QString& suffix);
inline QString maxCompanion(const QString& entry) { return photoCompanion(entry, QStringLiteral("_MAX")); }
inline QString webCompanion(const QString& entry) { return photoCompanion(entry, QStringLiteral("_WEB")); }

} // namespace OrderRecords
} // namespace vigilo::orders
