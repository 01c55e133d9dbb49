/*
 * Deletes an order's rows and photographs and, on request, its cash-book and wage rows, all in the
 * alias the shared data names. removeOrder records each photo deletion as pending file work inside
 * the same transaction that deletes the rows, and carries that work out only after the commit. The
 * cash-book and wage steps check that the alias holds their table, then delete every row of the
 * number in one call. Lookups open a table through TableUse only for that one step.
 */
#include "orders/maintenance/OrderDeletion.h"

#include "orders/PendingFileWork.h"
#include "orders/maintenance/MaintenanceTexts.h"
#include "orders/maintenance/TableUse.h"
#include "platform/Error.h"
#include "platform/Paths.h"
#include "platform/TextFile.h"
#include "store/OrderRecords.h"
#include "store/TableNames.h"
#include "store/Transaction.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace vigilo::maintenance {

namespace OrderRecords = store::OrderRecords;

void OrderDeletion::deleteOrder(const QString& number)
{
    // An empty number returns before anything is deleted or reported.
    if (number.isEmpty())
        return;
    removeOrder(m_context.session, m_data.alias(), number);
    m_context.warn(texts::filled(texts::kDeleted, number));
}

void OrderDeletion::removeOrder(store::Session& session, const QString& alias, const QString& number)
{
    orders::PendingFileWork::prepare(session, alias);
    {
        auto members = store::Transaction::orderTables(alias);
        // The pending-work table joins the transaction's members, so the recorded photo deletions
        // commit together with the row deletions.
        members.push_back(orders::PendingFileWork::member(alias));
        store::Transaction transaction(session, members);
        // The list is fetched again without the pending-work member, so only order tables lose
        // rows. A table without a row of the number is skipped.
        for (const auto& member : store::Transaction::orderTables(alias)) {
            store::Table table(transaction, alias, member.tableName);
            if (!OrderRecords::find(table, number))
                continue;
            // Photographs are recorded only from the kPrehledy table, and only when it has a FOTKY
            // field. Each entry of that list becomes one recorded deletion, tagged with the
            // number.
            if (table.hasField(QStringLiteral("FOTKY")) && store::tableNames::sameTable(member.tableName, store::tableNames::kPrehledy)) {
                for (const QString& entry : OrderRecords::photoEntries(table.text(QStringLiteral("FOTKY"))))
                    orders::PendingFileWork::recordPhotoDeletion(transaction, alias, entry, number);
            }
            table.deleteRecord();
        }
        // Rows and recorded deletions are committed before the scope closes, so finish below works
        // from committed rows.
        transaction.commit();
    }
    // The photographs go once no row names them; what a crash interrupts the next run finishes.
    orders::PendingFileWork::finish(session, alias);
}

// Wherever the alias keeps its tables: its directory or its server.
bool OrderDeletion::aliasHoldsTable(const QString& tableName) const
{
    return store::Table(m_context.session, m_data.alias(), tableName).exists();
}

bool OrderDeletion::holdsRows(store::Table& table, const QString& number) const
{
    // With no number, or no such table in the alias, the answer is false and nothing is opened.
    if (number.isEmpty() || !aliasHoldsTable(table.tableName()))
        return false;
    const TableUse use(table);
    return OrderRecords::find(*use, number);
}

bool OrderDeletion::cashBookHolds(const QString& number) const
{
    return holdsRows(m_data.TablePokladna, number);
}

bool OrderDeletion::wagesHold(const QString& number) const
{
    return holdsRows(m_data.TableMzdy, number);
}

bool OrderDeletion::ask(const environment::Text& question) const
{
    return m_context.dialogs.question(m_context.text(question), m_context.text(texts::kQuestionCaption));
}

void OrderDeletion::cashBookStep(const QString& number)
{
    if (number.isEmpty() || !aliasHoldsTable(m_data.TablePokladna.tableName()))
        return;
    // The rows are removed only when the user answers yes.
    if (!ask(texts::kCashBookQuestion))
        return;
    OrderRecords::deleteAllRowsAtOnce(m_context.session, m_data.alias(), m_data.TablePokladna.tableName(), number);
    // After the deletion, a flag file holding the single line "True" is written under the data
    // directory, and its directory is created first.
    const QString flag = platform::Paths::resolve(m_context.environment.dataDirectory(),
                                                  QStringLiteral("DataMenu\\Zprac_pokl.TXT"));
    QDir().mkpath(QFileInfo(flag).absolutePath());
    try {
        platform::TextFile::writeLines(flag, {QStringLiteral("True")});
    } catch (const UserError&) {
        // The rows are gone either way; a flag that cannot be written is passed over.
    }
}

void OrderDeletion::wagesStep(const QString& number)
{
    // Unlike the cash-book step, the question comes before the table check, so the user is asked
    // even when the alias holds no wage table.
    if (number.isEmpty() || !ask(texts::kWagesQuestion))
        return;
    if (!aliasHoldsTable(m_data.TableMzdy.tableName()))
        return;
    OrderRecords::deleteAllRowsAtOnce(m_context.session, m_data.alias(), m_data.TableMzdy.tableName(), number);
}

} // namespace vigilo::maintenance
