#include "store/Query.h"

#include "platform/Dates.h"
#include "store/Table.h"

namespace vigilo::store {

Query::Query(Session& session, QString alias, QString tableName)
    : m_session(session), m_alias(std::move(alias)), m_tableName(std::move(tableName))
{
}

void Query::open(const QString& where, const QVariantList& parameters, const QString& orderBy)
{
    close();
    // The table handle knows the file, its schema and the value forms.
    Table table(m_session, m_alias, m_tableName);
    table.open();
    m_columns = std::make_unique<Columns>(table.fields());
    QStringList names;
    for (const FieldDef& def : table.fields())
        names << quoteIdentifier(def.name);
    QString sql = QStringLiteral("SELECT rowid, %1 FROM %2").arg(names.join(QStringLiteral(", ")), quoteIdentifier(table.sqlName()));
    if (!where.isEmpty())
        sql += QStringLiteral(" WHERE ") + where;
    sql += QStringLiteral(" ORDER BY ") + (orderBy.isEmpty() ? QStringLiteral("rowid") : orderBy + QStringLiteral(", rowid"));
    Statement statement(table.connection(), sql);
    int index = 1;
    for (const QVariant& p : parameters) {
        if (p.isNull())
            statement.bindNull(index);
        else if (p.typeId() == QMetaType::QDate)
            statement.bindInt(index, platform::Dates::toDays(p.toDate()));
        else if (p.typeId() == QMetaType::Bool)
            statement.bindInt(index, p.toBool() ? 1 : 0);
        else if (p.typeId() == QMetaType::Int || p.typeId() == QMetaType::LongLong)
            statement.bindInt(index, p.toLongLong());
        else
            statement.bindText(index, p.toString());
        ++index;
    }
    const int count = m_columns->size();
    while (statement.step()) {
        m_rowids.push_back(sqlite3_column_int64(statement.get(), 0));
        Row row;
        row.reserve(static_cast<size_t>(count));
        for (int c = 0; c < count; ++c) {
            row.push_back(columnValue(statement.get(), c + 1));
        }
        m_rows.push_back(std::move(row));
    }
    m_open = true;
    first();
}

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
    m_eof = m_rows.empty();
}

void Query::next()
{
    if (m_eof)
        return;
    if (m_pos + 1 < m_rows.size())
        ++m_pos;
    else
        m_eof = true;
}

qint64 Query::rowid() const
{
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
