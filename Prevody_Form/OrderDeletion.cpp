/*
 * Removes one order's rows from the lot's tables, together with the photograph files its overview
 * row lists. deleteOrder clears the intake, overview and two further tables, each opened through a
 * TableUse held only inside its own block. It deletes the photographs only after the overview row
 * is gone. cashBookStep and wagesStep ask before deleting every row with the number, and act only
 * when their table file exists in the alias directory.
 */
#include "Prevody_Form/OrderDeletion.h"

#include "Prevody_Form/PrevodyTexts.h"
#include "Prevody_Form/TableUse.h"
#include "platform/Error.h"
#include "platform/Paths.h"
#include "platform/TextFile.h"
#include "store/OrderRecords.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace vigilo::maintenance {

namespace OrderRecords = store::OrderRecords;
using platform::Paths::findExisting;

void OrderDeletion::deletePhotos(const QString& dataDirectory, const QString& photoList)
{
    // Each entry is tried together with its max and web companions. Each of the three is removed
    // only if it is found under the data directory as a regular file, and a missing one does not
    // stop the others.
    for (const QString& entry : OrderRecords::photoEntries(photoList)) {
        // The list may come from another branch: nothing outside the data directory.
        if (!platform::Paths::isContainedRelative(entry))
            continue;
        for (const QString& file : {entry, OrderRecords::maxCompanion(entry), OrderRecords::webCompanion(entry)}) {
            const QString path = findExisting(dataDirectory, file);
            if (!path.isEmpty() && QFileInfo(path).isFile())
                QFile::remove(path);
        }
    }
}

void OrderDeletion::deleteOrder(const QString& number)
{
    // An empty number deletes nothing and shows no message.
    if (number.isEmpty())
        return;
    {
        const TableUse prijeti(m_data.TablePrijeti);
        OrderRecords::deleteRow(*prijeti, number);
    }
    QString photoList;
    bool overviewDeleted = false;
    {
        const TableUse prehledy(m_data.TablePrehledy);
        // The photo list is read before deleteRecord, because once the row is gone it can no
        // longer be read.
        if (OrderRecords::find(*prehledy, number)) {
            photoList = prehledy->text(QStringLiteral("FOTKY"));
            prehledy->deleteRecord();
            overviewDeleted = true;
        }
    }
    // Only once the row is gone: a row that could not be deleted keeps its photographs.
    if (overviewDeleted)
        deletePhotos(m_context.environment.dataDirectory(), photoList);
    // The remaining two tables lose the order's row the same way, each inside its own TableUse
    // block.
    for (store::Table* table : {&m_data.TableTSvyb, &m_data.TableTScheck}) {
        const TableUse use(*table);
        OrderRecords::deleteRow(*table, number);
    }
    // The message naming the deleted order comes after all tables have been handled.
    m_context.warn(texts::filled(texts::kDeleted, number));
}

bool OrderDeletion::aliasDirectoryHolds(const QString& fileName) const
{
    return !findExisting(m_context.session.directoryOf(m_data.alias()), fileName).isEmpty();
}

bool OrderDeletion::ask(const environment::Text& question) const
{
    return m_context.dialogs.question(m_context.text(question), m_context.text(texts::kQuestionCaption));
}

void OrderDeletion::cashBookStep(const QString& number)
{
    // Without Pokladna.db in the alias directory there is no cash book, and no question is asked.
    if (number.isEmpty() || !aliasDirectoryHolds(QStringLiteral("Pokladna.db")))
        return;
    if (!ask(texts::kCashBookQuestion))
        return;
    {
        const TableUse pokladna(m_data.TablePokladna);
        OrderRecords::deleteAllRows(*pokladna, number);
    }
    // After the rows are deleted, the flag file DataMenu\Zprac_pokl.TXT gets a single "True" line.
    // Its directory is created first so the write has somewhere to go.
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
    // Unlike the cash book step, the question comes before the file check, so it is asked even
    // when Mzdy.db is absent.
    if (number.isEmpty() || !ask(texts::kWagesQuestion))
        return;
    if (!aliasDirectoryHolds(QStringLiteral("Mzdy.db")))
        return;
    const TableUse mzdy(m_data.TableMzdy);
    OrderRecords::deleteAllRows(*mzdy, number);
}

} // namespace vigilo::maintenance
