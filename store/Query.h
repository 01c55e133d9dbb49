#pragma once

#include "store/Record.h"
#include "store/Session.h"

#include <QVariant>
#include <QVariantList>

#include <variant>

namespace vigilo::store {

// A query parameter in the terms every engine binds: nothing (NULL), an
// integer, a real number or a text. Bool is 0/1, QDate its day number (no date
// the empty date), QDateTime the day number with the time as its fraction, as
// the records program keeps a moment. Any other type is an EngineError naming
// the parameter's place.
using QueryParameter = std::variant<std::monostate, qint64, double, QString>;
QueryParameter queryParameter(const QVariant& p, int index);

// A read-only result over one table of an alias: a condition and an order in
// our engine's SQL, with every value bound as a parameter ("?"). Results are
// read whole, so the table is not held while the user looks at them.
class Query : public RecordReader {
public:
    Query(Session& session, QString alias, QString tableName);

    // where and orderBy name the table's fields; both may be empty.
    // Parameters: QString, integers, double, bool, QDate (a day number, no
    // date the empty date), QDateTime (day number and time as its fraction)
    // or a null QVariant; any other type is an EngineError.
    // An index given is one the engine may keep for the query (QueryIndex).
    void open(const QString& where = {}, const QVariantList& parameters = {}, const QString& orderBy = {},
              const QueryIndex& index = {});
    // Only the first row, in primary-index order, whose field equals the
    // value as Table::locate matches it, found through the field's index:
    // one order's row costs the same whatever the size of the lot.
    void openFirst(const QString& field, const QString& value);
    void close();
    bool isOpen() const { return m_open; }

    void first();
    void next();
    bool eof() const { return m_eof; }
    qint64 recordCount() const { return static_cast<qint64>(m_rows.size()); }
    // The key of the current row in its table (its position in the primary index).
    qint64 rowid() const;

    const QString& alias() const { return m_alias; }
    void setAlias(const QString& alias) { m_alias = alias; }

protected:
    const Row* currentRow() const override;
    const Columns& columns() const override;

private:
    void read(const QString& where, const QVariantList& parameters, const QString& orderBy, const QueryIndex& index);
    void handOver();

    Session& m_session;
    QString m_alias;
    QString m_tableName;
    std::unique_ptr<Columns> m_columns;
    std::vector<Row> m_rows;
    std::vector<qint64> m_rowids;
    size_t m_pos = 0;
    bool m_eof = true;
    bool m_open = false;
};

} // namespace vigilo::store
