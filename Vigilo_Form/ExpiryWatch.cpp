/*
 * Lists the vehicles on offer whose STK or insurance runs out by a threshold set in the startup
 * settings. build writes a blank line, a heading line and a dash rule, then walk goes over every
 * row of the query, decides with isStkDue or dueInsurance whether and what to show, and hands each
 * due row to a callback that appends a fixed-width line. The threshold comes from the day given at
 * construction, so all rows compare with one date. An insurance item that is filled in but
 * unreadable ends the walk, keeping the lines made so far and the message.
 */
#include "Vigilo_Form/ExpiryWatch.h"

#include "Vigilo_Form/WatchTexts.h"
#include "platform/Dates.h"
#include "platform/Error.h"
#include "store/OrderLayouts.h"
#include "store/OrderRecords.h"

#include <algorithm>

namespace vigilo::watch {

namespace {

constexpr int kReadWidth = 20;          // of STK_DO and of the insurance item
// Only this much of REZ_PREHL5 is split into items.
constexpr int kRezPrehl5ReadWidth = 250;
constexpr int kInsuranceItemIndex = 14; // the fifteenth item
const QString kEmptyDateText = QStringLiteral("30.12.1899");
// Shown in place of an expiry when unfilled values are to be listed.
const QString kNotFilledIn = QStringLiteral("_________");

// A whole number, or 0 for anything else. Blanks may lead but not trail:
// "5 " in the month's place is a one-digit month, never due.
int numberOrZero(const QString& text)
{
    if (text.isEmpty() || text.back().isSpace())
        return 0;
    bool ok = false;
    const int number = text.toInt(&ok);
    return ok ? number : 0;
}

} // namespace

ExpiryWatch::ExpiryWatch(Kind kind, const environment::StartupSettings& settings, const QDate& today, Seller seller)
    : m_kind(kind), m_settings(settings), m_today(today), m_seller(seller)
{
}

void ExpiryWatch::openOfferedVehicles(store::Query& query)
{
    query.open(QStringLiteral("STAV_ZAKAZKY = ?"), {store::OrderState::OnOffer}, {}, store::layouts::overviewWatchIndex());
}

QString ExpiryWatch::pad(const QString& text, int width)
{
    // Never cuts: text at or over the width comes back whole, so callers cut with left() first
    // where later columns must stay aligned.
    return text.size() >= width ? text : text + QString(width - text.size(), QLatin1Char(' '));
}

QString ExpiryWatch::insuranceItem(const QString& rezPrehl5)
{
    const QStringList items = rezPrehl5.left(kRezPrehl5ReadWidth).split(QLatin1Char('#'));
    // Fewer than fifteen items give an empty item, which dueInsurance treats as not filled in.
    return items.size() > kInsuranceItemIndex ? items[kInsuranceItemIndex].left(kReadWidth) : QString();
}

QDate ExpiryWatch::threshold() const
{
    // A thousand years either way lists everything or nothing; beyond that the date arithmetic overflows.
    constexpr int kMonthsBound = 12000;
    const int ahead = std::clamp(m_settings.stkMesDopredu, -kMonthsBound, kMonthsBound);
    // Example for STK with ahead 2: the first of the month two ahead, so an STK ending in that
    // month is due. For insurance, ahead 2 gives the first of the month three ahead, and an end on
    // or before that day is due; ahead 0 makes today the threshold.
    const QDate firstOfThisMonth(m_today.year(), m_today.month(), 1);
    if (m_kind == Kind::Stk)
        return firstOfThisMonth.addMonths(ahead);
    // Insurance: the day after the last day of the month N months ahead.
    return ahead == 0 ? m_today : firstOfThisMonth.addMonths(ahead + 1);
}

bool ExpiryWatch::isStkDue(const QString& stkDo) const
{
    // The month is read from the first two characters and the year from four starting at the
    // fourth; the character between is never checked. Blank text is due only when unfilled values
    // are to be listed. Example: "5 " in the month's place reads as 0 and is never due.
    const QString text = stkDo.left(kReadWidth);
    if (text.trimmed().isEmpty())
        return m_settings.upozornitPovRucNevyplnene;
    const int month = numberOrZero(text.mid(0, 2));
    const int year = numberOrZero(text.mid(3, 4));
    if (month < 1 || month > 12 || year == 0)
        return false;
    return QDate(year, month, 1) <= threshold();
}

std::optional<QString> ExpiryWatch::dueInsurance(const QString& item, const QString& orderNumber) const
{
    // The empty date's text counts as not filled in, like a blank item.
    const bool filledIn = !item.trimmed().isEmpty() && item != kEmptyDateText;
    if (!filledIn)
        return m_settings.upozornitPovRucNevyplnene ? std::optional<QString>(kNotFilledIn) : std::nullopt;
    // An item that is filled in but not a date throws a UserError naming the text and the order,
    // which walk turns into a stop.
    const std::optional<QDate> ends = platform::Dates::parseDate(item);
    if (!ends)
        throw UserError(kNotADate.in(m_settings.language()).arg(item, orderNumber));
    if (*ends > threshold())
        return std::nullopt;
    // The item's own text is shown, not a reformatted date.
    return item;
}

QString ExpiryWatch::caption() const
{
    return (m_kind == Kind::Stk ? kStkCaption : kInsuranceCaption).in(m_settings.language());
}

QString ExpiryWatch::heading() const
{
    return (m_kind == Kind::Stk ? kStkHeading : kInsuranceHeading).in(m_settings.language());
}

QString ExpiryWatch::headingLine() const
{
    const auto language = m_settings.language();
    // Heading widths: order 10 and make 25; then for STK a blank, 10 and 12; for insurance two
    // blanks, 12 and 12; the seller column only when shown.
    const QString start = pad(kColumnOrder, 10) + pad(kColumnMakeModel, 25);
    const QString seller = m_seller == Seller::Shown ? pad(kColumnSeller.in(language), 29) : QString();
    if (m_kind == Kind::Stk)
        return start + QLatin1Char(' ') + pad(kColumnStk, 10) + pad(kColumnStkPlate.in(language), 12) + seller;
    return start + QStringLiteral("  ") + pad(kColumnInsurance.in(language), 12) + pad(kColumnInsurancePlate, 12)
        + seller;
}

QString ExpiryWatch::vehicleLine(const store::Query& row, const QString& expiry) const
{
    // Order number and plate are padded but not cut; make is cut to 25, and the seller, last on
    // the line, to 38 without padding.
    const QString start = pad(row.text(QStringLiteral("CIS_ZAK")), 10)
        + pad(row.text(QStringLiteral("ZNACKA_TYP")).left(25), 25);
    const QString end = pad(row.text(QStringLiteral("SPZ")), 12)
        + (m_seller == Seller::Shown ? row.text(QStringLiteral("PRODAVAJICI")).left(38) : QString());
    if (m_kind == Kind::Stk)
        return start + QLatin1Char(' ') + pad(expiry, 10) + end;
    return start + QStringLiteral("  ") + pad(expiry, 14) + end;
}

ExpiryWatch::List ExpiryWatch::build(store::Query& offered) const
{
    List list;
    // Three lines come before the vehicles, so the list holds count plus three lines.
    list.lines << QString() << headingLine() << QString(kDashes, QLatin1Char('-'));
    const List walked = walk(offered, [&](const store::Query& row, const QString& expiry) {
        list.lines << vehicleLine(row, expiry);
    });
    list.count = walked.count;
    // The counts and a stop message are copied across, so the caller can show both the lines made
    // and the message.
    list.rowsWalked = walked.rowsWalked;
    list.stoppedBy = walked.stoppedBy;
    return list;
}

ExpiryWatch::List ExpiryWatch::walk(store::Query& offered, const DueVehicle& due) const
{
    List list;
    // Starts at the first row, wherever the query stood before.
    for (offered.first(); !offered.eof(); offered.next()) {
        std::optional<QString> shown;
        if (m_kind == Kind::Stk) {
            const QString stkDo = offered.text(QStringLiteral("STK_DO")).left(kReadWidth);
            if (isStkDue(stkDo))
                shown = stkDo;
        } else {
            const QString item = insuranceItem(offered.text(QStringLiteral("REZ_PREHL5")));
            try {
                shown = dueInsurance(item, offered.text(QStringLiteral("CIS_ZAK")));
            } catch (const UserError& error) {
                list.stoppedBy = error.message();
                return list;
            }
        }
        if (shown) {
            due(offered, *shown);
            ++list.count;
        }
        // Counts every row looked at, due or not, so it can be above zero while count is zero.
        ++list.rowsWalked;
    }
    return list;
}

} // namespace vigilo::watch
