/*
 * Runs the order maintenance dialog. The user types an order number, the dialog looks the order up
 * and shows its vehicle, and the execute button hands the order to the operation for the launch
 * mode. Widgets are built in code with the mode-specific ones hidden. FormShow, run on the first
 * show only, reveals what the mode's setup asks for and replaces the design texts. An event filter
 * turns focus changes on CJ and nove_cis_zak into the lookup and into tidying the new number.
 * m_chosen keeps the last order found and is acted on only while its typed number still equals
 * CJ's text.
 */
#include "Prevody_Form/Prevody_Form.h"

#include "Prevody_Form/PrevodyTexts.h"
#include "environment/EngineMessages.h"
#include "orders/maintenance/MaintenanceMode.h"
#include "orders/maintenance/MaintenanceOperation.h"
#include "print/ProtocolPrint.h"
#include "ui/InputBehaviour.h"
#include "ui/WidgetNaming.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace vigilo {

using namespace maintenance;
using ui::InputBehaviour;

namespace {

// kNewNumberWidth is the typing limit of nove_cis_zak. kNewNumberKept is the cut nove_cis_zakExit
// applies when the field is left.
constexpr int kNewNumberWidth = 9;
constexpr int kNewNumberKept = 15;
// Room for the longest title and a 40-character make and model, so the
// window keeps one width whatever the mode and the vehicle.
constexpr int kMinimumWidth = 600;
constexpr int kButtonWidth = 110;

// Creates a button with the given object name and the common minimum width.
QPushButton* button(const QString& text, const char* name, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    // Enter never executes by accident: the buttons are clicked or pressed with Space.
    b->setAutoDefault(false);
    b->setMinimumWidth(kButtonWidth);
    return b;
}

} // namespace

TForm_Prevody::TForm_Prevody(environment::Context& context, store::TData& data, QWidget* parent)
    : QDialog(parent), m_context(context), m_data(data), m_preset(context.launch.orderNumber)
{
    setObjectName(QStringLiteral("Form_Prevody"));
    buildWidgets();
    CJ->setText(m_preset);
    CJ->setFocus();
}

TForm_Prevody::~TForm_Prevody() = default;

QLabel* TForm_Prevody::addValueRow(QGridLayout* grid, int row, const QString& caption, const char* name)
{
    auto* captionLabel = new QLabel(caption, this);
    auto* value = new QLabel(this);
    value->setObjectName(QString::fromLatin1(name));
    // chopped(1) drops the caption's trailing colon, e.g. "SPZ:" gives "SPZ".
    ui::describeValue(value, caption.chopped(1));
    // Values can be selected and copied, but not edited.
    value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    grid->addWidget(captionLabel, row, 0);
    grid->addWidget(value, row, 1);
    return value;
}

void TForm_Prevody::buildWidgets()
{
    setWindowTitle(texts::kDesignTitle);
    setMinimumWidth(kMinimumWidth);
    auto* layout = new QVBoxLayout(this);

    Panel_Nadpis = new QFrame(this);
    Panel_Nadpis->setObjectName(QStringLiteral("Panel_Nadpis"));
    Panel_Nadpis->setAutoFillBackground(true);
    QPalette titlePalette = Panel_Nadpis->palette();
    titlePalette.setColor(QPalette::Window, QColor(0xC0, 0xDC, 0xC0));
    Panel_Nadpis->setPalette(titlePalette);
    auto* titleLayout = new QHBoxLayout(Panel_Nadpis);
    Nadpis_Label = new QLabel(texts::kDesignTitle, Panel_Nadpis);
    Nadpis_Label->setObjectName(QStringLiteral("Nadpis_Label"));
    QFont titleFont = Nadpis_Label->font();
    titleFont.setBold(true);
    titleFont.setPointSize(titleFont.pointSize() + 4);
    Nadpis_Label->setFont(titleFont);
    titleLayout->addWidget(Nadpis_Label, 0, Qt::AlignCenter);
    layout->addWidget(Panel_Nadpis);

    auto* numbers = new QGridLayout;
    Label_CJ = new QLabel(texts::kLabelCJ, this);
    CJ = new QLineEdit(this);
    CJ->setObjectName(QStringLiteral("CJ"));
    InputBehaviour::apply(CJ);
    InputBehaviour::forceUpperCase(CJ);
    InputBehaviour::label(Label_CJ, CJ);
    numbers->addWidget(Label_CJ, 0, 0);
    numbers->addWidget(CJ, 0, 1);
    Label_nove_cis_zak = new QLabel(texts::kLabelNewNumber, this);
    nove_cis_zak = new QLineEdit(this);
    nove_cis_zak->setObjectName(QStringLiteral("nove_cis_zak"));
    nove_cis_zak->setMaxLength(kNewNumberWidth);
    InputBehaviour::apply(nove_cis_zak);
    InputBehaviour::forceUpperCase(nove_cis_zak);
    InputBehaviour::label(Label_nove_cis_zak, nove_cis_zak);
    numbers->addWidget(Label_nove_cis_zak, 1, 0);
    numbers->addWidget(nove_cis_zak, 1, 1);
    // An order number is short; the fields need not span the window.
    const int numberFieldWidth = CJ->fontMetrics().horizontalAdvance(QLatin1Char('W')) * 14;
    CJ->setFixedWidth(numberFieldWidth);
    nove_cis_zak->setFixedWidth(numberFieldWidth);
    // The empty third column takes the spare width, so both number fields stay at the left.
    numbers->setColumnStretch(2, 1);
    layout->addLayout(numbers);

    auto* vehicle = new QGridLayout;
    Znacka_Label = addValueRow(vehicle, 0, QStringLiteral("Značka, typ:"), "Znacka_Label");
    SPZ_Label = addValueRow(vehicle, 1, QStringLiteral("SPZ:"), "SPZ_Label");
    Rok_Label = addValueRow(vehicle, 2, QStringLiteral("Rok výr.:"), "Rok_Label");
    Barva_Label = addValueRow(vehicle, 3, QStringLiteral("Barva:"), "Barva_Label");
    Cena_Label = addValueRow(vehicle, 4, QStringLiteral("Cena:"), "Cena_Label");
    vehicle->setColumnStretch(1, 1);
    layout->addLayout(vehicle);

    Panel_Duvod = new QFrame(this);
    Panel_Duvod->setObjectName(QStringLiteral("Panel_Duvod"));
    Panel_Duvod->setFrameShape(QFrame::StyledPanel);
    auto* reasonLayout = new QVBoxLayout(Panel_Duvod);
    Label_duvod = new QLabel(texts::kLabelReason, Panel_Duvod);
    Label_duvod->setObjectName(QStringLiteral("Label_duvod"));
    Label_duvod->setWordWrap(true);
    Memo_Duvod = new QPlainTextEdit(Panel_Duvod);
    Memo_Duvod->setObjectName(QStringLiteral("Memo_Duvod"));
    Memo_Duvod->setTabChangesFocus(true);
    InputBehaviour::apply(Memo_Duvod);
    InputBehaviour::label(Label_duvod, Memo_Duvod);
    reasonLayout->addWidget(Label_duvod);
    reasonLayout->addWidget(Memo_Duvod);
    layout->addWidget(Panel_Duvod);

    Vytvor_kopii = new QCheckBox(texts::kCreateCopy, this);
    Vytvor_kopii->setObjectName(QStringLiteral("Vytvor_kopii"));
    Prevest_vracena = new QCheckBox(texts::kReturnSource, this);
    Prevest_vracena->setObjectName(QStringLiteral("Prevest_vracena"));
    Prevest_vracena->setEnabled(false);
    layout->addWidget(Vytvor_kopii);
    layout->addWidget(Prevest_vracena);

    // Memo_FOTO is added to no layout; it only holds the chosen order's photo list.
    Memo_FOTO = new QPlainTextEdit(this);
    Memo_FOTO->setObjectName(QStringLiteral("Memo_FOTO"));
    Memo_FOTO->setReadOnly(true);
    Memo_FOTO->setFocusPolicy(Qt::NoFocus);

    auto* buttons = new QHBoxLayout;
    Tisk_smaz = button(texts::kPrint, "Tisk_smaz", this);
    OK_BitBtn = button(texts::kDesignExecute, "OK_BitBtn", this);
    NO_BitBtn = button(texts::kDesignCancel, "NO_BitBtn", this);
    // A click on cancel does not take the focus, so it runs no lookup on its way out.
    NO_BitBtn->setFocusPolicy(Qt::TabFocus);
    buttons->addWidget(Tisk_smaz);
    buttons->addStretch();
    buttons->addWidget(OK_BitBtn);
    buttons->addWidget(NO_BitBtn);
    layout->addLayout(buttons);

    // Widgets that only some modes use start hidden, and FormShow shows the ones its setup asks
    // for.
    for (QWidget* hidden : {static_cast<QWidget*>(Label_nove_cis_zak), static_cast<QWidget*>(nove_cis_zak),
                            static_cast<QWidget*>(Tisk_smaz), static_cast<QWidget*>(Panel_Duvod),
                            static_cast<QWidget*>(Vytvor_kopii), static_cast<QWidget*>(Prevest_vracena),
                            static_cast<QWidget*>(Memo_FOTO)})
        hidden->setVisible(false);

    // The tab order runs top to bottom; Qt skips the hidden widgets.
    setTabOrder(CJ, nove_cis_zak);
    setTabOrder(nove_cis_zak, Memo_Duvod);
    setTabOrder(Memo_Duvod, Vytvor_kopii);
    setTabOrder(Vytvor_kopii, Prevest_vracena);
    setTabOrder(Prevest_vracena, Tisk_smaz);
    setTabOrder(Tisk_smaz, OK_BitBtn);
    setTabOrder(OK_BitBtn, NO_BitBtn);

    // The window watches both number fields' focus events in eventFilter instead of subclassing
    // the fields.
    CJ->installEventFilter(this);
    nove_cis_zak->installEventFilter(this);
    // toggled also fires when the box changes from code, so Prevest_vracena follows Vytvor_kopii
    // either way.
    connect(Vytvor_kopii, &QCheckBox::toggled, this, &TForm_Prevody::Vytvor_kopiiClick);
    connect(OK_BitBtn, &QPushButton::clicked, this, &TForm_Prevody::OK_BitBtnClick);
    connect(NO_BitBtn, &QPushButton::clicked, this, &TForm_Prevody::NO_BitBtnClick);
    connect(Tisk_smaz, &QPushButton::clicked, this, &TForm_Prevody::Tisk_smazClick);
}

void TForm_Prevody::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // m_setUp lets FormShow run on the first show only. Showing the window again repeats neither
    // the setup nor the storno hint.
    if (!m_setUp) {
        m_setUp = true;
        FormShow();
    }
}

bool TForm_Prevody::eventFilter(QObject* watched, QEvent* event)
{
    // Focus arriving in CJ runs CJEnter, which matters only when the window was launched with a
    // number.
    if (event->type() == QEvent::FocusIn && watched == CJ) {
        CJEnter();
    } else if (event->type() == QEvent::FocusOut) {
        // Only a move to another control of this window counts as leaving,
        // not a message box or another window taking the focus.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
            if (watched == CJ)
                CJExit();
            else if (watched == nove_cis_zak)
                nove_cis_zakExit();
        }
    }
    // The filter never consumes an event, so both fields still receive their own focus handling.
    return QDialog::eventFilter(watched, event);
}

void TForm_Prevody::FormShow()
{
    // A setup text left empty keeps the design text set in buildWidgets.
    const ModeSetup setup = setupFor(m_context.launch.kind(), m_context.language());
    if (!setup.title.isEmpty()) {
        Nadpis_Label->setText(setup.title);
        setWindowTitle(setup.title);
    }
    if (!setup.executeCaption.isEmpty())
        OK_BitBtn->setText(setup.executeCaption);
    if (!setup.cancelCaption.isEmpty())
        NO_BitBtn->setText(setup.cancelCaption);
    Tisk_smaz->setVisible(setup.showPrint);
    Panel_Duvod->setVisible(setup.showReason);
    if (!setup.reasonLabel.isEmpty()) {
        Label_duvod->setText(setup.reasonLabel);
        // InputBehaviour::label is applied again because the label's text has just changed.
        InputBehaviour::label(Label_duvod, Memo_Duvod);
    }
    Vytvor_kopii->setVisible(setup.showCopyBoxes);
    Prevest_vracena->setVisible(setup.showCopyBoxes);
    setNewNumberVisible(setup.showNewNumber);
    if (setup.stornoHint) {
        // Not inside the show event: the window finishes showing first.
        QMetaObject::invokeMethod(this, [this] {
            m_context.dialogs.warning(texts::kStornoHint, texts::kStornoHintCaption);
        }, Qt::QueuedConnection);
    }
}

void TForm_Prevody::setNewNumberVisible(bool visible)
{
    Label_nove_cis_zak->setVisible(visible);
    nove_cis_zak->setVisible(visible);
}

void TForm_Prevody::CJEnter()
{
    // Without a preset the focus stays in CJ for typing.
    if (m_preset.isEmpty())
        return;
    // Queued so the move happens after the focus-in has finished. If the focus has gone elsewhere
    // by then, nothing is done.
    QMetaObject::invokeMethod(this, [this] {
        if (focusWidget() != CJ)
            return;
        // Focus events reach CJ only while the window is active; a window
        // still on its way up is told that the focus left, as it was told
        // that the focus came.
        const bool leavingIsSeen = CJ->hasFocus();
        // Moving on takes the focus from CJ, and the resulting focus-out runs CJExit on the preset
        // number.
        focusNextChild();
        if (!leavingIsSeen) {
            // The TabFocusReason passes the filter's reason check, so CJExit runs just as for a
            // real focus change.
            QFocusEvent left(QEvent::FocusOut, Qt::TabFocusReason);
            QCoreApplication::sendEvent(CJ, &left);
        }
    }, Qt::QueuedConnection);
}

void TForm_Prevody::CJExit()
{
    try {
        OrderLookup lookup(m_data, m_context.dialogs, m_context.language(), m_context.settings.menaAktualni);
        // find returns nothing when no order matches the typed text, and m_chosen then keeps
        // whatever was found before.
        std::optional<ChosenOrder> found = lookup.find(CJ->text());
        if (!found) {
            // The order of an earlier lookup stays on screen; executing asks again.
            if (!CJ->text().isEmpty() && m_context.launch.kind() == Mode::PrecZak)
                setNewNumberVisible(false);
            return;
        }
        m_chosen = std::move(found);
        if (m_context.launch.kind() == Mode::PrecZak)
            setNewNumberVisible(true);
        Memo_FOTO->setPlainText(m_chosen->photoList);
        showVehicle(m_chosen->vehicle);
    } catch (const UserError& error) {
        environment::showUserError(m_context.dialogs, error, m_context.language());
    }
}

void TForm_Prevody::showVehicle(const ui::VehicleChoice& vehicle)
{
    Znacka_Label->setText(vehicle.makeAndModel);
    SPZ_Label->setText(vehicle.plate);
    Rok_Label->setText(vehicle.year);
    Barva_Label->setText(vehicle.colour);
    Cena_Label->setText(vehicle.price);
}

void TForm_Prevody::nove_cis_zakExit()
{
    QString text = nove_cis_zak->text();
    text.remove(QLatin1Char(' '));
    nove_cis_zak->setText(text.left(kNewNumberKept));
}

void TForm_Prevody::Vytvor_kopiiClick()
{
    Prevest_vracena->setEnabled(Vytvor_kopii->isChecked());
}

bool TForm_Prevody::chosenMatchesCJ() const
{
    // True only when an order was found and its typed number equals CJ's text exactly. E.g. an
    // order found for "A12" and CJ then changed to "A13" gives false.
    return m_chosen && !CJ->text().isEmpty() && m_chosen->typedNumber == CJ->text();
}

void TForm_Prevody::finishInterruptedDeletion()
{
    try {
        DeletionOperation(m_context, m_data).finishInterrupted(CJ->text());
    } catch (const UserError& error) {
        environment::showUserError(m_context.dialogs, error, m_context.language());
    }
}

void TForm_Prevody::OK_BitBtnClick()
{
    if (CJ->text().isEmpty()) {
        m_context.warn(texts::kNoNumber);
        CJ->setFocus();
        return;
    }
    // Modes outside maintenance go straight to clearing CJ and accepting.
    const Mode mode = m_context.launch.kind();
    if (environment::isMaintenanceMode(mode)) {
        // Act only on the order found for the number now in CJ, never on an
        // earlier one left on screen by a lookup that found nothing.
        if (!chosenMatchesCJ())
            CJExit();
        if (!chosenMatchesCJ()) {
            // In delete mode a number with no order found still reaches finishInterruptedDeletion,
            // which works from the typed number alone.
            if (mode == Mode::Smazat)
                finishInterruptedDeletion();
            CJ->setFocus();
            return;
        }
        // When operationFor gives no operation, the window closes as if the work were done.
        if (auto operation = operationFor(mode, m_context, m_data)) {
            MaintenanceRequest request;
            request.mode = m_context.launch.mode;
            request.order = *m_chosen;
            // Each box counts only while it is visible, so a tick in a box the mode hides is
            // ignored.
            request.createCopy = Vytvor_kopii->isVisible() && Vytvor_kopii->isChecked();
            request.returnSource = Prevest_vracena->isVisible() && Prevest_vracena->isChecked();
            // remove works on the copy that text() returns, so the field keeps its spaces. The
            // request gets the number without them.
            request.newNumber = nove_cis_zak->isVisible() ? nove_cis_zak->text().remove(QLatin1Char(' ')) : QString();
            try {
                operation->run(request);
            } catch (const UserError& error) {
                // What was done stays done, the window stays open.
                environment::showUserError(m_context.dialogs, error, m_context.language());
                return;
            }
        }
    }
    // CJ is emptied before the window closes, both here and on cancel.
    CJ->clear();
    accept();
}

void TForm_Prevody::NO_BitBtnClick()
{
    CJ->clear();
    reject();
}

void TForm_Prevody::Tisk_smazClick()
{
    print::ProtocolRequest request;
    request.mode = m_context.launch.mode;
    request.typedNumber = CJ->text();
    // buyoutChosen comes from m_chosen only while it matches CJ; otherwise it is false.
    request.buyoutChosen = chosenMatchesCJ() && m_chosen->buyoutChosen;
    request.reason = Memo_Duvod->toPlainText();
    try {
        // The printer is built for this one print, from the data, identity, settings, clock,
        // program directory and dialogs.
        print::ProtocolPrint(m_data, m_context.identity, m_context.settings, m_context.clock,
                             m_context.programDirectory, m_context.dialogs)
            .print(request);
    } catch (const UserError& error) {
        environment::showUserError(m_context.dialogs, error, m_context.language());
    }
}

} // namespace vigilo
