/*
 * Maps one table of a PostgreSQL schema onto the store's field model and runs its row reads,
 * writes and creation through libpq. The constructor reads the catalog once to find the relation
 * as stored, its primary-key column and one FieldDef per visible column. It also builds the quoted
 * name and select list that every later statement reuses. Each read lists the key first and the
 * fields after it in field order, so fetch takes column 0 as the row's key and readRow takes
 * column c+1 as field c. Date and logical columns are marked by domains in the schema, and a
 * hidden identity column named by kHiddenKey serves as key when no field can.
 */
#include "store/PgTable.h"

#include "platform/Dates.h"
#include "store/Query.h"

#include <QDateTime>

#include <charconv>

namespace vigilo::store {

namespace {

// Type name of the domain marking a date column: create makes it as bigint, and the constructor
// reads a column of this type as FieldType::Date.
const char kDateDomain[] = "vigilo_date";
const char kLogicalDomain[] = "vigilo_logical";
// Name of the key column added when no field can be the primary key; the constructor keeps it as
// m_key but never as a field.
const char kHiddenKey[] = "rowid";

// Drops the last extension from a file-like name, so "orders.db" gives "orders"; with no dot, or a
// dot only at position 0, the whole name is kept.
std::string stem(const QString& tableName)
{
    const qsizetype dot = tableName.lastIndexOf(QLatin1Char('.'));
    return (dot > 0 ? tableName.left(dot) : tableName).toStdString();
}

// Alpha and Memo are read from the server as text; every other field type is parsed as a decimal
// integer.
bool isText(FieldType type)
{
    return type == FieldType::Alpha || type == FieldType::Memo;
}

// Binds a stored value in libpq's text form: Null gives an empty Parameter, an integer its decimal
// text, and a text its bytes as they are.
pg::Parameter parameterOf(const Value& value)
{
    switch (value.kind) {
    case Value::Kind::Null:
        return std::nullopt;
    case Value::Kind::Integer:
        return std::to_string(value.number);
    case Value::Kind::Text:
        return value.text;
    }
    return std::nullopt;
}

// Binds a caller's parameter after queryParameter has reduced it, which throws for an unbindable
// type. Reals use 17 significant digits so the text reads back as the same double, and a null
// QVariant gives an empty Parameter.
pg::Parameter parameterOf(const QVariant& p, int index)
{
    const QueryParameter value = queryParameter(p, index);
    if (const auto* number = std::get_if<qint64>(&value))
        return std::to_string(*number);
    if (const auto* real = std::get_if<double>(&value))
        return QString::number(*real, 'g', 17).toStdString();
    if (const auto* text = std::get_if<QString>(&value))
        return text->toStdString();
    return std::nullopt;
}

// Our domains live in the alias's schema, beside its tables.
std::string columnType(const FieldDef& def, const std::string& schema)
{
    // Alpha's width becomes the varchar length, at least 1. Logical and Date use the
    // schema-qualified domains, which create makes before any table; Integer and AutoInc become
    // bigint.
    switch (def.type) {
    case FieldType::Alpha:
        return "varchar(" + std::to_string(std::max(def.width, 1)) + ")";
    case FieldType::Logical:
        return schema + "." + kLogicalDomain;
    case FieldType::Date:
        return schema + "." + kDateDomain;
    case FieldType::Integer:
    case FieldType::AutoInc:
        return "bigint";
    case FieldType::Memo:
        return "text";
    }
    return "text";
}

} // namespace

// Builds the "server/schema/stem" text that names the table in errors; server "db1", schema "main"
// and table "orders.db" give "db1/main/orders".
QString PgTable::locatorOf(const QString& server, const QString& schema, const QString& tableName)
{
    return QStringLiteral("%1/%2/%3").arg(server, schema, QString::fromStdString(stem(tableName)));
}

PgTable::PgTable(PGconn* conn, QString locator, const QString& schema, const QString& tableName)
    : m_conn(conn), m_locator(std::move(locator))
{
    // Lists each live column of every ordinary table in the schema whose name matches the stem
    // without case. Each row gives the column's type name, type modifier, identity flag and
    // whether it is in the primary key, ordered by relation and then by column position.
    const pg::Result columns = run(
        "SELECT c.relname, a.attname, t.typname, a.atttypmod, a.attidentity <> '', "
        "  EXISTS (SELECT 1 FROM pg_index i WHERE i.indrelid = c.oid AND i.indisprimary AND a.attnum = ANY (i.indkey)) "
        "FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
        "JOIN pg_attribute a ON a.attrelid = c.oid AND a.attnum > 0 AND NOT a.attisdropped "
        "JOIN pg_type t ON t.oid = a.atttypid "
        "WHERE n.nspname = $1 AND lower(c.relname) = lower($2) AND c.relkind = 'r' "
        "ORDER BY c.relname, a.attnum",
        {schema.toStdString(), stem(tableName)});
    const int rows = PQntuples(columns.get());
    if (rows == 0)
        throw EngineError(namingTable(QStringLiteral("Table does not exist."), m_locator));
    // Names differing in case alone: the first one, as a file lookup without case would find.
    const std::string relname = PQgetvalue(columns.get(), 0, 0);
    // Quoting the name as stored keeps its case, so every later statement reaches exactly this
    // relation.
    m_qualified = pg::quote(schema) + "." + pg::quote(QString::fromStdString(relname));
    std::vector<std::string> names;
    // The loop stops at the first row of another relation, so only the first match's columns are
    // taken.
    for (int r = 0; r < rows && relname == PQgetvalue(columns.get(), r, 0); ++r) {
        const QString name = QString::fromUtf8(PQgetvalue(columns.get(), r, 1));
        const std::string_view type = PQgetvalue(columns.get(), r, 2);
        // For varchar the modifier is the length plus 4, so varchar(30) gives 34 and a width of
        // 30; -1, meaning no length, gives a width of 0.
        const int modifier = std::atoi(PQgetvalue(columns.get(), r, 3));
        const bool identity = *PQgetvalue(columns.get(), r, 4) == 't';
        const bool primary = *PQgetvalue(columns.get(), r, 5) == 't';
        // The key is recorded before the hidden-key check, so a hidden key still sets m_key and
        // m_keyIsIdentity.
        if (primary) {
            m_key = pg::quote(name);
            m_keyIsIdentity = identity;
        }
        if (name == QLatin1String(kHiddenKey))
            continue;
        // m_keyField is set before the push below, so it is the key field's index in m_fields.
        if (primary) {
            m_keyIsField = true;
            m_keyField = static_cast<int>(m_fields.size());
        }
        // A type not matched below, such as text, stays Memo.
        FieldDef def{name, FieldType::Memo, 0};
        if (type == "varchar")
            def = {name, FieldType::Alpha, modifier > 4 ? modifier - 4 : 0};
        else if (type == kDateDomain)
            def.type = FieldType::Date;
        else if (type == kLogicalDomain)
            def.type = FieldType::Logical;
        else if (type == "int8" || type == "int4" || type == "int2")
            def.type = identity ? FieldType::AutoInc : FieldType::Integer;
        m_fields.push_back(def);
        names.push_back(pg::quote(name));
    }
    // Without a primary key no row could be read by key, so the table is refused.
    if (m_key.empty())
        throw EngineError(namingTable(QStringLiteral("Table is damaged: it has no primary index."), m_locator));
    // The key leads the select list; fetch reads it as column 0.
    m_selectList = m_key;
    for (const std::string& n : names)
        m_selectList += ", " + n;
}

// Every statement goes through pg::exec with the locator, so its errors name this table.
pg::Result PgTable::run(const std::string& sql, const pg::Parameters& parameters)
{
    return pg::exec(m_conn, sql, parameters, m_locator);
}

// into must already hold one Value per field. A SQL NULL becomes Null, Alpha and Memo copy their
// text, and every other field is parsed as a decimal integer.
void PgTable::readRow(const PGresult* result, int row, Row& into) const
{
    for (size_t c = 0; c < m_fields.size(); ++c) {
        Value& value = into[c];
        const auto text = pg::cell(result, row, static_cast<int>(c) + 1);
        if (!text) {
            value.kind = Value::Kind::Null;
        } else if (isText(m_fields[c].type)) {
            value.kind = Value::Kind::Text;
            value.text.assign(text->data(), text->size());
        } else {
            value.kind = Value::Kind::Integer;
            std::from_chars(text->data(), text->data() + text->size(), value.number);
        }
    }
}

// Writes result rows into the batch from slot 0 and grows rows and ids only when it has fewer
// slots than results, so a reused batch keeps its earlier allocations. count tells how many slots
// are current and is also returned; types, when given, go to pg::exec as the parameter types.
size_t PgTable::fetch(const std::string& sql, const pg::Parameters& parameters, RowBatch& into,
                      const std::vector<Oid>& types)
{
    const pg::Result result = pg::exec(m_conn, sql, parameters, m_locator, types);
    const int rows = PQntuples(result.get());
    into.count = 0;
    for (int r = 0; r < rows; ++r) {
        if (into.count == into.rows.size()) {
            into.rows.emplace_back(m_fields.size());
            into.ids.push_back(0);
        }
        readRow(result.get(), r, into.rows[into.count]);
        const auto key = pg::cell(result.get(), r, 0);
        // A NULL key leaves the id as 0.
        into.ids[into.count] = 0;
        if (key)
            std::from_chars(key->data(), key->data() + key->size(), into.ids[into.count]);
        ++into.count;
    }
    return into.count;
}

// After starts past key and From at key, each returning up to limit rows in key order. ByKey gives
// at most one row, while First and Last give the lowest and highest key and ignore both key and
// limit. For example, After with key 10 and limit 3 could return keys 11, 12 and 15.
size_t PgTable::read(Read which, qint64 key, size_t limit, RowBatch& into)
{
    const std::string head = "SELECT " + m_selectList + " FROM " + m_qualified;
    const std::string rows = " LIMIT " + std::to_string(limit);
    switch (which) {
    case Read::After:
        return fetch(head + " WHERE " + m_key + " > $1 ORDER BY " + m_key + rows, {std::to_string(key)}, into);
    case Read::From:
        return fetch(head + " WHERE " + m_key + " >= $1 ORDER BY " + m_key + rows, {std::to_string(key)}, into);
    case Read::ByKey:
        return fetch(head + " WHERE " + m_key + " = $1", {std::to_string(key)}, into);
    case Read::Last:
        return fetch(head + " ORDER BY " + m_key + " DESC LIMIT 1", {}, into);
    case Read::First:
        return fetch(head + " ORDER BY " + m_key + " LIMIT 1", {}, into);
    }
    return 0;
}

// Finds the first row in key order whose field matches value. With blank, a text field matches an
// empty string or NULL, any other field only NULL, and value is not used.
size_t PgTable::locate(const FieldDef& def, const Value& value, bool blank, RowBatch& into)
{
    const std::string column = pg::quote(def.name);
    const std::string head = "SELECT " + m_selectList + " FROM " + m_qualified + " WHERE ";
    const std::string tail = " ORDER BY " + m_key + " LIMIT 1";
    if (blank)
        return fetch(head + (isText(def.type) ? "(" + column + " = '' OR " + column + " IS NULL)" : column + " IS NULL")
                         + tail,
                     {}, into);
    // A plain comparison is exact, case and all, and the field's index serves it.
    return fetch(head + column + " = $1" + tail, {parameterOf(value)}, into);
}

qint64 PgTable::count()
{
    const pg::Result result = run("SELECT count(*) FROM " + m_qualified);
    // The count comes back as decimal text in row 0, column 0.
    return std::atoll(PQgetvalue(result.get(), 0, 0));
}

// Sets only the changed fields, binding them as $1..$n in the order of changed, with the key as
// the last parameter. For example, changed {2, 0} gives "c = $1, a = $2 WHERE key = $3". changed
// needs at least one index, or the SET list is empty. Returns whether a row matched, with that row
// as stored left in stored.
bool PgTable::update(qint64 key, const std::vector<size_t>& changed, const Row& values, RowBatch& stored)
{
    std::string sets;
    pg::Parameters parameters;
    for (size_t i : changed) {
        parameters.push_back(parameterOf(values[i]));
        sets += (sets.empty() ? "" : ", ") + pg::quote(m_fields[i].name) + " = $" + std::to_string(parameters.size());
    }
    parameters.push_back(std::to_string(key));
    // The row comes back as stored in the same round trip: a post needs no read after it.
    const bool updated = fetch("UPDATE " + m_qualified + " SET " + sets + " WHERE " + m_key + " = $"
                                   + std::to_string(parameters.size()) + " RETURNING " + m_selectList,
                               parameters, stored)
        > 0;
    // When an identity key field was changed by hand, the sequence is moved to the table's highest
    // key, at least 1, so the next key it draws doesn't collide.
    if (updated && m_keyIsIdentity && m_keyIsField
        && std::find(changed.begin(), changed.end(), static_cast<size_t>(m_keyField)) != changed.end())
        run("SELECT setval(pg_get_serial_sequence($1, $2), GREATEST((SELECT max(" + m_key + ") FROM " + m_qualified
                + "), 1))",
            {m_qualified, m_fields[static_cast<size_t>(m_keyField)].name.toStdString()});
    return updated;
}

// Inserts the changed fields and returns the key the server reports; a key field among them counts
// as given by hand.
qint64 PgTable::insert(const std::vector<size_t>& changed, const Row& values)
{
    std::string names, marks;
    pg::Parameters parameters;
    bool keyGiven = false;
    for (size_t i : changed) {
        parameters.push_back(parameterOf(values[i]));
        names += (names.empty() ? "" : ", ") + pg::quote(m_fields[i].name);
        marks += (marks.empty() ? "$" : ", $") + std::to_string(parameters.size());
        keyGiven = keyGiven || static_cast<int>(i) == m_keyField;
    }
    // An integer key without a sequence takes the next number, as SQLite's rowid does.
    if (!keyGiven && !m_keyIsIdentity) {
        // The key is computed in this same statement as the current maximum plus 1, giving 1 for
        // an empty table.
        names += (names.empty() ? "" : ", ") + m_key;
        marks += (marks.empty() ? "" : ", ") + ("(SELECT COALESCE(max(" + m_key + "), 0) + 1 FROM " + m_qualified + ")");
    }
    // With no columns named, DEFAULT VALUES lets the server fill every column, an identity key
    // included.
    const std::string sql = names.empty()
        ? "INSERT INTO " + m_qualified + " DEFAULT VALUES RETURNING " + m_key
        : "INSERT INTO " + m_qualified + " (" + names + ") VALUES (" + marks + ") RETURNING " + m_key;
    const pg::Result result = run(sql, parameters);
    const qint64 key = std::atoll(PQgetvalue(result.get(), 0, 0));
    // A key given by hand moves the sequence past it, so the next one drawn is free.
    if (keyGiven && m_keyIsIdentity)
        run("SELECT setval(pg_get_serial_sequence($1, $2), GREATEST((SELECT max(" + m_key + ") FROM " + m_qualified
                + "), 1))",
            {m_qualified, m_fields[static_cast<size_t>(m_keyField)].name.toStdString()});
    return key;
}

void PgTable::remove(qint64 key)
{
    // A key that no row has affects no row and raises no error.
    run("DELETE FROM " + m_qualified + " WHERE " + m_key + " = $1", {std::to_string(key)});
}

void PgTable::lockExclusive()
{
    // LOCK TABLE fails outside a transaction, so BEGIN comes first; the lock holds until the
    // transaction ends.
    run("BEGIN");
    // As an exclusive open of a file: nobody else reads or writes meanwhile.
    run("LOCK TABLE " + m_qualified + " IN ACCESS EXCLUSIVE MODE");
}

// Commits the work done under the lock, then opens a new transaction and relocks, so the caller
// keeps the table after each commit.
void PgTable::commitExclusive()
{
    run("COMMIT");
    lockExclusive();
}

void PgTable::restartExclusive()
{
    // The ROLLBACK goes straight to libpq rather than through run, so its outcome raises no error
    // here.
    pg::Result(PQexec(m_conn, "ROLLBACK"));
    lockExclusive();
}

// Reads every row matching where into rows and keys, ordered by orderBy and then by key, so ties
// come in key order. Parameters bind in order as $1.., and the SQL passes through pg::translate
// with the field names before it runs.
void PgTable::select(const QString& where, const QVariantList& parameters, const QString& orderBy,
                     std::vector<Row>& rows, std::vector<qint64>& keys)
{
    QString sql = QStringLiteral("SELECT %1 FROM %2").arg(QString::fromStdString(m_selectList), QString::fromStdString(m_qualified));
    if (!where.isEmpty())
        sql += QStringLiteral(" WHERE ") + where;
    const QString key = QString::fromStdString(m_key);
    sql += QStringLiteral(" ORDER BY ") + (orderBy.isEmpty() ? key : orderBy + QStringLiteral(", ") + key);
    pg::Parameters bound;
    std::vector<Oid> types;
    int index = 1;
    for (const QVariant& p : parameters) {
        bound.push_back(parameterOf(p, index++));
        // A fraction keeps its type; every other value takes the type of the field it meets.
        const bool fraction = p.typeId() == QMetaType::Double || p.typeId() == QMetaType::Float
            || p.typeId() == QMetaType::QDateTime;
        // A QDateTime is bound as a double because queryParameter makes it a day number with the
        // time as its fraction; noon on day 100 is 100.5.
        types.push_back(fraction ? pg::kDoubleType : pg::kInferredType);
    }
    RowBatch batch;
    std::vector<QString> names;
    for (const FieldDef& def : m_fields)
        names.push_back(def.name);
    fetch(pg::translate(sql, names), bound, batch, types);
    // Cut to count so rows and keys hold exactly the rows read.
    batch.rows.resize(batch.count);
    batch.ids.resize(batch.count);
    rows = std::move(batch.rows);
    keys = std::move(batch.ids);
}

bool PgTable::exists(PGconn* conn, const QString& schema, const QString& tableName)
{
    // The schema is passed as the name used in any error.
    const pg::Result result = pg::exec(conn,
        "SELECT 1 FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
        "WHERE n.nspname = $1 AND lower(c.relname) = lower($2) AND c.relkind = 'r'",
        {schema.toStdString(), stem(tableName)}, schema);
    return PQntuples(result.get()) > 0;
}

// Creates the table in one transaction, first making the schema and both domains if they are
// missing. Returns false with nothing changed when a table of that name exists and replace is
// false. With replace, every table whose name matches without case is dropped first. Any failure
// rolls back and rethrows.
bool PgTable::create(PGconn* conn, const QString& locator, const QString& schema, const TableLayout& layout,
                     bool replace)
{
    auto run = [&](const std::string& sql, const pg::Parameters& parameters = {}) {
        return pg::exec(conn, sql, parameters, locator);
    };
    const std::string name = stem(layout.tableName);
    const std::string qualifiedSchema = pg::quote(schema);
    const std::string qualified = qualifiedSchema + "." + pg::quote(QString::fromStdString(name));
    run("BEGIN");
    try {
        // Creators of one table take turns, so "missing" stays true until this one made it.
        run("SELECT pg_advisory_xact_lock(hashtext($1))", {schema.toStdString() + "." + name});
        run("CREATE SCHEMA IF NOT EXISTS " + qualifiedSchema);
        for (const char* domain : {kDateDomain, kLogicalDomain}) {
            const pg::Result found = run("SELECT 1 FROM pg_type t JOIN pg_namespace n ON n.oid = t.typnamespace "
                                         "WHERE n.nspname = $1 AND t.typname = $2",
                                         {schema.toStdString(), std::string(domain)});
            if (PQntuples(found.get()) == 0)
                run("CREATE DOMAIN " + qualifiedSchema + "." + domain + " AS bigint");
        }
        const pg::Result existing = run("SELECT c.relname FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
                                        "WHERE n.nspname = $1 AND lower(c.relname) = lower($2) AND c.relkind = 'r'",
                                        {schema.toStdString(), name});
        if (PQntuples(existing.get()) > 0 && !replace) {
            run("ROLLBACK");
            return false;
        }
        // Drops each match, including names that differ only in case.
        for (int r = 0; r < PQntuples(existing.get()); ++r)
            run("DROP TABLE " + qualifiedSchema + "." + pg::quote(QString::fromUtf8(PQgetvalue(existing.get(), r, 0))));

        QString primaryField;
        // If several indexes are primary, the last one wins.
        for (const IndexDef& index : layout.indexes) {
            if (index.primary)
                primaryField = index.field;
        }
        std::string columns;
        bool keyed = false;
        for (const FieldDef& def : layout.fields) {
            std::string column = pg::quote(def.name) + " " + columnType(def, qualifiedSchema);
            const bool isKey = def.name.compare(primaryField, Qt::CaseInsensitive) == 0;
            // The first AutoInc field becomes an identity primary key. Failing that, an Integer
            // field named by the primary index, matched without case, becomes a plain primary key;
            // a key field of any other type gets no key.
            if (def.type == FieldType::AutoInc && !keyed) {
                column += " GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY";
                keyed = true;
            } else if (isKey && def.type == FieldType::Integer && !keyed) {
                column += " PRIMARY KEY";
                keyed = true;
            }
            columns += (columns.empty() ? "" : ", ") + column;
        }
        // With no key column, the hidden identity column comes first and becomes the key.
        if (!keyed)
            columns = std::string(pg::quote(QString::fromLatin1(kHiddenKey)))
                + " bigint GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY" + (columns.empty() ? "" : ", ") + columns;
        run("CREATE TABLE " + qualified + " (" + columns + ")");
        // Each non-primary index becomes an unnamed single-column index.
        for (const IndexDef& index : layout.indexes) {
            if (!index.primary)
                run("CREATE INDEX ON " + qualified + " (" + pg::quote(index.field) + ")");
        }
        run("COMMIT");
    } catch (...) {
        pg::Result(PQexec(conn, "ROLLBACK")); // fails only on a lost connection, which the server rolls back
        throw;
    }
    return true;
}

} // namespace vigilo::store
