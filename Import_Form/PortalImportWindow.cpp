/*
 * Base dialog for the portal imports. It builds the shared numbering, counts, photo and button
 * widgets, and leaves m_sourceArea for the subclass's login widgets. It runs two synchronous jobs:
 * downloadList fetches the offer list through m_http, and Import_ButtonClick runs m_import.run
 * with the window as progress receiver. During either job, keepResponsive pumps events at most
 * every 25 ms, so "Přerušit" and "Zavřít" can set flags that the list observer and interrupted()
 * read. A close during a job becomes a stop request, and the dialog accepts once setWorking(false)
 * runs.
 */
#include "Import_Form/PortalImportWindow.h"

#include "Import_Form/ImportFormTexts.h"
#include "environment/DataEnvironment.h"
#include "environment/EngineMessages.h"
#include "platform/NetworkState.h"
#include "ui/InputBehaviour.h"
#include "ui/WidgetNaming.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <climits>

namespace vigilo {

using ui::InputBehaviour;
using ui::labelledField;
using ui::named;

namespace {

// How often long work lets the window repaint and take a click.
constexpr int kPumpIntervalMs = 25;

// A bar with nothing to count shows empty, not as a busy indicator.
void setBar(QProgressBar* bar, int maximum, int value)
{
    // Only the upper bound is clamped: maximum 0 with value 3 gives range 0..1 and value 1.
    bar->setRange(0, qMax(1, maximum));
    bar->setValue(qMin(value, bar->maximum()));
}

// The list is fetched with the window kept alive; "Přerušit" and "Zavřít" stop it.
class ListTransfer : public platform::TransferObserver {
public:
    // keepGoing forwards to the callable from downloadList, which pumps events and answers false
    // once m_listStopped is set.
    explicit ListTransfer(std::function<bool()> pumpAndGoOn) : m_pumpAndGoOn(std::move(pumpAndGoOn)) {}
    bool keepGoing() override { return m_pumpAndGoOn(); }

private:
    std::function<bool()> m_pumpAndGoOn;
};

} // namespace

// m_texts is chosen by source, and m_http owns a client built from portalClientSettings().
// Subclasses must call FormCreate after adding their widgets.
PortalImportWindow::PortalImportWindow(environment::Context& context, imports::PortalSource source, const char* objectName,
                                       QWidget* parent)
    : QDialog(parent), m_context(context),
      m_import(source, context.session, context.dialogs, context.clock, context.programDirectory, context.environment),
      m_texts(imports::textsOf(source)),
      m_http(std::make_unique<platform::CurlHttpClient>(imports::portalClientSettings())),
      m_connected(platform::internetConnected)
{
    setObjectName(QString::fromLatin1(objectName));
    setWindowTitle(imports::kWindowCaption);
    buildWidgets();
    m_sincePump.start();
}

PortalImportWindow::~PortalImportWindow() = default;

// adr_prodejce and BitBtn1 are not created here. Both subclasses set them, and FormShow and
// setWorking use them.
void PortalImportWindow::buildWidgets()
{
    auto* layout = new QVBoxLayout(this);
    Label95 = named(new QLabel(this), "Label95");
    QFont heading = Label95->font();
    heading.setBold(true);
    Label95->setFont(heading);
    layout->addWidget(Label95);

    Label1 = named(new QLabel(this), "Label1");
    Label1->setWordWrap(true);
    layout->addWidget(Label1);
    auto* numbering = new QGridLayout;
    Nasledujici = labelledField(this, numbering, 0, 0, QStringLiteral("Pořadové č.zakázky "), "Nasledujici");
    InputBehaviour::digitsOnly(Nasledujici, 4);
    Predcisli = labelledField(this, numbering, 0, 2, QStringLiteral("rozlišovací kód  "), "Predcisli");
    Predcisli->setReadOnly(true);
    // CJ_Label is kept so a subclass can relabel the field.
    CJ = labelledField(this, numbering, 1, 0, QStringLiteral("Číslo smlouvy "), "CJ", &CJ_Label);
    CJ->setReadOnly(true);
    connect(Nasledujici, &QLineEdit::textChanged, this, &PortalImportWindow::NasledujiciChange);
    layout->addLayout(numbering);

    m_sourceArea = new QVBoxLayout;
    layout->addLayout(m_sourceArea);

    auto* counts = new QHBoxLayout;
    Label4 = named(new QLabel(QStringLiteral("0"), this), "Label4");
    Label5 = named(new QLabel(QStringLiteral("0"), this), "Label5");
    // The counts stand between words on screen; a screen reader says what each one is.
    ui::describeValue(Label4, QStringLiteral("Vozidel k přenosu"));
    ui::describeValue(Label5, QStringLiteral("Fotografií k přenosu"));
    counts->addWidget(new QLabel(QStringLiteral("K přenosu připraveno celkem"), this));
    counts->addWidget(Label4);
    counts->addWidget(new QLabel(QStringLiteral("vozidel  a "), this));
    counts->addWidget(Label5);
    counts->addWidget(new QLabel(QStringLiteral("fotografií."), this));
    counts->addStretch();
    layout->addLayout(counts);

    auto* photos = new QHBoxLayout;
    foto_nestahovat = named(new QCheckBox(QStringLiteral("již stažené "), this), "foto_nestahovat");
    auto* photosLabel = new QLabel(QStringLiteral("fotky nestahovat"), this);
    photosLabel->setBuddy(foto_nestahovat);
    foto_nestahovat->setAccessibleName(QStringLiteral("již stažené fotky nestahovat"));
    photos->addWidget(foto_nestahovat);
    photos->addWidget(photosLabel);
    photos->addStretch();
    layout->addLayout(photos);

    auto* buttons = new QHBoxLayout;
    Import_Button = named(new QPushButton(this), "Import_Button");
    Import_Button->setEnabled(false);
    // setWorking never disables this button, so it stays clickable during a job.
    SpeedButton1 = named(new QPushButton(QStringLiteral("Přerušit"), this), "SpeedButton1");
    BitBtn2 = named(new QPushButton(QStringLiteral("Zavřít"), this), "BitBtn2");
    connect(BitBtn2, &QPushButton::clicked, this, &PortalImportWindow::BitBtn2Click);
    for (QPushButton* b : {Import_Button, SpeedButton1, BitBtn2}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    connect(Import_Button, &QPushButton::clicked, this, &PortalImportWindow::Import_ButtonClick);
    connect(SpeedButton1, &QPushButton::clicked, this, &PortalImportWindow::SpeedButton1Click);
    layout->addLayout(buttons);

    Panel2 = named(new QFrame(this), "Panel2");
    Panel2->setFrameShape(QFrame::StyledPanel);
    auto* panel = new QVBoxLayout(Panel2);
    Animate1 = named(new QProgressBar(Panel2), "Animate1");
    Animate1->setRange(0, 0); // moves by itself while shown
    Animate1->setTextVisible(false);
    Animate1->setAccessibleName(QStringLiteral("Probíhá přenos"));
    Label6 = named(new QLabel(Panel2), "Label6");
    Label7 = named(new QLabel(Panel2), "Label7");
    panel->addWidget(Animate1);
    panel->addWidget(Label6);
    panel->addWidget(Label7);
    Panel2->setVisible(false);
    layout->addWidget(Panel2);

    ProgressBar1 = named(new QProgressBar(this), "ProgressBar1");
    ProgressBar1->setAccessibleName(QStringLiteral("Načtené fotografie"));
    setBar(ProgressBar1, 0, 0);
    Gauge1 = named(new QProgressBar(this), "Gauge1");
    Gauge1->setAccessibleName(QStringLiteral("Načítaný soubor"));
    setBar(Gauge1, 0, 0);
    layout->addWidget(ProgressBar1);
    layout->addWidget(Gauge1);
}

// m_ownMode is stored before the early return because FormShow reads it later. A foreign mode
// loads no settings and shows no numbering.
void PortalImportWindow::FormCreate(bool ownMode)
{
    m_ownMode = ownMode;
    if (!ownMode)
        return;
    Label95->setText(m_texts.windowTitle + m_context.environment.displayName());
    try {
        m_import.loadSettings();
    } catch (const UserError& error) {
        warn(error.message());
    }
    showNumbering();
}

void PortalImportWindow::showNumbering()
{
    Predcisli->setText(m_import.numbering().predcisli());
    Nasledujici->setText(m_import.numbering().nasledujici());
    CJ->setText(m_import.numbering().current());
}

// The demo alias is checked only in an own mode. The refusal disables the login, the list button
// and the import button.
void PortalImportWindow::FormShow()
{
    if (!m_ownMode || m_context.environment.alias() != environment::kDemoAlias)
        return;
    warn(m_texts.demoRefused);
    adr_prodejce->setEnabled(false);
    BitBtn1->setEnabled(false);
    // The demo is refused for every mode: SAUTO's import button is enabled
    // at start and would otherwise still import into it.
    Import_Button->setEnabled(false);
}

// Re-reads the proxy settings on each call; when none are found, the client keeps its previous
// proxy.
void PortalImportWindow::FormActivate()
{
    if (const auto proxy = imports::readProxySettings(m_context.programDirectory))
        m_http->setProxy(*proxy);
}

void PortalImportWindow::NasledujiciChange()
{
    m_import.numbering().setNasledujici(Nasledujici->text());
    CJ->setText(m_import.numbering().current());
}

// Empties the photo bar before the subclass loads or recounts the list.
void PortalImportWindow::BitBtn1Click()
{
    setBar(ProgressBar1, 0, 0);
    loadList();
}

// FormActivate runs first so the download uses the current proxy. m_loadingList routes "Přerušit"
// to m_listStopped, which is cleared for each download. The inner block ends the Working object
// before countList runs, and loaded is true only when no exception left m_import.downloadList.
void PortalImportWindow::downloadList(const QString& url)
{
    FormActivate();
    bool loaded = false;
    {
        const Working working(*this);
        Label7->setText(imports::kServerAnalysis + m_texts.portalName);
        m_loadingList = true;
        m_listStopped = false;
        ListTransfer transfer([this] {
            keepResponsive();
            return !m_listStopped;
        });
        try {
            m_import.downloadList(*m_http, url, &transfer);
            loaded = true;
        } catch (const platform::TransferAborted&) {
            m_context.dialogs.warning(m_texts.in(imports::kListStopped), m_texts.warningCaption);
        } catch (const UserError& error) {
            environment::showUserError(m_context.dialogs, error, m_texts.language);
        }
        m_loadingList = false;
    }
    if (loaded)
        countList();
}

// m_counts keeps the offer and photo totals that Import_ButtonClick passes to run. This function
// only enables the button; with no offers it reports the skipped offers or the empty list instead.
void PortalImportWindow::countList()
{
    const imports::PortalImport::Review review = m_import.review();
    m_counts = {static_cast<int>(review.offers.size()), review.photos};
    Label4->setText(QString::number(m_counts.offers));
    Label5->setText(QString::number(m_counts.photos));
    if (m_counts.offers > 0) {
        Import_Button->setEnabled(true);
        return;
    }
    // A list of offers none of which can be taken is not empty: say why.
    if (!review.skipped.empty())
        m_import.reportSkipped(review);
    else
        warn(m_texts.emptyList);
}

// Unless the numbering is manual, a filled Nasledujici is required. A UserError from run counts as
// a finished run, so the button is disabled after it.
void PortalImportWindow::Import_ButtonClick()
{
    if (!m_import.numbering().manual() && !InputBehaviour::ensureFilled(Nasledujici, m_context.dialogs))
        return;
    FormActivate();
    bool ran = false;
    {
        const Working working(*this);
        imports::PhotoFetching fetching{*m_http, m_connected, foto_nestahovat->isChecked()};
        try {
            ran = m_import.run(m_counts.offers, m_counts.photos, fetching, *this);
        } catch (const UserError& error) {
            warn(error.message());
            ran = true;
        }
    }
    if (ran)
        Import_Button->setEnabled(false);
    // This setText is not blocked, so NasledujiciChange stores the same number again and refreshes
    // CJ.
    Nasledujici->setText(m_import.numbering().nasledujici());
    CJ->setText(m_import.numbering().current());
}

// During a list download, this only sets m_listStopped. Otherwise m_interrupted is set for
// interrupted(), and it is not cleared in this file, so BitBtn1 stays disabled from then on.
void PortalImportWindow::SpeedButton1Click()
{
    if (m_loadingList) {
        m_listStopped = true;
        return;
    }
    m_interrupted = true;
    BitBtn1->setEnabled(false);
}

// When idle, the dialog closes at once. During a job, the close is flagged and the job is stopped;
// setWorking(false) accepts later.
void PortalImportWindow::BitBtn2Click()
{
    if (!m_working) {
        accept();
        return;
    }
    m_closeRequested = true;
    SpeedButton1Click();
}

// The saved enabled states are restored first, and then an interruption overrides BitBtn1. Calls
// must pair true then false, as in the TPC window.
void PortalImportWindow::setWorking(bool working)
{
    m_working = working;
    // While it works only "Přerušit" and "Zavřít" take a click; the rest comes back as it was.
    static const char* const kHeld = "enabledBeforeWork";
    for (QWidget* w : std::initializer_list<QWidget*>{BitBtn1, Import_Button, Nasledujici, adr_prodejce}) {
        if (working) {
            w->setProperty(kHeld, w->isEnabled());
            w->setEnabled(false);
        } else {
            w->setEnabled(w->property(kHeld).toBool());
        }
    }
    if (!working && m_interrupted)
        BitBtn1->setEnabled(false);
    setCursor(working ? Qt::BusyCursor : Qt::ArrowCursor);
    // Closed while it worked: it closes now, once the handler has returned.
    if (!working && m_closeRequested)
        QTimer::singleShot(0, this, &QDialog::accept);
}

// Same 25 ms throttle as the TPC window: most calls return without pumping.
void PortalImportWindow::keepResponsive()
{
    if (m_sincePump.elapsed() < kPumpIntervalMs)
        return;
    QCoreApplication::processEvents();
    m_sincePump.restart();
}

// m_shown makes FormShow, and with it the demo warning, run only on the first show.
void PortalImportWindow::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (m_shown)
        return;
    m_shown = true;
    FormShow();
    FormActivate();
}

// Activation refreshes the proxy only after the first show and not during a job, when pumped
// events can also deliver activations.
bool PortalImportWindow::event(QEvent* event)
{
    if (event->type() == QEvent::WindowActivate && m_shown && !m_working)
        FormActivate();
    return QDialog::event(event);
}

void PortalImportWindow::closeEvent(QCloseEvent* event)
{
    // The passes run inside the window's handlers: the work stops and the
    // window closes after it.
    if (m_working) {
        event->ignore();
        BitBtn2Click();
        return;
    }
    QDialog::closeEvent(event);
}

void PortalImportWindow::keyPressEvent(QKeyEvent* event)
{
    if (!InputBehaviour::moveFocusOnEnterOrEscape(this, event))
        QDialog::keyPressEvent(event);
}

// Not blocked: NasledujiciChange runs and recomputes CJ, and numberShown may overwrite CJ
// afterwards.
void PortalImportWindow::offerStarted(int position)
{
    Label6->setText(imports::kTransferred + QString::number(position));
    Nasledujici->setText(m_import.numbering().nasledujici());
    keepResponsive();
}

void PortalImportWindow::numberShown(const QString& number)
{
    CJ->setText(number);
}

// Sets the new total and keeps the current value.
void PortalImportWindow::photosPlanned(int total)
{
    setBar(ProgressBar1, total, ProgressBar1->value());
}

void PortalImportWindow::photoStarted(int handled, int total)
{
    Label7->setText(imports::kLoadingPhoto + QString::number(handled) + QLatin1Char('/') + QString::number(total));
    keepResponsive();
}

void PortalImportWindow::photosHandled(int handled)
{
    setBar(ProgressBar1, ProgressBar1->maximum(), handled);
}

// QProgressBar takes int, so the announced size is capped at INT_MAX. An announcement of 0 gives
// range 0..0, Qt's busy indicator, and downloadReceived then leaves the bar alone.
void PortalImportWindow::downloadStarted(qint64 announcedBytes)
{
    Gauge1->setRange(0, static_cast<int>(qMin<qint64>(announcedBytes, INT_MAX)));
    Gauge1->setValue(0);
}

void PortalImportWindow::downloadReceived(qint64 bytes)
{
    if (Gauge1->maximum() > 0)
        Gauge1->setValue(static_cast<int>(qMin<qint64>(bytes, Gauge1->maximum())));
}

void PortalImportWindow::busy(bool on)
{
    Panel2->setVisible(on);
}

// Pumps events before answering, so a pending click on "Přerušit" is handled before the run reads
// the flag.
bool PortalImportWindow::interrupted()
{
    keepResponsive();
    return m_interrupted;
}

} // namespace vigilo
