/*
 * Builds the modal chooser between the two vehicles of one order number: row 1 is the mediation
 * order and row 2 the buyout order. Each row is a radio button with the make and model plus four
 * value labels. choose() fills both rows through present(), runs the dialog, then reads the answer
 * through selected(). Every toggle of either button repaints both buttons, so the checked one
 * carries kSelected and the other kOther.
 */
#include "ui/VyberVozidla_Form.h"

#include <QButtonGroup>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace vigilo::ui {
namespace {

void paint(QWidget* widget, const QColor& colour)
{
    // Without auto-fill a child widget does not paint its palette's Window colour, so the colour
    // would not show.
    widget->setAutoFillBackground(true);
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, colour);
    palette.setColor(QPalette::Button, colour);
    widget->setPalette(palette);
}

} // namespace

TForm_vybervozu::TForm_vybervozu(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Form_vybervozu"));
    setWindowTitle(QStringLiteral("  Pod zadaným číslem zakázky jsou  evidovány dvě vozidla"));
    // With CustomizeWindowHint and only a title hint there is no close button, and reject() does
    // nothing, so OK is the only way out.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    // A raised panel round the rows: the chooser stands out from the window
    // it covers even where no window manager draws it a frame.
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* panel = new QFrame(this);
    panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    panel->setLineWidth(2);
    outer->addWidget(panel);
    auto* grid = new QGridLayout(panel);
    // The heading spans all six grid columns: the mark, the radio button and the four value
    // labels.
    grid->addWidget(new QLabel(QStringLiteral("Zvolte vozidlo :"), this), 0, 0, 1, 6);

    auto* mark1 = new QLabel(QStringLiteral("(zprostředk)"), this);
    auto* mark2 = new QLabel(QStringLiteral("(výkup)"), this);
    mark2->setStyleSheet(QStringLiteral("color: red"));
    VyberVozuRadGr1 = new QRadioButton(this);
    VyberVozuRadGr1->setObjectName(QStringLiteral("VyberVozuRadGr1"));
    VyberVozuRadGr2 = new QRadioButton(this);
    VyberVozuRadGr2->setObjectName(QStringLiteral("VyberVozuRadGr2"));
    // The group makes the two buttons exclusive. Its ids 1 and 2 match selected()'s answers,
    // although selected() reads the buttons themselves.
    auto* group = new QButtonGroup(this);
    group->addButton(VyberVozuRadGr1, 1);
    group->addButton(VyberVozuRadGr2, 2);
    grid->addWidget(mark1, 1, 0);
    grid->addWidget(VyberVozuRadGr1, 1, 1);
    grid->addWidget(mark2, 2, 0);
    grid->addWidget(VyberVozuRadGr2, 2, 1);
    // Grid columns 2 to 5 of each row hold plate, year, price and colour, in the order present()
    // fills them.
    for (int i = 0; i < 4; ++i) {
        m_row1[i] = new QLabel(this);
        m_row2[i] = new QLabel(this);
        grid->addWidget(m_row1[i], 1, i + 2);
        grid->addWidget(m_row2[i], 2, i + 2);
    }
    OKBtn = new QPushButton(QStringLiteral("OK"), this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    grid->addWidget(OKBtn, 3, 0, 1, 6, Qt::AlignHCenter);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    // One switch toggles both buttons, one off and one on, so colourRows runs twice; it repaints
    // both each time, so the rows always agree.
    connect(VyberVozuRadGr1, &QRadioButton::toggled, this, &TForm_vybervozu::colourRows);
    connect(VyberVozuRadGr2, &QRadioButton::toggled, this, &TForm_vybervozu::colourRows);
}

void TForm_vybervozu::present(const VehicleChoice& mediation, const VehicleChoice& buyout)
{
    auto fill = [](QRadioButton* radio, QLabel* const* labels, const VehicleChoice& v) {
        radio->setText(v.makeAndModel);
        radio->setAccessibleName(v.makeAndModel);
        labels[0]->setText(v.plate);
        labels[1]->setText(v.year);
        labels[2]->setText(v.price);
        labels[3]->setText(v.colour);
    };
    fill(VyberVozuRadGr1, m_row1, mediation);
    fill(VyberVozuRadGr2, m_row2, buyout);
    // The mediation row starts checked, so OK pressed at once answers 1.
    VyberVozuRadGr1->setChecked(true);
    VyberVozuRadGr1->setFocus();
    // Called directly because setChecked(true) on a button that is already checked emits no
    // toggled signal, for example when the dialog is shown again.
    colourRows();
}

int TForm_vybervozu::selected() const
{
    // Any state but a checked buyout button counts as mediation, including neither button checked.
    return VyberVozuRadGr2->isChecked() ? 2 : 1;
}

int TForm_vybervozu::choose(const VehicleChoice& mediation, const VehicleChoice& buyout)
{
    present(mediation, buyout);
    // The exec result is not used; only the checked button decides.
    exec();
    return selected();
}

void TForm_vybervozu::colourRows()
{
    paint(VyberVozuRadGr1, VyberVozuRadGr1->isChecked() ? kSelected : kOther);
    paint(VyberVozuRadGr2, VyberVozuRadGr2->isChecked() ? kSelected : kOther);
}

} // namespace vigilo::ui
