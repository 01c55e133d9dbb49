/*
 * Describes the discount grid. It gives the fixed column table, formats cells for display by
 * column form, and shares the screen width among columns. Callers measure each column into a
 * ColumnSpace, get pixel widths from fitColumns, and fill cells through cellText with the same
 * GridColumn entries.
 */
#include "watch/DiscountGrid.h"

#include "platform/Dates.h"
#include "print/PrintJob.h"

#include <algorithm>

namespace vigilo::watch {

const std::vector<GridColumn>& discountGridColumns()
{
    using Form = GridColumn::Form;
    // Built once on first call; the reference stays valid for the program's life. The order of the
    // entries is the display order.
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
    const QString digits = price == 0 ? QString() : print::groupedAmount(price);
    return digits + QStringLiteral(" Kč");
}

QString mileageText(const QString& tachKm)
{
    const QString digits = tachKm.trimmed();
    if (digits.isEmpty())
        return {};
    bool isNumber = false;
    const qint64 km = digits.toLongLong(&isNumber);
    // toLongLong also accepts a leading sign, so "+5" parses. Requiring every character to be a
    // digit leaves such input as it was typed, while "123456" is grouped as prices are.
    const bool plainDigits = isNumber && std::all_of(digits.begin(), digits.end(), [](QChar c) { return c.isDigit(); });
    return (plainDigits ? print::groupedAmount(km) : digits) + QStringLiteral(" km");
}

bool mayShorten(const GridColumn& column)
{
    // BARVA (20, plain, left) may shorten. ROKVYR is right-aligned and SPZ is only 10 characters,
    // so neither may.
    return column.form == GridColumn::Form::Plain && !column.rightAligned && column.widthInCharacters >= 15;
}

std::vector<int> fitColumns(const std::vector<ColumnSpace>& columns, int available)
{
    std::vector<int> widths;
    int total = 0;
    for (const ColumnSpace& c : columns) {
        const int whole = std::max(c.heading, c.content);
        // For example, heading 40, content 200 and characters 120 give max(40, min(200, 120)) =
        // 120. A column that may not shorten keeps max(heading, content).
        widths.push_back(c.mayShorten ? std::max(c.heading, std::min(c.content, c.characters)) : whole);
        total += widths.back();
    }
    if (total <= available)
        return widths;
    // The free-text columns shrink to one share of their width, the same for
    // all, so none becomes useless before the others; a column that would
    // go below its heading stays at its heading and the others share again.
    const std::vector<int> wanted = widths;
    std::vector<bool> atHeading(columns.size(), false);
    // Repeats while a pass clamps some column, because clamping it changes the budget and the
    // shares of the rest.
    for (bool clamped = true; clamped;) {
        clamped = false;
        qint64 budget = available;
        qint64 shrinking = 0;
        for (size_t i = 0; i < columns.size(); ++i) {
            if (!columns[i].mayShorten || atHeading[i])
                budget -= columns[i].mayShorten ? columns[i].heading : wanted[i];
            else
                shrinking += wanted[i];
        }
        for (size_t i = 0; i < columns.size(); ++i) {
            if (!columns[i].mayShorten || atHeading[i])
                continue;
            // The share is proportional and rounded down, and a negative budget counts as 0. For
            // example, available 300 and fixed 100 leave a budget of 200; wanted widths of 150 and
            // 250 give 75 and 125. With a heading of 90, the first column clamps to 90, and the
            // next pass gives the second column 200 - 90 = 110.
            const qint64 share = shrinking > 0 ? std::max<qint64>(0, budget) * wanted[i] / shrinking : 0;
            // A share exactly equal to the heading also clamps.
            if (share <= columns[i].heading) {
                atHeading[i] = true;
                clamped = true;
            }
            widths[i] = static_cast<int>(std::max<qint64>(share, columns[i].heading));
        }
    }
    // What rounding down left goes to the last column that shrank.
    int sum = 0;
    for (int w : widths)
        sum += w;
    // This searches from the end. Budget 200 with wanted widths 100 and 200 gives 66 and 133, so
    // the last column gets the missing 1, making 134. If none is still shrinking, nothing is
    // added.
    for (size_t i = columns.size(); i-- > 0;) {
        if (columns[i].mayShorten && !atHeading[i]) {
            widths[i] += std::max(0, available - sum);
            break;
        }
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
    return row.text(column.field);
}

} // namespace vigilo::watch
