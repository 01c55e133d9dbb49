#pragma once

#include "ui/Dialogs.h"

#include <QColor>
#include <QDialog>

class QLabel;
class QPushButton;
class QRadioButton;

namespace vigilo::ui {

// The choice between the mediation and the buyout order of one base number.
class TForm_vybervozu : public QDialog {
    Q_OBJECT
public:
    static inline const QColor kSelected{0xC0, 0xDC, 0xC0};
    static inline const QColor kOther{0xFF, 0xFB, 0xF0};

    explicit TForm_vybervozu(QWidget* parent = nullptr);

    void present(const VehicleChoice& mediation, const VehicleChoice& buyout);
    // 1 for the mediation order, 2 for the buyout order.
    int selected() const;
    // Shows the dialog modally and answers which row was chosen.
    int choose(const VehicleChoice& mediation, const VehicleChoice& buyout);

    QRadioButton* VyberVozuRadGr1;
    QRadioButton* VyberVozuRadGr2;
    QPushButton* OKBtn;

protected:
    void reject() override {} // no close box, no Esc: a row must be chosen

private:
    void colourRows();
    QLabel* m_row1[4];
    QLabel* m_row2[4];
};

} // namespace vigilo::ui
