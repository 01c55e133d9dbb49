#pragma once

#include "environment/Context.h"
#include "orders/maintenance/OrderLookup.h"
#include "store/TData.h"

#include <QDialog>

#include <optional>

class QCheckBox;
class QFrame;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace vigilo {

// The order maintenance window: deletion, storno, conversions, renumbering.
// It only wires its widgets to the logic of Prevody_Form/ (lookup, the
// operation of the mode, the protocol print).
class TForm_Prevody : public QDialog {
    Q_OBJECT
public:
    TForm_Prevody(environment::Context& context, store::TData& data, QWidget* parent = nullptr);
    ~TForm_Prevody() override;

    QFrame* Panel_Nadpis;
    QLabel* Nadpis_Label;
    QLabel* Label_CJ;
    QLineEdit* CJ;
    QLabel* Label_nove_cis_zak;
    QLineEdit* nove_cis_zak;
    QLabel* Znacka_Label;
    QLabel* SPZ_Label;
    QLabel* Rok_Label;
    QLabel* Barva_Label;
    QLabel* Cena_Label;
    QFrame* Panel_Duvod;
    QLabel* Label_duvod;
    QPlainTextEdit* Memo_Duvod;
    QCheckBox* Vytvor_kopii;
    QCheckBox* Prevest_vracena;
    QPlainTextEdit* Memo_FOTO;
    QPushButton* Tisk_smaz;
    QPushButton* OK_BitBtn;
    QPushButton* NO_BitBtn;

    // Sets the window up for the mode word (when it is first shown).
    void FormShow();
    // CJ got the focus: a preset number moves the focus on at once.
    void CJEnter();
    // The focus left CJ: the order lookup for its text.
    void CJExit();
    void nove_cis_zakExit();
    void Vytvor_kopiiClick();
    void OK_BitBtnClick();
    void NO_BitBtnClick();
    void Tisk_smazClick();

    const std::optional<maintenance::ChosenOrder>& chosenOrder() const { return m_chosen; }

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildWidgets();
    QLabel* addValueRow(QGridLayout* grid, int row, const QString& caption, const char* name);
    void showVehicle(const ui::VehicleChoice& vehicle);
    void setNewNumberVisible(bool visible);
    bool chosenMatchesCJ() const;
    void finishInterruptedDeletion();

    environment::Context& m_context;
    store::TData& m_data;
    QString m_preset;
    bool m_setUp = false;
    std::optional<maintenance::ChosenOrder> m_chosen;
};

} // namespace vigilo
