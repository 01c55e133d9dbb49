#pragma once

#include "environment/Context.h"
#include "imports/ExternalImport.h"
#include "imports/TipCarsImport.h"
#include "store/TData.h"

#include <QDialog>
#include <QElapsedTimer>

class QCheckBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace vigilo {

// "IMPORT_TIP": the offers of the TipCars program; "IMPORT": the file of an
// external dealer system into new order tables of a chosen alias. The
// imports themselves are imports::TipCarsImport and imports::ExternalImport.
class TForm_ImportTPC : public QDialog, protected imports::TpcProgress {
    Q_OBJECT
public:
    TForm_ImportTPC(environment::Context& context, store::TData& data, QWidget* parent = nullptr);

    // False when the start has refused the mode (the demo environment, no
    // TipCars location): the program ends without showing the window.
    bool started() const { return m_started; }
    bool external() const { return m_external; }

    // The window's steps, named as the records program names them.
    void NasledujiciChange();
    void Archiv_do_ProdanychClick();
    void Button_CestaClick();
    void Cesta_ImportExit();
    void ALIAS_IMPORTExit();
    void Import_ButtonClick();

    QLabel* Label95;
    QLabel* Label1;
    QGroupBox* Panel1;
    QLineEdit* Nasledujici;
    QLineEdit* Predcisli;
    QLineEdit* CJ;
    QLabel* Label8;
    QLabel* Label2;
    QLabel* Label4;
    QCheckBox* Archiv_do_Prodanych;
    QGroupBox* Panel_Externi;
    QLineEdit* Cesta_Import;
    QPushButton* Button_Cesta;
    QLineEdit* ALIAS_IMPORT;
    QCheckBox* Kontrola_Foto;
    QPushButton* Import_Button;
    QFrame* Panel2;
    QProgressBar* Animate1;
    QLabel* Label6;
    QLabel* Label10;
    QLabel* Label5;
    QLabel* Label7;
    QProgressBar* ProgressBar1;
    QProgressBar* Gauge1;

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

    // TpcProgress
    void transferFileStarted() override;
    void transferFileOffer(int position) override;
    void offerStarted(int position, int total) override;
    void photoStarted(int handled, int total) override;
    void imported(int count) override;
    void busy(bool on) override;

private:
    void buildWidgets();
    void startTipCars();
    void startExternal();
    void showNumbering();
    void showOfferCount();
    void countExternalOffers();
    void setWorking(bool working);
    void keepPainted();
    void warn(const QString& text);

    environment::Context& m_context;
    imports::TipCarsImport m_tipCars;
    imports::ExternalImport m_externalImport;
    bool m_external = false;
    bool m_started = true;
    bool m_working = false;
    QElapsedTimer m_sincePaint;
};

} // namespace vigilo
