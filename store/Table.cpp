#include "store/Table.h"

#include "platform/Paths.h"
#include "platform/SafeFiles.h"
#include "store/Transaction.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <limits>

#include <unistd.h>

namespace vigilo::store {
namespace {

constexpr int kBatchRows = 256;

QString declaredType(const FieldDef& def)
{
    switch (def.type) {
    case FieldType::Alpha:
        return QStringLiteral("VARCHAR(%1)").arg(def.width);
    case FieldType::Logical:
        return QStringLiteral("BOOLEAN");
    case FieldType::Date:
        return QStringLiteral("DATE");
    case FieldType::Integer:
    case FieldType::AutoInc:
        return QStringLiteral("INTEGER");
    case FieldType::Memo:
        return QStringLiteral("TEXT");
    }
    return QStringLiteral("TEXT");
}

FieldDef fieldFromDeclaration(const QString& name, const QString& type, bool autoinc)
{
    static const QRegularExpression varchar(QStringLiteral("^VARCHAR\\((\\d+)\\)$"),
                                            QRegularExpression::CaseInsensitiveOption);
    const auto m = varchar.match(type.trimmed());
    if (m.hasMatch())
        return {name, FieldType::Alpha, m.captured(1).toInt()};
    const QString t = type.trimmed().toUpper();
    if (t == QLatin1String("BOOLEAN"))
        return {name, FieldType::Logical, 0};
    if (t == QLatin1String("DATE"))
        return {name, FieldType::Date, 0};
    if (t == QLatin1String("INTEGER"))
        return {name, autoinc ? FieldType::AutoInc : FieldType::Integer, 0};
    return {name, FieldType::Memo, 0};
}

// The Paradox origins of an imported table's fields live in a table of their
// own in the same file, so the table's columns stay as every reader knows them.
const QString kOriginTable = QStringLiteral("vigilo_paradox_origin");

void createOrigins(sqlite3* db, const std::vector<FieldDef>& fields)
{
    if (std::none_of(fields.begin(), fields.end(), [](const FieldDef& f) { return f.origin.has_value(); }))
        return;
    exec(db, QStringLiteral("CREATE TABLE %1 (field TEXT PRIMARY KEY, type INTEGER NOT NULL, size INTEGER NOT NULL, "
                            "code_page INTEGER NOT NULL, key INTEGER NOT NULL)")
                 .arg(quoteIdentifier(kOriginTable)));
    Statement insert(db, QStringLiteral("INSERT INTO %1 VALUES (?, ?, ?, ?, ?)").arg(quoteIdentifier(kOriginTable)));
    for (const FieldDef& f : fields) {
        if (!f.origin)
            continue;
        insert.bindText(1, f.name);
        insert.bindInt(2, f.origin->type);
        insert.bindInt(3, f.origin->size);
        insert.bindInt(4, f.origin->codePage);
        insert.bindInt(5, f.origin->key ? 1 : 0);
        insert.step();
        insert.reset();
    }
}

// A stored number that does not fit an int reads as 0, which no check passes.
int storedInt(sqlite3_stmt* statement, int column)
{
    const qint64 v = sqlite3_column_int64(statement, column);
    return v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max() ? 0 : static_cast<int>(v);
}

void readOrigins(sqlite3* db, const QString& schemaPrefix, std::vector<FieldDef>& defs)
{
    Statement rows(db, QStringLiteral("SELECT field, type, size, code_page, key FROM %1%2")
                           .arg(schemaPrefix, quoteIdentifier(kOriginTable)));
    while (rows.step()) {
        const auto* field = reinterpret_cast<const char*>(sqlite3_column_text(rows.get(), 0));
        const QString name = QString::fromUtf8(field ? field : "");
        for (FieldDef& def : defs) {
            if (def.name == name)
                def.origin = ParadoxOrigin{storedInt(rows.get(), 1), storedInt(rows.get(), 2), storedInt(rows.get(), 3),
                                           sqlite3_column_int64(rows.get(), 4) != 0};
        }
    }
}

bool isTextField(const FieldDef& def)
{
    return def.type == FieldType::Alpha || def.type == FieldType::Memo;
}

QString sqlTableName(const QString& tableName)
{
    return QFileInfo(tableName).completeBaseName();
}

bool syncPath(const QString& path, int flags)
{
    const int fd = ::open(QFile::encodeName(path).constData(), flags | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

// The scratch file reaches the disk before its name replaces the table's,
// and the rename before the caller goes on.
void moveInWhole(const QString& scratch, const QString& target)
{
    if (!syncPath(scratch, O_RDONLY))
        throw EngineError(QStringLiteral("Cannot write table %1").arg(target));
    QFile::remove(target + QStringLiteral("-journal"));
    if (std::rename(QFile::encodeName(scratch).constData(), QFile::encodeName(target).constData()) != 0)
        throw EngineError(QStringLiteral("Cannot replace table %1").arg(target));
    syncPath(QFileInfo(target).absolutePath(), O_RDONLY | O_DIRECTORY);
}

void bindValue(Statement& statement, int index, const Value& value)
{
    switch (value.kind) {
    case Value::Kind::Null:
        statement.bindNull(index);
        break;
    case Value::Kind::Integer:
        statement.bindInt(index, value.number);
        break;
    case Value::Kind::Text:
        statement.bindText(index, std::string_view(value.text));
        break;
    }
}

} // namespace

Table::Table(Session& session, QString alias, QString tableName)
    : m_session(session), m_alias(std::move(alias)), m_tableName(std::move(tableName))
{
}

Table::Table(Transaction& transaction, QString alias, QString tableName)
    : m_session(transaction.session()), m_transaction(&transaction), m_alias(std::move(alias)),
      m_tableName(std::move(tableName))
{
}

Table::~Table() = default;

void Table::setAlias(const QString& alias)
{
    if (isOpen() && alias != m_alias)
        close();
    m_alias = alias;
}

void Table::setTableName(const QString& tableName)
{
    if (isOpen() && tableName != m_tableName)
        close();
    m_tableName = tableName;
}

QString Table::path() const
{
    if (m_session.isOnServer(m_alias))
        return m_session.serverTableLocator(m_alias, m_tableName);
    if (m_transaction) {
        const QString attached = m_transaction->pathOf(m_alias, m_tableName);
        if (!attached.isEmpty())
            return attached;
    }
    return m_session.tablePath(m_alias, m_tableName);
}

bool Table::exists() const
{
    if (m_session.isOnServer(m_alias)) {
        if (m_transaction)
            return !m_transaction->schemaOf(m_alias, m_tableName).isEmpty();
        const pg::Lease conn = m_session.sharedServer(m_alias);
        return PgTable::exists(conn.get(), m_session.schemaOf(m_alias), m_tableName);
    }
    return QFileInfo::exists(path());
}

void Table::open()
{
    if (isOpen())
        return;
    openConnection(false);
}

void Table::openExclusive()
{
    if (isOpen() && m_exclusive)
        return;
    close();
    openConnection(true);
}

void Table::openConnection(bool exclusive)
{
    m_path = path();
    if (m_session.isOnServer(m_alias)) {
        openOnServer(exclusive);
        return;
    }
    if (m_transaction) {
        // The transaction holds every member's write lock already.
        m_schema = m_transaction->schemaOf(m_alias, m_tableName);
        if (m_schema.isEmpty() || !m_transaction->isActive())
            throw EngineError(namingTable(QStringLiteral("Table does not exist."), m_path));
        m_conn = m_transaction->connection();
    } else {
        Connection db = m_session.open(m_path);
        if (exclusive) {
            try {
                exec(db.get(), QStringLiteral("PRAGMA locking_mode=EXCLUSIVE"));
                exec(db.get(), QStringLiteral("BEGIN EXCLUSIVE"));
                exec(db.get(), QStringLiteral("COMMIT"));
            } catch (const EngineError& e) {
                // Which table another user holds is what the message must tell.
                throw EngineError(namingTable(e.message(), m_path));
            }
        }
        m_db = std::move(db);
        m_conn = m_db.get();
        m_schema.clear();
    }
    m_exclusive = exclusive;
    try {
        readSchema();
        m_state = State::Browse;
        first();
    } catch (...) {
        close();
        throw;
    }
}

void Table::openOnServer(bool exclusive)
{
    PGconn* conn = nullptr;
    if (m_transaction) {
        conn = m_transaction->serverConnection(m_alias, m_tableName);
        if (!conn || !m_transaction->isActive())
            throw EngineError(namingTable(QStringLiteral("Table does not exist."), m_path));
    } else {
        m_server = exclusive ? m_session.ownServer(m_alias) : m_session.sharedServer(m_alias);
        conn = m_server.get();
    }
    try {
        m_pg = std::make_unique<PgTable>(conn, m_path, m_session.schemaOf(m_alias), m_tableName);
        if (m_pg->isProtected())
            m_session.keyThatFits(m_tableName, m_path, [this](const QByteArray& key) { return m_pg->unlock(key); });
        // Inside a transaction its locks keep others out already.
        if (exclusive && !m_transaction)
            m_pg->lockExclusive();
        m_columns = std::make_unique<Columns>(m_pg->fields());
        m_rowidColumn = m_pg->keyField();
        m_exclusive = exclusive;
        m_state = State::Browse;
        first();
    } catch (...) {
        close();
        throw;
    }
}

PGconn* Table::serverConnection() const
{
    return m_server ? m_server.get() : nullptr;
}

void Table::readSchema()
{
    QString createSql;
    bool hasOrigins = false;
    m_sqlName.clear();
    {
        Statement find(m_conn, QStringLiteral(
            "SELECT name, sql FROM %1sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite_%' ORDER BY rowid")
                                   .arg(schemaPrefix()));
        while (find.step()) {
            const QString name = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(find.get(), 0)));
            if (name == kOriginTable) {
                hasOrigins = true;
            } else if (m_sqlName.isEmpty()) {
                m_sqlName = name;
                createSql = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(find.get(), 1)));
            }
        }
        if (m_sqlName.isEmpty())
            throw EngineError(namingTable(QStringLiteral("Table is damaged: it holds no table."), m_path));
    }
    m_qualifiedName = schemaPrefix() + quoteIdentifier(m_sqlName);
    const bool hasAutoinc = createSql.contains(QLatin1String("AUTOINCREMENT"), Qt::CaseInsensitive);
    std::vector<FieldDef> defs;
    Statement info(m_conn, QStringLiteral("PRAGMA %1table_info(%2)").arg(schemaPrefix(), quoteIdentifier(m_sqlName)));
    QStringList names;
    int keyColumns = 0;
    m_rowidColumn = -1;
    while (info.step()) {
        const QString name = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(info.get(), 1)));
        const auto* typeText = reinterpret_cast<const char*>(sqlite3_column_text(info.get(), 2));
        const QString type = QString::fromUtf8(typeText ? typeText : "");
        const bool pk = sqlite3_column_int(info.get(), 5) != 0;
        if (pk) {
            ++keyColumns;
            // A lone INTEGER PRIMARY KEY is the rowid itself.
            if (type.compare(QLatin1String("INTEGER"), Qt::CaseInsensitive) == 0)
                m_rowidColumn = static_cast<int>(defs.size());
        }
        defs.push_back(fieldFromDeclaration(name, type, pk && hasAutoinc));
        names << quoteIdentifier(name);
    }
    if (keyColumns != 1)
        m_rowidColumn = -1;
    if (hasOrigins)
        readOrigins(m_conn, schemaPrefix(), defs);
    m_columns = std::make_unique<Columns>(std::move(defs));
    m_selectList = QStringLiteral("rowid, ") + names.join(QStringLiteral(", "));
    for (Statement& statement : m_reads)
        statement = Statement();
}

// Prepared when first used: a wide table's statements cost more to prepare
// than most opens (a locate and a post) take in all.
Statement& Table::reading(Read which)
{
    Statement& statement = m_reads[static_cast<size_t>(which)];
    if (statement)
        return statement;
    const QString batch = QStringLiteral("SELECT %1 FROM %2 WHERE rowid %3 ? ORDER BY rowid LIMIT %4");
    QString sql;
    switch (which) {
    case Read::BatchAfter:
        sql = batch.arg(m_selectList, m_qualifiedName, QStringLiteral(">")).arg(kBatchRows);
        break;
    case Read::BatchFrom:
        sql = batch.arg(m_selectList, m_qualifiedName, QStringLiteral(">=")).arg(kBatchRows);
        break;
    case Read::ByRowid:
        sql = QStringLiteral("SELECT %1 FROM %2 WHERE rowid = ?").arg(m_selectList, m_qualifiedName);
        break;
    case Read::Last:
        sql = QStringLiteral("SELECT %1 FROM %2 ORDER BY rowid DESC LIMIT 1").arg(m_selectList, m_qualifiedName);
        break;
    case Read::First:
        sql = QStringLiteral("SELECT %1 FROM %2 ORDER BY rowid LIMIT 1").arg(m_selectList, m_qualifiedName);
        break;
    }
    statement = Statement(m_conn, sql);
    return statement;
}

void Table::close()
{
    m_locates.clear();
    m_updates.clear();
    for (Statement& statement : m_reads)
        statement = Statement();
    m_db.reset();
    m_conn = nullptr;
    m_pg.reset();
    m_server.reset(); // ends an exclusive handle's transaction, whose writes are committed
    m_columns.reset();
    m_batch = Batch();
    m_spare = Batch();
    m_buffer.clear();
    m_dirty.clear();
    m_state = State::Closed;
    m_exclusive = false;
    m_eof = true;
}

QString Table::schemaPrefix() const
{
    return m_schema.isEmpty() ? QString() : quoteIdentifier(m_schema) + QLatin1Char('.');
}

// Engine messages of a statement name no table; the user is to know which one.
[[noreturn]] void Table::rethrowWithPath(const EngineError& error) const
{
    throw EngineError(namingTable(error.message(), m_path));
}

void Table::requireOpen() const
{
    if (m_state == State::Closed)
        throw EngineError(QStringLiteral("Cannot perform this operation on a closed table: %1").arg(m_tableName));
}

void Table::requireEditing() const
{
    if (m_state != State::Edit && m_state != State::Insert)
        throw EngineError(QStringLiteral("Table %1 is not in edit or insert mode.").arg(m_tableName));
}

size_t Table::fetch(Statement& statement, Batch& into)
{
    try {
        return fetchRows(statement, into);
    } catch (const EngineError& error) {
        statement.reset();
        rethrowWithPath(error);
    }
}

size_t Table::fetchRows(Statement& statement, Batch& into)
{
    sqlite3_stmt* stmt = statement.get();
    const size_t columns = static_cast<size_t>(m_columns->size());
    into.count = 0;
    while (statement.step()) {
        if (into.count == into.rows.size()) {
            into.rows.emplace_back(columns);
            into.ids.push_back(0);
        }
        Row& row = into.rows[into.count];
        for (size_t c = 0; c < columns; ++c)
            readColumn(stmt, static_cast<int>(c) + 1, row[c]);
        into.ids[into.count] = sqlite3_column_int64(stmt, 0);
        ++into.count;
    }
    statement.reset();
    return into.count;
}

// Replaces the batch when the statement gives rows; otherwise the cursor
// stays on the row it had.
bool Table::load(Statement& statement, bool reachesEndWhenShort)
{
    return adopt(fetch(statement, m_spare), reachesEndWhenShort);
}

bool Table::loadFromServer(PgTable::Read which, qint64 key, bool reachesEndWhenShort)
{
    const bool batch = which == PgTable::Read::After || which == PgTable::Read::From;
    return adopt(m_pg->read(which, key, batch ? kBatchRows : 1, m_spare), reachesEndWhenShort);
}

bool Table::adopt(size_t fetched, bool reachesEndWhenShort)
{
    if (fetched == 0)
        return false;
    std::swap(m_batch, m_spare);
    m_pos = 0;
    m_batchReachesEnd = reachesEndWhenShort && m_batch.count < static_cast<size_t>(kBatchRows);
    return true;
}

bool Table::loadFrom(qint64 rowid, bool inclusive)
{
    if (m_pg)
        return loadFromServer(inclusive ? PgTable::Read::From : PgTable::Read::After, rowid, true);
    Statement& statement = reading(inclusive ? Read::BatchFrom : Read::BatchAfter);
    statement.bindInt(1, rowid);
    return load(statement, true);
}

void Table::rereadCurrent()
{
    if (m_pg) {
        if (m_pg->read(PgTable::Read::ByKey, currentRowid(), 1, m_spare) > 0)
            std::swap(m_batch.rows[m_pos], m_spare.rows[0]);
        return;
    }
    Statement& byRowid = reading(Read::ByRowid);
    byRowid.bindInt(1, currentRowid());
    if (byRowid.step()) {
        Row& row = m_batch.rows[m_pos];
        for (size_t c = 0; c < row.size(); ++c)
            readColumn(byRowid.get(), static_cast<int>(c) + 1, row[c]);
    }
    byRowid.reset();
}

Statement& Table::locateStatement(const FieldDef& def, bool emptyValue)
{
    const QString key = def.name + (emptyValue ? QStringLiteral("|empty") : QString());
    auto it = m_locates.find(key);
    if (it != m_locates.end())
        return it->second;
    const QString column = quoteIdentifier(def.name);
    QString where;
    if (emptyValue)
        // An empty value (bound as "") finds a blank field: NULL, or an empty text.
        where = QStringLiteral("(%1 = ?1 OR %1 IS NULL)").arg(column);
    else if (!isTextField(def))
        where = QStringLiteral("%1 = ?1").arg(column);
    else
        // The first term lets the case-insensitive index serve; the second keeps the match exact.
        where = QStringLiteral("%1 = ?1 COLLATE NOCASE AND %1 = ?1").arg(column);
    Statement statement(m_conn, QStringLiteral("SELECT %1 FROM %2 WHERE %3 ORDER BY rowid LIMIT 1")
                                         .arg(m_selectList, m_qualifiedName, where));
    return m_locates.emplace(key, std::move(statement)).first->second;
}

// Posts repeat a few sets of changed fields: each set's UPDATE is prepared
// once. Past kKeptUpdates sets the kept ones go, so a handle that changes
// every field in turn holds no more than a few.
Statement& Table::updateStatement(const std::vector<size_t>& changed, const QStringList& names)
{
    auto it = m_updates.find(changed);
    if (it != m_updates.end())
        return it->second;
    if (m_updates.size() >= kKeptUpdates)
        m_updates.clear();
    QStringList sets;
    for (const QString& n : names)
        sets << n + QStringLiteral(" = ?");
    Statement update(m_conn, QStringLiteral("UPDATE %1 SET %2 WHERE rowid = ?")
                                 .arg(m_qualifiedName, sets.join(QStringLiteral(", "))));
    return m_updates.emplace(changed, std::move(update)).first->second;
}

void Table::first()
{
    requireOpen();
    cancel();
    forgetRows();
    // Most opens only locate or append: the first row alone is read, the
    // batches follow when the cursor walks on.
    m_eof = !(m_pg ? loadFromServer(PgTable::Read::First, 0, false) : load(reading(Read::First), false));
}

void Table::next()
{
    requireOpen();
    cancel();
    if (m_eof)
        return;
    if (m_pos + 1 < m_batch.count) {
        ++m_pos;
        return;
    }
    if (m_batchReachesEnd || !loadFrom(currentRowid(), false))
        m_eof = true;
}

void Table::last()
{
    requireOpen();
    cancel();
    forgetRows(); // a table emptied meanwhile has no last row
    const bool found = m_pg ? loadFromServer(PgTable::Read::Last, 0, true) : load(reading(Read::Last), true);
    m_batchReachesEnd = true;
    m_eof = !found;
}

qint64 Table::recordCount()
{
    requireOpen();
    if (m_pg)
        return m_pg->count();
    try {
        Statement count(m_conn, QStringLiteral("SELECT count(*) FROM %1").arg(m_qualifiedName));
        count.step();
        return sqlite3_column_int64(count.get(), 0);
    } catch (const EngineError& error) {
        rethrowWithPath(error);
    }
}

void Table::refresh()
{
    requireOpen();
    cancel();
    if (!hasRow()) {
        first();
        return;
    }
    const qint64 rowid = currentRowid();
    if (loadFrom(rowid, true) && m_batch.ids[0] == rowid)
        m_eof = false; // rows appended meanwhile may follow
    else
        positionAfterDelete(rowid);
}

bool Table::locate(const QString& field, const QString& value)
{
    requireOpen();
    const FieldDef& def = m_columns->defs()[static_cast<size_t>(m_columns->require(field))];
    // A text value is matched whole, never cut to the field's width.
    const Value key = isTextField(def) ? Convert::fromText(FieldDef{def.name, FieldType::Memo, 0}, value)
                                       : Convert::fromText(def, value);
    return locateKey(def, key);
}

bool Table::locate(const QString& field, qint64 value)
{
    requireOpen();
    const FieldDef& def = m_columns->defs()[static_cast<size_t>(m_columns->require(field))];
    if (isTextField(def))
        return locate(field, QString::number(value));
    return locateKey(def, Convert::fromInteger(def, value));
}

bool Table::locateKey(const FieldDef& def, const Value& key)
{
    cancel();
    const bool blank = key.kind == Value::Kind::Null || (key.kind == Value::Kind::Text && key.text.empty());
    if (m_pg) {
        const bool found = adopt(m_pg->locate(def, key, blank, m_spare), false);
        if (found)
            m_eof = false;
        return found;
    }
    Statement& statement = locateStatement(def, blank);
    if (blank)
        statement.bindText(1, std::string_view());
    else
        bindValue(statement, 1, key);
    const bool found = load(statement, false);
    if (found)
        m_eof = false;
    return found;
}

// Before a move reads: should the read fail, the cursor is on no row, at the end.
void Table::forgetRows()
{
    m_batch.count = 0;
    m_eof = true;
}

qint64 Table::currentRowid() const
{
    return hasRow() ? m_batch.ids[m_pos] : 0;
}

const Row* Table::currentRow() const
{
    if (m_state == State::Edit || m_state == State::Insert)
        return &m_buffer;
    if (!hasRow())
        return nullptr;
    return &m_batch.rows[m_pos];
}

const Columns& Table::columns() const
{
    requireOpen();
    return *m_columns;
}

void Table::edit()
{
    requireOpen();
    if (m_state == State::Edit || m_state == State::Insert)
        return;
    if (!hasRow())
        throw EngineError(QStringLiteral("Cannot edit: table %1 is empty.").arg(m_tableName));
    m_buffer = m_batch.rows[m_pos];
    m_dirty.assign(static_cast<size_t>(m_columns->size()), false);
    m_state = State::Edit;
}

void Table::append()
{
    requireOpen();
    cancel();
    m_buffer.assign(static_cast<size_t>(m_columns->size()), Value{});
    m_dirty.assign(static_cast<size_t>(m_columns->size()), false);
    m_state = State::Insert;
}

void Table::cancel()
{
    if (m_state == State::Edit || m_state == State::Insert)
        m_state = State::Browse;
}

void Table::post()
{
    try {
        postRow();
    } catch (const EngineError& error) {
        recoverExclusive();
        rethrowWithPath(error);
    }
}

// A failed statement ends the server transaction that holds an exclusive
// handle's lock; the lock is taken again, or the handle closed if it cannot be.
void Table::recoverExclusive()
{
    if (!m_pg || !m_exclusive || m_transaction)
        return;
    try {
        m_pg->restartExclusive();
    } catch (const EngineError&) {
        close();
    }
}

void Table::postRow()
{
    requireEditing();
    const auto& defs = m_columns->defs();
    QStringList names;
    std::vector<size_t> changed;
    for (size_t i = 0; i < defs.size(); ++i) {
        if (m_dirty[i]) {
            names << quoteIdentifier(defs[i].name);
            changed.push_back(i);
        }
    }
    qint64 rowid = 0;
    bool moved = false;
    bool readBack = false;
    if (m_state == State::Edit) {
        rowid = currentRowid();
        // A new primary key is a new rowid: the row moves in index order.
        if (m_rowidColumn >= 0 && m_dirty[static_cast<size_t>(m_rowidColumn)]) {
            const Value& key = m_buffer[static_cast<size_t>(m_rowidColumn)];
            moved = key.kind == Value::Kind::Integer && key.number != rowid;
        }
        if (!changed.empty() && m_pg) {
            if (!m_pg->update(rowid, changed, m_buffer, m_spare))
                throw EngineError(namingTable(QStringLiteral("Record was deleted by another user."), m_path));
            if (moved)
                rowid = m_buffer[static_cast<size_t>(m_rowidColumn)].number;
            readBack = true;
        } else if (!changed.empty()) {
            Statement& update = updateStatement(changed, names);
            int p = 1;
            for (size_t i : changed)
                bindValue(update, p++, m_buffer[i]);
            update.bindInt(p, rowid);
            update.step();
            update.reset();
            if (sqlite3_changes(m_conn) == 0)
                throw EngineError(namingTable(QStringLiteral("Record was deleted by another user."), m_path));
            if (moved)
                rowid = m_buffer[static_cast<size_t>(m_rowidColumn)].number;
        }
    } else if (m_pg) {
        rowid = m_pg->insert(changed, m_buffer);
    } else {
        QString sql;
        if (changed.empty()) {
            sql = QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(m_qualifiedName);
        } else {
            QStringList marks;
            for (qsizetype i = 0; i < names.size(); ++i)
                marks << QStringLiteral("?");
            sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                      .arg(m_qualifiedName, names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
        }
        Statement insert(m_conn, sql);
        int p = 1;
        for (size_t i : changed)
            bindValue(insert, p++, m_buffer[i]);
        insert.step();
        rowid = sqlite3_last_insert_rowid(m_conn);
    }
    if (m_pg && m_exclusive && !m_transaction)
        m_pg->commitExclusive();
    const bool inserted = m_state == State::Insert;
    m_state = State::Browse;
    m_buffer.clear();
    if (inserted || moved)
        loadFrom(rowid, true);
    else if (readBack)
        std::swap(m_batch.rows[m_pos], m_spare.rows[0]);
    else
        rereadCurrent();
    m_eof = false;
}

void Table::deleteRecord()
{
    requireOpen();
    // The row being appended is not stored yet: dropping it is all there is to do.
    if (m_state == State::Insert) {
        cancel();
        return;
    }
    cancel();
    if (!hasRow())
        throw EngineError(QStringLiteral("Cannot delete: table %1 is empty.").arg(m_tableName));
    const qint64 rowid = currentRowid();
    try {
        deleteRow(rowid);
    } catch (const EngineError& error) {
        recoverExclusive();
        rethrowWithPath(error);
    }
    positionAfterDelete(rowid);
}

void Table::deleteRow(qint64 rowid)
{
    if (m_pg) {
        m_pg->remove(rowid);
        if (m_exclusive && !m_transaction)
            m_pg->commitExclusive();
        return;
    }
    Statement remove(m_conn, QStringLiteral("DELETE FROM %1 WHERE rowid = ?").arg(m_qualifiedName));
    remove.bindInt(1, rowid);
    remove.step();
}

// After a row is gone the next row becomes current, or the new last one.
void Table::positionAfterDelete(qint64 deletedRowid)
{
    forgetRows();
    if (loadFrom(deletedRowid, false)) {
        m_eof = false;
        return;
    }
    last();
}

void Table::setValue(int index, Value value)
{
    requireEditing();
    m_buffer[static_cast<size_t>(index)] = std::move(value);
    m_dirty[static_cast<size_t>(index)] = true;
}

void Table::setText(const QString& field, const QString& value)
{
    requireEditing();
    const int i = m_columns->require(field);
    setValue(i, Convert::fromText(m_columns->defs()[static_cast<size_t>(i)], value));
}

void Table::setInteger(const QString& field, qint64 value)
{
    requireEditing();
    const int i = m_columns->require(field);
    setValue(i, Convert::fromInteger(m_columns->defs()[static_cast<size_t>(i)], value));
}

void Table::setDate(const QString& field, const QDate& value)
{
    requireEditing();
    const int i = m_columns->require(field);
    setValue(i, Convert::fromDate(m_columns->defs()[static_cast<size_t>(i)], value));
}

void Table::setBoolean(const QString& field, bool value)
{
    requireEditing();
    const int i = m_columns->require(field);
    setValue(i, Convert::fromBoolean(m_columns->defs()[static_cast<size_t>(i)], value));
}

void Table::setNull(const QString& field)
{
    requireEditing();
    setValue(m_columns->require(field), Value{});
}

std::pair<QString, QString> Table::buildBeside(const TableLayout& layout)
{
    close();
    const QString target = m_session.tablePath(m_alias, m_tableName);
    const QFileInfo info(target);
    if (!QDir().mkpath(info.absolutePath()))
        throw EngineError(QStringLiteral("Cannot create directory %1").arg(info.absolutePath()));
    // Built beside the table and moved in whole: a failure or a crash at any moment leaves the old table.
    const QString scratch = platform::SafeFiles::scratchBeside(target, platform::SafeFiles::Scratch::Table);
    try {
        Connection db = m_session.open(scratch, true);
        const QString name = quoteIdentifier(sqlTableName(m_tableName));
        QString primaryField;
        for (const IndexDef& index : layout.indexes) {
            if (index.primary)
                primaryField = index.field;
        }
        QStringList columns;
        for (const FieldDef& def : layout.fields) {
            QString column = quoteIdentifier(def.name) + QLatin1Char(' ') + declaredType(def);
            const bool isKey = def.name.compare(primaryField, Qt::CaseInsensitive) == 0;
            if (def.type == FieldType::AutoInc)
                column += QStringLiteral(" PRIMARY KEY AUTOINCREMENT");
            else if (isKey && def.type == FieldType::Integer)
                column += QStringLiteral(" PRIMARY KEY");
            columns << column;
        }
        // One transaction: the new file is either whole or not moved in.
        exec(db.get(), QStringLiteral("BEGIN"));
        exec(db.get(), QStringLiteral("CREATE TABLE %1 (%2)").arg(name, columns.join(QStringLiteral(", "))));
        createOrigins(db.get(), layout.fields);
        for (const IndexDef& index : layout.indexes) {
            if (index.primary)
                continue;
            exec(db.get(), QStringLiteral("CREATE INDEX %1 ON %2 (%3%4)")
                               .arg(quoteIdentifier(index.name), name, quoteIdentifier(index.field),
                                    index.caseInsensitive ? QStringLiteral(" COLLATE NOCASE") : QString()));
        }
        exec(db.get(), QStringLiteral("COMMIT"));
    } catch (...) {
        QFile::remove(scratch);
        throw;
    }
    return {scratch, target};
}

bool Table::createOnServer(const TableLayout& layout, bool replace)
{
    close();
    const pg::Lease conn = m_session.sharedServer(m_alias);
    TableLayout named = layout;
    named.tableName = m_tableName;
    return PgTable::create(conn.get(), path(), m_session.schemaOf(m_alias), named, replace);
}

void Table::create(const TableLayout& layout)
{
    if (m_session.isOnServer(m_alias)) {
        createOnServer(layout, true);
        return;
    }
    // Built beside the target and moved in whole, so a failure leaves the old table.
    const auto [scratch, target] = buildBeside(layout);
    try {
        moveInWhole(scratch, target);
    } catch (...) {
        QFile::remove(scratch);
        throw;
    }
}

bool Table::createIfMissing(const TableLayout& layout)
{
    // A workstation's role may read and write tables without the right to make
    // them: a table that is there asks for none.
    if (m_session.isOnServer(m_alias))
        return !exists() && createOnServer(layout, false);
    if (exists())
        return false;
    const auto [scratch, target] = buildBeside(layout);
    // A link cannot replace a file: of two programs creating the table at
    // once, the second keeps the first one's table (and what it wrote into it).
    const bool made = ::link(QFile::encodeName(scratch).constData(), QFile::encodeName(target).constData()) == 0;
    const int error = errno;
    QFile::remove(scratch);
    if (!made && error != EEXIST)
        throw EngineError(QStringLiteral("Cannot create table %1: %2").arg(target, QString::fromLocal8Bit(std::strerror(error))));
    return made;
}

void Table::restructure(const QString& password)
{
    if (!isOpen() || !m_exclusive)
        throw EngineError(QStringLiteral("Table %1 must be opened exclusively to be restructured.").arg(m_tableName));
    if (m_state != State::Browse)
        throw EngineError(QStringLiteral("Table %1 is in edit or insert mode.").arg(m_tableName));
    if (m_pg) {
        restructureOnServer(password);
        return;
    }
    const QString target = m_path;
    // Built beside the table and moved in whole: a failure or a crash at any moment leaves the old table.
    const QString scratch = platform::SafeFiles::scratchBeside(target, platform::SafeFiles::Scratch::Table);
    sqlite3* db = m_db.get();
    bool attached = false;
    try {
        // The connection was opened without the right to create files, and
        // an attached file shares its flags: the scratch file must exist.
        if (QFile scratchFile(scratch); !scratchFile.open(QIODevice::NewOnly))
            throw EngineError(QStringLiteral("Cannot write table %1").arg(target));
        {
            Statement attach(db, QStringLiteral("ATTACH DATABASE ? AS rebuilt KEY ?"));
            attach.bindText(1, scratch);
            // An empty key is a plain file; without one SQLCipher would take the table's own.
            const QByteArray key = password.isEmpty() ? QByteArray() : m_session.keyFor(password);
            attach.bindText(2, std::string_view(key.constData(), static_cast<size_t>(key.size())));
            attach.step();
            attached = true;
        }
        // The scratch file is thrown away unless whole, so it needs no journal.
        exec(db, QStringLiteral("PRAGMA rebuilt.journal_mode=OFF"));
        exec(db, QStringLiteral("PRAGMA rebuilt.synchronous=FULL"));
        Statement copy(db, QStringLiteral("SELECT sqlcipher_export('rebuilt')"));
        copy.step();
        copy = Statement();
        exec(db, QStringLiteral("DETACH DATABASE rebuilt"));
        attached = false;
        moveInWhole(scratch, target);
    } catch (...) {
        if (attached)
            sqlite3_exec(db, "DETACH DATABASE rebuilt", nullptr, nullptr, nullptr);
        QFile::remove(scratch);
        QFile::remove(scratch + QStringLiteral("-journal"));
        throw;
    }
    close();
}

void Table::restructureOnServer(const QString& password)
{
    // Rewritten in place inside the exclusive handle's own transaction: a
    // failure rolls back to the table as it was.
    try {
        m_pg->restructure(password.isEmpty() ? QByteArray() : m_session.keyFor(password));
    } catch (...) {
        close();
        throw;
    }
    close();
}

void Table::protectInTransaction(const QString& password)
{
    requireOpen();
    if (!m_pg || !m_transaction)
        throw EngineError(namingTable(QStringLiteral("A table is protected within a transaction only on a server."),
                                      path()));
    m_pg->restructure(m_session.keyFor(password), PgTable::Within::CallersTransaction);
}

Table::Protection Table::protection() const
{
    if (m_pg)
        return !m_pg->isProtected() ? Protection::None
            : m_pg->isBound()       ? Protection::Protected
                                    : Protection::Unbound;
    if (!m_session.isOnServer(m_alias))
        return Session::isProtectedFile(path()) ? Protection::Protected : Protection::None;
    const pg::Lease conn = m_session.sharedServer(m_alias);
    switch (PgTable::protectionOf(conn.get(), m_session.schemaOf(m_alias), m_tableName)
                .value_or(PgTable::Protection::Bound)) {
    case PgTable::Protection::Plain:
        return Protection::None;
    case PgTable::Protection::Unbound:
        return Protection::Unbound;
    case PgTable::Protection::Bound:
        break;
    }
    return Protection::Protected;
}

void Table::bindProtectedValues()
{
    if (!isOpen() || !m_exclusive)
        throw EngineError(QStringLiteral("Table %1 must be opened exclusively to be restructured.").arg(m_tableName));
    try {
        if (m_pg)
            m_pg->bindToRows();
    } catch (...) {
        close();
        throw;
    }
    close();
}

} // namespace vigilo::store
