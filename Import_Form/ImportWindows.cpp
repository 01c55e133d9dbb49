/*
 * Defines the two portal windows on top of PortalImportWindow. Each constructor adds its login
 * fields and confirm button to sourceArea(), sets its portal texts, then calls FormCreate with
 * whether the launch mode is its own. Each loadList override turns the typed login into a list URL
 * through m_import.listUrl and passes it to downloadList; a UserError from listUrl only warns. For
 * PortalSource::Sauto there is no login, and countList reads the list directly.
 */
#include "Import_Form/ImportWindows.h"

#include "imports/ImportTexts.h"
#include "platform/Paths.h"
#include "ui/InputBehaviour.h"

#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace vigilo {

using environment::Mode;
using imports::PortalSource;
using ui::InputBehaviour;

namespace {

// Mode::ImportSauto shares the TipMoto window class; every other mode, including a foreign one,
// gives PortalSource::TipMoto.
PortalSource tipMotoSource(const environment::Context& context)
{
    return context.launch.kind() == Mode::ImportSauto ? PortalSource::Sauto : PortalSource::TipMoto;
}

// Places a caption label in column 0 and a line edit in column 1 of one grid row. The label is
// returned through the out-pointer, which must not be null, so the caller can keep it as a member
// or discard it.
QLineEdit* loginField(QWidget* parent, QGridLayout* grid, int row, const QString& caption, const char* name,
                      QLabel** label)
{
    *label = new QLabel(caption, parent);
    auto* field = new QLineEdit(parent);
    field->setObjectName(QString::fromLatin1(name));
    InputBehaviour::apply(field);
    InputBehaviour::label(*label, field);
    grid->addWidget(*label, row, 0);
    grid->addWidget(field, row, 1);
    return field;
}

// Both windows name their button "BitBtn1" and store it in the base's BitBtn1, which FormShow and
// setWorking enable and disable. autoDefault is off, so Return does not click it as a default
// button.
QPushButton* confirmButton(QWidget* parent, const QString& caption)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QStringLiteral("BitBtn1"));
    button->setAutoDefault(false);
    return button;
}

} // namespace

TForm_ImportAutoVia::TForm_ImportAutoVia(environment::Context& context, QWidget* parent)
    : PortalImportWindow(context, PortalSource::AutoVia, "Form_ImportAutoVia", parent)
{
    auto* grid = new QGridLayout;
    adr_prodejce = loginField(this, grid, 0, QStringLiteral("Zadejte název prodejce pro IMPORT "), "adr_prodejce",
                              &adr_prodejce_Label);
    BitBtn1 = confirmButton(this, QStringLiteral(" Potvrdit název"));
    grid->addWidget(BitBtn1, 0, 2);
    sourceArea()->addLayout(grid);
    connect(BitBtn1, &QPushButton::clicked, this, &TForm_ImportAutoVia::BitBtn1Click);
    Import_Button->setText(QStringLiteral("Import z AutoVia"));
    Label1->setText(QStringLiteral("Pri prevode dát z AutoVia do evidencie sa budú jednotlivé zákazky postupne "
                                   "číslovať nasledujúcim číselným radom. Číselný rad zákaziek je možné nastaviť "
                                   "v ponuke programu NASTAVENIE / ČÍSLOVANIE / Prijímaných zákaziek."));
    // FormCreate gets true only in Mode::ImportAutoVia. Otherwise it just records that the mode is
    // not its own, and the title and numbering stay empty.
    FormCreate(context.launch.kind() == Mode::ImportAutoVia);
    adr_prodejce->setFocus();
}

// A UserError from listUrl ends the attempt with a warning and no download.
void TForm_ImportAutoVia::loadList()
{
    QString url;
    try {
        url = m_import.listUrl(adr_prodejce->text());
    } catch (const UserError& error) {
        m_context.dialogs.warning(error.message(), m_texts.warningCaption);
        return;
    }
    downloadList(url);
}

TForm_ImportTipMoto::TForm_ImportTipMoto(environment::Context& context, QWidget* parent)
    : PortalImportWindow(context, tipMotoSource(context), "Form_ImportTipMoto", parent)
{
    Panel5 = new QGroupBox(QStringLiteral("Přihlášení prodejce"), this);
    Panel5->setObjectName(QStringLiteral("Panel5"));
    auto* grid = new QGridLayout(Panel5);
    adr_prodejce = loginField(Panel5, grid, 0, QStringLiteral("Zadejte LOGIN "), "adr_prodejce", &adr_prodejce_Label);
    QLabel* passwordLabel = nullptr;
    Heslo = loginField(Panel5, grid, 1, QStringLiteral("Heslo  "), "Heslo", &passwordLabel);
    // The password is masked and goes only into listUrl together with the login.
    Heslo->setEchoMode(QLineEdit::Password);
    sourceArea()->addWidget(Panel5);
    BitBtn1 = confirmButton(this, QStringLiteral(" Potvrdit"));
    sourceArea()->addWidget(BitBtn1, 0, Qt::AlignLeft);
    connect(BitBtn1, &QPushButton::clicked, this, &TForm_ImportTipMoto::BitBtn1Click);

    auto* portal = new QHBoxLayout;
    Label8 = new QLabel(m_texts.portalName, this);
    Label8->setObjectName(QStringLiteral("Label8"));
    Label9 = new QLabel(QStringLiteral("Borvane"), this);
    Label9->setObjectName(QStringLiteral("Label9"));
    portal->addWidget(Label8);
    portal->addStretch();
    portal->addWidget(Label9);
    sourceArea()->addLayout(portal);
    // Relabels the base's CJ field and ties the new caption to it again.
    CJ_Label->setText(QStringLiteral("Evidenční číslo "));
    InputBehaviour::label(CJ_Label, CJ);
    Import_Button->setText(QStringLiteral("Import z ") + m_texts.portalName);
    Label1->setText(QStringLiteral("Při převodu dat  z   ") + m_texts.portalName
                    + QStringLiteral("   do evidence se budou jednotlivé zakázky postupně číslovat následující "
                                     "číselnou řadou. Číselnou řadu zakázek lze nastavit v nabídce programu "
                                     "NASTAVENÍ /  ČÍSLOVÁNÍ / Přijímaných zakázek."));

    // Both own modes create the directories; a foreign mode touches nothing on disk.
    const bool own = context.launch.kind() == Mode::ImportTipMoto || context.launch.kind() == Mode::ImportSauto;
    if (own) {
        // Both modes keep SAUTO's directory ready.
        QDir().mkpath(platform::Paths::resolve(context.programDirectory, QStringLiteral("IMPORT\\SAUTO")));
        m_import.createDirectories();
        // The Sauto source has no login: the panel is hidden, the button is enabled and the list
        // is counted at once. FormShow may still disable the button for the demo alias.
        if (sauto()) {
            Import_Button->setEnabled(true);
            Panel5->setVisible(false);
            countList();
        }
    }
    FormCreate(own);
    if (!sauto())
        adr_prodejce->setFocus();
}

bool TForm_ImportTipMoto::sauto() const
{
    return m_import.source() == PortalSource::Sauto;
}

// For Sauto, "Potvrdit" recounts the list instead of downloading one.
void TForm_ImportTipMoto::loadList()
{
    if (sauto()) {
        countList();
        return;
    }
    QString url;
    try {
        url = m_import.listUrl(adr_prodejce->text(), Heslo->text());
    } catch (const UserError& error) {
        m_context.dialogs.warning(error.message(), m_texts.warningCaption);
        return;
    }
    downloadList(url);
}

} // namespace vigilo
