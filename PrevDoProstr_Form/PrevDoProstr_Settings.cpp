// The transfer window's Nastavení tab: the partner branches and this branch's own name.
#include "PrevDoProstr_Form/PrevDoProstr_Form.h"

#include "orders/exchange/ExchangeTexts.h"
#include "platform/Error.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "platform/TextFile.h"

#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>

namespace vigilo {

// Writes the list box entries one per line. An empty path means no list file, and a write failure
// is only warned of, leaving the list box as it is.
void TForm_PrevDoProstr::saveBranchList()
{
    const QString path = branchListPath();
    if (path.isEmpty())
        return;
    QStringList names;
    for (int i = 0; i < Firmy_LBox->count(); ++i)
        names << Firmy_LBox->item(i)->text();
    try {
        platform::TextFile::writeLines(path, names);
    } catch (const UserError& error) {
        m_context.dialogs.warning(error.message(), text(environment::kWarningCaption));
    }
}

void TForm_PrevDoProstr::PridatClick()
{
    // The name field appears for typing. The name is added when the field is left, in
    // Firmy_adrExit.
    Firmy_adr->show();
    Firmy_adr->setFocus();
}

void TForm_PrevDoProstr::Firmy_adrExit()
{
    const QString name = Firmy_adr->text().trimmed();
    // Empty or blank input adds nothing and leaves the field open.
    if (name.isEmpty())
        return;
    // A partner's name becomes a directory here and on the server.
    if (!transfer::BranchExchange::isSafeReceivedName(name)) {
        m_context.dialogs.warning(text(transfer::texts::kBadBranchName).arg(name), text(environment::kWarningCaption));
        return;
    }
    Firmy_LBox->addItem(name);
    Firmy_adr->clear();
    Firmy_adr->hide();
    // Each added name is saved at once, so the file follows the list box after every change.
    saveBranchList();
}

void TForm_PrevDoProstr::OdstranitClick()
{
    const int row = Firmy_LBox->currentRow();
    if (row < 0)
        return;
    delete Firmy_LBox->takeItem(row);
    // The list is saved right after the removal too.
    saveBranchList();
}

void TForm_PrevDoProstr::BitBtn4Click()
{
    const QString own = Vlastni_Adr->text().trimmed();
    // An empty own name is accepted without the check. Only a non-empty name must be a safe
    // directory name.
    if (!own.isEmpty() && !transfer::BranchExchange::isSafeReceivedName(own)) {
        m_context.dialogs.warning(text(transfer::texts::kBadBranchName).arg(own), text(environment::kWarningCaption));
        return;
    }
    // The own name and the online flag are written to Parametry.ini in the first target's data
    // directory. If that directory is empty, nothing is written, but the IMPORT directories are
    // still made.
    const QString first = m_targets[0].dataDirectory;
    if (!first.isEmpty()) {
        try {
            platform::IniFile ini(platform::Paths::resolve(first, QStringLiteral("INI\\Parametry.ini")));
            ini.setText(QStringLiteral("Ostatni"), QStringLiteral("Prenos_Internet"), own);
            ini.setFlag(QStringLiteral("Ostatni"), QStringLiteral("Prenos_online"), OnlinePrenos->isChecked());
            ini.save();
        } catch (const UserError& error) {
            m_context.dialogs.warning(error.message(), text(environment::kWarningCaption));
            // On a write failure the window stays open and no directory is created.
            return;
        }
    }
    const QString import = platform::Paths::resolve(m_context.programDirectory, QStringLiteral("IMPORT"));
    // mkpath creates any missing parents and succeeds when the directory already exists.
    QDir().mkpath(import);
    if (!own.isEmpty())
        QDir().mkpath(platform::Paths::resolve(import, own));
    accept();
}

} // namespace vigilo
