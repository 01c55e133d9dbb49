#pragma once

#include <QByteArray>
#include <QString>

#include <string>
#include <variant>
#include <vector>

namespace vigilo::test {

// A Paradox table for a test: fields, rows and header settings.
struct PxField {
    std::string name;
    char type = 0x01; // the format's type code
    int size = 0;     // bytes; for BCD the digits after the point
};
// Blank; an integer (short, long, autoinc, logical 0/1, date as the day number,
// time in ms); a double (number, money, timestamp in ms); raw bytes (alpha,
// memo and blob contents in the table's code page, BCD as digits).
using PxCell = std::variant<std::monostate, long long, double, QByteArray>;
struct PxTable {
    std::vector<PxField> fields;
    std::vector<std::vector<PxCell>> rows;
    int keyFields = 0;
    int codePage = 1250;
    std::string password; // the table is protected with it when set
};

// The text in a single-byte code page, by iconv.
QByteArray encoded(const QString& text, const char* codePage);

// The day number of a date in the format's calendar (1.1.0001 is day 1).
long long pxDay(int year, int month, int day);

// Writes the table (and its ".MB" beside it when it has memo fields) with
// pxlib, in a child process: a fault of the library fails the test, not the run.
void writeWithPxlib(const QString& path, const PxTable& table);

// Writes a table of the oldest format (version 4: no code page, no data header)
// from the format's description, without pxlib: alpha, short, long, date,
// number and logical fields; the data blocks are chained in the given order
// of block numbers (1-based, each holding up to perBlock rows).
void writeOldFormat(const QString& path, const PxTable& table, const std::vector<int>& blockOrder, int perBlock);

} // namespace vigilo::test

#include "store/Layout.h"

namespace vigilo::test {

// A Paradox table with the fields of an engine layout (alpha, logical, date,
// long integer, autoincrement, memo) and no rows. Memo fields take memoBytes
// in the record: memos shorter than that less ten stay in the record.
PxTable pxTableOf(const store::TableLayout& layout, int memoBytes = 11);
// A row of that table: every field filled from the row number (text in 1250).
std::vector<PxCell> pxRowOf(const PxTable& table, int number);

} // namespace vigilo::test
