#pragma once

#include "Vigilo_Form/DiscountWatch.h"
#include "Vigilo_Form/ExpiryWatch.h"
#include "environment/Context.h"
#include "platform/Error.h"
#include "store/TData.h"

#include <QWidget>

class QFrame;
class QLabel;
class QListWidget;
class QPushButton;
class QTableWidget;

namespace vigilo {

// The main window: the window of the watch lists, and the first window of
// every start (app::Startup prepares and dispatches, and asks it for its
// part). The lists' logic lives in watch::DiscountWatch, watch::ExpiryWatch
// and print::WatchPrint; the window wires it to widgets.
class TForm_Vigilo : public QWidget {
    Q_OBJECT
public:
    TForm_Vigilo(environment::Context& context, store::TData& data, QWidget* parent = nullptr);
    ~TForm_Vigilo() override;

    // The window's step of the preparation: its caption.
    void FormCreate();
    // The watch mode's colour and query, once the argument is parsed.
    void prepareWatch(environment::Mode mode);
    // Shows the watch list of the mode. True when the window is to be shown
    // (a list with rows); false when the program is done.
    bool FormShow();

    // The buttons.
    void ZavritBtnClick();
    void TiskBtnClick();
    void Slev_vozyBtnClick();
    void Vymaz_slevyBtnClick();
    void BitBtn1Click();

    QFrame* Panel4;
    QLabel* Nadpis_Label;
    QTableWidget* DbGridTaliso1;
    QFrame* Panel5;
    QPushButton* TiskBtn;
    QPushButton* Slev_vozyBtn;
    QPushButton* Vymaz_slevyBtn;
    QPushButton* ZavritBtn;
    QListWidget* STK_ListBox;
    QLabel* Label1;
    QPushButton* BitBtn1;
    QPushButton* Zavrit_STK;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool showDiscountWatch();
    bool showExpiryWatch(watch::ExpiryWatch::Kind kind);
    void showDiscountLayout();
    void showExpiryLayout();
    void fillDiscountGrid();
    void relistDueDiscounts();
    void placeWindow();
    // Sizes the discount watch for a screen's free area and centres it there.
    void placeDiscountWindow(const QRect& available);
    int gridChrome() const;
    // Column widths that share out the grid's width; returns their sum.
    int fitDiscountColumns(int available);
    static QRect availableGeometry();
    QPushButton* defaultButton() const;
    void reportEngineError(const UserError& error);
    watch::DiscountWatch discountWatch();

    environment::Context& m_context;
    store::TData& m_data;
    QWidget* m_expiryButtons = nullptr;
};

} // namespace vigilo
