#pragma once

#include "orders/Numbering.h"

#include <QString>

namespace vigilo::imports {

// The numbering fields of an import form: the mediation series read at
// start, the counter ("Nasledujici") the user may change, the prefix
// ("Predcisli") and the number the next offer gets ("CJ").
class ImportNumbering {
public:
    ImportNumbering(const store::Session& session, const QString& alias, const platform::Clock& clock,
                    environment::Language language);

    // Reads the series (a new year restarts it at 1). Throws UserError when
    // its counter is no number; the counter is then empty.
    void load();

    const QString& predcisli() const { return m_series.predcisli; }
    const QString& nasledujici() const { return m_counter; }
    void setNasledujici(const QString& text) { m_counter = text; }
    bool manual() const { return m_series.rucne; }

    // CJ: composed from counter and prefix; empty when the series is typed by
    // hand or the counter is no number.
    QString current() const;
    // The number of the offer at this position of the run: CJ, or with manual
    // numbering the position itself.
    QString numberFor(int position) const;
    // After each offer: the counter goes up by one. False when the counter is
    // no number.
    bool advance();
    // The series' lock, held from the first number of a run to its write-back.
    orders::NumberingSeries::Lock lock() const { return m_numbering.lock(); }
    // After the data pass: "Cislo", "Predcisli" and "Poradi" back into the
    // series, unless it is typed by hand.
    void writeBack(const orders::NumberingSeries::Lock& held);

private:
    std::optional<qint64> counter() const;

    orders::NumberingSeries m_numbering;
    const platform::Clock& m_clock;
    orders::SeriesSettings m_series;
    QString m_counter;
};

} // namespace vigilo::imports
