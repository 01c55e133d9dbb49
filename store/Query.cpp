/*
 * Reads one table's rows whole into memory and lets callers step through them as a RecordReader.
 * open and openFirst both close first, fill m_rows, m_rowids and m_columns through a Table of the
 * session, mark the query open and move to the first row. Only open also reports the rows read to
 * the session. queryParameter reduces a Qt value to the form every engine binds.
 */
#include "store/Query.h"

#include "platform/Dates.h"
#include "store/Table.h"

#include <QDateTime>

namespace vigilo::store {

// index is used only in the error message.
QueryParameter queryParameter(const QVariant& p, int index)
{
    switch (p.typeId()) {
    case QMetaType::QString:
    case QMetaType::QChar:
        return p.toString();
    case QMetaType::Bool:
        return qint64(p.toBool() ? 1 : 0);
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return qint64(p.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return p.toDouble();
    case QMetaType::QDate:
        return qint64(platform::Dates::toDays(p.toDate()));
    case QMetaType::QDateTime: {
        const QDateTime at = p.toDateTime();
        // The time of day becomes a fraction of 86,400,000 ms, so 18:00 gives 0.75; an invalid
        // moment gets 0.
        const double fraction = at.isValid() ? at.time().msecsSinceStartOfDay() / 86400000.0 : 0.0;
        return static_cast<double>(platform::Dates::toDays(at.date())) + fraction;
    }
    default:
        // A null QVariant of a type not listed above binds as NULL; a null QString still arrives
        // above as a text.
        if (p.isNull())
            return std::monostate{};
        throw EngineError(QStringLiteral("Query parameter %1 of type %2 cannot be bound.")
                              .arg(index)
                              .arg(QString::fromLatin1(p.typeName())));
    }
}

Query::Query(Session& session, QString alias, QString tableName)
    : m_session(session), m_alias(std::move(alias)), m_tableName(std::move(tableName))
{
}

// Replaces any earlier result; parameters bind in the order given.
void Query::open(const QString& where, const QVariantList& parameters, const QString& orderBy, const QueryIndex& index)
{
    close();
    read(where, parameters, orderBy, index);
    handOver();
}

// Reads at most one row through Table::locate. With no match the query is still open but empty, at
// eof, and its columns still hold the layout.
void Query::openFirst(const QString& field, const QString& value)
{
    close();
    Table table(m_session, m_alias, m_tableName);
    table.open();
    const bool found = table.locate(field, value);
    // The layout as the locate found it.
    m_columns = std::make_unique<Columns>(table.fields());
    if (found) {
        Row row;
        row.reserve(table.fields().size());
        for (int c = 0; c < m_columns->size(); ++c)
            row.push_back(table.value(c));
        m_rows.push_back(std::move(row));
        m_rowids.push_back(table.currentRowid());
    }
    // The table's locate has counted the row it read.
    m_open = true;
    first();
}

void Query::handOver()
{
    // Counts the rows read against the table, then moves to the first row.
    m_session.countRowsRead(m_tableName, recordCount());
    m_open = true;
    first();
}

void Query::read(const QString& where, const QVariantList& parameters, const QString& orderBy, const QueryIndex& index)
{
    // The table handle knows its engine, the table's layout and the value forms.
    Table table(m_session, m_alias, m_tableName);
    table.open();
    table.engineTable()->keepIndex(index);
    table.engineTable()->select(where, parameters, orderBy, m_rows, m_rowids);
    // The layout as the rows came: an engine may read it with them.
    m_columns = std::make_unique<Columns>(table.engineTable()->fields());
}

// Leaves eof true and the columns unset, so columns() throws until the next open.
void Query::close()
{
    m_rows.clear();
    m_rowids.clear();
    m_columns.reset();
    m_open = false;
    m_eof = true;
    m_pos = 0;
}

void Query::first()
{
    m_pos = 0;
    // An empty result is at eof at once.
    m_eof = m_rows.empty();
}

void Query::next()
{
    if (m_eof)
        return;
    // Stepping past the last row sets eof but keeps m_pos on that row.
    if (m_pos + 1 < m_rows.size())
        ++m_pos;
    else
        m_eof = true;
}

qint64 Query::rowid() const
{
    // Gives 0 for an empty result.
    return m_rowids.empty() ? 0 : m_rowids[m_pos];
}

const Row* Query::currentRow() const
{
    return m_rows.empty() ? nullptr : &m_rows[m_pos];
}

const Columns& Query::columns() const
{
    if (!m_columns)
        throw EngineError(QStringLiteral("Query is not open."));
    return *m_columns;
}

} // namespace vigilo::store
