#pragma once

#include "Vigilo_Form/DiscountWatch.h"
#include "Vigilo_Form/ExpiryWatch.h"
#include "environment/Context.h"
#include "platform/Error.h"
#include "store/TData.h"

#include <QColor>
#include <QWidget>

#include <optional>

class QFrame;
class QLabel;
class QListWidget;
class QPushButton;
class QTableWidget;
class QVBoxLayout;

namespace vigilo {

// The main window: the window of the watch lists, made by app::Startup
// once a watch mode is prepared (its query run). The lists' logic lives in
// watch::DiscountWatch, watch::ExpiryWatch and print::WatchPrint; the
// window wires it to widgets.
class TForm_Vigilo : public QWidget {
    Q_OBJECT
public:
    TForm_Vigilo(environment::Context& context, store::TData& data, QWidget* parent = nullptr);
    ~TForm_Vigilo() override;

    // The window's step of the preparation: its caption.
    void FormCreate();
    // Shows the watch list of the mode in the mode's colour, from the query
    // the preparation ran. True when the window is to be shown (a list with
    // rows); false when the program is done.
    bool FormShow();

    // The buttons.
    void ZavritBtnClick();
    void TiskBtnClick();
    void Slev_vozyBtnClick();
    void Vymaz_slevyBtnClick();
    void BitBtn1Click();

    // Made when the window is first shown or lists rows: a watch with
    // nothing due ends without them (a table view alone loads the fonts).
    QFrame* Panel4 = nullptr;
    QLabel* Nadpis_Label = nullptr;
    QTableWidget* DbGridTaliso1 = nullptr;
    QFrame* Panel5 = nullptr;
    QPushButton* TiskBtn = nullptr;
    QPushButton* Slev_vozyBtn = nullptr;
    QPushButton* Vymaz_slevyBtn = nullptr;
    QPushButton* ZavritBtn = nullptr;
    QListWidget* STK_ListBox = nullptr;
    QLabel* Label1 = nullptr;
    QPushButton* BitBtn1 = nullptr;
    QPushButton* Zavrit_STK = nullptr;

    void setVisible(bool visible) override;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void makeWidgets();
    void makeHeading(QVBoxLayout* layout);
    void makeDiscountWidgets(QVBoxLayout* layout);
    void makeExpiryWidgets(QVBoxLayout* layout);
    void connectButtons();
    void colourHeading(const QColor& colour);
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
    std::optional<QColor> m_headingColour;
};

} // namespace vigilo
