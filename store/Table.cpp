/*
 * Keeps a cursor over one table's rows in primary-index order. Rows come through an EngineTable
 * handle, from the engine or from the transaction. Forward reads fetch up to 256 rows into a spare
 * batch, which is swapped in only when the read gives rows. The read after an open, a bulk write
 * or a delete is deferred in m_pending; settle does it the next time a row, eof or emptiness is
 * asked for in Browse. Edits change the batch row in place, keeping the sorted indexes of changed
 * fields and their old values for cancel. Post writes the changes and then rereads, reloads or
 * adopts the stored row.
 */
#include "store/Table.h"

#include "store/Transaction.h"

#include <algorithm>
#include <type_traits>

namespace vigilo::store {
namespace {

// Rows per forward read, and the size below which a batch from a read that asks for it marks the
// table's end.
constexpr size_t kBatchRows = 256;

// Alpha and Memo are the text types; matchOf builds their keys as whole text, and a number given
// for them becomes its decimal text.
bool isTextField(const FieldDef& def)
{
    return def.type == FieldType::Alpha || def.type == FieldType::Memo;
}

// An empty value finds a blank field.
bool isBlank(const Value& key)
{
    // This flag goes with the key to the engine's locate, updateWhere and removeWhere.
    return key.kind == Value::Kind::Null || (key.kind == Value::Kind::Text && key.text.empty());
}

} // namespace

Table::Table(Session& session, QString alias, QString tableName)
    : m_session(session), m_alias(std::move(alias)), m_tableName(std::move(tableName))
{
}

// The session is the transaction's. m_transaction routes path, exists and opening through the
// transaction.
Table::Table(Transaction& transaction, QString alias, QString tableName)
    : m_session(transaction.session()), m_transaction(&transaction), m_alias(std::move(alias)),
      m_tableName(std::move(tableName))
{
}

Table::~Table() = default;

const Engine& Table::engine() const
{
    return engineOf(m_session, m_alias);
}

void Table::setAlias(const QString& alias)
{
    // The handle closes only when the alias really changes; setting the same alias keeps it open.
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
    // A transaction member may have a path of its own; an empty answer falls back to the engine's
    // locator.
    if (m_transaction) {
        const QString member = m_transaction->pathOf(m_alias, m_tableName);
        if (!member.isEmpty())
            return member;
    }
    return engine().locator(m_session, m_alias, m_tableName);
}

bool Table::exists() const
{
    if (m_transaction)
        return m_transaction->exists(m_alias, m_tableName);
    return engine().exists(m_session, m_alias, m_tableName);
}

void Table::open()
{
    // Open in any mode is enough here. openExclusive instead closes a shared handle and opens it
    // again exclusively.
    if (isOpen())
        return;
    openTable(false);
}

void Table::openExclusive()
{
    if (isOpen() && m_exclusive)
        return;
    close();
    openTable(true);
}

void Table::openTable(bool exclusive)
{
    // Kept so that error messages raised after the open can name the table's path.
    m_path = path();
    m_open = m_transaction ? m_transaction->openMember(m_alias, m_tableName, m_path)
                           : engine().open(m_session, m_alias, m_tableName, m_path, exclusive);
    // If reading fields, key or layout counter throws, close drops the handle and leaves the state
    // Closed, so no half-open handle remains.
    try {
        m_columns = std::make_unique<Columns>(m_open->fields());
        m_rowidColumn = m_open->keyField();
        m_layoutChanges = m_open->layoutChanges();
        m_exclusive = exclusive;
        m_state = State::Browse;
        // The first row is not read here; Pending::First makes settle read it when it is first
        // needed.
        forgetRows();
        m_pending = Pending::First;
    } catch (...) {
        close();
        throw;
    }
}

void Table::close()
{
    m_open.reset(); // ends an exclusive handle's hold, whose writes are committed
    m_columns.reset();
    // Fresh batches drop the rows both batches held.
    m_batch = Batch();
    m_spare = Batch();
    m_buffer.clear();
    m_changed.clear();
    m_originals.clear();
    m_state = State::Closed;
    m_exclusive = false;
    // A closed handle reports eof, and with nothing pending, settle does nothing.
    m_eof = true;
    m_pending = Pending::None;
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

// Replaces the batch when the read gives rows; otherwise the cursor stays on
// the row it had.
bool Table::load(EngineTable::Read which, qint64 key, bool reachesEndWhenShort)
{
    // Only forward reads fetch a whole batch; First, Last and ByKey fetch one row.
    const bool batch = which == EngineTable::Read::After || which == EngineTable::Read::From;
    // Reading into m_spare leaves the current batch intact when the read gives nothing or throws.
    return adopt(m_open->read(which, key, batch ? kBatchRows : 1, m_spare), reachesEndWhenShort);
}

void Table::followLayout()
{
    // The engine's layout counter changed since the last check, so the columns and key field are
    // rebuilt before any fetched row is used.
    if (m_open->layoutChanges() == m_layoutChanges)
        return;
    m_layoutChanges = m_open->layoutChanges();
    m_columns = std::make_unique<Columns>(m_open->fields());
    m_rowidColumn = m_open->keyField();
}

bool Table::adopt(size_t fetched, bool reachesEndWhenShort)
{
    // The layout is followed even when the read gave no rows.
    followLayout();
    if (fetched == 0)
        return false;
    // Only reads that gave rows are counted in the session's rows read.
    m_session.countRowsRead(m_tableName, static_cast<qint64>(fetched));
    std::swap(m_batch, m_spare);
    m_pos = 0;
    // For example, a From read returning 100 of 256 rows with reachesEndWhenShort set marks the
    // batch as the last one, so next() sets eof after row 100 without reading again.
    m_batchReachesEnd = reachesEndWhenShort && m_batch.count < kBatchRows;
    return true;
}

bool Table::loadFrom(qint64 rowid, bool inclusive)
{
    return load(inclusive ? EngineTable::Read::From : EngineTable::Read::After, rowid, true);
}

void Table::rereadCurrent()
{
    // If the row is no longer found, the batch keeps the row as it was.
    if (m_open->read(EngineTable::Read::ByKey, currentRowid(), 1, m_spare) > 0)
        std::swap(m_batch.rows[m_pos], m_spare.rows[0]);
}

void Table::settle() const
{
    // Only in Browse: in Edit or Insert a deferred read would replace the row being edited.
    // const_cast lets const getters such as eof and currentRow trigger it.
    if (m_pending != Pending::None && m_state == State::Browse)
        const_cast<Table*>(this)->settleNow();
}

void Table::settleNow()
{
    // Pending is cleared before the read. A read that throws leaves the cursor at the end with
    // nothing pending, not retried.
    const Pending pending = std::exchange(m_pending, Pending::None);
    if (pending == Pending::First)
        readFirst();
    else if (pending == Pending::AfterDelete)
        positionAfter(m_deletedRowid);
}

void Table::first()
{
    requireOpen();
    cancel();
    // Cleared because the read is done right away.
    m_pending = Pending::None;
    readFirst();
}

// The first row alone is read; the batches follow when the cursor walks on.
void Table::readFirst()
{
    forgetRows();
    // A single row says nothing about the end, so next() goes on to read the batch after it.
    m_eof = !load(EngineTable::Read::First, 0, false);
}

void Table::next()
{
    requireOpen();
    cancel();
    // A deferred first read or after-delete positioning is done before eof is checked and the
    // cursor moves.
    settle();
    if (m_eof)
        return;
    if (m_pos + 1 < m_batch.count) {
        ++m_pos;
        return;
    }
    // Once the batch is known to be the last, or a read after the current rowid gives nothing, the
    // cursor stays on the last row and eof becomes true.
    if (m_batchReachesEnd || !loadFrom(currentRowid(), false))
        m_eof = true;
}

void Table::last()
{
    requireOpen();
    cancel();
    m_pending = Pending::None;
    forgetRows(); // a table emptied meanwhile has no last row
    const bool found = load(EngineTable::Read::Last, 0, true);
    // Nothing follows the last row, so next() sets eof without reading.
    m_batchReachesEnd = true;
    m_eof = !found;
}

qint64 Table::recordCount()
{
    requireOpen();
    const qint64 count = m_open->count();
    // The count may have brought a new layout.
    followLayout();
    return count;
}

void Table::refresh()
{
    requireOpen();
    cancel();
    settle();
    // With no row to refresh, refresh is a first().
    if (!hasRow()) {
        first();
        return;
    }
    const qint64 rowid = currentRowid();
    // The read starts at the current rowid inclusive. If it comes first in the new batch, the row
    // still exists. Otherwise it is gone, and the cursor is placed after it on the next settle.
    if (loadFrom(rowid, true) && m_batch.ids[0] == rowid)
        m_eof = false; // rows appended meanwhile may follow
    else
        positionAfterDelete(rowid);
}

std::pair<const FieldDef*, Value> Table::matchOf(const QString& field, const QString& value) const
{
    requireOpen();
    const FieldDef& def = m_columns->defs()[static_cast<size_t>(m_columns->require(field))];
    // A text value is matched whole, never cut to the field's width.
    return {&def, isTextField(def) ? Convert::fromText(FieldDef{def.name, FieldType::Memo, 0}, value)
                                   : Convert::fromText(def, value)};
}

std::pair<const FieldDef*, Value> Table::matchOf(const QString& field, qint64 value) const
{
    requireOpen();
    const FieldDef& def = m_columns->defs()[static_cast<size_t>(m_columns->require(field))];
    if (isTextField(def))
        return matchOf(field, QString::number(value));
    return {&def, Convert::fromInteger(def, value)};
}

bool Table::locate(const QString& field, const QString& value)
{
    const auto [def, key] = matchOf(field, value);
    return locateKey(*def, key);
}

bool Table::locate(const QString& field, qint64 value)
{
    const auto [def, key] = matchOf(field, value);
    return locateKey(*def, key);
}

qint64 Table::changeWhere(const QString& field, const QString& value, const FieldValues& values)
{
    const auto [def, key] = matchOf(field, value);
    return changeMatching(*def, key, values);
}

qint64 Table::changeWhere(const QString& field, qint64 value, const FieldValues& values)
{
    const auto [def, key] = matchOf(field, value);
    return changeMatching(*def, key, values);
}

Value Table::converted(const FieldDef& def, const FieldValues::Given& given) const
{
    // A std::monostate entry, given by FieldValues::null, becomes Value{}, as setNull stores it.
    return std::visit(
        [&](const auto& v) -> Value {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, QString>)
                return Convert::fromText(def, v);
            else if constexpr (std::is_same_v<T, qint64>)
                return Convert::fromInteger(def, v);
            else if constexpr (std::is_same_v<T, QDate>)
                return Convert::fromDate(def, v);
            else if constexpr (std::is_same_v<T, bool>)
                return Convert::fromBoolean(def, v);
            else
                return Value{};
        },
        given);
}

qint64 Table::changeMatching(const FieldDef& def, const Value& key, const FieldValues& values)
{
    cancel();
    // An empty set of values writes nothing and returns 0 before any field is looked up.
    if (values.isEmpty())
        return 0;
    // A row of the table's width holds only the given values, at their field indexes; the other
    // slots are not sent, as only the indexes in changed are written.
    Row row(static_cast<size_t>(m_columns->size()));
    std::vector<size_t> changed;
    for (const auto& [field, given] : values.m_given) {
        // A field given twice keeps its later value, and its index is made unique below.
        const auto i = static_cast<size_t>(m_columns->require(field));
        row[i] = converted(m_columns->defs()[i], given);
        changed.push_back(i);
    }
    // Sorted and without repeats, as m_changed is for a post.
    std::sort(changed.begin(), changed.end());
    changed.erase(std::unique(changed.begin(), changed.end()), changed.end());
    return writeUnread([&] { return m_open->updateWhere(def, key, isBlank(key), changed, row); });
}

qint64 Table::deleteWhere(const QString& field, const QString& value)
{
    return deleteMatching(matchOf(field, value));
}

qint64 Table::deleteWhere(const QString& field, qint64 value)
{
    return deleteMatching(matchOf(field, value));
}

qint64 Table::deleteMatching(const std::pair<const FieldDef*, Value>& match)
{
    cancel();
    const FieldDef& def = *match.first;
    const Value& key = match.second;
    return writeUnread([&] { return m_open->removeWhere(def, key, isBlank(key)); });
}

qint64 Table::writeUnread(const std::function<qint64()>& write)
{
    qint64 written = 0;
    try {
        written = write();
        // A successful write is reported to the handle as a post's is.
        m_open->written();
    } catch (const EngineError& error) {
        // On failure the handle tries to recover and is closed if it cannot; the error is thrown
        // again naming the table's path, so the cursor reset below is skipped.
        recoverAfterWrite();
        rethrowWithPath(error);
    }
    // The rows the cursor holds may be among those written.
    if (written > 0 && isOpen()) {
        forgetRows();
        // The cursor restarts at the first row, read when needed.
        m_pending = Pending::First;
    }
    return written;
}

bool Table::locateKey(const FieldDef& def, const Value& key)
{
    cancel();
    // The engine's matches go into m_spare. Not found leaves the batch and position as they were,
    // since adopt swaps only when rows came.
    const bool found = adopt(m_open->locate(def, key, isBlank(key), m_spare), false);
    if (found) {
        // A deferred read must not later replace the found row.
        m_pending = Pending::None;
        m_eof = false;
    }
    return found;
}

// Before a move reads: should the read fail, the cursor is on no row, at the end.
void Table::forgetRows()
{
    // Rows are not cleared; a count of 0 is what makes hasRow false.
    m_batch.count = 0;
    m_eof = true;
}

qint64 Table::currentRowid() const
{
    // 0 when there is no row.
    return hasRow() ? m_batch.ids[m_pos] : 0;
}

const Row* Table::currentRow() const
{
    // In Insert and Edit the row is the buffer or the row being edited, returned without a settle.
    if (m_state == State::Insert)
        return &m_buffer;
    if (m_state == State::Edit)
        return &m_batch.rows[m_pos];
    settle();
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
    // A second edit, or edit while appending, changes nothing. settle still runs below because the
    // state is Browse until this returns.
    if (m_state == State::Edit || m_state == State::Insert)
        return;
    settle();
    if (!hasRow())
        throw EngineError(QStringLiteral("Cannot edit: table %1 is empty.").arg(m_tableName));
    // The row is changed where it is, keeping what each changed field held
    // for a cancel: a copy of a wide row at every edit would be most of a post.
    m_changed.clear();
    m_originals.clear();
    m_state = State::Edit;
}

void Table::append()
{
    requireOpen();
    cancel();
    // The buffer starts with a default Value in every field. No originals are kept, as cancel just
    // drops the buffer.
    m_buffer.assign(static_cast<size_t>(m_columns->size()), Value{});
    m_changed.clear();
    m_state = State::Insert;
}

void Table::cancel()
{
    if (m_state == State::Edit) {
        Row& row = m_batch.rows[m_pos];
        // Each field appears once in m_originals, with the value it had before its first set, so
        // the batch row shows the stored values again.
        for (auto& [field, value] : m_originals)
            row[field] = std::move(value);
        m_originals.clear();
    }
    if (m_state == State::Edit || m_state == State::Insert)
        m_state = State::Browse;
}

void Table::post()
{
    try {
        postRow();
    } catch (const EngineError& error) {
        recoverAfterWrite();
        rethrowWithPath(error);
    }
}

void Table::recoverAfterWrite()
{
    // When recover succeeds the handle stays open. A failed post then stays in Edit or Insert with
    // its values, because the state is reset only after the write.
    if (m_open && !m_open->recover())
        close();
}

void Table::postRow()
{
    requireEditing();
    const std::vector<size_t>& changed = m_changed;
    Row& values = m_state == State::Edit ? m_batch.rows[m_pos] : m_buffer;
    qint64 rowid = 0;
    bool moved = false;
    bool readBack = false;
    bool asSent = false;
    if (m_state == State::Edit) {
        rowid = currentRowid();
        // A new primary key is a new rowid: the row moves in index order.
        if (m_rowidColumn >= 0
            && std::binary_search(changed.begin(), changed.end(), static_cast<size_t>(m_rowidColumn))) {
            const Value& key = values[static_cast<size_t>(m_rowidColumn)];
            // For example, rowid 10 with its key field set to 12 is moved; after the update, rowid
            // becomes 12 and loadFrom(12) finds the row in its new place. Setting it to 10, or to
            // a non-integer value, is no move.
            moved = key.kind == Value::Kind::Integer && key.number != rowid;
        }
        // With no field changed nothing is sent; the row is still reread below.
        if (!changed.empty()) {
            const EngineTable::Update update = m_open->update(rowid, changed, values, m_spare);
            // Thrown with the state still Edit, so the caller can cancel.
            if (update == EngineTable::Update::RowGone)
                throw EngineError(namingTable(QStringLiteral("Record was deleted by another user."), m_path));
            readBack = update == EngineTable::Update::WrittenAndReadBack;
            asSent = update == EngineTable::Update::WrittenAsSent;
            if (moved)
                rowid = values[static_cast<size_t>(m_rowidColumn)].number;
        }
    } else {
        rowid = m_open->insert(changed, m_buffer, m_spare);
        // Rows in m_spare mean the engine read back the stored row.
        readBack = m_spare.count > 0;
    }
    m_open->written();
    const bool inserted = m_state == State::Insert;
    m_state = State::Browse;
    m_originals.clear();
    m_pending = Pending::None;
    // An inserted row that was read back becomes a one-row batch. Otherwise, an insert or a moved
    // row is read from its rowid. An edited row takes the read-back copy, or is reread unless the
    // engine stored it exactly as sent.
    if (inserted && readBack)
        adopt(1, false); // the rows after it are read when the cursor walks on
    else if (inserted || moved)
        loadFrom(rowid, true);
    else if (readBack)
        std::swap(m_batch.rows[m_pos], m_spare.rows[0]);
    else if (!asSent) // as sent, the row holds what was stored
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
    settle();
    if (!hasRow())
        throw EngineError(QStringLiteral("Cannot delete: table %1 is empty.").arg(m_tableName));
    // The rowid is taken before the row is removed, to find the row after it.
    const qint64 rowid = currentRowid();
    try {
        m_open->remove(rowid);
        m_open->written();
    } catch (const EngineError& error) {
        recoverAfterWrite();
        rethrowWithPath(error);
    }
    positionAfterDelete(rowid);
}

void Table::positionAfterDelete(qint64 deletedRowid)
{
    forgetRows();
    // The new position is found on the next settle, from the rowid kept here.
    m_deletedRowid = deletedRowid;
    m_pending = Pending::AfterDelete;
}

// After a row is gone the next row becomes current, or the new last one.
void Table::positionAfter(qint64 deletedRowid)
{
    forgetRows();
    // For example, with rowids 5, 7 and 9, deleting 7 makes 9 current. Deleting 9 finds nothing
    // after it, so last() makes 7 current.
    if (loadFrom(deletedRowid, false)) {
        m_eof = false;
        return;
    }
    last();
}

void Table::setValue(int index, Value value)
{
    requireEditing();
    const size_t field = static_cast<size_t>(index);
    Row& row = m_state == State::Edit ? m_batch.rows[m_pos] : m_buffer;
    // m_changed stays sorted. A field set again is not added twice, and keeps its first original.
    // For example, setting field 3 twice keeps the value it had before the first set, which cancel
    // restores.
    const auto at = std::lower_bound(m_changed.begin(), m_changed.end(), field);
    if (at == m_changed.end() || *at != field) {
        m_changed.insert(at, field);
        // No originals while inserting: the buffer is dropped on cancel.
        if (m_state == State::Edit)
            m_originals.emplace_back(field, std::move(row[field]));
    }
    row[field] = std::move(value);
}

FieldValues& FieldValues::text(const QString& field, const QString& value)
{
    // Entries keep their order; converting them against the field definitions waits for
    // changeWhere.
    m_given.emplace_back(field, Given(std::in_place_type<QString>, value));
    return *this;
}

FieldValues& FieldValues::integer(const QString& field, qint64 value)
{
    m_given.emplace_back(field, Given(std::in_place_type<qint64>, value));
    return *this;
}

FieldValues& FieldValues::date(const QString& field, const QDate& value)
{
    m_given.emplace_back(field, Given(std::in_place_type<QDate>, value));
    return *this;
}

FieldValues& FieldValues::boolean(const QString& field, bool value)
{
    m_given.emplace_back(field, Given(std::in_place_type<bool>, value));
    return *this;
}

FieldValues& FieldValues::null(const QString& field)
{
    m_given.emplace_back(field, Given());
    return *this;
}

void Table::setText(const QString& field, const QString& value)
{
    requireEditing();
    const int i = m_columns->require(field);
    // If the conversion throws, setValue is not reached and the row and m_changed stay as they
    // were.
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

void Table::create(const TableLayout& layout)
{
    // No handle stays open on the table file being replaced.
    close();
    engine().create(m_session, m_alias, m_tableName, layout);
}

bool Table::createIfMissing(const TableLayout& layout)
{
    if (exists())
        return false;
    close();
    // The engine's createIfMissing may still answer false when another program made the table
    // after the exists check.
    return engine().createIfMissing(m_session, m_alias, m_tableName, layout);
}

void Table::restructure(const QString& password)
{
    if (!isOpen() || !m_exclusive)
        throw EngineError(QStringLiteral("Table %1 must be opened exclusively to be restructured.").arg(m_tableName));
    if (m_state != State::Browse)
        throw EngineError(QStringLiteral("Table %1 is in edit or insert mode.").arg(m_tableName));
    try {
        m_open->restructure(password);
    } catch (...) {
        // The handle stays open only when the engine says it still holds the table after the
        // failure.
        if (!m_open->heldAfterFailedRestructure())
            close();
        throw;
    }
    // The table the handle had open is no longer the table's.
    close();
}

void Table::protectInTransaction(const QString& password)
{
    requireOpen();
    // Only a handle of a transaction can do this, and only when the engine accepts it.
    if (!m_transaction || !m_open->protectInTransaction(password))
        throw EngineError(namingTable(QStringLiteral("A table is protected within a transaction only on a server."),
                                      path()));
}

Table::Protection Table::protection() const
{
    // An open handle is asked; a closed one is looked up by alias and name.
    if (m_open)
        return m_open->protection();
    return engine().protection(m_session, m_alias, m_tableName);
}

void Table::bindProtectedValues()
{
    if (!isOpen() || !m_exclusive)
        throw EngineError(QStringLiteral("Table %1 must be opened exclusively to be restructured.").arg(m_tableName));
    try {
        m_open->bindProtectedValues();
    } catch (...) {
        // The handle is closed whether sealing succeeds or fails.
        close();
        throw;
    }
    close();
}

} // namespace vigilo::store
