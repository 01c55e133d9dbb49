/*
 * Builds the transfer dialog in code: three tabs of named widgets, with signals wired to handler
 * methods kept in the tab files. The constructor builds all tabs, then FormCreate reads the
 * exchange configuration, the transfer targets and the branch list, and keeps only the tab the
 * launch asks for. The first showEvent then runs FormActivate and, when a number was passed, the
 * Export lookup, both once. BarProgress ties the exchange's progress callbacks to a tab's progress
 * bar and to the shared Přerušit button, pumping events so the stop click arrives.
 * holdForTransfer, closeEvent and reject keep the window open and still while files move.
 */
#include "PrevDoProstr_Form/PrevDoProstr_Form.h"

#include "PrevDoProstr_Form/PrevDoProstrTexts.h"
#include "platform/Paths.h"
#include "platform/TextFile.h"
#include "ui/InputBehaviour.h"
#include "ui/WidgetNaming.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <array>
#include <functional>

namespace vigilo {

using ui::InputBehaviour;
using ui::labelField;
using ui::labelledField;
using ui::named;

namespace {

// These words are compared with the launch's subFunction; FormCreate maps any other value to the
// export page.
const QString kExportPage = QStringLiteral("EXPORT");
const QString kImportPage = QStringLiteral("IMPORT");
const QString kSettingsPage = QStringLiteral("NASTAVENI");

// The three numbering choices and the new number, alike on the Export and
// the Import tab; the first choice is selected at start.
struct NumberingChoice {
    QRadioButton* bySeries;
    QRadioButton* own;
    QRadioButton* same;
    QLineEdit* number;
};

// names gives the three buttons' object names, then the field's. The buttons take rows 0 to 2
// across two columns, and the labelled field takes row 3. The 10-character limit is later lowered
// to 9 by CJ_ZakExit for a buyout.
NumberingChoice numberingChoice(QWidget* parent, QGridLayout* grid, const std::array<const char*, 4>& names)
{
    NumberingChoice choice{named(new QRadioButton(QStringLiteral("Dle číselné řady zakázek"), parent), names[0]),
                           named(new QRadioButton(QStringLiteral("Vlastní číslo zakázky"), parent), names[1]),
                           named(new QRadioButton(QStringLiteral("Stejné číslo zakázky"), parent), names[2]),
                           nullptr};
    // Checked before the callers connect onSelected, so this initial selection runs no handler.
    choice.bySeries->setChecked(true);
    grid->addWidget(choice.bySeries, 0, 0, 1, 2);
    grid->addWidget(choice.own, 1, 0, 1, 2);
    grid->addWidget(choice.same, 2, 0, 1, 2);
    choice.number = labelledField(parent, grid, 3, 0, QStringLiteral("Nové číslo zakázky "), names[3]);
    choice.number->setReadOnly(true);
    choice.number->setMaxLength(10);
    InputBehaviour::forceUpperCase(choice.number);
    return choice;
}

// A choice reacts when it becomes selected, however that happens: by the
// mouse, the keyboard or assistive technology.
template <typename Handler>
void onSelected(QAbstractButton* button, QObject* receiver, Handler handler)
{
    // toggled fires on both check and uncheck, and checking one button in a group unchecks
    // another. Filtering on true makes each switch run exactly one handler, that of the newly
    // selected button.
    QObject::connect(button, &QAbstractButton::toggled, receiver, [handler](bool selected) {
        if (selected)
            handler();
    });
}

void setTextColour(QWidget* widget, const QColor& colour)
{
    QPalette palette = widget->palette();
    // Setting both roles lets one helper colour labels (WindowText) and check boxes (ButtonText).
    palette.setColor(QPalette::WindowText, colour);
    palette.setColor(QPalette::ButtonText, colour);
    widget->setPalette(palette);
}

// The progress bar of a tab and the busy cursor while files move. The
// window stays alive meanwhile; only "Přerušit" takes a click (the window
// holds the rest), and a click on it stops the transfer within a moment.
class BarProgress : public transfer::ExchangeProgress {
public:
    BarProgress(QProgressBar* bar, QPushButton* stop, std::function<void(bool)> hold)
        : m_bar(bar), m_stop(stop), m_hold(std::move(hold))
    {
        // Both progress objects connect to the same Prerusit, so one click sets m_stopped in both.
        // setBusy(true) clears the flag, so an earlier stop does not end the next transfer. Using
        // m_bar as context drops the connection when the bar is destroyed.
        QObject::connect(m_stop, &QPushButton::clicked, m_bar, [this] { m_stopped = true; });
    }

    void setBusy(bool busy) override
    {
        if (busy) {
            m_stopped = false;
            QApplication::setOverrideCursor(Qt::BusyCursor);
        } else {
            // The override cursor stacks, so every setBusy(true) needs exactly one setBusy(false)
            // to restore it.
            QApplication::restoreOverrideCursor();
        }
        m_hold(busy);
    }
    void start(int maximum) override
    {
        m_bar->setRange(0, maximum);
        m_bar->setValue(0);
        m_bar->show();
        pump();
    }
    void setMaximum(int maximum) override
    {
        m_bar->setMaximum(maximum);
        pump();
    }
    void setValue(int value) override
    {
        m_bar->setValue(value);
        pump();
    }
    bool moving(qint64, qint64) override
    {
        // Called for each moved chunk, but events are pumped at most every 40 ms. For example,
        // with chunks every 5 ms, about every eighth call pumps. The first call pumps because the
        // timer is not yet valid. Returning false asks the transfer to stop.
        if (!m_sincePump.isValid() || m_sincePump.elapsed() >= 40)
            pump();
        return !m_stopped;
    }

private:
    void pump()
    {
        m_sincePump.restart();
        // Processing events here is what delivers the Přerušit click during the transfer.
        // holdForTransfer has already disabled the tabs, so other input cannot reach them.
        QCoreApplication::processEvents();
    }

    QProgressBar* m_bar;
    QPushButton* m_stop;
    std::function<void(bool)> m_hold;
    QElapsedTimer m_sincePump;
    bool m_stopped = false;
};

QProgressBar* progressBar(QWidget* parent, const char* name)
{
    auto* bar = named(new QProgressBar(parent), name);
    bar->setAccessibleName(QStringLiteral("Průběh přenosu"));
    // Hidden until start shows it.
    bar->setVisible(false);
    return bar;
}

} // namespace

// Prerusit sits outside the tab widget, so it stays clickable when holdForTransfer disables
// PageControl1. FormCreate runs last because it fills widgets the build methods create.
TForm_PrevDoProstr::TForm_PrevDoProstr(environment::Context& context, orders::TData& data, QWidget* parent)
    : QDialog(parent), m_context(context), m_data(data)
{
    setObjectName(QStringLiteral("Form_PrevDoProstr"));
    setWindowTitle(transfer::texts::kWindowCaption);
    auto* layout = new QVBoxLayout(this);
    PageControl1 = named(new QTabWidget(this), "PageControl1");
    layout->addWidget(PageControl1);
    Prerusit = named(new QPushButton(transfer::texts::kStopCaption, this), "Prerusit");
    // Without auto-default, focusing the button never makes it the dialog's default button.
    Prerusit->setAutoDefault(false);
    Prerusit->setVisible(false);
    layout->addWidget(Prerusit, 0, Qt::AlignRight);
    buildExportTab();
    buildImportTab();
    buildSettingsTab();
    // The window fits its one tab; the two columns of targets need room.
    setMinimumWidth(fontMetrics().averageCharWidth() * 80);
    FormCreate();
}

void TForm_PrevDoProstr::buildExportTab()
{
    TabExport = named(new QWidget(PageControl1), "TabExport");
    PageControl1->addTab(TabExport, QStringLiteral("Export"));
    auto* layout = new QVBoxLayout(TabExport);

    auto* head = new QGridLayout;
    CJ_Zak = labelledField(TabExport, head, 0, 0, QStringLiteral("Převod zakázky  č. "), "CJ_Zak");
    CJ_Zak->setReadOnly(true);
    // The filter skips CJ_Zak when the launch supplied a number, and runs CJ_ZakExit when the
    // field loses focus.
    CJ_Zak->installEventFilter(this);
    Label3 = named(new QLabel(TabExport), "Label3");
    head->addWidget(Label3, 1, 0, 1, 2);
    NotFound_Label = named(new QLabel(TabExport), "NotFound_Label");
    setTextColour(NotFound_Label, Qt::red);
    NotFound_Label->setVisible(false);
    head->addWidget(NotFound_Label, 2, 0, 1, 2);
    layout->addLayout(head);

    Label1 = named(new QLabel(QStringLiteral(" Zvolte, kam zakázku přenést"), TabExport), "Label1");
    setTextColour(Label1, Qt::red);
    layout->addWidget(Label1);
    auto* targetBox = new QWidget(TabExport);
    auto* targetLayout = new QGridLayout(targetBox);
    const char* const names[] = {"RB_B1", "RB_B2", "RB_B3", "RB_B4", "RB_Demo", "RB_Vyuka"};
    // names has six entries and RB_B1 to RB_Vyuka read indices 0 to 5, so this relies on
    // kTransferTargets being six. i / 2 and i % 2 give two columns: targets 0 and 1 on row 0, 2
    // and 3 on row 1, 4 and 5 on row 2. The buttons start disabled until enableTargets.
    for (int i = 0; i < transfer::kTransferTargets; ++i) {
        auto* button = named(new QRadioButton(targetBox), names[i]);
        button->setEnabled(false);
        targetLayout->addWidget(button, i / 2, i % 2);
        onSelected(button, this, [this, i] { RB_Click(i); });
        m_targetButtons[static_cast<size_t>(i)] = button;
    }
    RB_B1 = m_targetButtons[0];
    RB_B2 = m_targetButtons[1];
    RB_B3 = m_targetButtons[2];
    RB_B4 = m_targetButtons[3];
    RB_Demo = m_targetButtons[4];
    RB_Vyuka = m_targetButtons[5];
    layout->addWidget(targetBox);

    GroupBox3 = named(new QGroupBox(QStringLiteral("Vozidlo"), TabExport), "GroupBox3");
    auto* vehicle = new QGridLayout(GroupBox3);
    Label5 = named(new QLabel(GroupBox3), "Label5");
    Label8 = named(new QLabel(GroupBox3), "Label8");
    Label6 = named(new QLabel(GroupBox3), "Label6");
    Label7 = named(new QLabel(GroupBox3), "Label7");
    Label9 = named(new QLabel(GroupBox3), "Label9");
    // The values have no captions on screen; a screen reader says what each one is.
    const std::pair<QLabel*, const char*> described[] = {
        {Label5, "Značka, typ"}, {Label8, "Cena"}, {Label6, "SPZ"}, {Label7, "Rok výroby"}, {Label9, "Barva"}};
    for (const auto& [label, what] : described)
        ui::describeValue(label, QString::fromUtf8(what));
    vehicle->addWidget(Label5, 0, 0);
    vehicle->addWidget(Label8, 0, 1);
    vehicle->addWidget(Label6, 1, 0);
    vehicle->addWidget(Label7, 1, 1);
    vehicle->addWidget(Label9, 2, 0);
    layout->addWidget(GroupBox3);

    GroupBox5 = named(new QGroupBox(QStringLiteral("Nové číslo zakázky"), TabExport), "GroupBox5");
    const NumberingChoice numbering = numberingChoice(GroupBox5, new QGridLayout(GroupBox5),
                                                      {"CisDleZak_RB", "VlastniCJ_RB", "StejneCJ_RB", "NoveCJ"});
    CisDleZak_RB = numbering.bySeries;
    VlastniCJ_RB = numbering.own;
    StejneCJ_RB = numbering.same;
    NoveCJ = numbering.number;
    NoveCJ->installEventFilter(this);
    onSelected(CisDleZak_RB, this, [this] { CisDleZak_RBClick(); });
    onSelected(VlastniCJ_RB, this, [this] { VlastniCJ_RBClick(); });
    onSelected(StejneCJ_RB, this, [this] { StejneCJ_RBClick(); });
    layout->addWidget(GroupBox5);

    SmazVoz_CBox = named(new QCheckBox(TabExport), "SmazVoz_CBox");
    // The delete box turns red while ticked.
    connect(SmazVoz_CBox, &QCheckBox::toggled, this,
            [this](bool ticked) { setTextColour(SmazVoz_CBox, ticked ? Qt::red : Qt::black); });
    Prenest_Foto = named(new QCheckBox(QStringLiteral("Přenést fotografie"), TabExport), "Prenest_Foto");
    Prenest_Foto->setChecked(true);
    PresNet_ChBox = named(new QCheckBox(QStringLiteral("Přenost přes internet"), TabExport), "PresNet_ChBox");
    // Stays disabled until FormActivate finds an own branch name and an outbox sender.
    PresNet_ChBox->setEnabled(false);
    connect(PresNet_ChBox, &QCheckBox::toggled, this, &TForm_PrevDoProstr::PresNet_ChBoxClick);
    layout->addWidget(SmazVoz_CBox);
    layout->addWidget(Prenest_Foto);
    layout->addWidget(PresNet_ChBox);

    auto* internet = new QHBoxLayout;
    Label15 = named(new QLabel(QStringLiteral("Zadejte adresář pro přesun "), TabExport), "Label15");
    Adresar_FTP = named(new QComboBox(TabExport), "Adresar_FTP");
    labelField(Label15, Adresar_FTP);
    Prenest_SCAN = named(new QCheckBox(QStringLiteral("Přenéset obrazové předlohy"), TabExport), "Prenest_SCAN");
    for (QWidget* w : std::initializer_list<QWidget*>{Label15, Adresar_FTP, Prenest_SCAN})
        w->setVisible(false);
    // Only a real entry in internet mode enables the export. The setCurrentIndex(-1) calls emit -1
    // and leave the button as it is.
    connect(Adresar_FTP, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (PresNet_ChBox->isChecked() && index >= 0)
            BitBtn1->setEnabled(true);
    });
    internet->addWidget(Label15);
    internet->addWidget(Adresar_FTP);
    internet->addWidget(Prenest_SCAN);
    layout->addLayout(internet);

    BitBtn1 = named(new QPushButton(QStringLiteral("Provést Export"), TabExport), "BitBtn1");
    BitBtn1->setEnabled(false);
    BitBtn1->setAutoDefault(false);
    connect(BitBtn1, &QPushButton::clicked, this, &TForm_PrevDoProstr::BitBtn1Click);
    ProgressBar1 = progressBar(TabExport, "ProgressBar1");
    layout->addWidget(ProgressBar1);
    layout->addWidget(BitBtn1, 0, Qt::AlignRight);
}

void TForm_PrevDoProstr::buildImportTab()
{
    TabImport = named(new QWidget(PageControl1), "TabImport");
    PageControl1->addTab(TabImport, QStringLiteral("Import"));
    auto* layout = new QVBoxLayout(TabImport);
    Label18 = named(new QLabel(QStringLiteral("IMPORT VOZIDEL Z JINÉ POBOČKY  PŘES  INTERNET"), TabImport), "Label18");
    layout->addWidget(Label18);
    auto* grid = new QGridLayout;
    User_FTP = labelledField(TabImport, grid, 0, 0, QStringLiteral("Přenos z adresáře  "), "User_FTP");
    User_FTP->setReadOnly(true);
    layout->addLayout(grid);
    Nacist_z_Internetu = named(new QPushButton(QStringLiteral("Načíst vozidla z internetu"), TabImport),
                               "Nacist_z_Internetu");
    Nacist_z_Internetu->setEnabled(false);
    connect(Nacist_z_Internetu, &QPushButton::clicked, this, &TForm_PrevDoProstr::Nacist_z_InternetuClick);
    layout->addWidget(Nacist_z_Internetu);
    ProgressBar2 = progressBar(TabImport, "ProgressBar2");
    layout->addWidget(ProgressBar2);

    auto* listFrame = new QGroupBox(QStringLiteral("  Zvolte zakázku pro import  "), TabImport);
    auto* listLayout = new QVBoxLayout(listFrame);
    FileListBox1 = named(new QListWidget(listFrame), "FileListBox1");
    FileListBox1->setAccessibleName(listFrame->title().trimmed());
    listLayout->addWidget(FileListBox1);
    Smaz_voz = named(new QPushButton(QStringLiteral("Smazat zakázku"), listFrame), "Smaz_voz");
    Smaz_voz->setEnabled(false);
    listLayout->addWidget(Smaz_voz);
    // The list reports row -1 when it is cleared or loses its current row; that case is ignored.
    connect(FileListBox1, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0)
            FileListBox1Click();
    });
    connect(Smaz_voz, &QPushButton::clicked, this, &TForm_PrevDoProstr::Smaz_vozClick);
    layout->addWidget(listFrame);

    GroupBox2 = named(new QGroupBox(QStringLiteral("Vozidlo"), TabImport), "GroupBox2");
    auto* vehicle = new QVBoxLayout(GroupBox2);
    // Pointers to the members let the loop create and store each label.
    for (QLabel** label : {&Label10, &Label11, &Label12, &Label13, &Label14}) {
        *label = new QLabel(GroupBox2);
        vehicle->addWidget(*label);
    }
    named(Label10, "Label10");
    named(Label11, "Label11");
    named(Label12, "Label12");
    named(Label13, "Label13");
    named(Label14, "Label14");
    layout->addWidget(GroupBox2);

    auto* numberingGrid = new QGridLayout;
    const NumberingChoice numbering = numberingChoice(
        TabImport, numberingGrid, {"CJ_dle_Zak", "Vlastni_CJ_Import", "Stejne_CJ_Import", "New_CJ_Import"});
    CJ_dle_Zak = numbering.bySeries;
    Vlastni_CJ_Import = numbering.own;
    Stejne_CJ_Import = numbering.same;
    New_CJ_Import = numbering.number;
    New_CJ_Import->installEventFilter(this);
    onSelected(CJ_dle_Zak, this, [this] { CJ_dle_ZakClick(); });
    onSelected(Vlastni_CJ_Import, this, [this] { Vlastni_CJ_ImportClick(); });
    onSelected(Stejne_CJ_Import, this, [this] { Stejne_CJ_ImportClick(); });
    layout->addLayout(numberingGrid);

    auto* buttons = new QHBoxLayout;
    Import_Btn = named(new QPushButton(QStringLiteral("Importovat vozidlo"), TabImport), "Import_Btn");
    Import_Btn->setEnabled(false);
    BitBtn3 = named(new QPushButton(QStringLiteral("Zavřít"), TabImport), "BitBtn3");
    for (QPushButton* b : {Import_Btn, BitBtn3}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    connect(Import_Btn, &QPushButton::clicked, this, &TForm_PrevDoProstr::Import_BtnClick);
    // The close button runs BitBtn4Click, the same handler as the settings tab's save button.
    connect(BitBtn3, &QPushButton::clicked, this, &TForm_PrevDoProstr::BitBtn4Click);
    layout->addLayout(buttons);
}

void TForm_PrevDoProstr::buildSettingsTab()
{
    TabNastaveni = named(new QWidget(PageControl1), "TabNastaveni");
    PageControl1->addTab(TabNastaveni, QStringLiteral("Nastavení"));
    auto* layout = new QVBoxLayout(TabNastaveni);
    Label16 = named(new QLabel(QStringLiteral("Nastavení přenosu vozidel mezi pobočkami  přes internet"), TabNastaveni),
                    "Label16");
    layout->addWidget(Label16);

    auto* own = new QGroupBox(QStringLiteral("Vlastní nastavení   (uveďte pouze jedno slovo)"), TabNastaveni);
    auto* ownGrid = new QGridLayout(own);
    Vlastni_Adr = labelledField(own, ownGrid, 0, 0, QStringLiteral("Nastavte adresář pro přenos  "), "Vlastni_Adr");
    InputBehaviour::forceUpperCase(Vlastni_Adr);
    layout->addWidget(own);

    auto* firms = new QGroupBox(QStringLiteral("Nastavení  adresářů firem pro přenos vozidel"), TabNastaveni);
    auto* firmsLayout = new QGridLayout(firms);
    Firmy_LBox = named(new QListWidget(firms), "Firmy_LBox");
    Firmy_LBox->setAccessibleName(firms->title().trimmed());
    firmsLayout->addWidget(Firmy_LBox, 0, 0, 1, 2);
    Pridat = named(new QPushButton(QStringLiteral("Přidat adresář"), firms), "Pridat");
    Odstranit = named(new QPushButton(QStringLiteral("Odstranit"), firms), "Odstranit");
    firmsLayout->addWidget(Pridat, 1, 0);
    firmsLayout->addWidget(Odstranit, 1, 1);
    Firmy_adr = labelledField(firms, firmsLayout, 2, 0, QStringLiteral("   Nastavte adresář "), "Firmy_adr");
    InputBehaviour::forceUpperCase(Firmy_adr);
    Firmy_adr->setVisible(false);
    Firmy_adr->installEventFilter(this);
    connect(Pridat, &QPushButton::clicked, this, &TForm_PrevDoProstr::PridatClick);
    connect(Odstranit, &QPushButton::clicked, this, &TForm_PrevDoProstr::OdstranitClick);
    layout->addWidget(firms);

    OnlinePrenos = named(new QCheckBox(QStringLiteral("on-line přenos vozidel  na internet  (jen při trvalém "
                                                      "připojení k internetu)"),
                                       TabNastaveni),
                         "OnlinePrenos");
    layout->addWidget(OnlinePrenos);
    BitBtn4 = named(new QPushButton(QStringLiteral("Uložit nastavení"), TabNastaveni), "BitBtn4");
    for (QPushButton* b : {Pridat, Odstranit, BitBtn4})
        b->setAutoDefault(false);
    connect(BitBtn4, &QPushButton::clicked, this, &TForm_PrevDoProstr::BitBtn4Click);
    layout->addWidget(BitBtn4, 0, Qt::AlignRight);
}

void TForm_PrevDoProstr::FormCreate()
{
    // The order matters. m_targets must be read before branchList, because branchListPath uses
    // m_targets[0]. The progress objects need ProgressBar1, ProgressBar2 and Prerusit already
    // built.
    m_connection = std::make_unique<transfer::ConnectionInfoSource>(
        transfer::ExchangeConfig::read(m_context.programDirectory));
    const auto hold = [this](bool busy) { holdForTransfer(busy); };
    m_exportProgress = std::make_unique<BarProgress>(ProgressBar1, Prerusit, hold);
    m_importProgress = std::make_unique<BarProgress>(ProgressBar2, Prerusit, hold);
    // The sender dereferences m_exportProgress only when called. setOutboxSender can replace this
    // default sender.
    m_sender = [this](const QString& branch) { return exchange().upload(branch, *m_exportProgress); };
    m_targets = transfer::readTransferTargets(m_context.programDirectory, m_context.dialogs, m_context.language());
    m_targetAlias.clear();
    Label3->setText(QStringLiteral("z datového prostředí   ") + m_context.environment.displayName());
    SmazVoz_CBox->setText(QStringLiteral("SMAZAT vozidlo po převodu"));
    Firmy_LBox->addItems(branchList());
    QString page = m_context.launch.subFunction;
    // A Presun launch with no page opens Export. Any word other than the import or settings page
    // also falls back to Export.
    if (m_context.launch.kind() == environment::Mode::Presun && page.isEmpty())
        page = kExportPage;
    // The records program passes only the three words; any other, typed by
    // hand, would leave an empty window with nothing to do.
    if (page != kImportPage && page != kSettingsPage)
        page = kExportPage;
    showTab(page);
}

QString TForm_PrevDoProstr::branchListPath() const
{
    // The branch list file lives in the first target's data directory. With no directory, the path
    // is empty and the list is empty.
    const QString first = m_targets[0].dataDirectory;
    return first.isEmpty() ? QString() : platform::Paths::resolve(first, QStringLiteral("Firmy_prenos.txt"));
}

QStringList TForm_PrevDoProstr::branchList() const
{
    const QString path = branchListPath();
    if (path.isEmpty() || !QFileInfo::exists(path))
        return {};
    QStringList names;
    // A file that cannot be read counts as empty. Blank or whitespace-only lines are skipped, and
    // other lines are kept untrimmed.
    for (const QString& line : platform::TextFile::readLines(path).value_or(QStringList())) {
        if (!line.trimmed().isEmpty())
            names << line;
    }
    return names;
}

void TForm_PrevDoProstr::showTab(const QString& page)
{
    QWidget* const tabs[] = {TabExport, TabImport, TabNastaveni};
    const QString pages[] = {kExportPage, kImportPage, kSettingsPage};
    // A hidden tab would still be listed, and could be opened, by assistive
    // technology: the tabs not shown leave the row altogether.
    for (int i = 0; i < 3; ++i) {
        // After FormCreate, page is always one of the three words, so exactly one tab stays.
        if (page == pages[i])
            continue;
        // indexOf is looked up each time because removing a tab shifts the indices of the rest.
        PageControl1->removeTab(PageControl1->indexOf(tabs[i]));
        tabs[i]->hide();
    }
    PageControl1->setVisible(PageControl1->count() > 0);
}

void TForm_PrevDoProstr::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Activation runs once, so hiding and reshowing the dialog does not reread settings or
    // overwrite typed fields.
    if (m_activated)
        return;
    m_activated = true;
    // FormActivate must run first: it enables the targets that CJ_ZakExit then gives focus to.
    FormActivate();
    if (!m_context.launch.orderNumber.isEmpty())
        CJ_ZakExit();
    else
        CJ_Zak->setFocus();
}

void TForm_PrevDoProstr::FormActivate()
{
    // The connection information is fetched by the upload and the download,
    // which need it: a local transfer never waits for the maker's server.
    for (int i = 0; i < transfer::kTransferTargets; ++i)
        m_targetButtons[static_cast<size_t>(i)]->setText(m_targets[static_cast<size_t>(i)].caption);
    enableTargets();
    // Settings come from the first target's data directory, the same one that holds the branch
    // list.
    m_settings = transfer::TransferSettings::read(m_targets[0].dataDirectory);
    Vlastni_Adr->setText(m_settings.ownBranch);
    User_FTP->setText(m_settings.ownBranch);
    // The internet functions need an own branch name and the exchange.
    const bool internet = !m_settings.ownBranch.isEmpty() && m_sender;
    Nacist_z_Internetu->setEnabled(internet);
    PresNet_ChBox->setEnabled(internet);
    OnlinePrenos->setChecked(m_settings.online);
    // Fills the Import tab's list of received orders.
    listReceivedOrders();
}

// While files move the window holds still: the tabs wait, "Přerušit" is
// offered, and the window does not close under the transfer.
void TForm_PrevDoProstr::holdForTransfer(bool busy)
{
    // Set by BarProgress::setBusy. closeEvent and reject read the flag to refuse closing. Focus
    // goes to Přerušit so the keyboard can stop the transfer.
    m_transferring = busy;
    PageControl1->setEnabled(!busy);
    Prerusit->setVisible(busy);
    Prerusit->setEnabled(busy);
    if (busy)
        Prerusit->setFocus();
}

void TForm_PrevDoProstr::closeEvent(QCloseEvent* event)
{
    // A close request during a transfer is ignored. reject covers Escape and the dialog's own
    // close path.
    if (m_transferring)
        event->ignore();
    else
        QDialog::closeEvent(event);
}

void TForm_PrevDoProstr::reject()
{
    if (!m_transferring)
        QDialog::reject();
}

void TForm_PrevDoProstr::keyPressEvent(QKeyEvent* event)
{
    // Enter and Escape move focus as InputBehaviour decides; only unhandled keys reach QDialog.
    if (!InputBehaviour::moveFocusOnEnterOrEscape(this, event))
        QDialog::keyPressEvent(event);
}

bool TForm_PrevDoProstr::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == CJ_Zak) {
        // When the launch supplied the number, focus skips past CJ_Zak. Moving focus away sends
        // CJ_Zak a focus-out, which then runs CJ_ZakExit through the branch below.
        if (event->type() == QEvent::FocusIn && !m_context.launch.orderNumber.isEmpty())
            focusNextChild();
        else if (event->type() == QEvent::FocusOut)
            CJ_ZakExit();
    } else if (watched == NoveCJ && event->type() == QEvent::FocusOut) {
        NoveCJExit();
    } else if (watched == New_CJ_Import && event->type() == QEvent::FocusOut) {
        New_CJ_ImportExit();
    } else if (watched == Firmy_adr && event->type() == QEvent::FocusOut) {
        Firmy_adrExit();
    }
    // The event is always passed on, so the watched fields still receive their focus events.
    return QDialog::eventFilter(watched, event);
}

} // namespace vigilo
