/*
 * Describes and formats the discount grid: a fixed column list, the text of each cell by its
 * column's display form, and a width fitter. The window measures each column's heading and content
 * into ColumnSpace records, fitColumns answers with pixel widths, and cellText is called for every
 * row and column while the grid is filled. When the wanted widths exceed the room, only wide plain
 * left-aligned columns give up width, and never below their heading.
 */
#include "Vigilo_Form/DiscountGrid.h"

#include "platform/Dates.h"
#include "print/PrintJob.h"

#include <algorithm>

namespace vigilo::watch {

const std::vector<GridColumn>& discountGridColumns()
{
    using Form = GridColumn::Form;
    // Built on the first call and returned by reference; grid column c is always entry c, so
    // header items, cells and widths all index this one list.
    static const std::vector<GridColumn> columns{
        {QStringLiteral("DAT_SLEVY"), QStringLiteral("Dat.slevy"), 10, false, Form::Date},
        {QStringLiteral("CIS_ZAK"), QStringLiteral("č.zak."), 8, false, Form::Plain},
        {QStringLiteral("ZNACKA_TYP"), QStringLiteral("Značka a typ vozidla"), 25, false, Form::Plain},
        {QStringLiteral("SPZ"), QStringLiteral("Registr.zn."), 10, false, Form::Plain},
        {QStringLiteral("ROKVYR"), QStringLiteral("Rok výr."), 6, true, Form::Plain},
        {QStringLiteral("PRODEJ_CENA"), QStringLiteral("Původní cena"), 11, true, Form::Price},
        {QStringLiteral("SLEVA_CENA"), QStringLiteral("Sleva na "), 11, true, Form::Price},
        {QStringLiteral("BARVA"), QStringLiteral("Barva"), 20, false, Form::Plain},
        {QStringLiteral("DAT_PRIJETI"), QStringLiteral("Přijato dne"), 9, true, Form::Date},
        {QStringLiteral("PROVOZ_OD"), QStringLiteral("Provozu od"), 10, true, Form::Plain},
        {QStringLiteral("TACH_KM"), QStringLiteral("Stav tach."), 10, true, Form::Mileage},
        {QStringLiteral("PALIVO"), QStringLiteral("Palivo"), 15, false, Form::Plain},
        {QStringLiteral("STK_DO"), QStringLiteral("STK do"), 10, false, Form::Plain},
        {QStringLiteral("OBSAH"), QStringLiteral("Obsah"), 6, true, Form::Plain},
        {QStringLiteral("VYKON"), QStringLiteral("Výkon kW"), 5, false, Form::Plain},
        {QStringLiteral("VIN"), QStringLiteral("VIN"), 22, false, Form::Plain},
        {QStringLiteral("PRODAVAJICI"), QStringLiteral("Prodávající"), 60, false, Form::Plain},
    };
    return columns;
}

QString priceText(qint64 price)
{
    // A zero price gives no digits, so the text is the currency suffix alone, as the format's
    // optional digits would show it.
    const QString digits = price == 0 ? QString() : print::groupedAmount(price);
    return digits + QStringLiteral(" Kč");
}

QString mileageText(const QString& tachKm)
{
    const QString digits = tachKm.trimmed();
    if (digits.isEmpty())
        return {};
    bool isNumber = false;
    // toLongLong also takes a sign, so the all_of check is what limits grouping to bare digits.
    // Example: " 1234567 " trims and groups like a price, then gets " km"; "12a" or "-5" stay as
    // typed, with " km" added.
    const qint64 km = digits.toLongLong(&isNumber);
    const bool plainDigits = isNumber && std::all_of(digits.begin(), digits.end(), [](QChar c) { return c.isDigit(); });
    return (plainDigits ? print::groupedAmount(km) : digits) + QStringLiteral(" km");
}

bool mayShorten(const GridColumn& column)
{
    // In the shown column list this admits five columns: make and type, colour, fuel, VIN and
    // seller.
    return column.form == GridColumn::Form::Plain && !column.rightAligned && column.widthInCharacters >= 15;
}

std::vector<int> fitColumns(const std::vector<ColumnSpace>& columns, int available)
{
    std::vector<int> widths;
    int total = 0;
    int spare = 0; // room beyond the headings that shortening may take
    // A shortenable column wants its content capped at its designed width but never under its
    // heading; any other column wants the larger of heading and content. Spare sums what
    // shortenable columns hold above their headings.
    for (const ColumnSpace& c : columns) {
        const int whole = std::max(c.heading, c.content);
        const int wanted = c.mayShorten ? std::max(c.heading, std::min(c.content, c.characters)) : whole;
        widths.push_back(wanted);
        total += wanted;
        if (c.mayShorten)
            spare += wanted - c.heading;
    }
    const int excess = total - available;
    // Nothing is cut when everything fits or no column has room above its heading. As at most
    // spare is taken, the result can still be wider than available.
    if (excess <= 0 || spare == 0)
        return widths;
    const int taken = std::min(excess, spare);
    int left = taken;
    int spareLeft = spare;
    // Example: rooms 30 and 10, spare 40, taken 20: the first cut is 20*30/40 = 15, leaving left 5
    // and spareLeft 10; the second is 5*10/10 = 5, so the cuts add up to taken exactly. The qint64
    // product keeps left*room from overflowing.
    for (size_t i = 0; i < columns.size(); ++i) {
        if (!columns[i].mayShorten)
            continue;
        const int room = widths[i] - columns[i].heading;
        // In proportion to each column's room; the last ones take what rounding left.
        const int cut = spareLeft == 0 ? 0 : static_cast<int>(static_cast<qint64>(left) * room / spareLeft);
        widths[i] -= cut;
        left -= cut;
        spareLeft -= room;
    }
    return widths;
}

QString cellText(const GridColumn& column, const store::RecordReader& row)
{
    // A field never filled in shows as an empty cell, as the grid of the
    // records program shows it.
    if (column.form != GridColumn::Form::Plain && column.form != GridColumn::Form::Mileage && row.isNull(column.field))
        return {};
    switch (column.form) {
    case GridColumn::Form::Date:
        return platform::Dates::formatDate(row.date(column.field));
    case GridColumn::Form::Price:
        return priceText(row.integer(column.field));
    case GridColumn::Form::Mileage:
        return mileageText(row.text(column.field));
    case GridColumn::Form::Plain:
        break;
    }
    // Plain falls through to the field's raw text.
    return row.text(column.field);
}

} // namespace vigilo::watch
