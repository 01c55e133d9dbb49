#pragma once

#include "store/Engine.h"
#include "store/Record.h"
#include "store/Session.h"

#include <QVariant>

#include <array>
#include <functional>
#include <map>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

namespace vigilo::store {

class Transaction;

// Values to set on rows a handle has not read, given as the edit buffer's
// setters take them and converted as they convert them when set.
class FieldValues {
public:
    FieldValues& text(const QString& field, const QString& value);
    FieldValues& integer(const QString& field, qint64 value);
    FieldValues& date(const QString& field, const QDate& value);
    FieldValues& boolean(const QString& field, bool value);
    FieldValues& null(const QString& field);
    bool isEmpty() const { return m_given.empty(); }

private:
    friend class Table;
    using Given = std::variant<std::monostate, QString, qint64, QDate, bool>;
    std::vector<std::pair<QString, Given>> m_given;
};

// A table handle: one table of an alias, walked in primary-index order, on
// whichever engine holds the alias's tables (engineOf). Every post is its
// own committed transaction, so the records program sees it at once.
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
    bool eof() const
    {
        settle();
        return m_eof;
    }
    bool isEmpty() const
    {
        settle();
        return m_batch.count == 0;
    }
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

    // Sets the values on every row whose field equals the value (matched as
    // locate matches it) without reading the rows; answers how many changed.
    // Each value is converted and checked before anything is written. The
    // change is a post's: committed at once, or part of the handle's
    // transaction. The cursor starts again at the first row, read when needed.
    qint64 changeWhere(const QString& field, const QString& value, const FieldValues& values);
    qint64 changeWhere(const QString& field, qint64 value, const FieldValues& values);
    // Deletes every row whose field equals the value, unread, as changeWhere
    // changes them; answers how many.
    qint64 deleteWhere(const QString& field, const QString& value);
    qint64 deleteWhere(const QString& field, qint64 value);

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
    using Protection = TableProtection;
    Protection protection() const;
    bool isProtected() const { return protection() != Protection::None; }
    // Seals the values of such a table again, each bound to its row, with
    // the key it has; as restructure, the handle must be open exclusively
    // and is closed afterwards.
    void bindProtectedValues();
    // Creates the table when no file of it exists; an existing one (another
    // program's, created a moment ago) is never replaced. True when this call made it.
    bool createIfMissing(const TableLayout& layout);

    Session& session() const { return m_session; }
    // The open table of its engine, for store's own readers of it; null when closed.
    EngineTable* engineTable() const { return m_open.get(); }

protected:
    const Row* currentRow() const override;
    const Columns& columns() const override;

private:
    // A query built on a locate keeps the found row's key.
    friend class Query;
    using Batch = RowBatch;

    const Engine& engine() const;
    void recoverAfterWrite();
    void openTable(bool exclusive);
    void postRow();
    [[noreturn]] void rethrowWithPath(const EngineError& error) const;
    void requireOpen() const;
    void requireEditing() const;
    // The rows a read put into the spare batch become the cursor's.
    bool adopt(size_t fetched, bool reachesEndWhenShort);
    // The fields as the engine found them with its last read.
    void followLayout();
    bool load(EngineTable::Read which, qint64 key, bool reachesEndWhenShort);
    // The cursor's row is read when it is first needed: most opens only
    // locate or append, and a delete is mostly followed by a locate.
    enum class Pending { None, First, AfterDelete };
    void settle() const;
    void settleNow();
    void readFirst();
    void positionAfter(qint64 deletedRowid);
    bool loadFrom(qint64 rowid, bool inclusive);
    void rereadCurrent();
    bool locateKey(const FieldDef& def, const Value& key);
    // The field and the value to match, as a locate reads them.
    std::pair<const FieldDef*, Value> matchOf(const QString& field, const QString& value) const;
    std::pair<const FieldDef*, Value> matchOf(const QString& field, qint64 value) const;
    qint64 changeMatching(const FieldDef& def, const Value& key, const FieldValues& values);
    qint64 deleteMatching(const std::pair<const FieldDef*, Value>& match);
    // A write of rows the handle has not read, as a post writes.
    qint64 writeUnread(const std::function<qint64()>& write);
    Value converted(const FieldDef& def, const FieldValues::Given& given) const;
    void positionAfterDelete(qint64 deletedRowid);
    void forgetRows();
    qint64 currentRowid() const;
    bool hasRow() const { return m_batch.count > 0; }

    Session& m_session;
    Transaction* m_transaction = nullptr;
    QString m_alias;
    QString m_tableName;
    QString m_path;
    std::unique_ptr<EngineTable> m_open;
    std::unique_ptr<Columns> m_columns;
    int m_rowidColumn = -1; // the field that is the key, if any
    unsigned m_layoutChanges = 0;

    State m_state = State::Closed;
    bool m_exclusive = false;
    Batch m_batch;
    Batch m_spare;
    size_t m_pos = 0;
    bool m_batchReachesEnd = true;
    bool m_eof = true;
    Pending m_pending = Pending::None;
    qint64 m_deletedRowid = 0;

    Row m_buffer; // the row being appended
    std::vector<size_t> m_changed; // the fields set since edit or append, in field order
    std::vector<std::pair<size_t, Value>> m_originals; // while editing: what the changed fields held
};

} // namespace vigilo::store
