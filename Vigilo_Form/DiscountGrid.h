#pragma once

#include "store/Record.h"

#include <QString>

#include <vector>

namespace vigilo::watch {

// What the discount grid shows of a due vehicle: its columns in order, with
// title, width in characters and display form. Other fields stay hidden.
struct GridColumn {
    enum class Form { Plain, Date, Price, Mileage };
    QString field;
    QString title;
    int widthInCharacters;
    bool rightAligned;
    Form form;
};

const std::vector<GridColumn>& discountGridColumns();

// The cell text of one column on the current row.
QString cellText(const GridColumn& column, const store::RecordReader& row);

// "#,###,### Kč": 1234567 -> "1 234 567 Kč". The format's digits are all
// optional, so 0 shows as " Kč". The grid always says "Kč".
QString priceText(qint64 price);
// The mileage mask "!9999999\ \km": the digits, then " km"; empty stays empty.
QString mileageText(const QString& tachKm);

} // namespace vigilo::watch
