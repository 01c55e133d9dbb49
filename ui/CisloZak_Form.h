#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace vigilo::ui {

// Manual entry of an order number when the series is set to be typed by hand.
class TForm_CisloZak : public QDialog {
    Q_OBJECT
public:
    explicit TForm_CisloZak(QWidget* parent = nullptr);

    // Shows the dialog modally under the heading; the field's text when it closes.
    QString ask(const QString& heading);

    QLabel* Nadpis;
    QLineEdit* Cis_ZakRucne;
    QPushButton* PotvrditBtn;

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

} // namespace vigilo::ui
