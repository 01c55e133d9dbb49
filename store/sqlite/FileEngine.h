#pragma once

#include "store/Engine.h"
#include "store/sqlite/Sqlite.h"

#include <array>
#include <map>

namespace vigilo::store {

// The tables of an alias as SQLCipher files in its directory, one table a
// file. Every post outside a transaction is its own committed transaction,
// written through to disk, so the records program sees it at once.
class FileEngine final : public Engine {
public:
    QString locator(const Session& session, const QString& alias, const QString& tableName) const override;
    bool exists(const Session& session, const QString& alias, const QString& tableName) const override;
    std::unique_ptr<EngineTable> open(Session& session, const QString& alias, const QString& tableName,
                                      const QString& locator, bool exclusive) const override;
    void create(Session& session, const QString& alias, const QString& tableName,
                const TableLayout& layout) const override;
    bool createIfMissing(Session& session, const QString& alias, const QString& tableName,
                         const TableLayout& layout) const override;
    TableProtection protection(const Session& session, const QString& alias, const QString& tableName) const override;
    std::unique_ptr<EngineTransaction> transaction(Session& session, const std::vector<Member>& members) const override;
};

// One table file, open on a connection of its own or attached to a
// transaction's. Statements are prepared when first used: a wide table's
// statements cost more to prepare than most opens (a locate and a post)
// take in all.
class FileTable final : public EngineTable {
public:
    // On a connection of its own.
    FileTable(Session& session, Connection db, QString path);
    // A member of a transaction, attached under the schema.
    FileTable(Session& session, sqlite3* conn, QString schema, QString path);

    const std::vector<FieldDef>& fields() const override { return m_fields; }
    int keyField() const override { return m_rowidColumn; }
    size_t read(Read which, qint64 key, size_t limit, RowBatch& into) override;
    size_t locate(const FieldDef& def, const Value& value, bool blank, RowBatch& into) override;
    qint64 count() override;
    Update update(qint64 key, const std::vector<size_t>& changed, const Row& values, RowBatch& stored) override;
    qint64 insert(const std::vector<size_t>& changed, const Row& values, RowBatch& stored) override;
    void remove(qint64 key) override;
    qint64 updateWhere(const FieldDef& def, const Value& value, bool blank, const std::vector<size_t>& changed,
                       const Row& values) override;
    qint64 removeWhere(const FieldDef& def, const Value& value, bool blank) override;
    void restructure(const QString& password) override;
    // The file is as it was and still held.
    bool heldAfterFailedRestructure() const override { return true; }
    bool protectInTransaction(const QString&) override { return false; }
    TableProtection protection() const override;
    void select(const QString& where, const QVariantList& parameters, const QString& orderBy, std::vector<Row>& rows,
                std::vector<qint64>& keys) override;
    std::vector<IndexDef> indexes() override;
    void keepIndex(const QueryIndex& index) override;

private:
    void readSchema();
    QString schemaPrefix() const;
    Statement& reading(Read which);
    Statement& locateStatement(const FieldDef& def, bool emptyValue);
    // The condition of a locate and of a change by value, on the numbered parameter.
    static QString matching(const FieldDef& def, bool emptyValue, int parameter);
    static void bindMatch(Statement& statement, int parameter, const Value& value, bool emptyValue);
    Statement& updateStatement(const std::vector<size_t>& changed);
    size_t fetch(Statement& statement, RowBatch& into);
    size_t fetchRows(Statement& statement, RowBatch& into);
    void countScanned(Statement& statement) const;

    Session& m_session;
    Connection m_db; // owned when not part of a transaction
    sqlite3* m_conn;
    QString m_schema; // the attached file's schema inside a transaction
    QString m_path;
    QString m_sqlName;
    QString m_qualifiedName;
    std::vector<FieldDef> m_fields;
    int m_rowidColumn = -1; // the field that is the rowid (INTEGER PRIMARY KEY), if any
    QString m_selectList;
    std::array<Statement, 5> m_reads;
    std::map<QString, Statement> m_locates;
    static constexpr size_t kKeptUpdates = 16;
    std::map<std::vector<size_t>, Statement> m_updates; // by the changed fields' indexes
};

} // namespace vigilo::store
