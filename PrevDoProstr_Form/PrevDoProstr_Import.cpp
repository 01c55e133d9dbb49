// The transfer window's Import tab: orders received from other branches.
#include "PrevDoProstr_Form/PrevDoProstr_Form.h"

#include "PrevDoProstr_Form/PrevDoProstrTexts.h"
#include "platform/Error.h"
#include "platform/Paths.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>

namespace vigilo {

transfer::BranchExchange TForm_PrevDoProstr::exchange()
{
    return transfer::BranchExchange(m_context.programDirectory, *m_connection, m_context.dialogs, m_context.language());
}

// Resolves the IMPORT subdirectory named after the branch name typed in User_FTP against the
// program directory.
QString TForm_PrevDoProstr::inbox() const
{
    return platform::Paths::resolve(m_context.programDirectory, QStringLiteral("IMPORT\\") + User_FTP->text());
}

void TForm_PrevDoProstr::listReceivedOrders()
{
    // The blocker keeps the list's signals quiet while it is cleared, refilled and deselected, so
    // nothing reacts to a list that is only half built.
    const QSignalBlocker blocker(FileListBox1);
    FileListBox1->clear();
    // The inbox is read only when the own branch name is non-empty and passes isSafeReceivedName,
    // because that name becomes a directory under IMPORT. Otherwise the list stays empty.
    if (!User_FTP->text().isEmpty() && transfer::BranchExchange::isSafeReceivedName(User_FTP->text()))
        FileListBox1->addItems(transfer::receivedOrders(inbox()));
    FileListBox1->setCurrentRow(-1);
    // Nothing is selected now: nothing to import or discard.
    m_received = {};
    Smaz_voz->setEnabled(false);
    Import_Btn->setEnabled(false);
}

// Resets the received summary and the panel that shows it. The heading goes back to "Vozidlo ",
// the five value labels are emptied, and both actions stay disabled until another order is read.
void TForm_PrevDoProstr::clearReceivedSummary()
{
    m_received = {};
    GroupBox2->setTitle(QStringLiteral("Vozidlo "));
    for (QLabel* label : {Label10, Label11, Label12, Label13, Label14})
        label->clear();
    Smaz_voz->setEnabled(false);
    Import_Btn->setEnabled(false);
}

void TForm_PrevDoProstr::Nacist_z_InternetuClick()
{
    // download reports how it ended. With NotConnected the list is left as it was and no warning
    // is shown.
    const auto received = exchange().download(User_FTP->text(), *m_importProgress);
    if (received == transfer::BranchExchange::Received::NotConnected)
        return;
    // The list is read again from the inbox directory, not from what this download returned.
    listReceivedOrders();
    // A stop has been said already.
    if (FileListBox1->count() == 0 && received != transfer::BranchExchange::Received::Stopped)
        m_context.warn(transfer::texts::kNoReceivedOrder);
}

void TForm_PrevDoProstr::FileListBox1Click()
{
    // Both actions are enabled again only at the end, and only when the selected file opened.
    Smaz_voz->setEnabled(false);
    const QListWidgetItem* item = FileListBox1->currentItem();
    m_received = {};
    // When reading fails, the message is shown and the panel cleared. m_received keeps the reset
    // value assigned just above, so neither action is enabled.
    try {
        if (item)
            m_received = transfer::ReceivedSummary::read(platform::Paths::resolve(inbox(), item->text()),
                                                         m_context.language());
    } catch (const UserError& error) {
        m_context.dialogs.warning(error.message(), text(environment::kWarningCaption));
        clearReceivedSummary();
    }
    if (m_received.opened) {
        // A buyout number may be one character shorter: 9 instead of 10.
        New_CJ_Import->setMaxLength(m_received.buyout ? 9 : 10);
        GroupBox2->setTitle(m_received.heading());
        Label10->setText(m_received.makeAndModel);
        Label12->setText(QStringLiteral("r.v. ") + m_received.year);
        // The price gets ",- " and the current currency, e.g. "120000" shows as "120000,- "
        // followed by the currency.
        Label13->setText(m_received.price + QStringLiteral(",- ") + m_context.settings.menaAktualni);
        Label14->setText(m_received.colour);
        Label11->setText(m_received.plate);
        Smaz_voz->setEnabled(true);
        Import_Btn->setEnabled(true);
    }
    // The numbering choice applies to the order now selected.
    if (CJ_dle_Zak->isChecked())
        CJ_dle_ZakClick();
    else if (Stejne_CJ_Import->isChecked())
        Stejne_CJ_ImportClick();
}

void TForm_PrevDoProstr::showImportPreview()
{
    // The preview depends on the data directory and on whether the selected order is a buyout.
    showSeriesPreview(New_CJ_Import, m_context.environment.dataDirectory(), m_received.buyout);
}

void TForm_PrevDoProstr::CJ_dle_ZakClick()
{
    showImportPreview();
}

void TForm_PrevDoProstr::Vlastni_CJ_ImportClick()
{
    // Own numbering: the field is emptied, made editable and given the focus for typing.
    New_CJ_Import->clear();
    New_CJ_Import->setReadOnly(false);
    New_CJ_Import->setFocus();
}

void TForm_PrevDoProstr::Stejne_CJ_ImportClick()
{
    // The field shows the summary's base number and is made read-only, so it cannot drift from
    // that number.
    New_CJ_Import->setText(m_received.baseNumber);
    New_CJ_Import->setReadOnly(true);
}

// Removes every space and keeps at most 15 characters, e.g. "AB 12 345" becomes "AB12345".
void TForm_PrevDoProstr::New_CJ_ImportExit()
{
    QString number = New_CJ_Import->text();
    number.remove(QLatin1Char(' '));
    New_CJ_Import->setText(number.left(15));
}

void TForm_PrevDoProstr::Import_BtnClick()
{
    const QListWidgetItem* item = FileListBox1->currentItem();
    if (!item)
        return;
    // Normalises the typed number first, since a click on the button need not have run the field's
    // exit handler.
    New_CJ_ImportExit();
    transfer::BranchImport import(m_context.session, m_context.dialogs, m_context.clock, inbox(),
                                  {m_context.environment.alias(), m_context.environment.dataDirectory()},
                                  m_context.environment.installationRoot(), m_settings.online, m_context.language());
    transfer::ImportRequest request;
    request.fileName = item->text();
    request.newNumber = New_CJ_Import->text();
    request.buyout = m_received.buyout;
    request.byNumbering = CJ_dle_Zak->isChecked();
    // When the import fails, the list entry and the summary stay as they are.
    if (!import.import(request))
        return;
    const QSignalBlocker blocker(FileListBox1);
    // takeItem removes the row and hands the item over to the caller, so delete frees it.
    delete FileListBox1->takeItem(FileListBox1->currentRow());
    FileListBox1->setCurrentRow(-1);
    clearReceivedSummary();
    // When numbering by series is chosen, the preview is shown again once the order is imported.
    if (CJ_dle_Zak->isChecked())
        showImportPreview();
}

void TForm_PrevDoProstr::Smaz_vozClick()
{
    const QListWidgetItem* item = FileListBox1->currentItem();
    if (!item)
        return;
    transfer::BranchImport import(m_context.session, m_context.dialogs, m_context.clock, inbox(),
                                  {m_context.environment.alias(), m_context.environment.dataDirectory()},
                                  m_context.environment.installationRoot(), m_settings.online, m_context.language());
    // discard gets the file name and the summary's photo line. When it returns false, the list and
    // the panel are left untouched.
    if (!import.discard(item->text(), m_received.photoLine))
        return;
    const QSignalBlocker blocker(FileListBox1);
    delete FileListBox1->takeItem(FileListBox1->currentRow());
    FileListBox1->setCurrentRow(-1);
    clearReceivedSummary();
}

} // namespace vigilo
