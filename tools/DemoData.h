#pragma once

#include <QDate>
#include <QString>

namespace vigilo::tools {

// Fills a freshly created data environment with a realistic lot around the
// given day: offered, sold and returned vehicles, mediation and buyout orders
// (one base number as both), discounts due on the day, earlier and later and
// one already settled, STK and insurance dates around the day, photographs
// with their companions, notes, scan lists, cash-book and wage rows, and the
// numbering series advanced past the demo numbers. The same day gives the
// same lot. Throws UserError when the environment already holds orders.
// Draws the photographs with QPainter, so a QGuiApplication must exist.
void fillDemoData(const QString& dataDirectory, const QDate& today = QDate::currentDate());

// The order numbers the demo gives the pair that shares one base number on
// that day: the mediation order and its buyout twin ("55/24", "V55/24").
QString demoSharedNumber(const QDate& today);

} // namespace vigilo::tools
