#include "store/TableLayoutOf.h"

#include "store/sqlite/Sqlite.h"

namespace vigilo::store {
namespace {

QString column(sqlite3_stmt* statement, int index)
{
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, index));
    return QString::fromUtf8(text ? text : "");
}

// The key of a server table, and its further indexes, from the catalogue.
void readServerIndexes(const Table& table, TableLayout& layout)
{
    const PgTable& server = *table.serverTable();
    if (server.keyField() >= 0)
        layout.indexes.push_back(
            {QStringLiteral("Index"), server.fields()[static_cast<size_t>(server.keyField())].name, true, false});
    const pg::Lease conn = table.session().sharedServer(table.alias());
    const pg::Result result = pg::exec(
        conn.get(),
        "SELECT a.attname FROM pg_index i JOIN pg_attribute a ON a.attrelid = i.indrelid AND a.attnum = i.indkey[0] "
        "WHERE i.indrelid = $1::regclass AND NOT i.indisprimary AND i.indnatts = 1 ORDER BY i.indexrelid",
        {server.qualifiedName()}, server.locator());
    for (int r = 0; r < PQntuples(result.get()); ++r) {
        const QString field = QString::fromUtf8(PQgetvalue(result.get(), r, 0));
        layout.indexes.push_back({QStringLiteral("Index_") + field, field, false, false});
    }
}

void readFileIndexes(const Table& table, TableLayout& layout)
{
    sqlite3* db = table.connection();
    // A lone INTEGER PRIMARY KEY is the rowid, the primary index.
    {
        Statement info(db, QStringLiteral("PRAGMA table_info(%1)").arg(quoteIdentifier(table.sqlName())));
        QString key;
        int keys = 0;
        while (info.step()) {
            if (sqlite3_column_int(info.get(), 5) == 0)
                continue;
            ++keys;
            if (column(info.get(), 2).compare(QLatin1String("INTEGER"), Qt::CaseInsensitive) == 0)
                key = column(info.get(), 1);
        }
        if (keys == 1 && !key.isEmpty())
            layout.indexes.push_back({QStringLiteral("Index"), key, true, false});
    }
    Statement list(db, QStringLiteral("SELECT name, sql FROM sqlite_master WHERE type='index' AND tbl_name=? "
                                      "AND sql IS NOT NULL ORDER BY rowid"));
    list.bindText(1, table.sqlName());
    while (list.step()) {
        const QString name = column(list.get(), 0);
        const QString sql = column(list.get(), 1);
        Statement info(db, QStringLiteral("PRAGMA index_info(%1)").arg(quoteIdentifier(name)));
        // One-field indexes only: the records program makes no others.
        if (!info.step())
            continue;
        const QString field = column(info.get(), 2);
        if (info.step())
            continue;
        layout.indexes.push_back({name, field, false, sql.contains(QLatin1String("COLLATE NOCASE"), Qt::CaseInsensitive)});
    }
}

} // namespace

TableLayout layoutOf(const Table& table)
{
    if (!table.isOpen())
        throw EngineError(namingTable(QStringLiteral("Table is not open."), table.path()));
    TableLayout layout{table.tableName(), table.fields(), {}};
    if (table.serverTable())
        readServerIndexes(table, layout);
    else
        readFileIndexes(table, layout);
    return layout;
}

} // namespace vigilo::store
