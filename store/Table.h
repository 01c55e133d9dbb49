#pragma once

#include "store/server/PgTable.h"
#include "store/Record.h"
#include "store/Session.h"

#include <QVariant>

#include <array>
#include <map>
#include <optional>

namespace vigilo::store {

class Transaction;

// A table handle: one table file of an alias, walked in primary-index order.
// Every post is its own committed transaction, written through to disk, so
// the records program sees it at once.
class Table : public RecordReader {
public:
    enum class State { Closed, Browse, Edit, Insert };

    explicit Table(Session& session, QString alias = {}, QString tableName = {});
    // A handle on a member of a transaction: it reads what the transaction
    // has written so far, and its posts become part of the transaction.
    Table(Transaction& transaction, QString alias, QString tableName);
    ~Table() override;
    Table(const Table&) = delete;
    Table& operator=(const Table&) = delete;

    void setAlias(const QString& alias);
    void setTableName(const QString& tableName);
    const QString& alias() const { return m_alias; }
    const QString& tableName() const { return m_tableName; }
    QString path() const;
    bool exists() const;

    void open();
    void openExclusive();
    void close();
    bool isOpen() const { return m_state != State::Closed; }
    bool isExclusive() const { return m_exclusive; }
    State state() const { return m_state; }

    void first();
    void next();
    void last();
    bool eof() const { return m_eof; }
    bool isEmpty() const { return m_batch.count == 0; }
    qint64 recordCount();
    void refresh();

    // Positions on the first row (in index order) whose field equals the value
    // exactly, case and all; an empty value finds a blank field. The value is
    // read as setText and setInteger read it. Not found leaves the cursor
    // where it was.
    bool locate(const QString& field, const QString& value);
    bool locate(const QString& field, qint64 value);

    void edit();
    void append();
    void post();
    void cancel();
    // Deletes the current row; while appending, drops only the new row.
    void deleteRecord();

    void setText(const QString& field, const QString& value);
    void setInteger(const QString& field, qint64 value);
    void setDate(const QString& field, const QDate& value);
    void setBoolean(const QString& field, bool value);
    void setNull(const QString& field);
    void setValue(int index, Value value);

    // Replaces the table file with an empty table of the layout.
    void create(const TableLayout& layout);
    // Rebuilds the table with the password (none: unprotected), rows,
    // indexes and all. The handle must be open exclusively, so nobody writes
    // while the copy is made; it is closed afterwards, as the file it had
    // open is no longer the table's.
    void restructure(const QString& password);
    // Protects a table of a server transaction (one made by it, before its
    // rows go in): the protection commits or rolls back with the transaction.
    void protectInTransaction(const QString& password);
    // Whether the table is protected, as its engine keeps it; a table that
    // is missing or cannot be read counts as protected.
    enum class Protection {
        None,
        Protected,
        // On a server, from before values were bound to their rows: one could be moved to another row unnoticed.
        Unbound,
    };
    Protection protection() const;
    bool isProtected() const { return protection() != Protection::None; }
    // Seals the values of such a table again, each bound to its row, with
    // the key it has; as restructure, the handle must be open exclusively
    // and is closed afterwards.
    void bindProtectedValues();
    // Creates the table when no file of it exists; an existing one (another
    // program's, created a moment ago) is never replaced. True when this call made it.
    bool createIfMissing(const TableLayout& layout);

    sqlite3* connection() const { return m_conn; }
    // The open table when its alias is on a database server, else null.
    PgTable* serverTable() const { return m_pg.get(); }
    const QString& sqlName() const { return m_sqlName; }
    Session& session() const { return m_session; }

protected:
    const Row* currentRow() const override;
    const Columns& columns() const override;

private:
    using Batch = RowBatch;

    // Builds an empty table of the layout in a new file beside the table's
    // and answers its path and the table's.
    std::pair<QString, QString> buildBeside(const TableLayout& layout);
    bool createOnServer(const TableLayout& layout, bool replace);
    void recoverExclusive();
    void openConnection(bool exclusive);
    QString schemaPrefix() const;
    void postRow();
    void deleteRow(qint64 rowid);
    [[noreturn]] void rethrowWithPath(const EngineError& error) const;
    void readSchema();
    void requireOpen() const;
    void requireEditing() const;
    size_t fetch(Statement& statement, Batch& into);
    size_t fetchRows(Statement& statement, Batch& into);
    bool load(Statement& statement, bool reachesEndWhenShort);
    // The rows a read put into the spare batch become the cursor's.
    bool adopt(size_t fetched, bool reachesEndWhenShort);
    bool loadFromServer(PgTable::Read which, qint64 key, bool reachesEndWhenShort);
    void openOnServer(bool exclusive);
    void restructureOnServer(const QString& password);
    PGconn* serverConnection() const;
    bool loadFrom(qint64 rowid, bool inclusive);
    void rereadCurrent();
    bool locateKey(const FieldDef& def, const Value& key);
    Statement& locateStatement(const FieldDef& def, bool emptyValue);
    Statement& updateStatement(const std::vector<size_t>& changed, const QStringList& names);
    void positionAfterDelete(qint64 deletedRowid);
    void forgetRows();
    qint64 currentRowid() const;
    bool hasRow() const { return m_batch.count > 0; }

    Session& m_session;
    Transaction* m_transaction = nullptr;
    QString m_alias;
    QString m_tableName;
    QString m_path;
    QString m_sqlName;
    Connection m_db;      // owned when not part of a transaction
    pg::Lease m_server; // a server table's connection, lent when not part of a transaction
    std::unique_ptr<PgTable> m_pg; // the open table when its alias is on a server
    sqlite3* m_conn = nullptr;
    QString m_schema;     // the attached file's schema inside a transaction
    QString m_qualifiedName;
    std::unique_ptr<Columns> m_columns;
    int m_rowidColumn = -1; // the field that is the rowid (INTEGER PRIMARY KEY), if any
    QString m_selectList;

    State m_state = State::Closed;
    bool m_exclusive = false;
    Batch m_batch;
    Batch m_spare;
    size_t m_pos = 0;
    bool m_batchReachesEnd = true;
    bool m_eof = true;

    Row m_buffer;
    std::vector<bool> m_dirty;

    enum class Read { BatchAfter, BatchFrom, ByRowid, Last, First };
    Statement& reading(Read which);
    std::array<Statement, 5> m_reads;
    std::map<QString, Statement> m_locates;
    static constexpr size_t kKeptUpdates = 16;
    std::map<std::vector<size_t>, Statement> m_updates; // by the changed fields' indexes
};

} // namespace vigilo::store
