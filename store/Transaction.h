#pragma once

#include "store/Engine.h"
#include "store/Session.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace vigilo::store {

// Several tables, of one alias or of several, changed as one: a crash leaves
// all of the changes or none. The write locks of every table are taken at the
// start: another program's transaction waits for ours or makes ours fail
// with "Table is busy." before anything was changed. The tables' engine
// carries it out (EngineTransaction); tables of two databases (files and a
// server, or two servers) are never mixed in one transaction: nothing could
// commit them together.
class Transaction {
public:
    using Member = Engine::Member;

    // Tables that do not exist are left out; a Table on one of them fails to
    // open as it would outside a transaction.
    Transaction(Session& session, const std::vector<Member>& members);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    // Makes an empty table of the layout on the server of a server
    // transaction, replacing one of its name: the new table and the loss of
    // the old one are part of the transaction. Tables of files are built
    // beside their place instead (Table::create): EngineError.
    void createTable(const QString& alias, const TableLayout& layout);

    void commit();
    void rollback();
    // The next transaction on the same connection, after a commit or a
    // rollback: a run of many small ones keeps its files attached.
    void begin();
    bool isActive() const { return m_active; }

    Session& session() const { return m_session; }
    // How messages name a member; empty when the table is not part of this transaction.
    QString pathOf(const QString& alias, const QString& tableName) const;
    // Whether a Table of this transaction finds the table.
    bool exists(const QString& alias, const QString& tableName) const;
    // The member table opened for a Table of this transaction; "Table does
    // not exist." when it is no member or the transaction has ended.
    std::unique_ptr<EngineTable> openMember(const QString& alias, const QString& tableName, const QString& locator);

private:
    Session& m_session;
    QString m_alias; // of the first member: every member is in its database
    std::unique_ptr<EngineTransaction> m_engine;
    bool m_active = false;
};

} // namespace vigilo::store
