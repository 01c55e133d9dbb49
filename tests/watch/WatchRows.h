#pragma once

#include "TestInstallation.h"

#include "store/Table.h"

#include <QDate>
#include <QString>
#include <QVariant>

#include <ostream>
#include <utility>
#include <vector>

// Readable QStrings in test failures.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace vigilo::test {

// One table row as field = value pairs. A QDate is written as a date, a
// bool as a logical, a number as an integer, a null QVariant as null and
// anything else as text.
using Fields = std::vector<std::pair<QString, QVariant>>;

inline void appendRow(store::Table& table, const Fields& fields)
{
    table.open();
    table.append();
    for (const auto& [name, value] : fields) {
        if (value.isNull())
            table.setNull(name);
        else if (value.typeId() == QMetaType::QDate)
            table.setDate(name, value.toDate());
        else if (value.typeId() == QMetaType::Bool)
            table.setBoolean(name, value.toBool());
        else if (value.typeId() == QMetaType::Int || value.typeId() == QMetaType::LongLong)
            table.setInteger(name, value.toLongLong());
        else
            table.setText(name, value.toString());
    }
    table.post();
}

// Rows of the overview and intake tables of an alias, PORADI counted up.
class OrderRows {
public:
    explicit OrderRows(store::Session& session, const QString& alias = QStringLiteral("ZURUV1"))
        : prehledy(session, alias, QStringLiteral("Prehledy.DB")), prijeti(session, alias, QStringLiteral("Prijeti.DB"))
    {
    }

    void overview(Fields fields)
    {
        fields.insert(fields.begin(), {QStringLiteral("PORADI"), ++m_poradi});
        appendRow(prehledy, fields);
        prehledy.close();
    }
    void intake(const Fields& fields)
    {
        appendRow(prijeti, fields);
        prijeti.close();
    }

    // The row of an order, read afresh.
    store::Table& overviewOf(const QString& orderNumber) { return find(prehledy, orderNumber); }
    store::Table& intakeOf(const QString& orderNumber) { return find(prijeti, orderNumber); }

    store::Table prehledy;
    store::Table prijeti;

private:
    static store::Table& find(store::Table& table, const QString& orderNumber)
    {
        table.close();
        table.open();
        if (!table.locate(QStringLiteral("CIS_ZAK"), orderNumber))
            throw UserError(QStringLiteral("no row of ") + orderNumber);
        return table;
    }

    qint64 m_poradi = 0;
};

} // namespace vigilo::test
