/*
 * One widget holds two layouts: a table of vehicles whose discount falls due, with buttons to
 * print, apply, dismiss or close, and a monospace text list of vehicles whose STK or insurance
 * runs out, with print and close. Widgets are made once, on the first show or the first layout
 * switch. FormShow picks the layout from the launch mode and returns false when there is nothing
 * to show. Both layouts read the data module's shared overview query; discounts go through
 * DiscountWatch, lists through ExpiryWatch and printing through WatchPrint, and any UserError
 * these throw is reported in a dialog.
 */
#include "Vigilo_Form/Vigilo_Form.h"

#include "Vigilo_Form/DiscountGrid.h"
#include "Vigilo_Form/WatchTexts.h"
#include "environment/EngineMessages.h"
#include "print/WatchPrint.h"
#include "store/EngineError.h"
#include "ui/WholeTextTips.h"

#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace vigilo {

using environment::Mode;
using watch::ExpiryWatch;

namespace {

// One heading colour per mode; the discount colour also fills that layout's button panel.
const QColor kDiscountColour(255, 244, 217);
const QColor kStkColour(192, 220, 192);
const QColor kInsuranceColour(166, 202, 240);
// The designed size: the smallest the discount window gets, and the fixed size of the expiry
// window.
const QSize kWindowSize(812, 357);
// Kept free around a window made as large as the screen, for its frame.
constexpr int kScreenMargin = 8;
// Pixels added to each designed column width for the cell's own margins.
constexpr int kCellPadding = 12;

void colour(QWidget* widget, const QColor& colour)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, colour);
    widget->setPalette(palette);
    // Without auto-fill the palette's Window colour is not painted behind the widget.
    widget->setAutoFillBackground(true);
}

QPushButton* button(QWidget* parent, const char* name, const QString& caption, const QString& hint = {})
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setToolTip(hint);
    // Kept off so that taking the focus does not make a button the default; keyPressEvent handles
    // Enter itself.
    b->setAutoDefault(false);
    return b;
}

QFont boldFont(const QWidget* widget)
{
    QFont font = widget->font();
    font.setBold(true);
    return font;
}

} // namespace

TForm_Vigilo::TForm_Vigilo(environment::Context& context, store::TData& data, QWidget* parent)
    : QWidget(parent), m_context(context), m_data(data)
{
    setObjectName(QStringLiteral("Form_Vigilo"));
}

void TForm_Vigilo::setVisible(bool visible)
{
    // Built before the first show, so a window shown without FormShow still has its widgets.
    if (visible)
        makeWidgets();
    QWidget::setVisible(visible);
}

void TForm_Vigilo::makeWidgets()
{
    // Panel4 is the first widget made, so its presence means all of them exist.
    if (Panel4)
        return;
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    makeHeading(layout);
    makeDiscountWidgets(layout);
    makeExpiryWidgets(layout);
    connectButtons();
}

void TForm_Vigilo::makeHeading(QVBoxLayout* layout)
{
    Panel4 = new QFrame(this);
    Panel4->setObjectName(QStringLiteral("Panel4"));
    Panel4->setAutoFillBackground(true);
    // A colour chosen before the widgets existed was kept and is applied now.
    if (m_headingColour)
        colour(Panel4, *m_headingColour);
    auto* headingLayout = new QHBoxLayout(Panel4);
    Nadpis_Label = new QLabel(watch::kDiscountHeading, Panel4);
    Nadpis_Label->setObjectName(QStringLiteral("Nadpis_Label"));
    QFont headingFont = boldFont(Nadpis_Label);
    headingFont.setPointSizeF(headingFont.pointSizeF() * 1.2);
    Nadpis_Label->setFont(headingFont);
    Nadpis_Label->setStyleSheet(QStringLiteral("color: red;"));
    Nadpis_Label->setAlignment(Qt::AlignCenter);
    Nadpis_Label->setWordWrap(true);
    headingLayout->addWidget(Nadpis_Label);
    layout->addWidget(Panel4);
}

void TForm_Vigilo::makeDiscountWidgets(QVBoxLayout* layout)
{
    DbGridTaliso1 = new QTableWidget(this);
    DbGridTaliso1->setObjectName(QStringLiteral("DbGridTaliso1"));
    DbGridTaliso1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DbGridTaliso1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DbGridTaliso1->setSelectionMode(QAbstractItemView::SingleSelection);
    DbGridTaliso1->setAccessibleName(watch::kDiscountHeading);
    DbGridTaliso1->verticalHeader()->setVisible(false);
    // Row height is the font's height plus 6; placeDiscountWindow multiplies it by the row count
    // to size the window.
    DbGridTaliso1->verticalHeader()->setDefaultSectionSize(DbGridTaliso1->fontMetrics().height() + 6);
    DbGridTaliso1->setItemDelegate(new ui::WholeTextTips(DbGridTaliso1));
    DbGridTaliso1->setTextElideMode(Qt::ElideRight);
    DbGridTaliso1->setWordWrap(false); // one line a vehicle, as the rows are one line high
    DbGridTaliso1->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(DbGridTaliso1, 1);

    Panel5 = new QFrame(this);
    Panel5->setObjectName(QStringLiteral("Panel5"));
    colour(Panel5, kDiscountColour);
    auto* buttons = new QHBoxLayout(Panel5);
    TiskBtn = button(Panel5, "TiskBtn", watch::kTiskBtn.caption, watch::kTiskBtn.hint);
    Slev_vozyBtn = button(Panel5, "Slev_vozyBtn", watch::kSlevVozyBtn.caption, watch::kSlevVozyBtn.hint);
    Vymaz_slevyBtn = button(Panel5, "Vymaz_slevyBtn", watch::kVymazSlevyBtn.caption, watch::kVymazSlevyBtn.hint);
    ZavritBtn = button(Panel5, "ZavritBtn", watch::kZavritBtn.caption, watch::kZavritBtn.hint);
    ZavritBtn->setDefault(true);
    for (QPushButton* b : {TiskBtn, Slev_vozyBtn, Vymaz_slevyBtn, ZavritBtn})
        buttons->addWidget(b);
    layout->addWidget(Panel5);
}

void TForm_Vigilo::makeExpiryWidgets(QVBoxLayout* layout)
{
    STK_ListBox = new QListWidget(this);
    STK_ListBox->setObjectName(QStringLiteral("STK_ListBox"));
    // A monospace font keeps the space-padded columns of the list lines aligned.
    QFont listFont(QStringLiteral("Courier New"));
    listFont.setStyleHint(QFont::TypeWriter);
    listFont.setPointSize(9);
    STK_ListBox->setFont(listFont);
    STK_ListBox->hide();
    layout->addWidget(STK_ListBox, 1);

    // Everything in the expiry layout starts hidden; showExpiryLayout shows the container and the
    // close button, and the count and print only appear once rows were walked.
    m_expiryButtons = new QWidget(this);
    auto* expiryButtons = new QHBoxLayout(m_expiryButtons);
    Label1 = new QLabel(m_expiryButtons);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setStyleSheet(QStringLiteral("color: red;"));
    Label1->setFont(boldFont(Label1));
    Label1->hide();
    BitBtn1 = button(m_expiryButtons, "BitBtn1", watch::kBitBtn1Caption);
    BitBtn1->hide();
    Zavrit_STK = button(m_expiryButtons, "Zavrit_STK", watch::kZavritStkCaption);
    Zavrit_STK->setFont(boldFont(Zavrit_STK));
    Zavrit_STK->setDefault(true);
    Zavrit_STK->hide();
    expiryButtons->addWidget(Label1);
    expiryButtons->addStretch(1);
    expiryButtons->addWidget(BitBtn1);
    expiryButtons->addWidget(Zavrit_STK);
    m_expiryButtons->hide();
    layout->addWidget(m_expiryButtons);
}

void TForm_Vigilo::connectButtons()
{
    connect(ZavritBtn, &QPushButton::clicked, this, &TForm_Vigilo::ZavritBtnClick);
    // Both layouts' close buttons share one handler.
    connect(Zavrit_STK, &QPushButton::clicked, this, &TForm_Vigilo::ZavritBtnClick);
    connect(TiskBtn, &QPushButton::clicked, this, &TForm_Vigilo::TiskBtnClick);
    connect(Slev_vozyBtn, &QPushButton::clicked, this, &TForm_Vigilo::Slev_vozyBtnClick);
    connect(Vymaz_slevyBtn, &QPushButton::clicked, this, &TForm_Vigilo::Vymaz_slevyBtnClick);
    connect(BitBtn1, &QPushButton::clicked, this, &TForm_Vigilo::BitBtn1Click);
}

void TForm_Vigilo::colourHeading(const QColor& headingColour)
{
    // Stored as well as applied, so a colour set before the widgets exist still reaches them.
    m_headingColour = headingColour;
    if (Panel4)
        colour(Panel4, headingColour);
}

TForm_Vigilo::~TForm_Vigilo() = default;

void TForm_Vigilo::FormCreate()
{
    setWindowTitle(watch::kDiscountCaptionPrefix + m_context.identity.tradeName);
}

bool TForm_Vigilo::FormShow()
{
    // Hlidani and HlidaniZprg show discounts, HlidaniStk and HlidaniRuceni the expiry list; any
    // other mode shows nothing.
    switch (m_context.launch.kind()) {
    case Mode::Hlidani:
    case Mode::HlidaniZprg:
        colourHeading(kDiscountColour);
        return showDiscountWatch();
    case Mode::HlidaniStk:
        colourHeading(kStkColour);
        return showExpiryWatch(ExpiryWatch::Kind::Stk);
    case Mode::HlidaniRuceni:
        colourHeading(kInsuranceColour);
        return showExpiryWatch(ExpiryWatch::Kind::Insurance);
    default:
        return false;
    }
}

watch::DiscountWatch TForm_Vigilo::discountWatch()
{
    // A new object on each call; its state lives in m_data, so each one sees the same query.
    return watch::DiscountWatch(m_data, m_context.settings, m_context.clock);
}

void TForm_Vigilo::reportEngineError(const UserError& error)
{
    environment::showUserError(m_context.dialogs, error, m_context.language());
}

// ---- discount watch ----

bool TForm_Vigilo::showDiscountWatch()
{
    // Reads the query as it already stands. Only HlidaniZprg tells the user that nothing is due;
    // Hlidani returns quietly.
    if (discountWatch().dueCount() == 0) {
        if (m_context.launch.kind() == Mode::HlidaniZprg)
            m_context.warn(watch::kNothingToDiscount);
        return false;
    }
    showDiscountLayout();
    fillDiscountGrid();
    // Placed after filling, so the columns can be measured on their content.
    placeDiscountWindow(availableGeometry());
    return true;
}

void TForm_Vigilo::showDiscountLayout()
{
    makeWidgets();
    STK_ListBox->hide();
    m_expiryButtons->hide();
    DbGridTaliso1->show();
    Panel5->show();
}

void TForm_Vigilo::fillDiscountGrid()
{
    const auto& columns = watch::discountGridColumns();
    store::Query& listed = m_data.QueryPrehledy;
    // clear removes header items as well as cells, so each fill rebuilds the whole grid from the
    // columns list.
    DbGridTaliso1->clear();
    DbGridTaliso1->setColumnCount(static_cast<int>(columns.size()));
    DbGridTaliso1->setRowCount(static_cast<int>(listed.recordCount()));
    for (int c = 0; c < static_cast<int>(columns.size()); ++c) {
        const watch::GridColumn& column = columns[static_cast<size_t>(c)];
        auto* header = new QTableWidgetItem(column.title);
        header->setData(Qt::UserRole, column.field);
        DbGridTaliso1->setHorizontalHeaderItem(c, header);
    }
    int row = 0;
    for (listed.first(); !listed.eof(); listed.next(), ++row) {
        for (int c = 0; c < static_cast<int>(columns.size()); ++c) {
            const watch::GridColumn& column = columns[static_cast<size_t>(c)];
            auto* item = new QTableWidgetItem(watch::cellText(column, listed));
            item->setTextAlignment(Qt::AlignVCenter | (column.rightAligned ? Qt::AlignRight : Qt::AlignLeft));
            DbGridTaliso1->setItem(row, c, item);
        }
    }
    // Leaves the query on its first row rather than past its end.
    listed.first();
    if (row > 0)
        DbGridTaliso1->selectRow(0);
    DbGridTaliso1->setFocus();
}

int TForm_Vigilo::gridChrome() const
{
    // The frame on both sides and room for a scroll bar across.
    return 2 * DbGridTaliso1->frameWidth() + style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, DbGridTaliso1);
}

int TForm_Vigilo::fitDiscountColumns(int available)
{
    // Each column gets header hint, content hint and designed width. Example: 25 characters with a
    // 7-pixel digit give 25*7+12 = 187 pixels.
    const auto& columns = watch::discountGridColumns();
    // Widths in characters are measured on a digit of the grid's font.
    const int characterWidth = DbGridTaliso1->fontMetrics().horizontalAdvance(QLatin1Char('0'));
    // The grid's own measure of its longest cell (public in the base class).
    const QAbstractItemView* cells = DbGridTaliso1;
    std::vector<watch::ColumnSpace> spaces;
    for (int c = 0; c < static_cast<int>(columns.size()); ++c) {
        const watch::GridColumn& column = columns[static_cast<size_t>(c)];
        spaces.push_back({DbGridTaliso1->horizontalHeader()->sectionSizeHint(c), cells->sizeHintForColumn(c),
                          column.widthInCharacters * characterWidth + kCellPadding, watch::mayShorten(column)});
    }
    const std::vector<int> widths = watch::fitColumns(spaces, available);
    int total = 0;
    for (int c = 0; c < static_cast<int>(widths.size()); ++c) {
        DbGridTaliso1->setColumnWidth(c, widths[static_cast<size_t>(c)]);
        total += widths[static_cast<size_t>(c)];
    }
    return total;
}

// As wide as the columns want, up to the screen; as tall as the rows want,
// from the designed size up to the screen.
void TForm_Vigilo::placeDiscountWindow(const QRect& available)
{
    const QRect room = available.adjusted(kScreenMargin, kScreenMargin, -kScreenMargin, -kScreenMargin);
    // Columns get the room inside the screen margin less the frame and scroll bar. Example:
    // columns wanting 600 pixels make the window 812 wide; wanting more than the room, the long
    // text columns are shortened.
    const int columns = fitDiscountColumns(room.width() - gridChrome());
    // The max keeps clamp's upper bound at or above its lower one on a screen smaller than the
    // designed size.
    const int width = std::clamp(columns + gridChrome(), kWindowSize.width(), std::max(kWindowSize.width(), room.width()));
    const int rows = DbGridTaliso1->horizontalHeader()->sizeHint().height()
        + DbGridTaliso1->rowCount() * DbGridTaliso1->verticalHeader()->defaultSectionSize() + gridChrome();
    const int wanted = Panel4->sizeHint().height() + rows + Panel5->sizeHint().height();
    const int height = std::clamp(wanted, kWindowSize.height(), std::max(kWindowSize.height(), room.height()));
    resize(width, height);
    // Centred on the available area, not the whole screen.
    move(available.center() - rect().center());
}

void TForm_Vigilo::ZavritBtnClick()
{
    close();
}

void TForm_Vigilo::TiskBtnClick()
{
    try {
        print::WatchPrint(m_context.session, m_context.identity, m_context.settings, m_context.programDirectory,
                          m_context.dialogs)
            .printDiscountList(m_data.QueryPrehledy);
    } catch (const UserError& error) {
        reportEngineError(error);
    }
}

void TForm_Vigilo::Slev_vozyBtnClick()
{
    try {
        // The window closes only when the whole walk succeeds.
        discountWatch().applyCuts();
    } catch (const UserError& error) {
        reportEngineError(error);
        relistDueDiscounts();
        return;
    }
    close();
}

void TForm_Vigilo::Vymaz_slevyBtnClick()
{
    try {
        discountWatch().markDealtWith();
    } catch (const UserError& error) {
        reportEngineError(error);
        relistDueDiscounts();
        return;
    }
    close();
}

// After a failed run the rows already dealt with must not be offered a
// second time (a cut by an amount would be taken twice): list what is
// still due, and close when nothing is.
void TForm_Vigilo::relistDueDiscounts()
{
    try {
        auto discounts = discountWatch();
        discounts.runQuery();
        if (discounts.dueCount() == 0) {
            close();
            return;
        }
        fillDiscountGrid();
        // Refits to the current viewport, keeping the window's size.
        fitDiscountColumns(DbGridTaliso1->viewport()->width());
    } catch (const UserError& error) {
        reportEngineError(error);
        // A failed relist closes the window, so no stale rows stay offered.
        close();
    }
}

// ---- STK and insurance watch ----

bool TForm_Vigilo::showExpiryWatch(ExpiryWatch::Kind kind)
{
    // An empty query means nothing to check.
    if (m_data.QueryPrehledy.recordCount() == 0)
        return false;
    const ExpiryWatch expiry(kind, m_context.settings, m_context.clock.today());
    setWindowTitle(expiry.caption());
    const ExpiryWatch::List list = expiry.build(m_data.QueryPrehledy);
    // What was listed up to an unreadable date stays shown.
    const bool stopped = !list.stoppedBy.isEmpty();
    if (list.count == 0 && !stopped)
        return false;

    showExpiryLayout();
    Nadpis_Label->setText(expiry.heading());
    STK_ListBox->setAccessibleName(expiry.heading());
    STK_ListBox->addItems(list.lines);
    Zavrit_STK->setFocus();
    // The count and the print button appear once any row was walked, even when none was due before
    // a stop.
    if (list.rowsWalked > 0) {
        Label1->show();
        BitBtn1->show();
        Label1->setText(watch::kCountLabel + QString::number(list.count));
    }
    // Warned after the list is filled, so the lines made before the unreadable date stay shown.
    if (stopped)
        m_context.dialogs.warning(list.stoppedBy, m_context.text(environment::kWarningCaption));
    // The expiry window always takes the designed size, centred.
    placeWindow();
    return true;
}

void TForm_Vigilo::showExpiryLayout()
{
    makeWidgets();
    DbGridTaliso1->hide();
    Panel5->hide();
    // Cleared so that showing again does not append a second copy of the list.
    STK_ListBox->clear();
    STK_ListBox->show();
    m_expiryButtons->show();
    Zavrit_STK->show();
}

void TForm_Vigilo::BitBtn1Click()
{
    // Prints exactly the lines shown, blank line, heading and rule included.
    QStringList lines;
    for (int i = 0; i < STK_ListBox->count(); ++i)
        lines << STK_ListBox->item(i)->text();
    try {
        print::WatchPrint(m_context.session, m_context.identity, m_context.settings, m_context.programDirectory,
                          m_context.dialogs)
            .printExpiryList(lines);
    } catch (const UserError& error) {
        reportEngineError(error);
    }
}

// ---- the window ----

QRect TForm_Vigilo::availableGeometry()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Without a screen, the designed size placed at the origin.
    return screen ? screen->availableGeometry() : QRect(QPoint(0, 0), kWindowSize);
}

void TForm_Vigilo::placeWindow()
{
    resize(kWindowSize);
    move(availableGeometry().center() - rect().center());
}

QPushButton* TForm_Vigilo::defaultButton() const
{
    // isVisibleTo looks inside this widget only, so it picks the close button of the layout in use
    // even before the window is shown.
    return Zavrit_STK->isVisibleTo(this) ? Zavrit_STK : ZavritBtn;
}

void TForm_Vigilo::keyPressEvent(QKeyEvent* event)
{
    // Close is the default and the cancel button of both layouts; Enter on
    // another button presses that one.
    switch (event->key()) {
    case Qt::Key_Escape:
        defaultButton()->click();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // A visible button with the focus is pressed; otherwise the default close button.
        if (auto* focused = qobject_cast<QPushButton*>(focusWidget()); focused && focused->isVisibleTo(this))
            focused->click();
        else
            defaultButton()->click();
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

} // namespace vigilo
