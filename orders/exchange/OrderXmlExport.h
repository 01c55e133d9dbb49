#pragma once

#include "platform/Dates.h"
#include "store/Session.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace vigilo {

// One order as "poj.xml" for the partner system that fills contract and
// insurance forms: seller, vehicle and buyer in a fixed sequence of elements.
class OrderXmlExport {
public:
    OrderXmlExport(store::Session& session, QString alias, const platform::Clock& clock);

    // The document's lines. An order missing from a table gives that
    // table's elements empty.
    QStringList document(const QString& orderNumber) const;

    enum class Written { Yes, NoOrder, Refused };
    // Writes PD "poj.xml" and copies it into the copy directory when that
    // exists. Nothing is written for an order missing from the intake table
    // (NoOrder: a document of empty fields would pass for a sold vehicle) or
    // when "poj.xml" cannot be created (Refused).
    Written write(const QString& orderNumber, const QString& programDirectory, const QString& copyDirectory) const;

    // The counterpart of "c:\TEMP_ZURUV": "Vigilo.ini" [XML] "AdresarKopie"
    // of the program directory, else TEMP_ZURUV in the system's temporary directory.
    static QString copyDirectory(const QString& programDirectory);

    // Escaped once: "&" as "&#38;", "<" and ">" as blanks, "'" as "&apos;",
    // the character 1A left out.
    static QString escape(const QString& value);

    // The value of position of a text packed with a separator ("" when absent).
    static QString packedValue(const QString& packed, QChar separator, int position, int width);

private:
    // Nothing when an order is required and the intake table lacks it.
    std::optional<QStringList> documentOf(const QString& orderNumber, bool orderRequired) const;

    store::Session& m_session;
    QString m_alias;
    const platform::Clock& m_clock;
};

} // namespace vigilo
