#pragma once

#include "platform/Dates.h"
#include "ui/Dialogs.h"

#include <QString>

namespace vigilo::orders {

enum class OrderKind { Mediation, Buyout };

// The numbering series of one data environment, in its "INI\cislovani.ini":
// "Zprostredkovani" for mediation orders, "Odkoupeni" for buyouts (unless
// "JakoZprostr" sends buyouts to the mediation series). The issued number
// is the base number; a buyout caller puts the "V" in front itself.
class NumberingSeries {
public:
    NumberingSeries(QString dataDirectory, const platform::Clock& clock);

    // The one-step form: issues the next number and writes the series back.
    // With manual entry the dialog's text is the number and nothing is
    // written. Throws UserError (nothing written) when "Poradi" is not a number.
    QString issue(OrderKind kind, ui::Dialogs& dialogs, const QString& manualHeading);

    // The two-step form: the number the series would issue now, nothing
    // written. manual is true (and number empty) when the series is typed by hand.
    struct Preview {
        QString number;
        bool manual = false;
    };
    Preview preview(OrderKind kind) const;
    // Advances the series as an issue does, once the work is carried out.
    void commit(OrderKind kind);

private:
    QString m_dataDirectory;
    const platform::Clock& m_clock;
};

} // namespace vigilo::orders
