/*
 * Builds and drives the import dialog for two launch modes: Mode::ImportTip, which imports through
 * m_tipCars, and Mode::Import, which imports a file through m_externalImport. The constructor lays
 * out the widgets of both modes, and then one start routine checks preconditions, fills the counts
 * and the numbering, and enables Import_Button. Import_ButtonClick runs the chosen import
 * synchronously and passes the dialog as its TpcProgress. The progress callbacks update labels and
 * bars, then call keepPainted to pump the event loop. setWorking disables the inputs around a run,
 * and closeEvent refuses to close while m_working is set.
 */
#include "Import_Form/ImportTPC_Form.h"

#include "Import_Form/ImportFormTexts.h"
#include "ui/InputBehaviour.h"
#include "ui/WidgetNaming.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace vigilo {

using ui::InputBehaviour;
using ui::labelledField;
using ui::named;
namespace tpc = imports::tpc;

namespace {

// How often long work lets the window repaint and take its events.
constexpr int kPaintIntervalMs = 25;

// The maximum is raised to at least 1 so that a zero total shows an empty bar instead of Qt's busy
// indicator for range 0..0. The value is clamped into the range: maximum 0 with value 5 gives
// range 0..1 and value 1.
void setBar(QProgressBar* bar, int maximum, int value)
{
    bar->setRange(0, qMax(1, maximum));
    bar->setValue(qBound(0, value, bar->maximum()));
}

} // namespace

// m_external is fixed here from the launch mode, and every later step branches on it. Both import
// objects are constructed whichever mode runs.
TForm_ImportTPC::TForm_ImportTPC(environment::Context& context, store::TData& data, QWidget* parent)
    : QDialog(parent), m_context(context),
      m_tipCars(data, context.dialogs, context.clock, context.programDirectory, context.environment),
      m_externalImport(context.session, context.dialogs, context.clock, context.programDirectory,
                       context.environment),
      m_external(context.launch.kind() == environment::Mode::Import)
{
    setObjectName(QStringLiteral("Form_ImportTPC"));
    setWindowTitle(imports::kWindowCaption);
    buildWidgets();
    // The timer starts before the start routines, so the first keepPainted interval is measured
    // from construction.
    m_sincePaint.start();
    // Only Mode::Import and Mode::ImportTip start anything. In any other mode the window stays as
    // built, with Import_Button disabled and m_started still true.
    if (m_external)
        startExternal();
    else if (context.launch.kind() == environment::Mode::ImportTip)
        startTipCars();
}

// Creates the widgets of both modes up front. Panel_Externi, the two checkboxes and Panel2 start
// hidden, and each start routine shows what its mode needs. Every widget has the dialog or a panel
// as its parent, so Qt deletes it with the dialog.
void TForm_ImportTPC::buildWidgets()
{
    auto* layout = new QVBoxLayout(this);
    Label95 = named(new QLabel(this), "Label95");
    QFont heading = Label95->font();
    heading.setBold(true);
    Label95->setFont(heading);
    layout->addWidget(Label95);

    Panel1 = named(new QGroupBox(this), "Panel1");
    auto* numbering = new QGridLayout(Panel1);
    Label1 = named(new QLabel(QStringLiteral(
                                  "Při převodu dat z TipCars do evidence se budou jednotlivé zakázky postupně "
                                  "číslovat následující číselnou řadou. Číselnou řadu zakázek lze nastavit v "
                                  "nabídce programu NASTAVENÍ / ČÍSLOVÁNÍ / Přijímaných zakázek."),
                              Panel1),
                   "Label1");
    Label1->setWordWrap(true);
    numbering->addWidget(Label1, 0, 0, 1, 4);
    // Nasledujici is the only editable numbering field. Predcisli and CJ are read-only and are
    // refilled from m_tipCars.numbering().
    Nasledujici = labelledField(Panel1, numbering, 1, 0, QStringLiteral("Pořadové č.zakázky "), "Nasledujici");
    InputBehaviour::digitsOnly(Nasledujici, 4);
    Predcisli = labelledField(Panel1, numbering, 1, 2, QStringLiteral("rozlišovací kód  "), "Predcisli");
    Predcisli->setMaxLength(2);
    Predcisli->setReadOnly(true);
    CJ = labelledField(Panel1, numbering, 2, 0, QStringLiteral("Číslo smlouvy "), "CJ");
    CJ->setReadOnly(true);
    // textChanged also fires on setText. showNumbering and offerStarted block it, so refilling the
    // field does not call setNasledujici again.
    connect(Nasledujici, &QLineEdit::textChanged, this, &TForm_ImportTPC::NasledujiciChange);
    layout->addWidget(Panel1);

    Panel_Externi = named(new QGroupBox(QStringLiteral("Import z externího systému"), this), "Panel_Externi");
    auto* externalGrid = new QGridLayout(Panel_Externi);
    Cesta_Import = labelledField(Panel_Externi, externalGrid, 0, 0, QStringLiteral("Importní soubor "),
                                 "Cesta_Import");
    Button_Cesta = named(new QPushButton(QStringLiteral("..."), Panel_Externi), "Button_Cesta");
    Button_Cesta->setAccessibleName(QStringLiteral("Vybrat importní soubor"));
    Button_Cesta->setAutoDefault(false);
    externalGrid->addWidget(Button_Cesta, 0, 2);
    ALIAS_IMPORT = labelledField(Panel_Externi, externalGrid, 1, 0, tpc::kAliasLabel, "ALIAS_IMPORT");
    InputBehaviour::forceUpperCase(ALIAS_IMPORT);
    auto* switchOff = named(new QLabel(tpc::kSwitchOff, Panel_Externi), "Label_Vypnout");
    QFont warning = switchOff->font();
    warning.setBold(true);
    switchOff->setFont(warning);
    externalGrid->addWidget(switchOff, 2, 0, 1, 3);
    connect(Button_Cesta, &QPushButton::clicked, this, &TForm_ImportTPC::Button_CestaClick);
    // editingFinished fires on Return or loss of focus. Cesta_ImportExit compares the text with
    // the stored path, so a repeat only recounts.
    connect(Cesta_Import, &QLineEdit::editingFinished, this, &TForm_ImportTPC::Cesta_ImportExit);
    connect(ALIAS_IMPORT, &QLineEdit::editingFinished, this, &TForm_ImportTPC::ALIAS_IMPORTExit);
    Panel_Externi->setVisible(false);
    layout->addWidget(Panel_Externi);

    auto* counts = new QHBoxLayout;
    Label8 = named(new QLabel(QStringLiteral("TipCars"), this), "Label8");
    Label2 = named(new QLabel(tpc::kOfferHolds, this), "Label2");
    Label4 = named(new QLabel(QStringLiteral("0"), this), "Label4");
    ui::describeValue(Label4, QStringLiteral("Vozidel k přenosu"));
    counts->addWidget(Label8);
    counts->addWidget(Label2);
    counts->addWidget(Label4);
    counts->addWidget(new QLabel(QStringLiteral("vozidel"), this));
    counts->addStretch();
    layout->addLayout(counts);

    Archiv_do_Prodanych = named(new QCheckBox(this), "Archiv_do_Prodanych");
    Archiv_do_Prodanych->setVisible(false);
    connect(Archiv_do_Prodanych, &QCheckBox::toggled, this, &TForm_ImportTPC::Archiv_do_ProdanychClick);
    layout->addWidget(Archiv_do_Prodanych);
    Kontrola_Foto = named(new QCheckBox(tpc::kCheckPhotos, this), "Kontrola_Foto");
    // Checked by default. The box is shown only in external mode, and its state goes to
    // m_externalImport.run.
    Kontrola_Foto->setChecked(true);
    Kontrola_Foto->setVisible(false);
    layout->addWidget(Kontrola_Foto);

    Import_Button = named(new QPushButton(QStringLiteral("Import z TipCars"), this), "Import_Button");
    Import_Button->setEnabled(false);
    Import_Button->setAutoDefault(false);
    connect(Import_Button, &QPushButton::clicked, this, &TForm_ImportTPC::Import_ButtonClick);
    layout->addWidget(Import_Button, 0, Qt::AlignLeft);

    Label10 = named(new QLabel(this), "Label10");
    ui::describeValue(Label10, QStringLiteral("Zápis přenosového souboru"));
    layout->addWidget(Label10);

    Panel2 = named(new QFrame(this), "Panel2");
    Panel2->setFrameShape(QFrame::StyledPanel);
    auto* panel = new QVBoxLayout(Panel2);
    Animate1 = named(new QProgressBar(Panel2), "Animate1");
    Animate1->setAccessibleName(QStringLiteral("Přenesená vozidla"));
    // A zero maximum through setBar leaves the bar empty (range 0..1, value 0) until the first
    // progress callback sets the real total.
    setBar(Animate1, 0, 0);
    Label6 = named(new QLabel(Panel2), "Label6");
    panel->addWidget(Animate1);
    panel->addWidget(Label6);
    Panel2->setVisible(false);
    layout->addWidget(Panel2);

    Label5 = named(new QLabel(this), "Label5");
    ui::describeValue(Label5, QStringLiteral("Fotografie vozidla"));
    ProgressBar1 = named(new QProgressBar(this), "ProgressBar1");
    ProgressBar1->setAccessibleName(QStringLiteral("Uložené fotografie vozidla"));
    setBar(ProgressBar1, 0, 0);
    Label7 = named(new QLabel(this), "Label7");
    Gauge1 = named(new QProgressBar(this), "Gauge1");
    Gauge1->setAccessibleName(QStringLiteral("Zapsaná vozidla přenosového souboru"));
    setBar(Gauge1, 0, 0);
    layout->addWidget(Label5);
    layout->addWidget(ProgressBar1);
    layout->addWidget(Label7);
    layout->addWidget(Gauge1);
}

// Every warning of this window uses the dialogs service and tpc::kWarningCaption from TpcTexts.h.
void TForm_ImportTPC::warn(const QString& text)
{
    m_context.dialogs.warning(text, tpc::kWarningCaption);
}

// The demo check runs before locate(), and either refusal sets m_started false so that the caller
// does not show the window. An empty source only warns: m_started stays true and Import_Button
// stays disabled.
void TForm_ImportTPC::startTipCars()
{
    if (m_tipCars.isDemo()) {
        warn(tpc::kDemoRefused);
        m_started = false;
        return;
    }
    if (!m_tipCars.locate()) {
        warn(tpc::kLocationMissing);
        m_started = false;
        return;
    }
    Archiv_do_Prodanych->setVisible(true);
    // count() fills counts(); the archive box text, showOfferCount and the emptiness test all read
    // it afterwards.
    m_tipCars.count();
    Archiv_do_Prodanych->setText(tpc::kArchiveBox.arg(m_tipCars.counts().archived));
    showOfferCount();
    Label95->setText(tpc::kTipCarsTitle + m_context.environment.displayName());
    // Offered and archived together make up the source, so one non-zero part is enough: 0 offered
    // and 3 archived still enables the button.
    if (m_tipCars.counts().offered + m_tipCars.counts().archived == 0) {
        warn(tpc::kEmpty);
        return;
    }
    Import_Button->setEnabled(true);
    // A failed loadSettings is only reported. The button stays enabled and the numbering is shown
    // as the object holds it.
    try {
        m_tipCars.loadSettings();
    } catch (const UserError& error) {
        warn(error.message());
    }
    showNumbering();
}

// The layout switches to external mode before the demo check, so a refused window already shows
// the external texts.
void TForm_ImportTPC::startExternal()
{
    Panel1->setVisible(false);
    for (QWidget* w : std::initializer_list<QWidget*>{Label10, Label5, Label7, ProgressBar1, Gauge1})
        w->setVisible(false);
    Panel_Externi->setVisible(true);
    Kontrola_Foto->setVisible(true);
    Label95->setText(tpc::kExternalTitle);
    Label8->setText(tpc::kExternalSystem);
    Label2->setText(tpc::kOfferHolds);
    Import_Button->setText(tpc::kExternalButton);
    if (m_externalImport.isDemo()) {
        warn(tpc::kDemoRefused);
        m_started = false;
        return;
    }
    m_externalImport.loadSettings();
    Cesta_Import->setText(m_externalImport.filePath());
    ALIAS_IMPORT->setText(m_externalImport.alias());
    // Tables in use only produce a warning; counting and the import button still follow.
    if (m_externalImport.tablesInUse())
        m_context.dialogs.warning(tpc::kCloseRecordsProgram, tpc::kRecordsProgramCaption);
    countExternalOffers();
}

// Import_Button is enabled exactly when countOffers() is above zero. This runs at start and after
// each path change, so a path to an empty file disables the button again.
void TForm_ImportTPC::countExternalOffers()
{
    const int offers = m_externalImport.countOffers();
    Label4->setText(QString::number(offers));
    Import_Button->setEnabled(offers > 0);
}

// The blocker lasts to the end of the function, so none of the three setText calls reaches
// NasledujiciChange.
void TForm_ImportTPC::showNumbering()
{
    const QSignalBlocker block(Nasledujici);
    Predcisli->setText(m_tipCars.numbering().predcisli());
    Nasledujici->setText(m_tipCars.numbering().nasledujici());
    CJ->setText(m_tipCars.numbering().current());
}

// The archived offers are added only when the box is checked: with 12 offered and 5 archived,
// Label4 shows 12 unchecked and 17 checked.
void TForm_ImportTPC::showOfferCount()
{
    const imports::TipCarsCounts& counts = m_tipCars.counts();
    Label4->setText(QString::number(counts.offered + (Archiv_do_Prodanych->isChecked() ? counts.archived : 0)));
}

// Stores the typed sequence number in the numbering object and shows the contract number it yields
// through current().
void TForm_ImportTPC::NasledujiciChange()
{
    m_tipCars.numbering().setNasledujici(Nasledujici->text());
    CJ->setText(m_tipCars.numbering().current());
}

void TForm_ImportTPC::Archiv_do_ProdanychClick()
{
    showOfferCount();
}

// A cancelled dialog returns an empty string and leaves the field unchanged. After a choice,
// Cesta_ImportExit is called directly because setText does not emit editingFinished.
void TForm_ImportTPC::Button_CestaClick()
{
    const QString chosen = m_context.dialogs.openFileName(QStringLiteral("Importní soubor"), Cesta_Import->text());
    if (chosen.isEmpty())
        return;
    Cesta_Import->setText(chosen);
    Cesta_ImportExit();
}

// setFilePath runs only on a real change. If it throws, the count still runs with whatever path
// m_externalImport kept.
void TForm_ImportTPC::Cesta_ImportExit()
{
    if (Cesta_Import->text() != m_externalImport.filePath()) {
        try {
            m_externalImport.setFilePath(Cesta_Import->text());
        } catch (const UserError& error) {
            warn(error.message());
        }
    }
    countExternalOffers();
}

// An unchanged alias skips setAlias. A rejected alias is only warned about, and the field keeps
// the typed text.
void TForm_ImportTPC::ALIAS_IMPORTExit()
{
    if (ALIAS_IMPORT->text() == m_externalImport.alias())
        return;
    try {
        m_externalImport.setAlias(ALIAS_IMPORT->text());
    } catch (const UserError& error) {
        warn(error.message());
    }
}

void TForm_ImportTPC::Import_ButtonClick()
{
    if (m_external) {
        // Applies an alias that was typed but not yet committed by editingFinished before the run
        // reads it.
        ALIAS_IMPORTExit();
        setWorking(true);
        // run reports whether the import took place. Only then is the button disabled, so a
        // refused run can be started again.
        const bool ran = m_externalImport.run(Kontrola_Foto->isChecked(), *this);
        setWorking(false);
        if (ran)
            Import_Button->setEnabled(false);
        return;
    }
    // Unless the numbering is manual, the run needs a filled Nasledujici, as ensureFilled checks.
    if (!m_tipCars.numbering().manual() && !InputBehaviour::ensureFilled(Nasledujici, m_context.dialogs))
        return;
    setWorking(true);
    const bool ran = m_tipCars.run(Archiv_do_Prodanych->isChecked(), *this);
    setWorking(false);
    if (ran)
        Import_Button->setEnabled(false);
    // The run advances the numbering, so the fields are refilled afterwards whether or not it ran.
    showNumbering();
}

// Each widget's enabled state before the run is kept in a dynamic property and restored
// afterwards, so a widget that was disabled stays disabled. Calls must pair true then false,
// because a second true would overwrite the kept state with false.
void TForm_ImportTPC::setWorking(bool working)
{
    m_working = working;
    static const char* const kHeld = "enabledBeforeWork";
    for (QWidget* w : std::initializer_list<QWidget*>{Import_Button, Nasledujici, Archiv_do_Prodanych, Cesta_Import,
                                                      Button_Cesta, ALIAS_IMPORT, Kontrola_Foto}) {
        if (working) {
            w->setProperty(kHeld, w->isEnabled());
            w->setEnabled(false);
        } else {
            w->setEnabled(w->property(kHeld).toBool());
        }
    }
    setCursor(working ? Qt::BusyCursor : Qt::ArrowCursor);
}

// Pumps events at most once per 25 ms: with callbacks every 5 ms, about one in five repaints.
// Events handled here run inside the import, which is why closeEvent checks m_working.
void TForm_ImportTPC::keepPainted()
{
    if (m_sincePaint.elapsed() < kPaintIntervalMs)
        return;
    QCoreApplication::processEvents();
    m_sincePaint.restart();
}

void TForm_ImportTPC::transferFileStarted()
{
    Label10->setText(tpc::kStart);
    // The total is offered plus archived from the last count(), whatever the archive box says.
    setBar(Gauge1, m_tipCars.counts().offered + m_tipCars.counts().archived, 0);
    keepPainted();
}

void TForm_ImportTPC::transferFileOffer(int position)
{
    Label10->setText(QString::number(position));
    // Keeps the maximum from transferFileStarted and moves only the value, which setBar clamps.
    setBar(Gauge1, Gauge1->maximum(), position);
    keepPainted();
}

void TForm_ImportTPC::offerStarted(int position, int total)
{
    // In external mode Label6 keeps its text. In the other mode it reads, for example, "Přeneseno
    // vozidel: 3 z 10".
    Label6->setText(m_external ? Label6->text()
                               : imports::kTransferred + QString::number(position) + tpc::kOfTotal
                                     + QString::number(total));
    setBar(Animate1, total, position);
    // The numbering advances per offer, so the fields follow it, with the signal blocked as in
    // showNumbering.
    if (!m_external) {
        const QSignalBlocker block(Nasledujici);
        Nasledujici->setText(m_tipCars.numbering().nasledujici());
        CJ->setText(m_tipCars.numbering().current());
    }
    keepPainted();
}

void TForm_ImportTPC::photoStarted(int handled, int total)
{
    Label5->setText(tpc::kPhotos + QString::number(handled) + QLatin1Char('/') + QString::number(total));
    setBar(ProgressBar1, total, handled);
    keepPainted();
}

void TForm_ImportTPC::imported(int count)
{
    Label6->setText(tpc::kImportedCount + QString::number(count));
    // Keeps the maximum from the last offerStarted; a count above it is clamped.
    setBar(Animate1, Animate1->maximum(), count);
    keepPainted();
}

// Showing Panel2 empties Animate1 for the next pass; hiding leaves the bars as they are.
void TForm_ImportTPC::busy(bool on)
{
    Panel2->setVisible(on);
    if (on)
        setBar(Animate1, 0, 0);
    keepPainted();
}

void TForm_ImportTPC::closeEvent(QCloseEvent* event)
{
    // The import runs inside the window's handler: it closes after it.
    if (m_working) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

// Return and Enter move the focus forward, and Escape moves it back. Escape therefore never
// reaches QDialog's handler, which would reject the dialog.
void TForm_ImportTPC::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        focusNextChild();
        return;
    case Qt::Key_Escape:
        focusPreviousChild();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

} // namespace vigilo
