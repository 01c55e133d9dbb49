/*
 * Checks that every member is in the database of the first, asks that database's engine for an
 * EngineTransaction and begins it. m_active follows whether a begun transaction is open, so that
 * commit and rollback after its end do nothing and the destructor rolls back only one still open.
 */
#include "store/Transaction.h"

namespace vigilo::store {

Transaction::Transaction(Session& session, const std::vector<Member>& members)
    : m_session(session), m_alias(members.empty() ? QString() : members.front().alias)
{
    for (const Member& member : members) {
        // The first member of another database throws, naming every member.
        if (session.sameDatabase(m_alias, member.alias))
            continue;
        QStringList names;
        for (const Member& each : members)
            names << each.alias + QLatin1Char('/') + each.tableName;
        throw EngineError(namingTable(QStringLiteral("Tables of one operation must be in one database."),
                                      names.join(QStringLiteral(", "))));
    }
    m_engine = engineOf(session, m_alias).transaction(session, members);
    begin();
}

Transaction::~Transaction()
{
    // A transaction neither committed nor rolled back is rolled back when it goes out of scope.
    if (m_active)
        m_engine->rollback();
}

void Transaction::createTable(const QString& alias, const TableLayout& layout)
{
    // Only a member database whose engine creates tables within a transaction is accepted.
    if (!m_session.sameDatabase(alias, m_alias) || !m_engine->createsTables())
        throw EngineError(namingTable(QStringLiteral("A table is created in a transaction only on its server."),
                                      m_session.tablePath(alias, layout.tableName)));
    // Begins again when the transaction had ended, so the new table is part of an open one.
    begin();
    m_engine->createTable(alias, layout);
}

void Transaction::begin()
{
    if (!m_active)
        m_active = m_engine->begin();
}

void Transaction::commit()
{
    if (!m_active)
        return;
    // Cleared before the engine commits, so a commit that throws is not rolled back again by the
    // destructor.
    m_active = false;
    m_engine->commit();
}

void Transaction::rollback()
{
    if (!m_active)
        return;
    m_active = false;
    m_engine->rollback();
}

QString Transaction::pathOf(const QString& alias, const QString& tableName) const
{
    return m_engine->locatorOf(alias, tableName);
}

bool Transaction::exists(const QString& alias, const QString& tableName) const
{
    // An alias outside this transaction's database is asked of its own engine.
    if (!m_session.sameDatabase(alias, m_alias))
        return engineOf(m_session, alias).exists(m_session, alias, tableName);
    return m_engine->exists(alias, tableName);
}

std::unique_ptr<EngineTable> Transaction::openMember(const QString& alias, const QString& tableName,
                                                     const QString& locator)
{
    // After the end nothing is opened, and the call throws as for a missing table.
    std::unique_ptr<EngineTable> table = m_active ? m_engine->open(alias, tableName, locator) : nullptr;
    if (!table)
        throw EngineError(namingTable(QStringLiteral("Table does not exist."), locator));
    return table;
}

} // namespace vigilo::store
