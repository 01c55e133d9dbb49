#pragma once

#include <QDate>
#include <QString>

namespace vigilo::tools {

// Fills a data environment with a realistic lot around the given day.
void fillDemoData(const QString& dataDirectory, const QDate& today = QDate::currentDate());

} // namespace vigilo::tools
