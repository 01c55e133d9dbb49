#pragma once

#include "store/Engine.h"
#include "store/Layout.h"
#include "store/server/Pg.h"
#include "store/server/PgCipher.h"
#include "store/Record.h"

#include <QString>
#include <QVariantList>

#include <map>
#include <memory>
#include <optional>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

namespace vigilo::store {

// The most bytes (UTF-8) a server's name of a schema or a table may hold;
// the server cuts a longer one silently.
inline constexpr qsizetype kServerNameLimit = 63;

// One table of an alias on a PostgreSQL server: the alias is a schema, the
// table a table of it named as the file's stem ("Prijeti"). Dates and
// logicals are integers of their own domains, so the layout reads back as
// it was made. The key the cursor walks by is the integer primary key
// (PORADI), or a hidden "rowid" column in a table without one.
// A protected table keeps every value but the key and the indexed fields
// enciphered (pg::ValueCipher) in bytea columns whose comments give the
// fields' own types, each value bound to its row's key and order number; the
// table's comment tells a password that fits and records which fields are
// sealed.
class PgTable {
public:
    // Whether a change commits itself or becomes part of the caller's transaction.
    enum class Within { OwnTransaction, CallersTransaction };

    enum class Read { After, From, ByKey, Last, First };

    // Reads the table's layout; "Table does not exist." when it has none.
    PgTable(PGconn* conn, QString locator, const QString& schema, const QString& tableName);
    // Rows [first, end) of a layouts query's result: one table's layout.
    struct Layout {
        const PGresult* result;
        int first;
        int end;
    };
    // With the layout read already, in a transaction whose locks keep it as read.
    PgTable(PGconn* conn, QString locator, const QString& schema, const QString& tableName, const Layout& layout);
    // Outside a transaction, with the layout of a plain table as the
    // connection kept it from its last read (else read now): the first
    // statement reads it again in the same round trip, and nothing of the
    // statement is used before the two are found the same. A layout changed
    // since is LayoutMoved.
    struct Kept {};
    PgTable(PGconn* conn, QString locator, const QString& schema, const QString& tableName, Kept);
    struct LayoutMoved {
        std::shared_ptr<const PGresult> layout; // as read now
    };
    // The layout of a plain table as the connection kept it is the table's now.
    void requireCurrentLayout();
    // The layouts of the tables whose names ("ALIAS"."Table") its parameter
    // lists (textArray), read in one statement; layoutsOf finds each table's
    // rows in its result, in the order asked.
    static std::string layoutsQuery();
    // An array parameter: every element quoted, whatever it holds.
    static std::string textArray(const std::vector<std::string>& items);
    static std::vector<Layout> layoutsOf(const PGresult* result, size_t tables);

    const std::vector<FieldDef>& fields() const { return m_fields; }
    const QString& locator() const { return m_locator; }
    // The field that is the key (PORADI), -1 when the key is hidden.
    int keyField() const { return m_keyField; }
    // "ALIAS"."Table", as SQL names it.
    const std::string& qualifiedName() const { return m_qualified; }

    // How a table's values are kept: plain, or sealed with or without their rows' identity.
    enum class Protection { Plain, Unbound, Bound };

    bool isProtected() const { return !m_verifier.empty(); }
    // Protected with each value bound to its row (as the verifier claims until a key opens it).
    bool isBound() const;
    // Takes the key (Session::keyFor) of a protected table's password; false
    // when it is not the table's. Sealed fields that are not as the
    // table's comment records them are damage.
    bool unlock(const QByteArray& key);
    // Inside the exclusive handle's transaction: enciphers the table's values
    // with the key, or deciphers them with none, and commits. A failure
    // rolls everything back.
    void restructure(const QByteArray& key, Within within = Within::OwnTransaction);
    // The same for an unlocked table protected before values were bound to
    // their rows: every value is sealed again, bound, with the key it has.
    void bindToRows(Within within = Within::OwnTransaction);
    // nullopt when there is no such table.
    static std::optional<Protection> protectionOf(PGconn* conn, const QString& schema, const QString& tableName);

    size_t read(Read which, qint64 key, size_t limit, RowBatch& into);
    // The first row in key order whose field holds the value; blank finds NULL or "".
    size_t locate(const FieldDef& def, const Value& value, bool blank, RowBatch& into);
    qint64 count();
    // A plain table's row is stored as sent (the values given over the row
    // the handle read); a protected table's comes back as stored, each value
    // checked, as the first of the batch.
    EngineTable::Update update(qint64 key, const std::vector<size_t>& changed, const Row& values, RowBatch& stored);
    // Answers the new row's key; the row as stored is the first of stored.
    qint64 insert(const std::vector<size_t>& changed, const Row& values, RowBatch& stored);
    void remove(qint64 key);
    // Sets the changed fields on every row whose plain field holds the value;
    // answers how many rows changed. One statement reads nothing; a sealed
    // value is sealed for each row's identity, and a change of the key or
    // the order number reseals the row as a post does.
    qint64 updateWhere(const FieldDef& def, const Value& value, bool blank, const std::vector<size_t>& changed,
                       const Row& values);
    // Deletes every row whose plain field holds the value; answers how many.
    qint64 removeWhere(const FieldDef& def, const Value& value, bool blank);
    // Keeps other users' writes out until the transaction it opens ends.
    void lockExclusive();
    // After a write of an exclusive handle: commits it and locks again.
    void commitExclusive();
    // After a failed statement of an exclusive handle: rolls back what failed and locks again.
    void restartExclusive();

    // A query in our engine's SQL ("?" parameters), read whole.
    void select(const QString& where, const QVariantList& parameters, const QString& orderBy,
                std::vector<Row>& rows, std::vector<qint64>& keys);

    // The locator of a server table in messages: "//host:port/database/ALIAS/Table".
    static QString locatorOf(const QString& server, const QString& schema, const QString& tableName);
    // Reads the layout, which the connection keeps for the next handle.
    static bool exists(PGconn* conn, const QString& schema, const QString& tableName);
    // For each (schema, table name) in one round trip: "ALIAS"."Table" as the
    // handle of that table names it, or nullopt when there is no such table.
    static std::vector<std::optional<std::string>> qualifiedNames(
        PGconn* conn, const std::vector<std::pair<QString, QString>>& tables, const QString& locator);
    // The tables of a schema as the files of a directory would name them ("Prijeti.DB"), sorted.
    static QStringList tableNames(PGconn* conn, const QString& schema);
    // Makes an empty table of the layout in one server transaction; with
    // replace, an existing one goes, else an existing one stays (false).
    // Within the caller's transaction instead, the table (and the one it
    // replaces) comes and goes with that transaction.
    static bool create(PGconn* conn, const QString& locator, const QString& schema, const TableLayout& layout,
                       bool replace, Within within = Within::OwnTransaction);

private:
    void adopt(const Layout& layout, const QString& schema, const QString& tableName);
    static pg::Parameters layoutParameters(const QString& schema, const QString& tableName);
    static std::shared_ptr<const PGresult> readLayout(PGconn* conn, const QString& schema, const QString& tableName,
                                                      const QString& locator);
    // A statement sent with the layout read again, while the kept one is unchecked.
    pg::Result withLayoutCheck(const std::string& sql, const pg::Parameters& parameters);
    [[noreturn]] void moved(pg::Result layout);
    size_t fetch(const std::string& sql, const pg::Parameters& parameters, RowBatch& into,
                 const std::vector<Oid>& types = {});
    void readRow(const PGresult* result, int row, Row& into) const;
    void readPlain(std::optional<std::string_view> text, size_t field, Value& into) const;
    [[noreturn]] void failedCheck(size_t field) const;
    [[noreturn]] void layoutChanged(const QString& field) const;
    void requireRecordedLayout(const std::string& recorded) const;
    std::string sealedLayout() const;
    pg::ValueCipher::RowIdentity identityOf(qint64 key, const Row& values) const;
    pg::Parameter parameterFor(size_t field, const Value& value, const pg::ValueCipher::RowIdentity& row) const;
    size_t locateSealed(size_t field, const Value& value, bool blank, RowBatch& into);
    void requirePlain(const QString& sql) const;
    [[noreturn]] void searchedBySealed(size_t field) const;
    std::vector<size_t> sealedFields() const;
    std::vector<bool> personalFields();
    std::vector<bool> fieldsToSeal(const pg::ValueCipher* next);
    void restructure(std::unique_ptr<pg::ValueCipher> next, Within within);
    std::string retype(size_t field, bool sealed) const;
    // Writes the fields of the row of the key, sealing them for the row's
    // identity after the write; with a guard, only while the row still
    // holds that order number. The row as stored comes back into stored,
    // unless there is none. False when no row was written.
    bool write(qint64 key, const std::vector<size_t>& fields, const Row& values, qint64 sealedKey,
               const std::optional<Value>& guard, RowBatch* stored);
    // Seals every field of the row again, for the identity it has after the change.
    bool rebindRow(qint64 key, const std::vector<size_t>& changed, const Row& values, RowBatch& stored);
    // The condition on a plain field that finds the rows holding the value
    // ($parameter, or none for a blank); a sealed field is refused as a query by it is.
    std::string matching(const FieldDef& def, bool blank, size_t parameter) const;
    // After a key given by hand: the sequence moves past it, so the next one drawn is free.
    void advanceKeySequence();
    qint64 insertRow(const std::vector<size_t>& given, const Row& values, std::optional<qint64> key, RowBatch* stored);
    // The work inside the connection's transaction, or in one of its own when none is open.
    template <typename Work>
    auto atomically(Work work);
    pg::Result run(const std::string& sql, const pg::Parameters& parameters = {});
    // For the statements a handle runs again and again.
    pg::Result runPrepared(const std::string& sql, const pg::Parameters& parameters = {});
    void lockExclusive(const char* endingBefore);
    const std::string& updateSql(const std::vector<size_t>& changed, bool guarded, bool readBack);
    const std::string& readSql(Read which, size_t limit);

    PGconn* m_conn;
    QString m_locator;
    std::shared_ptr<const PGresult> m_unchecked; // the kept layout, until a read of the table's agrees
    pg::Parameters m_layoutParameters;
    std::string m_qualified;
    std::string m_key;
    std::string m_selectList;
    bool m_keyIsIdentity = false;
    bool m_keyIsField = false;
    int m_keyField = -1;
    int m_orderField = -1; // CIS_ZAK, plain, where the table has it
    std::vector<FieldDef> m_fields;
    std::string m_schema;
    QString m_schemaName;
    QString m_stem;
    std::vector<bool> m_sealed; // per field: enciphered
    std::string m_verifier;     // empty for a plain table
    std::unique_ptr<pg::ValueCipher> m_cipher;
    static constexpr size_t kKeptUpdates = 16;
    // By the changed fields' indexes, the guard and the read-back.
    std::map<std::tuple<std::vector<size_t>, bool, bool>, std::string> m_updates;
    std::map<std::pair<int, size_t>, std::string> m_reads;     // by the read and its limit
    std::map<std::pair<size_t, bool>, std::string> m_locates; // by the field and whether blank
};

} // namespace vigilo::store
