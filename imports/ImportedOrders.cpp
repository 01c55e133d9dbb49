/*
 * Writes one imported order inside one transaction over the alias's order tables. It first looks
 * up the order number in the intake and overview tables, then stores the photographs, puts their
 * lines into FOTKY, appends the rows through writeOrder and commits.
 */
#include "imports/ImportedOrders.h"

#include "imports/TpcTexts.h"
#include "store/OrderLayouts.h"
#include "store/OrderRecords.h"
#include "store/Table.h"
#include "store/Transaction.h"

namespace vigilo::imports {

ImportedOrders::ImportedOrders(store::Session& session, QString alias) : m_session(session), m_alias(std::move(alias))
{
}

WriteOutcome ImportedOrders::write(OrderRows rows, const std::function<QStringList()>& storePhotos)
{
    store::Transaction transaction(m_session, store::Transaction::orderTables(m_alias));
    {
        // Another order of the number would be found instead of this one,
        // and its photographs would be replaced.
        store::Table prijeti(transaction, m_alias, store::layouts::prijeti().tableName);
        store::Table prehledy(transaction, m_alias, store::layouts::prehledy().tableName);
        prijeti.open();
        prehledy.open();
        // The two table objects exist only inside this block and go out of scope before the write,
        // while the transaction stays open.
        if (store::OrderRecords::find(prijeti, rows.number) || store::OrderRecords::find(prehledy, rows.number))
            throw UserError(tpc::kNumberTaken.arg(rows.number));
    }
    // storePhotos runs only after the number check has passed and before the commit. Its lines are
    // joined with CR LF.
    rows.prehledy.set(QStringLiteral("FOTKY"), storePhotos().join(QStringLiteral("\r\n")));
    const WriteOutcome outcome = writeOrder(transaction, m_alias, rows, Placement::Append);
    // Reached only if the number check, storePhotos and writeOrder all returned; any exception
    // before this leaves the transaction uncommitted.
    transaction.commit();
    return outcome;
}

} // namespace vigilo::imports
