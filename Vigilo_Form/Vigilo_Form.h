#pragma once

#include "Vigilo_Form/DiscountWatch.h"
#include "Vigilo_Form/ExpiryWatch.h"
#include "app/Context.h"
#include "platform/Error.h"
#include "store/TData.h"

#include <QWidget>

#include <functional>

class QFrame;
class QLabel;
class QListWidget;
class QPushButton;
class QTableWidget;

namespace vigilo {

// The main window: the dispatcher of every start and the window of the
// watch lists. The lists' logic lives in watch::DiscountWatch,
// watch::ExpiryWatch and print::WatchPrint; the window wires it to widgets.
class TForm_Vigilo : public QWidget {
    Q_OBJECT
public:
    // Opens the window or runs the operation of a mode other than the watch lists.
    using ModeRunner = std::function<void(app::ModeAction)>;

    TForm_Vigilo(app::Context& context, store::TData& data, ModeRunner runner, QWidget* parent = nullptr);
    ~TForm_Vigilo() override;

    // The preparation of every start, in its fixed order. False when the
    // program is to end now, without a window; exitCode() then tells how.
    bool FormCreate(const QString& argument);
    // Dispatches the mode. True when the main window itself is to be shown
    // (a watch list with rows); false when the program is done.
    bool FormShow();
    int exitCode() const { return m_exitCode; }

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
    // With "GDPR_activ.ddd": the personal-data tables carry the table password.
    void protectPersonalData();
    bool prepareMode();
    void requireOneDataDirectory() const;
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
    void reportMissingEnvironment();
    environment::StartupSettings settingsForMessages() const;
    watch::DiscountWatch discountWatch();

    app::Context& m_context;
    store::TData& m_data;
    ModeRunner m_runner;
    int m_exitCode = 0;
    QWidget* m_expiryButtons = nullptr;
};

} // namespace vigilo
