// The transfer window's Export tab: the order of the command line into another
// environment of the installation, or to a branch over the exchange.
#include "PrevDoProstr_Form/PrevDoProstr_Form.h"

#include "environment/EngineMessages.h"
#include "orders/Numbering.h"
#include "orders/exchange/ExchangeTexts.h"
#include "platform/Error.h"
#include "store/OrderRecords.h"
#include "store/Table.h"
#include "store/TableNames.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace vigilo {

// Each target button is enabled only when its target is offered from the current environment's
// alias. m_targetButtons and m_targets are matched by index, so index i of both must describe the
// same target.
void TForm_PrevDoProstr::enableTargets()
{
    for (int i = 0; i < transfer::kTransferTargets; ++i)
        m_targetButtons[static_cast<size_t>(i)]->setEnabled(
            m_targets[static_cast<size_t>(i)].offeredFrom(m_context.environment.alias()));
}

// The number comes from the launch, cut to 15 characters. A leading 'V' marks a buyout: the V is
// dropped for display, and NoveCJ is limited to 9 characters instead of 10. For example, "V12345"
// sets m_buyout, shows "12345" and caps NoveCJ at 9.
void TForm_PrevDoProstr::CJ_ZakExit()
{
    m_sourceNumber = m_context.launch.orderNumber.left(15);
    m_buyout = m_sourceNumber.startsWith(QLatin1Char('V'));
    NoveCJ->setMaxLength(m_buyout ? 9 : 10);
    // Only the display is upper-cased. m_sourceNumber keeps the launch's case for the lookup and
    // for the export request.
    CJ_Zak->setText((m_buyout ? m_sourceNumber.mid(1) : m_sourceNumber).toUpper());
    GroupBox3->setTitle(m_buyout ? QStringLiteral("Vozidlo - VÝKUP") : QStringLiteral("Vozidlo na ZPROSTŘEDKOVÁNÍ"));
    try {
        store::Table prehledy(m_context.session, m_context.environment.alias(), store::tableNames::kPrehledy);
        // When the lookup misses, the vehicle labels keep whatever they showed before. With an
        // empty number, NotFound_Label is also left as it was.
        if (store::OrderRecords::find(prehledy, m_sourceNumber)) {
            Label5->setText(prehledy.text(QStringLiteral("ZNACKA_TYP")));
            Label8->setText(prehledy.text(QStringLiteral("PRODEJ_CENA")) + QStringLiteral(",- ")
                            + m_context.settings.menaAktualni);
            Label6->setText(prehledy.text(QStringLiteral("SPZ")));
            Label7->setText(QStringLiteral("r.v. ") + prehledy.text(QStringLiteral("ROKVYR")));
            Label9->setText(prehledy.text(QStringLiteral("BARVA")));
            NotFound_Label->setVisible(false);
        } else if (!m_sourceNumber.isEmpty()) {
            // Said at once, not at the end of the work; the window stays usable.
            NotFound_Label->setText(text(transfer::texts::kOrderNotHere).arg(m_sourceNumber));
            NotFound_Label->setVisible(true);
        }
    } catch (const UserError& error) {
        environment::showUserError(m_context.dialogs, error, m_context.language());
    }
    // Focus goes to the first enabled target in index order. If none is enabled, focus stays where
    // it was.
    for (QRadioButton* button : m_targetButtons) {
        if (button->isEnabled()) {
            button->setFocus();
            break;
        }
    }
}

// Runs only when a target button becomes checked. The alias and data directory stored here are
// matched together in BitBtn1Click to find the target again. Only the series choice previews a
// number; either other choice empties NoveCJ.
void TForm_PrevDoProstr::RB_Click(int index)
{
    BitBtn1->setEnabled(true);
    const transfer::TransferTarget& target = m_targets[static_cast<size_t>(index)];
    m_targetAlias = target.chosenAlias();
    m_targetDirectory = target.dataDirectory;
    if (CisDleZak_RB->isChecked())
        showPreview();
    else
        NoveCJ->clear();
}

void TForm_PrevDoProstr::showPreview()
{
    // The preview uses the chosen target's data directory, so the number comes from the target
    // environment's series rather than the current one.
    showSeriesPreview(NoveCJ, m_targetDirectory, m_buyout);
}

// The number the series of the environment would issue next, nothing written;
// a series typed by hand leaves the number to the user.
void TForm_PrevDoProstr::showSeriesPreview(QLineEdit* field, const QString& dataDirectory, bool buyout)
{
    // Read-only first, so a series number cannot be edited. Only a series marked manual opens the
    // field again.
    field->setReadOnly(true);
    try {
        const auto preview = orders::NumberingSeries(dataDirectory, m_context.clock, m_context.language())
                                 .preview(buyout ? orders::OrderKind::Buyout : orders::OrderKind::Mediation);
        field->setText(preview.number);
        if (preview.manual) {
            field->setReadOnly(false);
            field->setFocus();
        }
    } catch (const UserError& error) {
        // On failure the field is emptied, so it never keeps a number from an earlier preview.
        field->clear();
        environment::showUserError(m_context.dialogs, error, m_context.language());
    }
}

void TForm_PrevDoProstr::CisDleZak_RBClick()
{
    // Without a chosen target there is no directory to preview from, so the field only becomes
    // read-only.
    NoveCJ->setReadOnly(true);
    if (targetChosen())
        showPreview();
}

void TForm_PrevDoProstr::VlastniCJ_RBClick()
{
    NoveCJ->clear();
    NoveCJ->setReadOnly(false);
    NoveCJ->setFocus();
}

void TForm_PrevDoProstr::StejneCJ_RBClick()
{
    NoveCJ->setText(CJ_Zak->text());
    NoveCJ->setReadOnly(true);
}

void TForm_PrevDoProstr::applyNumberingChoice()
{
    // Re-runs the handler of whichever choice is checked, falling back to the "same" choice. This
    // restores NoveCJ after internet mode had fixed it to the source number.
    if (CisDleZak_RB->isChecked())
        CisDleZak_RBClick();
    else if (VlastniCJ_RB->isChecked())
        VlastniCJ_RBClick();
    else
        StejneCJ_RBClick();
}

void TForm_PrevDoProstr::NoveCJExit()
{
    QString number = NoveCJ->text();
    // All spaces are removed and at most 15 characters are kept. For example, "AB 12 34" becomes
    // "AB1234".
    number.remove(QLatin1Char(' '));
    NoveCJ->setText(number.left(15));
}

void TForm_PrevDoProstr::PresNet_ChBoxClick()
{
    const bool internet = PresNet_ChBox->isChecked();
    Label15->setVisible(internet);
    Adresar_FTP->setVisible(internet);
    Prenest_SCAN->setVisible(internet);
    // In internet mode the local targets are switched off, and the branch combo is refilled with
    // nothing selected. BitBtn1 therefore stays off until a branch is picked, because the combo's
    // index handler enables it. The number is fixed to the shown source number.
    if (internet) {
        for (QRadioButton* button : m_targetButtons)
            button->setEnabled(false);
        Adresar_FTP->clear();
        Adresar_FTP->addItems(branchList());
        Adresar_FTP->setCurrentIndex(-1);
        BitBtn1->setEnabled(false);
        Adresar_FTP->setFocus();
        NoveCJ->setText(CJ_Zak->text());
        GroupBox5->setEnabled(false);
        return;
    }
    // BitBtn1 stays on only if a local target was already chosen before internet mode.
    if (!targetChosen())
        BitBtn1->setEnabled(false);
    Adresar_FTP->setCurrentIndex(-1);
    GroupBox5->setEnabled(true);
    applyNumberingChoice();
    enableTargets();
}

void TForm_PrevDoProstr::BitBtn1Click()
{
    // Normalises the typed number first, since the button can be clicked without the field losing
    // focus.
    NoveCJExit();
    transfer::ExportRequest request;
    request.sourceNumber = m_sourceNumber;
    request.newNumber = NoveCJ->text();
    request.buyout = m_buyout;
    request.byNumbering = CisDleZak_RB->isChecked();
    request.deleteSource = SmazVoz_CBox->isChecked();
    request.photos = Prenest_Foto->isChecked();
    request.scans = Prenest_SCAN->isChecked();
    // Index -1 means no branch is chosen, which gives an empty directory.
    request.branchDirectory = Adresar_FTP->currentIndex() >= 0 ? Adresar_FTP->currentText() : QString();
    // The target is found by matching both alias and directory. If nothing matches, request.target
    // keeps its default value.
    for (const transfer::TransferTarget& target : m_targets) {
        if (target.chosenAlias() == m_targetAlias && target.dataDirectory == m_targetDirectory) {
            request.target = target;
            break;
        }
    }
    transfer::EnvironmentTransfer transfer(
        m_context.session, m_context.dialogs, m_context.clock, m_context.programDirectory,
        {m_context.environment.alias(), m_context.environment.dataDirectory()}, m_settings, m_context.language());
    const transfer::ExportOutcome outcome = PresNet_ChBox->isChecked() ? transfer.carryOutInternet(request, m_sender)
                                                                       : transfer.carryOutLocal(request);
    // Only Done closes the dialog. Any other outcome leaves it open for another try.
    if (outcome == transfer::ExportOutcome::Done)
        accept();
}

} // namespace vigilo
