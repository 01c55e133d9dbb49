#pragma once

#include "store/Layout.h"
#include "store/Record.h"

#include <QString>
#include <QVariantList>

#include <memory>
#include <vector>

namespace vigilo::store {

class Session;

// Rows read ahead in index order, with the key of each; buffers are reused.
struct RowBatch {
    std::vector<Row> rows;
    std::vector<qint64> ids;
    size_t count = 0;
};

// Whether a table is protected, as its engine keeps it; a table that is
// missing or cannot be read counts as protected.
enum class TableProtection {
    None,
    Protected,
    // On a server, from before values were bound to their rows: one could be moved to another row unnoticed.
    Unbound,
};

// One open table of an engine, as a Table handle walks and changes it: rows
// by their key in index order, the key being the integer primary key or a
// hidden one. Messages of reads name the table; a write's failure is named
// by the handle.
class EngineTable {
public:
    enum class Read { After, From, ByKey, Last, First };
    // WrittenAsSent: the row as stored is the row read with the changes.
    enum class Update { RowGone, Written, WrittenAsSent, WrittenAndReadBack };

    virtual ~EngineTable() = default;

    virtual const std::vector<FieldDef>& fields() const = 0;
    // The field that is the key, -1 when the key is hidden.
    virtual int keyField() const = 0;
    // Grows when the engine found the table's layout changed by another
    // user since the open (it reads it again with the first rows); fields()
    // and keyField() are then the new ones, and so are the rows read.
    virtual unsigned layoutChanges() const { return 0; }

    // At most limit rows: after or from the key, the row of the key, the last or the first row.
    virtual size_t read(Read which, qint64 key, size_t limit, RowBatch& into) = 0;
    // The first row in key order whose field holds the value, matched
    // exactly; blank finds NULL or "".
    virtual size_t locate(const FieldDef& def, const Value& value, bool blank, RowBatch& into) = 0;
    virtual qint64 count() = 0;

    // With WrittenAndReadBack the row as stored is the first of stored.
    virtual Update update(qint64 key, const std::vector<size_t>& changed, const Row& values, RowBatch& stored) = 0;
    // Answers the new row's key; where the engine reads the row as stored
    // with the insert, it is the first of stored (count 1), else count is 0.
    virtual qint64 insert(const std::vector<size_t>& changed, const Row& values, RowBatch& stored) = 0;
    virtual void remove(qint64 key) = 0;
    // Sets the changed fields of values on every row whose field holds the
    // value (matched as locate matches it) without reading the rows, in one
    // statement where the engine can; answers how many rows it changed.
    virtual qint64 updateWhere(const FieldDef& def, const Value& value, bool blank, const std::vector<size_t>& changed,
                               const Row& values) = 0;
    // Deletes every row whose field holds the value, unread; answers how many.
    virtual qint64 removeWhere(const FieldDef& def, const Value& value, bool blank) = 0;
    // After every post or delete: an engine whose exclusive hold is a
    // transaction of its own commits the write and holds the table again.
    virtual void written() {}
    // After a failed post or delete; false when the table is no longer held
    // and the handle must close.
    virtual bool recover() { return true; }

    // Rebuilds the table with the password (none: unprotected); the handle
    // is closed afterwards.
    virtual void restructure(const QString& password) = 0;
    // Whether the handle still holds its table after restructure failed.
    virtual bool heldAfterFailedRestructure() const = 0;
    // Protects the table within the transaction it is a member of; false
    // when the engine cannot.
    virtual bool protectInTransaction(const QString& password) = 0;
    virtual TableProtection protection() const = 0;
    // Seals protected values again, each bound to its row; nothing where the
    // engine binds no values to rows.
    virtual void bindProtectedValues() {}

    // A query in our engine's SQL ("?" parameters), read whole in the order given, then by key.
    virtual void select(const QString& where, const QVariantList& parameters, const QString& orderBy,
                        std::vector<Row>& rows, std::vector<qint64>& keys) = 0;
    // The primary index first, then the one-field indexes.
    virtual std::vector<IndexDef> indexes() = 0;
    // Makes the index when the table lacks it and the engine can do so
    // without waiting for another user; never fails, a query simply goes
    // without it. An engine that plans its reads itself needs none.
    virtual void keepIndex(const QueryIndex&) {}
};

// Tables of one database changed as one: files attached to one connection,
// or one transaction of a server.
class EngineTransaction {
public:
    virtual ~EngineTransaction() = default;

    // False when there is nothing to begin (no member table exists).
    virtual bool begin() = 0;
    // A commit that fails leaves nothing of the transaction.
    virtual void commit() = 0;
    // Never fails: what cannot be rolled back is rolled back by the engine.
    virtual void rollback() noexcept = 0;

    // How messages name a member; empty when the table is not a member.
    virtual QString locatorOf(const QString& alias, const QString& tableName) const = 0;
    virtual bool exists(const QString& alias, const QString& tableName) const = 0;
    // Null when the table is not a member.
    virtual std::unique_ptr<EngineTable> open(const QString& alias, const QString& tableName,
                                              const QString& locator) = 0;
    // Whether tables can be made within the transaction (files are built
    // beside their place instead).
    virtual bool createsTables() const = 0;
    // Within the transaction, replacing a table of its name.
    virtual void createTable(const QString& alias, const TableLayout& layout) = 0;
};

// Where the tables of an alias live and how they are opened, made and
// changed together.
class Engine {
public:
    struct Member {
        QString alias;
        QString tableName;
    };

    virtual ~Engine() = default;

    virtual QString locator(const Session& session, const QString& alias, const QString& tableName) const = 0;
    virtual bool exists(const Session& session, const QString& alias, const QString& tableName) const = 0;
    // Exclusive: nobody else writes the table while the handle holds it.
    virtual std::unique_ptr<EngineTable> open(Session& session, const QString& alias, const QString& tableName,
                                              const QString& locator, bool exclusive) const = 0;
    // Replaces the table with an empty one of the layout; a failure leaves the old one.
    virtual void create(Session& session, const QString& alias, const QString& tableName,
                        const TableLayout& layout) const = 0;
    // Never replaces a table another program made a moment ago; true when this call made it.
    virtual bool createIfMissing(Session& session, const QString& alias, const QString& tableName,
                                 const TableLayout& layout) const = 0;
    virtual TableProtection protection(const Session& session, const QString& alias,
                                       const QString& tableName) const = 0;
    // Members that do not exist are left out.
    virtual std::unique_ptr<EngineTransaction> transaction(Session& session,
                                                           const std::vector<Member>& members) const = 0;
};

// The engine of an alias's tables: the one place that knows which engines there are.
const Engine& engineOf(const Session& session, const QString& alias);

} // namespace vigilo::store
