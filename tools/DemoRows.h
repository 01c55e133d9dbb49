#pragma once

#include "store/Table.h"
#include "tools/DemoCatalogue.h"

#include <QDate>
#include <QString>

#include <vector>

// The demo lot's rows in the order tables, the cash book and the wages, and
// the settings that go with them.
namespace vigilo::tools::demo {

void appendIntake(store::Table& t, const Prepared& order, const QDate& today);
void appendOverview(store::Table& t, qint64 poradi, const Prepared& order, const QDate& today);
void appendFreeTextState(store::Table& t, const Prepared& order);
void appendChecklistState(store::Table& t, const Prepared& order);
// The cash book holds the buyout payments and the takings of sales; wages
// hold the preparation of a few vehicles.
void writeCashBookAndWages(store::Table& cashBook, store::Table& wages, const std::vector<Prepared>& orders);
// Both series continue after the highest number this year, so the next
// order issued here or by the records program gets a number of its own.
void advanceNumbering(const QString& dataDir, const std::vector<Prepared>& orders, const QDate& today);
// The demo lot keeps a cash book and wages and wants to hear about missing
// inspection and insurance dates.
void enableDemoSettings(const QString& dataDir);

} // namespace vigilo::tools::demo
