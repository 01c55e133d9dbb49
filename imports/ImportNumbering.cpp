/*
 * Keeps the mediation numbering series for one import run. load reads the series and its counter,
 * current builds the next order number from the counter, the series settings and today's two-digit
 * year, and advance raises the counter after each offer. writeBack stores the number, the prefix
 * and the counter into the series under a lock the caller already holds. The counter is kept as
 * text so the user can edit it, and every reader parses it again, so a non-numeric counter makes
 * current empty and advance return false.
 */
#include "imports/ImportNumbering.h"

#include "platform/IniFile.h"

namespace vigilo::imports {

ImportNumbering::ImportNumbering(const store::Session& session, const QString& alias, const platform::Clock& clock,
                                 environment::Language language)
    : m_numbering(session, alias, clock, language), m_clock(clock)
{
}

void ImportNumbering::load()
{
    m_series = m_numbering.read(orders::OrderKind::Mediation);
    // Cleared first so that a failed parse, or a hand-typed series, leaves an empty counter
    // instead of the previous run's value.
    m_counter.clear();
    const auto counter = platform::IniFile::parseInteger(m_series.poradi);
    if (counter) {
        m_counter = QString::number(*counter);
        return;
    }
    // A series typed by hand issues nothing from its counter.
    if (!m_series.rucne)
        m_numbering.preview(orders::OrderKind::Mediation); // throws the series' own message
}

std::optional<qint64> ImportNumbering::counter() const
{
    bool ok = false;
    const qint64 value = m_counter.trimmed().toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}

QString ImportNumbering::current() const
{
    const auto value = counter();
    if (m_series.rucne || !value)
        return {};
    return orders::composeNumber(m_series, *value, platform::Dates::twoDigitYear(m_clock.today()));
}

QString ImportNumbering::numberFor(int position) const
{
    const QString number = current();
    // With manual numbering or an unparsable counter, position 3 gets "3".
    return number.isEmpty() ? QString::number(position) : number;
}

bool ImportNumbering::advance()
{
    const auto value = counter();
    if (!value)
        return false;
    // The new value is stored as text, so the next current call parses it again and composes the
    // following number.
    m_counter = QString::number(*value + 1);
    return true;
}

void ImportNumbering::writeBack(const orders::NumberingSeries::Lock& held)
{
    if (m_series.rucne)
        return;
    m_numbering.store(orders::OrderKind::Mediation, current(), m_series.predcisli, m_counter, held);
}

} // namespace vigilo::imports
