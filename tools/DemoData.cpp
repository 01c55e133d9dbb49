/*
 * Fills an empty data directory with the demo lot. It opens the intake, overview, technical-state,
 * cash-book and wage tables under one session alias and refuses to continue if orders already
 * exist. Then it writes each prepared order, in intake order, as files and rows. The cash book,
 * wages, numbering and settings follow once every order is written.
 */
#include "tools/DemoData.h"

#include "orders/OrderLayouts.h"
#include "orders/OrderRecords.h"
#include "platform/Dates.h"
#include "platform/Error.h"
#include "platform/Paths.h"
#include "store/Session.h"
#include "store/Table.h"
#include "tools/DemoCatalogue.h"
#include "tools/DemoPictures.h"
#include "tools/DemoRows.h"

#include <QDir>

namespace vigilo::tools {

using platform::Paths::resolve;
using store::Table;
namespace OrderRecords = orders::OrderRecords;
using namespace demo;

QString demoSharedNumber(const QDate& today)
{
    // Uses today's year rather than the intake year, and gives the mediation form without the "V"
    // prefix.
    return number(kSharedCounter) + QLatin1Char('/') + platform::Dates::twoDigitYear(today);
}

void fillDemoData(const QString& dataDirectory, const QDate& today)
{
    // Made absolute and given a trailing separator before the alias is set, since paths below are
    // resolved against it.
    const QString dataDir = platform::Paths::withTrailingSeparator(QDir(dataDirectory).absolutePath());
    store::Session session;
    session.setAlias(kAlias, dataDir);
    Table prijeti(session, kAlias, orders::layouts::prijeti().tableName);
    Table prehledy(session, kAlias, orders::layouts::prehledy().tableName);
    Table tsVyb(session, kAlias, orders::layouts::tsVyb().tableName);
    Table tsCheck(session, kAlias, orders::layouts::tsCheck().tableName);
    Table pokladna(session, kAlias, orders::layouts::pokladna().tableName);
    Table mzdy(session, kAlias, orders::layouts::mzdy().tableName);
    // Every table is opened before the emptiness check.
    for (Table* table : {&prijeti, &prehledy, &tsVyb, &tsCheck, &pokladna, &mzdy})
        table->open();
    // Only the intake and overview tables are checked; the other four may already hold rows.
    if (!prijeti.isEmpty() || !prehledy.isEmpty())
        throw UserError(QStringLiteral("%1 already holds orders; the demo lot goes only into an empty environment.").arg(dataDir));

    // Only the photo directory for today's year is made here; folders for other years are left to
    // the writers below.
    QDir().mkpath(resolve(dataDir, QStringLiteral("FOTO\\FOTO%1").arg(today.year())));
    const std::vector<Prepared> orders = prepare(today);
    for (const Prepared& order : orders) {
        writePhotos(dataDir, order);
        writeNoteAndScans(dataDir, order);
        appendIntake(prijeti, order, today);
        // The next sequence number is read again for each order after the previous row was
        // appended, so overview rows are numbered in intake order.
        appendOverview(prehledy, OrderRecords::nextPoradi(prehledy), order, today);
        // Each order gets its technical state in exactly one of the two tables, depending on its
        // checklist flag.
        if (order.plan->checklist)
            appendChecklistState(tsCheck, order);
        else
            appendFreeTextState(tsVyb, order);
    }
    // These steps run after the loop because they need the whole prepared list.
    writeCashBookAndWages(pokladna, mzdy, orders);
    advanceNumbering(dataDir, orders, today);
    enableDemoSettings(dataDir);
}

} // namespace vigilo::tools
