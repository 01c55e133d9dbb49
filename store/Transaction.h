#pragma once

#include "store/Session.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace vigilo::store {

// Several table files, of one alias or of several, changed as one: one
// connection with every file attached and one transaction over them. With the
// rollback journal SQLite commits the files together through a super-journal,
// so a crash leaves all of the changes or none.
//
// The write locks of every file are taken at the start (BEGIN IMMEDIATE):
// another program's transaction waits for ours or makes ours fail with
// "Table is busy." before anything was changed.
//
// Tables of aliases on a database server are one server transaction over
// one connection, their tables locked against other writers at the start
// in the same way. Files and server tables, or two servers, are never mixed
// in one transaction: nothing could commit them together.
class Transaction {
public:
    struct Member {
        QString alias;
        QString tableName;
    };

    // Files that do not exist are left out; a Table on one of them fails to
    // open as it would outside a transaction.
    Transaction(Session& session, const std::vector<Member>& members);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    // The four order tables of an alias.
    static std::vector<Member> orderTables(const QString& alias);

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
    sqlite3* connection() const { return m_db.get(); }
    // The server connection a member table of a server alias is changed
    // through; null when the table is not part of this transaction.
    PGconn* serverConnection(const QString& alias, const QString& tableName) const;
    // The schema name a member's file is attached under; empty when the
    // file is not part of this transaction.
    QString schemaOf(const QString& alias, const QString& tableName) const;
    QString pathOf(const QString& alias, const QString& tableName) const;

private:
    struct Attached {
        QString alias;
        QString tableName;
        QString path;
        QString schema;
    };
    const Attached* find(const QString& alias, const QString& tableName) const;
    QString pathsText() const;
    void joinServer(const std::vector<Member>& members);
    void beginOnServer();
    void commitOnServer();

    Session& m_session;
    Connection m_db;
    pg::Lease m_server; // when the members are tables of a server
    std::string m_serverTables; // the members as LOCK TABLE names them
    QString m_serverUri;
    std::vector<Attached> m_files;
    bool m_active = false;
};

} // namespace vigilo::store
