#include "store/server/PgTable.h"

#include "platform/Dates.h"
#include "store/Query.h"

#include <QDateTime>
#include <QRegularExpression>

#include <charconv>
#include <limits>
#include <set>

namespace vigilo::store {

namespace {

const char kDateDomain[] = "vigilo_date";
// The order number a protected table's values are bound to, besides the row's key; lookups need it plain.
const char kOrderField[] = "CIS_ZAK";
const char kLogicalDomain[] = "vigilo_logical";
const char kHiddenKey[] = "rowid";

std::string stem(const QString& tableName)
{
    const qsizetype dot = tableName.lastIndexOf(QLatin1Char('.'));
    return (dot > 0 ? tableName.left(dot) : tableName).toStdString();
}

bool isText(FieldType type)
{
    return type == FieldType::Alpha || type == FieldType::Memo;
}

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

size_t fieldIndex(const std::vector<FieldDef>& fields, const QString& name)
{
    for (size_t i = 0; i < fields.size(); ++i) {
        if (fields[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    throw EngineError(QStringLiteral("Field %1 not found.").arg(name));
}

bool matches(const Value& stored, const Value& wanted, bool blank)
{
    if (blank)
        return stored.kind == Value::Kind::Null || (stored.kind == Value::Kind::Text && stored.text.empty());
    if (stored.kind != wanted.kind)
        return false;
    return stored.kind == Value::Kind::Text ? stored.text == wanted.text : stored.number == wanted.number;
}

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

// Comments that keep what a protected table needs to read back as it was made.
const char kSealedPrefix[] = "vigilo sealed ";
const char kProtectedPrefix[] = "vigilo protected ";
const char* const kTypeWords[] = {"alpha", "logical", "date", "integer", "autoinc", "memo"};

std::string sealedComment(const FieldDef& def)
{
    return kSealedPrefix + std::string(kTypeWords[static_cast<int>(def.type)]) + " " + std::to_string(def.width);
}

// The field's own type and width from its column's comment.
bool sealedField(std::string_view comment, FieldDef& def)
{
    if (!comment.starts_with(kSealedPrefix))
        return false;
    comment.remove_prefix(sizeof kSealedPrefix - 1);
    const size_t blank = comment.find(' ');
    const std::string_view word = comment.substr(0, blank);
    for (int t = 0; t < static_cast<int>(std::size(kTypeWords)); ++t) {
        if (word != kTypeWords[t])
            continue;
        int width = 0;
        if (blank != std::string_view::npos)
            std::from_chars(comment.data() + blank + 1, comment.data() + comment.size(), width);
        def.type = static_cast<FieldType>(t);
        def.width = def.type == FieldType::Alpha ? width : 0;
        return true;
    }
    return false;
}

// An imported field's Paradox origin, in its column's comment; after the
// sealed part when the column is both.
const char kParadoxPrefix[] = "vigilo paradox ";

std::string columnComment(const FieldDef& def, bool sealed)
{
    std::string comment = sealed ? sealedComment(def) : std::string();
    if (def.origin) {
        comment += (comment.empty() ? "" : "; ") + std::string(kParadoxPrefix) + std::to_string(def.origin->type) + " "
            + std::to_string(def.origin->size) + " " + std::to_string(def.origin->codePage)
            + (def.origin->key ? " key" : "");
    }
    return comment;
}

std::string commentValue(const std::string& comment)
{
    return comment.empty() ? std::string("NULL") : "'" + comment + "'";
}

std::optional<ParadoxOrigin> paradoxOrigin(std::string_view comment)
{
    const size_t at = comment.find(kParadoxPrefix);
    if (at == std::string_view::npos)
        return std::nullopt;
    const char* p = comment.data() + at + sizeof kParadoxPrefix - 1;
    const char* end = comment.data() + comment.size();
    ParadoxOrigin origin;
    for (int* number : {&origin.type, &origin.size, &origin.codePage}) {
        while (p < end && *p == ' ')
            ++p;
        p = std::from_chars(p, end, *number).ptr;
    }
    origin.key = std::string_view(p, static_cast<size_t>(end - p)).starts_with(" key");
    return origin;
}

std::string verifierOf(std::string_view tableComment)
{
    // The comment holds the hex digits alone, whatever the server makes of backslashes.
    return tableComment.starts_with(kProtectedPrefix)
        ? "\\x" + std::string(tableComment.substr(sizeof kProtectedPrefix - 1))
        : std::string();
}

// The form's byte is authenticated with the rest: this one is a claim until a key opens it.
PgTable::Protection protectionOfVerifier(const std::string& verifier)
{
    if (verifier.empty())
        return PgTable::Protection::Plain;
    return verifier.starts_with("\\x01") ? PgTable::Protection::Unbound : PgTable::Protection::Bound;
}

// A field as the verifier of a bound table records it: "NAME<tab>alpha 40".
std::string layoutLine(const FieldDef& def)
{
    return def.name.toStdString() + "\t" + sealedComment(def).substr(sizeof kSealedPrefix - 1);
}

// Our domains live in the alias's schema, beside its tables.
std::string columnType(const FieldDef& def, const std::string& schema)
{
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

QString PgTable::locatorOf(const QString& server, const QString& schema, const QString& tableName)
{
    return QStringLiteral("%1/%2/%3").arg(server, schema, QString::fromStdString(stem(tableName)));
}

namespace {

// A table's layout as the catalogue keeps it, one row a column; the table's
// own comment on its first column's row, as a bound table's verifier.
const char kLayoutColumns[] =
    "SELECT c.relname, a.attname, t.typname, a.atttypmod, a.attidentity <> '', "
    "  EXISTS (SELECT 1 FROM pg_index i WHERE i.indrelid = c.oid AND i.indisprimary AND a.attnum = ANY (i.indkey)), "
    "  col_description(c.oid, a.attnum), "
    "  CASE WHEN a.attnum = min(a.attnum) OVER (PARTITION BY c.oid) THEN obj_description(c.oid, 'pg_class') END ";
const char kLayoutSources[] =
    "FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
    "JOIN pg_attribute a ON a.attrelid = c.oid AND a.attnum > 0 AND NOT a.attisdropped "
    "JOIN pg_type t ON t.oid = a.atttypid ";

} // namespace

// The tables' names are a parameter, found at each execution: a name
// resolved once into the statement would outlive a table made anew.
std::string PgTable::layoutsQuery()
{
    return kLayoutColumns + std::string(", m.i ") + kLayoutSources
        + "JOIN unnest($1::text[]) WITH ORDINALITY AS m(name, i) ON c.oid = m.name::regclass ORDER BY m.i, a.attnum";
}

std::string PgTable::textArray(const std::vector<std::string>& items)
{
    std::string literal = "{";
    for (const std::string& item : items) {
        literal += literal.size() > 1 ? ",\"" : "\"";
        for (const char c : item) {
            if (c == '"' || c == '\\')
                literal += '\\';
            literal += c;
        }
        literal += '"';
    }
    return literal + "}";
}

std::vector<PgTable::Layout> PgTable::layoutsOf(const PGresult* result, size_t tables)
{
    std::vector<Layout> layouts(tables, Layout{result, 0, 0});
    const int rows = PQntuples(result);
    for (int r = 0; r < rows;) {
        const size_t i = static_cast<size_t>(std::atoll(PQgetvalue(result, r, 8)) - 1);
        int end = r;
        while (end < rows && std::atoll(PQgetvalue(result, end, 8)) - 1 == static_cast<long long>(i))
            ++end;
        if (i < tables)
            layouts[i] = {result, r, end};
        r = end;
    }
    return layouts;
}

namespace {

// One table's layout, found as a file lookup without case finds it.
std::string layoutSql()
{
    return kLayoutColumns + std::string(kLayoutSources)
        + "WHERE n.nspname = $1 AND lower(c.relname) = lower($2) AND c.relkind = 'r' "
          "ORDER BY c.relname <> $2, c.relname, a.attnum";
}

std::shared_ptr<const PGresult> shared(pg::Result result)
{
    return std::shared_ptr<const PGresult>(result.release(), [](const PGresult* r) { PQclear(const_cast<PGresult*>(r)); });
}

std::string keptName(const pg::Parameters& layoutParameters)
{
    return "layout\n" + layoutParameters[0].value_or("") + "\n" + layoutParameters[1].value_or("");
}

bool sameRows(const PGresult* a, const PGresult* b)
{
    const int rows = PQntuples(a);
    const int columns = PQnfields(a);
    if (rows != PQntuples(b) || columns != PQnfields(b))
        return false;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            if (pg::cell(a, r, c) != pg::cell(b, r, c))
                return false;
        }
    }
    return true;
}

PgTable::Layout whole(const PGresult* result)
{
    return {result, 0, PQntuples(result)};
}

} // namespace

pg::Parameters PgTable::layoutParameters(const QString& schema, const QString& tableName)
{
    return {schema.toStdString(), stem(tableName)};
}

// Kept by the connection for the next handle of the table, which reads it again with its first statement.
std::shared_ptr<const PGresult> PgTable::readLayout(PGconn* conn, const QString& schema, const QString& tableName,
                                                    const QString& locator)
{
    const pg::Parameters parameters = layoutParameters(schema, tableName);
    std::shared_ptr<const PGresult> layout = shared(pg::execPrepared(conn, layoutSql(), parameters, locator));
    pg::keepResult(conn, keptName(parameters), layout);
    return layout;
}

PgTable::PgTable(PGconn* conn, QString locator, const QString& schema, const QString& tableName)
    : m_conn(conn), m_locator(std::move(locator))
{
    const std::shared_ptr<const PGresult> layout = readLayout(conn, schema, tableName, m_locator);
    adopt(whole(layout.get()), schema, tableName);
}

PgTable::PgTable(PGconn* conn, QString locator, const QString& schema, const QString& tableName, Kept)
    : m_conn(conn), m_locator(std::move(locator)), m_layoutParameters(layoutParameters(schema, tableName))
{
    std::shared_ptr<const PGresult> layout = pg::keptResult(conn, keptName(m_layoutParameters));
    // A protected table is unlocked by its layout: a key is never tried on one that may be gone.
    if (!layout || PQntuples(layout.get()) == 0 || !verifierOf(PQgetvalue(layout.get(), 0, 7)).empty()) {
        adopt(whole(readLayout(conn, schema, tableName, m_locator).get()), schema, tableName);
        return;
    }
    try {
        adopt(whole(layout.get()), schema, tableName);
        m_unchecked = layout;
    } catch (const EngineError&) {
        // Damage is named by the table as it is now.
        *this = PgTable(conn, m_locator, schema, tableName);
    }
}

void PgTable::moved(pg::Result layout)
{
    const std::shared_ptr<const PGresult> now = shared(std::move(layout));
    pg::keepResult(m_conn, keptName(m_layoutParameters), now);
    throw LayoutMoved{now};
}

pg::Result PgTable::withLayoutCheck(const std::string& sql, const pg::Parameters& parameters)
{
    auto [layout, result] = pg::execPreparedBoth(m_conn, layoutSql(), m_layoutParameters, sql, parameters, m_locator);
    if (!sameRows(layout.get(), m_unchecked.get())) {
        pg::dropSecond(m_conn, result);
        moved(std::move(layout));
    }
    m_unchecked.reset();
    return pg::finishSecond(m_conn, std::move(result), sql, parameters, m_locator);
}

void PgTable::requireCurrentLayout()
{
    if (!m_unchecked)
        return;
    pg::Result layout = runPrepared(layoutSql(), m_layoutParameters);
    if (!sameRows(layout.get(), m_unchecked.get()))
        moved(std::move(layout));
    m_unchecked.reset();
}

PgTable::PgTable(PGconn* conn, QString locator, const QString& schema, const QString& tableName, const Layout& layout)
    : m_conn(conn), m_locator(std::move(locator))
{
    adopt(layout, schema, tableName);
}

void PgTable::adopt(const Layout& layout, const QString& schema, const QString& tableName)
{
    const PGresult* const columns = layout.result;
    const int first = layout.first;
    const int rows = layout.end;
    if (rows == first)
        throw EngineError(namingTable(QStringLiteral("Table does not exist."), m_locator));
    // Names differing in case alone: the one of this very name, else the first, as a file lookup without case finds.
    const std::string relname = PQgetvalue(columns, first, 0);
    m_schema = pg::quote(schema);
    m_schemaName = schema;
    m_stem = QString::fromStdString(stem(tableName));
    m_qualified = m_schema + "." + pg::quote(QString::fromStdString(relname));
    m_verifier = verifierOf(PQgetvalue(columns, first, 7));
    std::vector<std::string> names;
    for (int r = first; r < rows && relname == PQgetvalue(columns, r, 0); ++r) {
        const QString name = QString::fromUtf8(PQgetvalue(columns, r, 1));
        const std::string_view type = PQgetvalue(columns, r, 2);
        const int modifier = std::atoi(PQgetvalue(columns, r, 3));
        const bool identity = *PQgetvalue(columns, r, 4) == 't';
        const bool primary = *PQgetvalue(columns, r, 5) == 't';
        if (primary) {
            m_key = pg::quote(name);
            m_keyIsIdentity = identity;
        }
        if (name == QLatin1String(kHiddenKey))
            continue;
        if (primary) {
            m_keyIsField = true;
            m_keyField = static_cast<int>(m_fields.size());
        }
        FieldDef def{name, FieldType::Memo, 0};
        if (type == "varchar")
            def = {name, FieldType::Alpha, modifier > 4 ? modifier - 4 : 0};
        else if (type == kDateDomain)
            def.type = FieldType::Date;
        else if (type == kLogicalDomain)
            def.type = FieldType::Logical;
        else if (type == "int8" || type == "int4" || type == "int2")
            def.type = identity ? FieldType::AutoInc : FieldType::Integer;
        const std::string_view comment = PQgetvalue(columns, r, 6);
        const bool sealed = type == "bytea" && sealedField(comment, def);
        // We make bytea columns only to seal a field: one whose comment is
        // gone or unreadable, or a sealed field of another type or in a table
        // not marked protected, would show enciphered bytes as its value.
        if ((type == "bytea" && !sealed) || (type != "bytea" && comment.starts_with(kSealedPrefix))
            || (sealed && m_verifier.empty()))
            layoutChanged(name);
        def.origin = paradoxOrigin(comment);
        m_sealed.push_back(sealed);
        m_fields.push_back(def);
        names.push_back(pg::quote(name));
    }
    if (m_key.empty())
        throw EngineError(namingTable(QStringLiteral("Table is damaged: it has no primary index."), m_locator));
    for (size_t i = 0; i < m_fields.size(); ++i) {
        if (m_fields[i].name.compare(QLatin1String(kOrderField), Qt::CaseInsensitive) == 0 && !m_sealed[i])
            m_orderField = static_cast<int>(i);
    }
    m_selectList = m_key;
    for (const std::string& n : names)
        m_selectList += ", " + n;
}

pg::Result PgTable::run(const std::string& sql, const pg::Parameters& parameters)
{
    return pg::exec(m_conn, sql, parameters, m_locator);
}

pg::Result PgTable::runPrepared(const std::string& sql, const pg::Parameters& parameters)
{
    return pg::execPrepared(m_conn, sql, parameters, m_locator);
}

void PgTable::failedCheck(size_t field) const
{
    throw EngineError(namingTable(
        QStringLiteral("Table is damaged: a value of field %1 fails its check.").arg(m_fields[field].name), m_locator));
}

void PgTable::layoutChanged(const QString& field) const
{
    throw EngineError(namingTable(QStringLiteral("Table is damaged: the layout of field %1 was changed.").arg(field),
                                  m_locator));
}

void PgTable::readPlain(std::optional<std::string_view> text, size_t field, Value& into) const
{
    if (!text) {
        into.kind = Value::Kind::Null;
    } else if (isText(m_fields[field].type)) {
        into.kind = Value::Kind::Text;
        // Into the room the row's last value left: no allocation, and a
        // plainer copy than assign's, which allows for overlapping text.
        into.text.clear();
        into.text.append(text->data(), text->size());
    } else {
        into.kind = Value::Kind::Integer;
        std::from_chars(text->data(), text->data() + text->size(), into.number);
    }
}

void PgTable::readRow(const PGresult* result, int row, Row& into) const
{
    // Only a protected table has sealed fields: a walk of a plain one asks nothing more of each value.
    if (!isProtected()) {
        for (size_t c = 0; c < m_fields.size(); ++c)
            readPlain(pg::cell(result, row, static_cast<int>(c) + 1), c, into[c]);
        return;
    }
    // The row's identity as the server holds it: a value sealed for another row fails.
    pg::ValueCipher::RowIdentity identity;
    Value order;
    if (m_cipher) {
        if (const auto key = pg::cell(result, row, 0))
            std::from_chars(key->data(), key->data() + key->size(), identity.key);
        if (m_orderField >= 0) {
            readPlain(pg::cell(result, row, m_orderField + 1), static_cast<size_t>(m_orderField), order);
            identity.order = &order;
        }
    }
    for (size_t c = 0; c < m_fields.size(); ++c) {
        Value& value = into[c];
        const auto text = pg::cell(result, row, static_cast<int>(c) + 1);
        if (m_sealed[c]) {
            // Every value of the field is sealed, an empty one too: a bare NULL was put there behind our back.
            if (!text || !m_cipher || !m_cipher->open(*text, m_fields[c].name, identity, value))
                failedCheck(c);
        } else {
            readPlain(text, c, value);
        }
    }
}

size_t PgTable::fetch(const std::string& sql, const pg::Parameters& parameters, RowBatch& into,
                      const std::vector<Oid>& types)
{
    const bool typed = std::any_of(types.begin(), types.end(), [](Oid type) { return type != pg::kInferredType; });
    if (typed)
        requireCurrentLayout();
    const pg::Result result = m_unchecked ? withLayoutCheck(sql, parameters)
                                          : pg::execPrepared(m_conn, sql, parameters, m_locator, types);
    const int rows = PQntuples(result.get());
    into.count = 0;
    for (int r = 0; r < rows; ++r) {
        if (into.count == into.rows.size()) {
            into.rows.emplace_back(m_fields.size());
            into.ids.push_back(0);
        }
        readRow(result.get(), r, into.rows[into.count]);
        const auto key = pg::cell(result.get(), r, 0);
        into.ids[into.count] = 0;
        if (key)
            std::from_chars(key->data(), key->data() + key->size(), into.ids[into.count]);
        ++into.count;
    }
    return into.count;
}

// A walk and the locates of an operation repeat a few statements over a
// wide select list: each is built once per layout.
const std::string& PgTable::readSql(Read which, size_t limit)
{
    const auto key = std::pair{static_cast<int>(which), which == Read::After || which == Read::From ? limit : 0};
    if (const auto it = m_reads.find(key); it != m_reads.end())
        return it->second;
    std::string sql = "SELECT " + m_selectList + " FROM " + m_qualified;
    const std::string rows = " LIMIT " + std::to_string(limit);
    switch (which) {
    case Read::After:
        sql += " WHERE " + m_key + " > $1 ORDER BY " + m_key + rows;
        break;
    case Read::From:
        sql += " WHERE " + m_key + " >= $1 ORDER BY " + m_key + rows;
        break;
    case Read::ByKey:
        sql += " WHERE " + m_key + " = $1";
        break;
    case Read::Last:
        sql += " ORDER BY " + m_key + " DESC LIMIT 1";
        break;
    case Read::First:
        sql += " ORDER BY " + m_key + " LIMIT 1";
        break;
    }
    return m_reads.emplace(key, std::move(sql)).first->second;
}

size_t PgTable::read(Read which, qint64 key, size_t limit, RowBatch& into)
{
    const std::string& sql = readSql(which, limit);
    if (which == Read::Last || which == Read::First)
        return fetch(sql, {}, into);
    return fetch(sql, {std::to_string(key)}, into);
}

size_t PgTable::locate(const FieldDef& asked, const Value& value, bool blank, RowBatch& into)
{
    // The field as the table has it, should its layout have changed since the handle was opened.
    const size_t field = fieldIndex(m_fields, asked.name);
    if (m_sealed[field])
        return locateSealed(field, value, blank, into);
    auto it = m_locates.find({field, blank});
    if (it == m_locates.end()) {
        const FieldDef& def = m_fields[field];
        const std::string column = pg::quote(def.name);
        // A plain comparison is exact, case and all, and the field's index serves it.
        const std::string condition = !blank ? column + " = $1"
            : isText(def.type)              ? "(" + column + " = '' OR " + column + " IS NULL)"
                                            : column + " IS NULL";
        it = m_locates
                 .emplace(std::pair{field, blank}, "SELECT " + m_selectList + " FROM " + m_qualified + " WHERE "
                                                       + condition + " ORDER BY " + m_key + " LIMIT 1")
                 .first;
    }
    if (blank)
        return fetch(it->second, {}, into);
    return fetch(it->second, {parameterOf(value)}, into);
}

qint64 PgTable::count()
{
    requireCurrentLayout();
    const pg::Result result = runPrepared("SELECT count(*) FROM " + m_qualified);
    return std::atoll(PQgetvalue(result.get(), 0, 0));
}

// Posts repeat a few sets of changed fields: each set's statement is built
// once (at most kKeptUpdates of them).
const std::string& PgTable::updateSql(const std::vector<size_t>& changed, bool guarded, bool readBack)
{
    auto it = m_updates.find({changed, guarded, readBack});
    if (it != m_updates.end())
        return it->second;
    if (m_updates.size() >= kKeptUpdates)
        m_updates.clear();
    std::string sets;
    size_t parameter = 0;
    for (size_t i : changed)
        sets += (sets.empty() ? "" : ", ") + pg::quote(m_fields[i].name) + " = $" + std::to_string(++parameter);
    std::string where = m_key + " = $" + std::to_string(parameter + 1);
    if (guarded)
        where += " AND " + pg::quote(m_fields[static_cast<size_t>(m_orderField)].name) + " IS NOT DISTINCT FROM $"
            + std::to_string(parameter + 2);
    // The row comes back as stored in the same round trip: a post needs no read after it.
    // Without it the server's count of rows written tells whether the row was there.
    std::string sql = "UPDATE " + m_qualified + " SET " + sets + " WHERE " + where
        + (readBack ? " RETURNING " + m_selectList : std::string());
    return m_updates.emplace(std::tuple{changed, guarded, readBack}, std::move(sql)).first->second;
}

template <typename Work>
auto PgTable::atomically(Work work)
{
    const bool own = PQtransactionStatus(m_conn) == PQTRANS_IDLE;
    if (own)
        run("BEGIN");
    try {
        auto result = work();
        if (own)
            run("COMMIT");
        return result;
    } catch (...) {
        if (own)
            pg::Result(PQexec(m_conn, "ROLLBACK")); // fails only on a lost connection, which the server rolls back
        throw;
    }
}

pg::ValueCipher::RowIdentity PgTable::identityOf(qint64 key, const Row& values) const
{
    return {key, m_orderField >= 0 ? &values[static_cast<size_t>(m_orderField)] : nullptr};
}

bool PgTable::write(qint64 key, const std::vector<size_t>& fields, const Row& values, qint64 sealedKey,
                    const std::optional<Value>& guard, RowBatch* stored)
{
    const pg::ValueCipher::RowIdentity identity = identityOf(sealedKey, values);
    pg::Parameters parameters;
    parameters.reserve(fields.size() + 2);
    for (size_t i : fields)
        parameters.push_back(parameterFor(i, values[i], identity));
    parameters.push_back(std::to_string(key));
    if (guard)
        parameters.push_back(parameterOf(*guard));
    const std::string& sql = updateSql(fields, guard.has_value(), stored != nullptr);
    const bool updated =
        stored ? fetch(sql, parameters, *stored) > 0 : std::atoll(PQcmdTuples(runPrepared(sql, parameters).get())) > 0;
    if (updated && std::find(fields.begin(), fields.end(), static_cast<size_t>(m_keyField)) != fields.end())
        advanceKeySequence();
    return updated;
}

void PgTable::advanceKeySequence()
{
    if (m_keyIsIdentity && m_keyIsField)
        runPrepared("SELECT setval(pg_get_serial_sequence($1, $2), GREATEST((SELECT max(" + m_key + ") FROM " + m_qualified
                + "), 1))",
            {m_qualified, m_fields[static_cast<size_t>(m_keyField)].name.toStdString()});
}

std::vector<size_t> PgTable::sealedFields() const
{
    std::vector<size_t> sealed;
    for (size_t i = 0; i < m_fields.size(); ++i) {
        if (m_sealed[i])
            sealed.push_back(i);
    }
    return sealed;
}

EngineTable::Update PgTable::update(qint64 key, const std::vector<size_t>& changed, const Row& values,
                                    RowBatch& stored)
{
    using Update = EngineTable::Update;
    requireCurrentLayout();
    // Only the changed fields go, and only the key comes back: the server
    // stores a plain value as it is sent.
    if (!isProtected() || std::none_of(m_sealed.begin(), m_sealed.end(), [](bool sealed) { return sealed; }))
        return write(key, changed, values, key, std::nullopt, nullptr) ? Update::WrittenAsSent : Update::RowGone;
    const auto touches = [&](int field) {
        return field >= 0 && std::find(changed.begin(), changed.end(), static_cast<size_t>(field)) != changed.end();
    };
    const auto readBack = [](bool written) { return written ? Update::WrittenAndReadBack : Update::RowGone; };
    const bool sealing = std::any_of(changed.begin(), changed.end(), [&](size_t i) { return m_sealed[i]; });
    if (!sealing && !touches(m_keyField) && !touches(m_orderField))
        return readBack(write(key, changed, values, key, std::nullopt, &stored));
    if (touches(m_keyField) || touches(m_orderField))
        return readBack(rebindRow(key, changed, values, stored));
    // Sealed for the order number the handle read; another user's renumbering since then is caught here.
    const std::optional<Value> guard =
        m_orderField >= 0 ? std::optional<Value>(values[static_cast<size_t>(m_orderField)]) : std::nullopt;
    return readBack(write(key, changed, values, key, guard, &stored) || rebindRow(key, changed, values, stored));
}

bool PgTable::rebindRow(qint64 key, const std::vector<size_t>& changed, const Row& values, RowBatch& stored)
{
    return atomically([&] {
        // The row as stored, each value checked against the identity it has now: a value that
        // fails is never sealed anew for another row. Held until the transaction ends.
        RowBatch current;
        if (fetch("SELECT " + m_selectList + " FROM " + m_qualified + " WHERE " + m_key + " = $1 FOR UPDATE",
                  {std::to_string(key)}, current)
            == 0)
            return false;
        Row row = std::move(current.rows[0]);
        for (size_t i : changed)
            row[i] = values[i];
        std::vector<size_t> fields = sealedFields();
        fields.insert(fields.end(), changed.begin(), changed.end());
        std::sort(fields.begin(), fields.end());
        fields.erase(std::unique(fields.begin(), fields.end()), fields.end());
        const Value* newKey = m_keyField >= 0 ? &row[static_cast<size_t>(m_keyField)] : nullptr;
        const qint64 sealedKey = newKey && newKey->kind == Value::Kind::Integer ? newKey->number : key;
        return write(key, fields, row, sealedKey, std::nullopt, &stored);
    });
}

qint64 PgTable::insert(const std::vector<size_t>& changed, const Row& values, RowBatch& stored)
{
    requireCurrentLayout();
    const std::vector<size_t> sealed = sealedFields();
    // A protected table's empty values are sealed as well, so no field is left bare.
    std::vector<size_t> given = changed;
    for (size_t i : sealed) {
        if (std::find(changed.begin(), changed.end(), i) == changed.end())
            given.push_back(i);
    }
    if (sealed.empty())
        return insertRow(changed, values, std::nullopt, &stored);
    const bool keyGiven = m_keyField >= 0
        && std::find(changed.begin(), changed.end(), static_cast<size_t>(m_keyField)) != changed.end()
        && values[static_cast<size_t>(m_keyField)].kind == Value::Kind::Integer;
    if (keyGiven)
        return insertRow(given, values, values[static_cast<size_t>(m_keyField)].number, &stored);
    // The seal needs the key the server draws: the plain fields go first, the
    // sealed ones into the same row in the same transaction.
    return atomically([&] {
        std::vector<size_t> plain;
        for (size_t i : changed) {
            if (!m_sealed[i])
                plain.push_back(i);
        }
        const qint64 key = insertRow(plain, values, std::nullopt, nullptr);
        write(key, sealed, values, key, std::nullopt, &stored);
        return key;
    });
}

qint64 PgTable::insertRow(const std::vector<size_t>& given, const Row& values, std::optional<qint64> key,
                          RowBatch* stored)
{
    std::string names, marks;
    pg::Parameters parameters;
    bool keyGiven = false;
    const pg::ValueCipher::RowIdentity identity = identityOf(key.value_or(0), values);
    for (size_t i : given) {
        parameters.push_back(parameterFor(i, values[i], identity));
        names += (names.empty() ? "" : ", ") + pg::quote(m_fields[i].name);
        marks += (marks.empty() ? "$" : ", $") + std::to_string(parameters.size());
        keyGiven = keyGiven || static_cast<int>(i) == m_keyField;
    }
    // An integer key without a sequence takes the next number, as SQLite's rowid does.
    if (!keyGiven && !m_keyIsIdentity) {
        names += (names.empty() ? "" : ", ") + m_key;
        marks += (marks.empty() ? "" : ", ") + ("(SELECT COALESCE(max(" + m_key + "), 0) + 1 FROM " + m_qualified + ")");
    }
    // The new row comes back as stored in the same round trip: the handle needs no read after it.
    const std::string returning = " RETURNING " + (stored ? m_selectList : m_key);
    const std::string sql = names.empty()
        ? "INSERT INTO " + m_qualified + " DEFAULT VALUES" + returning
        : "INSERT INTO " + m_qualified + " (" + names + ") VALUES (" + marks + ")" + returning;
    qint64 inserted = 0;
    if (stored) {
        fetch(sql, parameters, *stored);
        inserted = stored->ids[0];
    } else {
        inserted = std::atoll(PQgetvalue(runPrepared(sql, parameters).get(), 0, 0));
    }
    if (keyGiven)
        advanceKeySequence();
    return inserted;
}

void PgTable::remove(qint64 key)
{
    requireCurrentLayout();
    runPrepared("DELETE FROM " + m_qualified + " WHERE " + m_key + " = $1", {std::to_string(key)});
}

std::string PgTable::matching(const FieldDef& def, bool blank, size_t parameter) const
{
    // The server cannot compare enciphered values; the key and the order number are never sealed.
    if (const size_t field = fieldIndex(m_fields, def.name); m_sealed[field])
        searchedBySealed(field);
    const std::string column = pg::quote(def.name);
    return !blank          ? column + " = $" + std::to_string(parameter)
        : isText(def.type) ? "(" + column + " = '' OR " + column + " IS NULL)"
                           : column + " IS NULL";
}

qint64 PgTable::removeWhere(const FieldDef& def, const Value& value, bool blank)
{
    requireCurrentLayout();
    const pg::Result result = runPrepared("DELETE FROM " + m_qualified + " WHERE " + matching(def, blank, 1),
                                          blank ? pg::Parameters{} : pg::Parameters{parameterOf(value)});
    return std::atoll(PQcmdTuples(result.get()));
}

qint64 PgTable::updateWhere(const FieldDef& def, const Value& value, bool blank, const std::vector<size_t>& changed,
                            const Row& values)
{
    requireCurrentLayout();
    const auto condition = [&](size_t parameter) { return matching(def, blank, parameter); };
    const auto touches = [&](int f) {
        return f >= 0 && std::find(changed.begin(), changed.end(), static_cast<size_t>(f)) != changed.end();
    };
    const bool sealing = std::any_of(changed.begin(), changed.end(), [&](size_t i) { return m_sealed[i]; });
    const bool rebinding = !sealedFields().empty() && (touches(m_keyField) || touches(m_orderField));
    if (!sealing && !rebinding) {
        std::string sets;
        pg::Parameters parameters;
        for (size_t i : changed) {
            parameters.push_back(parameterOf(values[i]));
            sets += (sets.empty() ? "" : ", ") + pg::quote(m_fields[i].name) + " = $" + std::to_string(parameters.size());
        }
        if (!blank)
            parameters.push_back(parameterOf(value));
        const pg::Result result = runPrepared(
            "UPDATE " + m_qualified + " SET " + sets + " WHERE " + condition(parameters.size()), parameters);
        const qint64 updated = std::atoll(PQcmdTuples(result.get()));
        if (updated > 0 && touches(m_keyField))
            advanceKeySequence();
        return updated;
    }
    // Each row's sealed values are bound to its own key and order number:
    // the rows are found (and held) first, then written one by one.
    return atomically([&] {
        const pg::Result found =
            run("SELECT " + m_key + (m_orderField >= 0 ? ", " + pg::quote(m_fields[static_cast<size_t>(m_orderField)].name) : "")
                    + " FROM " + m_qualified + " WHERE " + condition(1) + " ORDER BY " + m_key + " FOR UPDATE",
                blank ? pg::Parameters{} : pg::Parameters{parameterOf(value)});
        qint64 updated = 0;
        RowBatch stored;
        Row row = values;
        for (int r = 0; r < PQntuples(found.get()); ++r) {
            const qint64 key = std::atoll(PQgetvalue(found.get(), r, 0));
            if (rebinding) {
                updated += rebindRow(key, changed, values, stored) ? 1 : 0;
                continue;
            }
            if (m_orderField >= 0)
                readPlain(pg::cell(found.get(), r, 1), static_cast<size_t>(m_orderField),
                          row[static_cast<size_t>(m_orderField)]);
            updated += write(key, changed, row, key, std::nullopt, nullptr) ? 1 : 0;
        }
        return updated;
    });
}

// As an exclusive open of a file: nobody else reads or writes meanwhile.
// The statements go in one round trip; the first that fails stops the rest.
void PgTable::lockExclusive(const char* endingBefore)
{
    run(endingBefore + std::string("BEGIN; LOCK TABLE ") + m_qualified + " IN ACCESS EXCLUSIVE MODE");
}

void PgTable::lockExclusive()
{
    lockExclusive("");
}

void PgTable::commitExclusive()
{
    lockExclusive("COMMIT; ");
}

void PgTable::restartExclusive()
{
    lockExclusive("ROLLBACK; ");
}

void PgTable::select(const QString& where, const QVariantList& parameters, const QString& orderBy,
                     std::vector<Row>& rows, std::vector<qint64>& keys)
{
    requirePlain(where + QLatin1Char(' ') + orderBy);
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
        types.push_back(fraction ? pg::kDoubleType : pg::kInferredType);
    }
    RowBatch batch;
    std::vector<QString> names;
    for (const FieldDef& def : m_fields)
        names.push_back(def.name);
    fetch(pg::translate(sql, names), bound, batch, types);
    batch.rows.resize(batch.count);
    batch.ids.resize(batch.count);
    rows = std::move(batch.rows);
    keys = std::move(batch.ids);
}

bool PgTable::exists(PGconn* conn, const QString& schema, const QString& tableName)
{
    return PQntuples(readLayout(conn, schema, tableName, schema).get()) > 0;
}

std::vector<std::optional<std::string>> PgTable::qualifiedNames(
    PGconn* conn, const std::vector<std::pair<QString, QString>>& tables, const QString& locator)
{
    std::vector<std::string> schemas, stems;
    for (const auto& [schema, tableName] : tables) {
        schemas.push_back(schema.toStdString());
        stems.push_back(stem(tableName));
    }
    // Names differing in case alone: the one of this very name, else the first, as the handle's layout read picks.
    const pg::Result result = pg::exec(conn,
        "SELECT DISTINCT ON (m.i) m.i, c.relname "
        "FROM unnest($1::text[], $2::text[]) WITH ORDINALITY AS m(nsp, stem, i) "
        "JOIN pg_namespace n ON n.nspname = m.nsp "
        "JOIN pg_class c ON c.relnamespace = n.oid AND lower(c.relname) = lower(m.stem) AND c.relkind = 'r' "
        "ORDER BY m.i, c.relname <> m.stem, c.relname",
        {textArray(schemas), textArray(stems)}, locator);
    std::vector<std::optional<std::string>> names(tables.size());
    for (int r = 0; r < PQntuples(result.get()); ++r) {
        const size_t i = static_cast<size_t>(std::atoll(PQgetvalue(result.get(), r, 0)) - 1);
        if (i < names.size())
            names[i] = pg::quote(tables[i].first) + "." + pg::quote(QString::fromUtf8(PQgetvalue(result.get(), r, 1)));
    }
    return names;
}

QStringList PgTable::tableNames(PGconn* conn, const QString& schema)
{
    const pg::Result result = pg::exec(conn,
        "SELECT c.relname FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
        "WHERE n.nspname = $1 AND c.relkind = 'r' ORDER BY c.relname",
        {schema.toStdString()}, schema);
    QStringList names;
    for (int r = 0; r < PQntuples(result.get()); ++r)
        names << QString::fromUtf8(PQgetvalue(result.get(), r, 0)) + QStringLiteral(".DB");
    return names;
}

bool PgTable::create(PGconn* conn, const QString& locator, const QString& schema, const TableLayout& layout,
                     bool replace, Within within)
{
    const bool own = within == Within::OwnTransaction;
    auto run = [&](const std::string& sql, const pg::Parameters& parameters = {}) {
        return pg::exec(conn, sql, parameters, locator);
    };
    const std::string name = stem(layout.tableName);
    const std::string qualifiedSchema = pg::quote(schema);
    const std::string qualified = qualifiedSchema + "." + pg::quote(QString::fromStdString(name));
    if (own)
        run("BEGIN");
    try {
        // Creators of one table take turns, so "missing" stays true until this one made it.
        run("SELECT pg_advisory_xact_lock(hashtext($1))", {schema.toStdString() + "." + name});
        // Asked first: making a schema needs a right on the database that a role making tables in it may lack.
        if (PQntuples(run("SELECT 1 FROM pg_namespace WHERE nspname = $1", {schema.toStdString()}).get()) == 0)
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
            if (own)
                run("ROLLBACK");
            return false;
        }
        for (int r = 0; r < PQntuples(existing.get()); ++r)
            run("DROP TABLE " + qualifiedSchema + "." + pg::quote(QString::fromUtf8(PQgetvalue(existing.get(), r, 0))));
        // The connection is the session's: statements other handles prepared
        // over the table replaced would not fit the new one.
        if (PQntuples(existing.get()) > 0)
            pg::forgetPrepared(conn);

        QString primaryField;
        for (const IndexDef& index : layout.indexes) {
            if (index.primary)
                primaryField = index.field;
        }
        std::string columns;
        bool keyed = false;
        for (const FieldDef& def : layout.fields) {
            std::string column = pg::quote(def.name) + " " + columnType(def, qualifiedSchema);
            const bool isKey = def.name.compare(primaryField, Qt::CaseInsensitive) == 0;
            if (def.type == FieldType::AutoInc && !keyed) {
                column += " GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY";
                keyed = true;
            } else if (isKey && def.type == FieldType::Integer && !keyed) {
                column += " PRIMARY KEY";
                keyed = true;
            }
            columns += (columns.empty() ? "" : ", ") + column;
        }
        if (!keyed)
            columns = std::string(pg::quote(QString::fromLatin1(kHiddenKey)))
                + " bigint GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY" + (columns.empty() ? "" : ", ") + columns;
        run("CREATE TABLE " + qualified + " (" + columns + ")");
        for (const FieldDef& def : layout.fields) {
            if (def.origin)
                run("COMMENT ON COLUMN " + qualified + "." + pg::quote(def.name) + " IS "
                    + commentValue(columnComment(def, false)));
        }
        for (const IndexDef& index : layout.indexes) {
            if (!index.primary)
                run("CREATE INDEX ON " + qualified + " (" + pg::quote(index.field) + ")");
        }
        if (own)
            run("COMMIT");
    } catch (...) {
        if (own)
            pg::Result(PQexec(conn, "ROLLBACK")); // fails only on a lost connection, which the server rolls back
        throw;
    }
    return true;
}

pg::Parameter PgTable::parameterFor(size_t field, const Value& value, const pg::ValueCipher::RowIdentity& row) const
{
    if (!m_sealed[field])
        return parameterOf(value);
    if (!m_cipher)
        throw EngineError(namingTable(QStringLiteral("Invalid password or damaged table."), m_locator));
    return m_cipher->seal(value, m_fields[field].name, row);
}

size_t PgTable::locateSealed(size_t field, const Value& value, bool blank, RowBatch& into)
{
    // The server cannot compare enciphered values: the rows come in key order and are compared here.
    constexpr size_t kScanRows = 256;
    const std::string sql = "SELECT " + m_selectList + " FROM " + m_qualified + " WHERE " + m_key + " > $1 ORDER BY "
        + m_key + " LIMIT " + std::to_string(kScanRows);
    RowBatch scan;
    qint64 after = std::numeric_limits<qint64>::min();
    for (;;) {
        const size_t fetched = fetch(sql, {std::to_string(after)}, scan);
        for (size_t r = 0; r < fetched; ++r) {
            if (!matches(scan.rows[r][field], value, blank))
                continue;
            if (into.rows.empty()) {
                into.rows.emplace_back(m_fields.size());
                into.ids.push_back(0);
            }
            std::swap(into.rows[0], scan.rows[r]);
            into.ids[0] = scan.ids[r];
            return into.count = 1;
        }
        if (fetched < kScanRows)
            return into.count = 0;
        after = scan.ids[fetched - 1];
    }
}

void PgTable::searchedBySealed(size_t field) const
{
    throw EngineError(namingTable(
        QStringLiteral("A protected table on a database server cannot be searched or sorted by field %1.")
            .arg(m_fields[field].name),
        m_locator));
}

void PgTable::requirePlain(const QString& sql) const
{
    for (size_t i = 0; i < m_fields.size(); ++i) {
        if (!m_sealed[i])
            continue;
        const QRegularExpression name(QStringLiteral("\\b%1\\b").arg(QRegularExpression::escape(m_fields[i].name)),
                                      QRegularExpression::CaseInsensitiveOption);
        if (name.match(sql).hasMatch())
            searchedBySealed(i);
    }
}

bool PgTable::unlock(const QByteArray& key)
{
    auto cipher = std::make_unique<pg::ValueCipher>(key, m_schemaName, m_stem);
    const std::optional<std::string> recorded = cipher->adopt(m_verifier);
    if (!recorded)
        return false;
    if (cipher->form() == pg::ValueCipher::Form::Bound)
        requireRecordedLayout(*recorded);
    m_cipher = std::move(cipher);
    return true;
}

std::string PgTable::sealedLayout() const
{
    std::string layout;
    for (size_t i : sealedFields())
        layout += layoutLine(m_fields[i]) + "\n";
    return layout;
}

// The sealed fields as the table's verifier, which nobody without the key
// can make, records them: a column made plain, retyped or described anew
// behind our back is named.
void PgTable::requireRecordedLayout(const std::string& recorded) const
{
    std::map<QString, std::string> expected;
    for (const QString& line : QString::fromStdString(recorded).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        expected.emplace(line.section(QLatin1Char('\t'), 0, 0), line.toStdString());
    for (size_t i = 0; i < m_fields.size(); ++i) {
        const auto found = expected.find(m_fields[i].name);
        if (found == expected.end() ? m_sealed[i] : !m_sealed[i] || found->second != layoutLine(m_fields[i]))
            layoutChanged(m_fields[i].name);
        if (found != expected.end())
            expected.erase(found);
    }
    if (!expected.empty())
        layoutChanged(expected.begin()->first);
}

// What a first protection seals: every field but the key, the order number
// and the indexed fields, which lookups need plain.
std::vector<bool> PgTable::personalFields()
{
    std::set<QString> plain{QString::fromLatin1(kOrderField), QStringLiteral("PORADI")};
    const pg::Result indexed = run("SELECT a.attname FROM pg_index i JOIN pg_attribute a ON a.attrelid = i.indrelid "
                                   "AND a.attnum = ANY (i.indkey) WHERE i.indrelid = $1::regclass",
                                   {m_qualified});
    for (int r = 0; r < PQntuples(indexed.get()); ++r)
        plain.insert(QString::fromUtf8(PQgetvalue(indexed.get(), r, 0)).toUpper());
    std::vector<bool> seal(m_fields.size());
    for (size_t i = 0; i < m_fields.size(); ++i)
        seal[i] = static_cast<int>(i) != m_keyField && m_fields[i].type != FieldType::AutoInc
            && !plain.contains(m_fields[i].name.toUpper());
    return seal;
}

std::vector<bool> PgTable::fieldsToSeal(const pg::ValueCipher* next)
{
    if (!next)
        return std::vector<bool>(m_fields.size(), false);
    if (!isProtected())
        return personalFields();
    // An unbound table records no layout: before its values are bound, a
    // field it would have sealed that is plain now was changed behind our back.
    if (m_cipher && m_cipher->form() == pg::ValueCipher::Form::Unbound) {
        const std::vector<bool> personal = personalFields();
        for (size_t i = 0; i < m_fields.size(); ++i) {
            if (personal[i] && !m_sealed[i])
                layoutChanged(m_fields[i].name);
        }
    }
    return m_sealed;
}

std::string PgTable::retype(size_t field, bool sealed) const
{
    return "ALTER COLUMN " + pg::quote(m_fields[field].name) + " TYPE "
        + (sealed ? std::string("bytea") : columnType(m_fields[field], m_schema)) + " USING NULL";
}

void PgTable::restructure(const QByteArray& key, Within within)
{
    restructure(key.isEmpty() ? nullptr : std::make_unique<pg::ValueCipher>(key, m_schemaName, m_stem), within);
}

void PgTable::bindToRows(Within within)
{
    if (!m_cipher || m_cipher->form() == pg::ValueCipher::Form::Bound)
        return;
    restructure(m_cipher->bound(), within);
}

void PgTable::restructure(std::unique_ptr<pg::ValueCipher> next, Within within)
{
    const bool own = within == Within::OwnTransaction;
    const std::vector<bool> wasSealed = m_sealed;
    const std::string oldVerifier = m_verifier;
    std::unique_ptr<pg::ValueCipher> oldCipher;
    try {
        const std::vector<bool> seal = fieldsToSeal(next.get());
        // Every row as it reads now, before its columns change type.
        RowBatch all;
        fetch("SELECT " + m_selectList + " FROM " + m_qualified + " ORDER BY " + m_key, {}, all);
        std::string alter;
        std::vector<size_t> rewritten;
        for (size_t i = 0; i < m_fields.size(); ++i) {
            if (seal[i] || wasSealed[i])
                rewritten.push_back(i);
            if (seal[i] != wasSealed[i])
                alter += (alter.empty() ? "" : ", ") + retype(i, seal[i]);
        }
        // Enciphered, even an empty value takes 29 bytes: a row of Prijeti is
        // some 6 kB, which the server would otherwise move out of line field by
        // field, making every read several times slower. A page holds it whole.
        if (!alter.empty()) {
            run("ALTER TABLE " + m_qualified + " " + alter
                + (next ? ", SET (toast_tuple_target = 8160)" : ", RESET (toast_tuple_target)"));
            pg::forgetPrepared(m_conn);
        }
        m_sealed = seal;
        oldCipher = std::exchange(m_cipher, std::move(next));
        if (!rewritten.empty()) {
            RowBatch stored;
            for (size_t r = 0; r < all.count; ++r)
                update(all.ids[r], rewritten, all.rows[r], stored);
        }
        for (size_t i = 0; i < m_fields.size(); ++i) {
            if (seal[i] != wasSealed[i])
                run("COMMENT ON COLUMN " + m_qualified + "." + pg::quote(m_fields[i].name) + " IS "
                    + commentValue(columnComment(m_fields[i], seal[i])));
        }
        m_verifier = m_cipher ? m_cipher->verifier(sealedLayout()) : std::string();
        run("COMMENT ON TABLE " + m_qualified + " IS "
            + (m_cipher ? "'" + std::string(kProtectedPrefix) + m_verifier.substr(2) + "'" : std::string("NULL")));
        if (own)
            run("COMMIT");
    } catch (...) {
        if (own)
            pg::Result(PQexec(m_conn, "ROLLBACK"));
        // Statements prepared over the altered columns would not fit those the rollback restored.
        pg::forgetPrepared(m_conn);
        m_sealed = wasSealed;
        m_verifier = oldVerifier;
        if (oldCipher)
            m_cipher = std::move(oldCipher);
        throw;
    }
}

bool PgTable::isBound() const
{
    if (m_cipher)
        return m_cipher->form() == pg::ValueCipher::Form::Bound;
    return protectionOfVerifier(m_verifier) == Protection::Bound;
}

std::optional<PgTable::Protection> PgTable::protectionOf(PGconn* conn, const QString& schema, const QString& tableName)
{
    const pg::Result result = pg::exec(conn,
        "SELECT obj_description(c.oid, 'pg_class') FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
        "WHERE n.nspname = $1 AND lower(c.relname) = lower($2) AND c.relkind = 'r' ORDER BY c.relname <> $2, c.relname "
        "LIMIT 1",
        {schema.toStdString(), stem(tableName)}, schema);
    if (PQntuples(result.get()) == 0)
        return std::nullopt;
    return protectionOfVerifier(verifierOf(PQgetvalue(result.get(), 0, 0)));
}

} // namespace vigilo::store
