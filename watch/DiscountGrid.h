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

// A column of 15 characters or more holds free text (make and model,
// colour, fuel, VIN, seller): it may show its cells shortened, with the
// whole text as a tooltip. Dates, numbers, prices and plates stay whole.
bool mayShorten(const GridColumn& column);

// What a column needs on screen, in pixels: its heading, its longest cell
// and its width in characters.
struct ColumnSpace {
    int heading;
    int content;
    int characters;
    bool mayShorten;
};

// Column widths in pixels that share out the available width: each column
// as wide as its longest cell (never wider than its width in characters,
// never narrower than its heading). When the sum is too wide, the columns
// that may be shortened shrink to one share of their width, the same for
// all, but never below their headings; whole-value columns keep their width,
// so on a screen too narrow even for that the sum stays wider than available.
std::vector<int> fitColumns(const std::vector<ColumnSpace>& columns, int available);

// The cell text of one column on the current row.
QString cellText(const GridColumn& column, const store::RecordReader& row);

// "#,###,### Kč": 1234567 -> "1 234 567 Kč". The format's digits are all
// optional, so 0 shows as " Kč". The grid always says "Kč".
QString priceText(qint64 price);
// The mileage mask "!9999999\ \km": the digits grouped by three as the
// prices are, then " km"; empty stays empty, anything but digits as it is.
QString mileageText(const QString& tachKm);

} // namespace vigilo::watch
