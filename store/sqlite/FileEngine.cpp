#include "store/sqlite/FileEngine.h"

#include "platform/SafeFiles.h"
#include "store/Query.h"
#include "store/Session.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>

#include <fcntl.h>
#include <unistd.h>

namespace vigilo::store {
namespace {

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

QString column(sqlite3_stmt* statement, int index)
{
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, index));
    return QString::fromUtf8(text ? text : "");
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

// Binds a query parameter in the type it has, so a comparison means the
// same whether or not the other side is a typed column.
void bindParameter(Statement& statement, int index, const QVariant& p)
{
    const QueryParameter value = queryParameter(p, index);
    if (const auto* number = std::get_if<qint64>(&value))
        statement.bindInt(index, *number);
    else if (const auto* real = std::get_if<double>(&value))
        statement.bindDouble(index, *real);
    else if (const auto* text = std::get_if<QString>(&value))
        statement.bindText(index, *text);
    else
        statement.bindNull(index);
}

// Builds an empty table of the layout in a new file beside the table and
// answers its path and the table's.
std::pair<QString, QString> buildBeside(const Session& session, const QString& alias, const QString& tableName,
                                        const TableLayout& layout)
{
    const QString target = session.tablePath(alias, tableName);
    const QFileInfo info(target);
    if (!QDir().mkpath(info.absolutePath()))
        throw EngineError(QStringLiteral("Cannot create directory %1").arg(info.absolutePath()));
    // Built beside the table and moved in whole: a failure or a crash at any moment leaves the old table.
    const QString scratch = platform::SafeFiles::scratchBeside(target, platform::SafeFiles::Scratch::Table);
    try {
        Connection db = session.open(scratch, true);
        const QString name = quoteIdentifier(sqlTableName(tableName));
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

// Several table files, of one alias or of several, changed as one: one
// connection with every file attached and one transaction over them. With
// the rollback journal SQLite commits the files together through a
// super-journal, so a crash leaves all of the changes or none. The write
// locks of every file are taken at the start (BEGIN IMMEDIATE): another
// program's transaction waits for ours or makes ours fail with "Table is
// busy." before anything was changed.
class FileTransaction final : public EngineTransaction {
public:
    FileTransaction(Session& session, const std::vector<Engine::Member>& members);

    bool begin() override;
    void commit() override;
    void rollback() noexcept override;
    QString locatorOf(const QString& alias, const QString& tableName) const override;
    bool exists(const QString& alias, const QString& tableName) const override;
    std::unique_ptr<EngineTable> open(const QString& alias, const QString& tableName, const QString& locator) override;
    bool createsTables() const override { return false; }
    void createTable(const QString&, const TableLayout&) override {}

private:
    struct Attached {
        QString alias;
        QString tableName;
        QString path;
        QString schema;
    };
    const Attached* find(const QString& alias, const QString& tableName) const;
    QString pathsText() const;

    Session& m_session;
    Connection m_db;
    std::vector<Attached> m_files;
};

FileTransaction::FileTransaction(Session& session, const std::vector<Engine::Member>& members) : m_session(session)
{
    for (const Engine::Member& member : members) {
        const QString path = session.tablePath(member.alias, member.tableName);
        if (!QFileInfo(path).isFile() || find(member.alias, member.tableName))
            continue;
        m_files.push_back({member.alias, member.tableName, path, QString()});
    }
    if (m_files.empty())
        return;
    // The connection's own file and SQLite's ten attached ones at most; ten in all here.
    if (m_files.size() > 10)
        throw EngineError(namingTable(QStringLiteral("Too many tables in one transaction."), pathsText()));

    // The first file is the connection's own; the others are attached with
    // the key that opens them, found (and asked for) as a plain open would.
    try {
        m_db = session.open(m_files.front().path);
    } catch (const EngineError& error) {
        throw EngineError(namingTable(error.message(), m_files.front().path));
    }
    m_files.front().schema = QStringLiteral("main");
    for (size_t i = 1; i < m_files.size(); ++i) {
        Attached& file = m_files[i];
        QByteArray key;
        try {
            session.open(file.path, key); // closed at once: only the key is wanted
        } catch (const EngineError& error) {
            throw EngineError(namingTable(error.message(), file.path));
        }
        file.schema = QStringLiteral("t%1").arg(i);
        Statement attach(m_db.get(), QStringLiteral("ATTACH DATABASE ?1 AS %1 KEY ?2").arg(quoteIdentifier(file.schema)));
        attach.bindText(1, file.path);
        attach.bindText(2, std::string_view(key.constData(), static_cast<size_t>(key.size())));
        try {
            attach.step();
        } catch (const EngineError& error) {
            throw EngineError(namingTable(error.message(), file.path));
        }
        exec(m_db.get(), QStringLiteral("PRAGMA %1.journal_mode=DELETE").arg(quoteIdentifier(file.schema)));
        exec(m_db.get(), QStringLiteral("PRAGMA %1.synchronous=FULL").arg(quoteIdentifier(file.schema)));
    }
}

bool FileTransaction::begin()
{
    if (!m_db)
        return false;
    try {
        exec(m_db.get(), QStringLiteral("BEGIN IMMEDIATE"));
    } catch (const EngineError& error) {
        throw EngineError(namingTable(error.message(), pathsText()));
    }
    return true;
}

void FileTransaction::commit()
{
    try {
        exec(m_db.get(), QStringLiteral("COMMIT"));
    } catch (const EngineError& error) {
        // A failed commit may leave the transaction open; nothing of it is kept.
        rollback();
        throw EngineError(namingTable(error.message(), pathsText()));
    }
}

void FileTransaction::rollback() noexcept
{
    if (m_db && sqlite3_get_autocommit(m_db.get()) == 0)
        sqlite3_exec(m_db.get(), "ROLLBACK", nullptr, nullptr, nullptr);
}

const FileTransaction::Attached* FileTransaction::find(const QString& alias, const QString& tableName) const
{
    for (const Attached& file : m_files) {
        if (file.alias.compare(alias, Qt::CaseInsensitive) == 0
            && file.tableName.compare(tableName, Qt::CaseInsensitive) == 0)
            return &file;
    }
    return nullptr;
}

QString FileTransaction::locatorOf(const QString& alias, const QString& tableName) const
{
    const Attached* file = find(alias, tableName);
    return file ? file->path : QString();
}

bool FileTransaction::exists(const QString& alias, const QString& tableName) const
{
    const QString attached = locatorOf(alias, tableName);
    return QFileInfo::exists(attached.isEmpty() ? m_session.tablePath(alias, tableName) : attached);
}

std::unique_ptr<EngineTable> FileTransaction::open(const QString& alias, const QString& tableName,
                                                   const QString& locator)
{
    // The transaction holds every member's write lock already.
    const Attached* file = find(alias, tableName);
    if (!file)
        return nullptr;
    return std::make_unique<FileTable>(m_session, m_db.get(), file->schema, locator);
}

QString FileTransaction::pathsText() const
{
    QStringList paths;
    for (const Attached& file : m_files)
        paths << file.path;
    return paths.join(QStringLiteral(", "));
}

} // namespace

QString FileEngine::locator(const Session& session, const QString& alias, const QString& tableName) const
{
    return session.tablePath(alias, tableName);
}

bool FileEngine::exists(const Session& session, const QString& alias, const QString& tableName) const
{
    return QFileInfo::exists(locator(session, alias, tableName));
}

std::unique_ptr<EngineTable> FileEngine::open(Session& session, const QString&, const QString&,
                                              const QString& locator, bool exclusive) const
{
    Connection db = session.open(locator);
    if (exclusive) {
        try {
            exec(db.get(), QStringLiteral("PRAGMA locking_mode=EXCLUSIVE"));
            exec(db.get(), QStringLiteral("BEGIN EXCLUSIVE"));
            exec(db.get(), QStringLiteral("COMMIT"));
        } catch (const EngineError& e) {
            // Which table another user holds is what the message must tell.
            throw EngineError(namingTable(e.message(), locator));
        }
    }
    return std::make_unique<FileTable>(session, std::move(db), locator);
}

void FileEngine::create(Session& session, const QString& alias, const QString& tableName,
                        const TableLayout& layout) const
{
    // Built beside the target and moved in whole, so a failure leaves the old table.
    const auto [scratch, target] = buildBeside(session, alias, tableName, layout);
    try {
        moveInWhole(scratch, target);
    } catch (...) {
        QFile::remove(scratch);
        throw;
    }
}

bool FileEngine::createIfMissing(Session& session, const QString& alias, const QString& tableName,
                                 const TableLayout& layout) const
{
    const auto [scratch, target] = buildBeside(session, alias, tableName, layout);
    // A link cannot replace a file: of two programs creating the table at
    // once, the second keeps the first one's table (and what it wrote into it).
    const bool made = ::link(QFile::encodeName(scratch).constData(), QFile::encodeName(target).constData()) == 0;
    const int error = errno;
    QFile::remove(scratch);
    if (!made && error != EEXIST)
        throw EngineError(QStringLiteral("Cannot create table %1: %2").arg(target, QString::fromLocal8Bit(std::strerror(error))));
    return made;
}

TableProtection FileEngine::protection(const Session& session, const QString& alias, const QString& tableName) const
{
    return Session::isProtectedFile(locator(session, alias, tableName)) ? TableProtection::Protected
                                                                        : TableProtection::None;
}

std::unique_ptr<EngineTransaction> FileEngine::transaction(Session& session, const std::vector<Member>& members) const
{
    return std::make_unique<FileTransaction>(session, members);
}

FileTable::FileTable(Session& session, Connection db, QString path)
    : m_session(session), m_db(std::move(db)), m_conn(m_db.get()), m_path(std::move(path))
{
    readSchema();
}

FileTable::FileTable(Session& session, sqlite3* conn, QString schema, QString path)
    : m_session(session), m_conn(conn), m_schema(std::move(schema)), m_path(std::move(path))
{
    readSchema();
}

QString FileTable::schemaPrefix() const
{
    return m_schema.isEmpty() ? QString() : quoteIdentifier(m_schema) + QLatin1Char('.');
}

void FileTable::readSchema()
{
    QString createSql;
    bool hasOrigins = false;
    {
        Statement find(m_conn, QStringLiteral(
            "SELECT name, sql FROM %1sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite_%' ORDER BY rowid")
                                   .arg(schemaPrefix()));
        while (find.step()) {
            const QString name = column(find.get(), 0);
            if (name == kOriginTable) {
                hasOrigins = true;
            } else if (m_sqlName.isEmpty()) {
                m_sqlName = name;
                createSql = column(find.get(), 1);
            }
        }
        if (m_sqlName.isEmpty())
            throw EngineError(namingTable(QStringLiteral("Table is damaged: it holds no table."), m_path));
    }
    m_qualifiedName = schemaPrefix() + quoteIdentifier(m_sqlName);
    const bool hasAutoinc = createSql.contains(QLatin1String("AUTOINCREMENT"), Qt::CaseInsensitive);
    Statement info(m_conn, QStringLiteral("PRAGMA %1table_info(%2)").arg(schemaPrefix(), quoteIdentifier(m_sqlName)));
    QStringList names;
    int keyColumns = 0;
    while (info.step()) {
        const QString name = column(info.get(), 1);
        const QString type = column(info.get(), 2);
        const bool pk = sqlite3_column_int(info.get(), 5) != 0;
        if (pk) {
            ++keyColumns;
            // A lone INTEGER PRIMARY KEY is the rowid itself.
            if (type.compare(QLatin1String("INTEGER"), Qt::CaseInsensitive) == 0)
                m_rowidColumn = static_cast<int>(m_fields.size());
        }
        m_fields.push_back(fieldFromDeclaration(name, type, pk && hasAutoinc));
        names << quoteIdentifier(name);
    }
    if (keyColumns != 1)
        m_rowidColumn = -1;
    if (hasOrigins)
        readOrigins(m_conn, schemaPrefix(), m_fields);
    m_selectList = QStringLiteral("rowid, ") + names.join(QStringLiteral(", "));
}

Statement& FileTable::reading(Read which)
{
    Statement& statement = m_reads[static_cast<size_t>(which)];
    if (statement)
        return statement;
    const QString batch = QStringLiteral("SELECT %1 FROM %2 WHERE rowid %3 ?1 ORDER BY rowid LIMIT ?2");
    QString sql;
    switch (which) {
    case Read::After:
        sql = batch.arg(m_selectList, m_qualifiedName, QStringLiteral(">"));
        break;
    case Read::From:
        sql = batch.arg(m_selectList, m_qualifiedName, QStringLiteral(">="));
        break;
    case Read::ByKey:
        sql = QStringLiteral("SELECT %1 FROM %2 WHERE rowid = ?1").arg(m_selectList, m_qualifiedName);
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

size_t FileTable::read(Read which, qint64 key, size_t limit, RowBatch& into)
{
    Statement& statement = reading(which);
    if (which == Read::After || which == Read::From || which == Read::ByKey)
        statement.bindInt(1, key);
    if (which == Read::After || which == Read::From)
        statement.bindInt(2, static_cast<qint64>(limit));
    return fetch(statement, into);
}

// Engine messages of a statement name no table; the user is to know which one.
size_t FileTable::fetch(Statement& statement, RowBatch& into)
{
    try {
        return fetchRows(statement, into);
    } catch (const EngineError& error) {
        statement.reset();
        throw EngineError(namingTable(error.message(), m_path));
    }
}

// The rows SQLite stepped over without an index, counted since the statement last was.
void FileTable::countScanned(Statement& statement) const
{
    const int steps = sqlite3_stmt_status(statement.get(), SQLITE_STMTSTATUS_FULLSCAN_STEP, 1);
    if (steps > 0)
        m_session.countRowsScanned(QFileInfo(m_path).fileName(), steps);
}

size_t FileTable::fetchRows(Statement& statement, RowBatch& into)
{
    sqlite3_stmt* stmt = statement.get();
    const size_t columns = m_fields.size();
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

Statement& FileTable::locateStatement(const FieldDef& def, bool emptyValue)
{
    const QString key = def.name + (emptyValue ? QStringLiteral("|empty") : QString());
    auto it = m_locates.find(key);
    if (it != m_locates.end())
        return it->second;
    Statement statement(m_conn, QStringLiteral("SELECT %1 FROM %2 WHERE %3 ORDER BY rowid LIMIT 1")
                                    .arg(m_selectList, m_qualifiedName, matching(def, emptyValue, 1)));
    return m_locates.emplace(key, std::move(statement)).first->second;
}

QString FileTable::matching(const FieldDef& def, bool emptyValue, int parameter)
{
    const QString column = quoteIdentifier(def.name);
    const QString mark = QStringLiteral("?%1").arg(parameter);
    if (emptyValue)
        // An empty value (bound as "") finds a blank field: NULL, or an empty text.
        return QStringLiteral("(%1 = %2 OR %1 IS NULL)").arg(column, mark);
    if (!isTextField(def))
        return QStringLiteral("%1 = %2").arg(column, mark);
    // The first term lets the case-insensitive index serve; the second keeps the match exact.
    return QStringLiteral("%1 = %2 COLLATE NOCASE AND %1 = %2").arg(column, mark);
}

void FileTable::bindMatch(Statement& statement, int parameter, const Value& value, bool emptyValue)
{
    if (emptyValue)
        statement.bindText(parameter, std::string_view());
    else
        bindValue(statement, parameter, value);
}

size_t FileTable::locate(const FieldDef& def, const Value& value, bool blank, RowBatch& into)
{
    Statement& statement = locateStatement(def, blank);
    bindMatch(statement, 1, value, blank);
    const size_t found = fetch(statement, into);
    countScanned(statement);
    return found;
}

qint64 FileTable::count()
{
    try {
        Statement count(m_conn, QStringLiteral("SELECT count(*) FROM %1").arg(m_qualifiedName));
        count.step();
        return sqlite3_column_int64(count.get(), 0);
    } catch (const EngineError& error) {
        throw EngineError(namingTable(error.message(), m_path));
    }
}

// Posts repeat a few sets of changed fields: each set's UPDATE is prepared
// once. Past kKeptUpdates sets the kept ones go, so a handle that changes
// every field in turn holds no more than a few.
Statement& FileTable::updateStatement(const std::vector<size_t>& changed)
{
    auto it = m_updates.find(changed);
    if (it != m_updates.end())
        return it->second;
    if (m_updates.size() >= kKeptUpdates)
        m_updates.clear();
    QStringList sets;
    for (size_t i : changed)
        sets << quoteIdentifier(m_fields[i].name) + QStringLiteral(" = ?");
    Statement update(m_conn, QStringLiteral("UPDATE %1 SET %2 WHERE rowid = ?")
                                 .arg(m_qualifiedName, sets.join(QStringLiteral(", "))));
    return m_updates.emplace(changed, std::move(update)).first->second;
}

EngineTable::Update FileTable::update(qint64 key, const std::vector<size_t>& changed, const Row& values, RowBatch&)
{
    Statement& update = updateStatement(changed);
    int p = 1;
    for (size_t i : changed)
        bindValue(update, p++, values[i]);
    update.bindInt(p, key);
    update.step();
    update.reset();
    return sqlite3_changes(m_conn) == 0 ? Update::RowGone : Update::Written;
}

qint64 FileTable::insert(const std::vector<size_t>& changed, const Row& values, RowBatch& stored)
{
    stored.count = 0;
    QString sql;
    if (changed.empty()) {
        sql = QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(m_qualifiedName);
    } else {
        QStringList names;
        QStringList marks;
        for (size_t i : changed) {
            names << quoteIdentifier(m_fields[i].name);
            marks << QStringLiteral("?");
        }
        sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                  .arg(m_qualifiedName, names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
    }
    Statement insert(m_conn, sql);
    int p = 1;
    for (size_t i : changed)
        bindValue(insert, p++, values[i]);
    insert.step();
    return sqlite3_last_insert_rowid(m_conn);
}

void FileTable::remove(qint64 key)
{
    Statement remove(m_conn, QStringLiteral("DELETE FROM %1 WHERE rowid = ?").arg(m_qualifiedName));
    remove.bindInt(1, key);
    remove.step();
}

qint64 FileTable::updateWhere(const FieldDef& def, const Value& value, bool blank, const std::vector<size_t>& changed,
                              const Row& values)
{
    QStringList sets;
    for (size_t i : changed)
        sets << QStringLiteral("%1 = ?%2").arg(quoteIdentifier(m_fields[i].name)).arg(sets.size() + 1);
    const int match = static_cast<int>(changed.size()) + 1;
    Statement update(m_conn, QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                                 .arg(m_qualifiedName, sets.join(QStringLiteral(", ")), matching(def, blank, match)));
    int p = 1;
    for (size_t i : changed)
        bindValue(update, p++, values[i]);
    bindMatch(update, match, value, blank);
    update.step();
    countScanned(update);
    return sqlite3_changes(m_conn);
}

qint64 FileTable::removeWhere(const FieldDef& def, const Value& value, bool blank)
{
    Statement remove(m_conn, QStringLiteral("DELETE FROM %1 WHERE %2").arg(m_qualifiedName, matching(def, blank, 1)));
    bindMatch(remove, 1, value, blank);
    remove.step();
    countScanned(remove);
    return sqlite3_changes(m_conn);
}

void FileTable::restructure(const QString& password)
{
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
}

TableProtection FileTable::protection() const
{
    return Session::isProtectedFile(m_path) ? TableProtection::Protected : TableProtection::None;
}

void FileTable::select(const QString& where, const QVariantList& parameters, const QString& orderBy,
                       std::vector<Row>& rows, std::vector<qint64>& keys)
{
    QString sql = QStringLiteral("SELECT %1 FROM %2").arg(m_selectList, m_qualifiedName);
    if (!where.isEmpty())
        sql += QStringLiteral(" WHERE ") + where;
    sql += QStringLiteral(" ORDER BY ") + (orderBy.isEmpty() ? QStringLiteral("rowid") : orderBy + QStringLiteral(", rowid"));
    Statement statement(m_conn, sql);
    int index = 1;
    for (const QVariant& p : parameters)
        bindParameter(statement, index++, p);
    const int count = static_cast<int>(m_fields.size());
    while (statement.step()) {
        keys.push_back(sqlite3_column_int64(statement.get(), 0));
        Row row;
        row.reserve(static_cast<size_t>(count));
        for (int c = 0; c < count; ++c)
            row.push_back(columnValue(statement.get(), c + 1));
        rows.push_back(std::move(row));
    }
    countScanned(statement);
}

std::vector<IndexDef> FileTable::indexes()
{
    std::vector<IndexDef> found;
    // A lone INTEGER PRIMARY KEY is the rowid, the primary index.
    if (m_rowidColumn >= 0)
        found.push_back({QStringLiteral("Index"), m_fields[static_cast<size_t>(m_rowidColumn)].name, true, false});
    Statement list(m_conn, QStringLiteral("SELECT name, sql FROM %1sqlite_master WHERE type='index' AND tbl_name=? "
                                          "AND sql IS NOT NULL ORDER BY rowid")
                               .arg(schemaPrefix()));
    list.bindText(1, m_sqlName);
    while (list.step()) {
        const QString name = column(list.get(), 0);
        const QString sql = column(list.get(), 1);
        Statement info(m_conn, QStringLiteral("PRAGMA %1index_info(%2)").arg(schemaPrefix(), quoteIdentifier(name)));
        // One-field indexes only: the records program makes no others, and
        // the indexes the engine keeps for queries are not the table's.
        if (!info.step())
            continue;
        const QString field = column(info.get(), 2);
        if (info.step())
            continue;
        found.push_back({name, field, false, sql.contains(QLatin1String("COLLATE NOCASE"), Qt::CaseInsensitive)});
    }
    return found;
}

void FileTable::keepIndex(const QueryIndex& index)
{
    // Inside a transaction the files belong to the user's operation; an
    // index is added outside one only.
    if (!m_db || index.fields.size() < 2)
        return;
    try {
        Statement known(m_conn, QStringLiteral("SELECT 1 FROM sqlite_master WHERE type='index' AND name=?"));
        known.bindText(1, index.name);
        if (known.step())
            return;
    } catch (const EngineError&) {
        return;
    }
    QStringList columns;
    for (const QString& field : index.fields)
        columns << quoteIdentifier(field);
    const QByteArray sql = QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2 (%3)")
                               .arg(quoteIdentifier(index.name), m_qualifiedName, columns.join(QStringLiteral(", ")))
                               .toUtf8();
    // The records program works on the same file: its lock is not waited
    // for, and a file that cannot take the index now (held, read-only,
    // full) is read without it. Every writer keeps an index of SQLite's
    // up to date, so it never goes stale.
    sqlite3_busy_timeout(m_conn, 0);
    if (sqlite3_exec(m_conn, sql.constData(), nullptr, nullptr, nullptr) != SQLITE_OK && !sqlite3_get_autocommit(m_conn))
        sqlite3_exec(m_conn, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_busy_timeout(m_conn, m_session.busyTimeout());
}

} // namespace vigilo::store
