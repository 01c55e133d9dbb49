/*
 * Declares the transfer dialog. Its widgets are public pointers created in code, and its per-tab
 * handlers are public methods, while private state links the tabs. m_targets and m_targetButtons
 * are matched by index, and an empty m_targetAlias means no target is chosen yet. m_activated
 * makes the first-show activation run once, and m_transferring, set through holdForTransfer,
 * blocks closing during a transfer. An unset m_sender leaves the internet functions disabled when
 * the dialog is first shown.
 */
#pragma once

#include "environment/ConnectionInfo.h"
#include "environment/Context.h"
#include "orders/exchange/BranchExchange.h"
#include "orders/exchange/BranchImport.h"
#include "orders/exchange/EnvironmentTransfer.h"
#include "orders/exchange/TransferTargets.h"
#include "store/TData.h"

#include <QDialog>

#include <array>
#include <memory>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QWidget;

namespace vigilo {

// The transfer window: the order of the command line into another data
// environment of the installation (Export tab); the Import and Nastavení
// tabs belong to the exchange between branches.
// PrevDoProstr_Form.cpp builds the window; PrevDoProstr_Export.cpp,
// PrevDoProstr_Import.cpp and PrevDoProstr_Settings.cpp hold each tab's handlers.
class TForm_PrevDoProstr : public QDialog {
    Q_OBJECT
public:
    // context and data are held by reference and must outlive the dialog.
    TForm_PrevDoProstr(environment::Context& context, store::TData& data, QWidget* parent = nullptr);

    // The outbox of a branch goes through this; the window's own sends it to
    // the exchange server.
    void setOutboxSender(transfer::OutboxSender sender) { m_sender = std::move(sender); }
    // m_connection is set by FormCreate during construction.
    transfer::ConnectionInfoSource& connectionInfo() { return *m_connection; }

    // The window's steps, named as the records program names them.
    void FormActivate();
    void CJ_ZakExit();
    void RB_Click(int index);
    void CisDleZak_RBClick();
    void VlastniCJ_RBClick();
    void StejneCJ_RBClick();
    void NoveCJExit();
    void PresNet_ChBoxClick();
    void BitBtn1Click();
    // Import tab
    void Nacist_z_InternetuClick();
    void FileListBox1Click();
    void CJ_dle_ZakClick();
    void Vlastni_CJ_ImportClick();
    void Stejne_CJ_ImportClick();
    void New_CJ_ImportExit();
    void Import_BtnClick();
    void Smaz_vozClick();
    // Nastavení tab
    void PridatClick();
    void Firmy_adrExit();
    void OdstranitClick();
    void BitBtn4Click();

    const transfer::TransferTargets& targets() const { return m_targets; }
    // Empty until a target button is selected.
    const QString& targetAlias() const { return m_targetAlias; }

    QTabWidget* PageControl1;
    // Stops a transfer to or from the exchange server; shown while one runs.
    QPushButton* Prerusit;
    QWidget* TabExport;
    QWidget* TabImport;
    QWidget* TabNastaveni;

    // Export
    QLineEdit* CJ_Zak;
    QLabel* Label3;
    QLabel* NotFound_Label; // the command line's order is not in this environment
    QLabel* Label1;
    QRadioButton* RB_B1;
    QRadioButton* RB_B2;
    QRadioButton* RB_B3;
    QRadioButton* RB_B4;
    QRadioButton* RB_Demo;
    QRadioButton* RB_Vyuka;
    QGroupBox* GroupBox3;
    QLabel* Label5;
    QLabel* Label8;
    QLabel* Label6;
    QLabel* Label7;
    QLabel* Label9;
    QGroupBox* GroupBox5;
    QRadioButton* CisDleZak_RB;
    QRadioButton* VlastniCJ_RB;
    QRadioButton* StejneCJ_RB;
    QLineEdit* NoveCJ;
    QCheckBox* SmazVoz_CBox;
    QCheckBox* Prenest_Foto;
    QCheckBox* PresNet_ChBox;
    QLabel* Label15;
    QComboBox* Adresar_FTP;
    QCheckBox* Prenest_SCAN;
    QPushButton* BitBtn1;
    QProgressBar* ProgressBar1;

    // Import
    QLabel* Label18;
    QLineEdit* User_FTP;
    QPushButton* Nacist_z_Internetu;
    QListWidget* FileListBox1;
    QPushButton* Smaz_voz;
    QGroupBox* GroupBox2;
    QLabel* Label10;
    QLabel* Label11;
    QLabel* Label12;
    QLabel* Label13;
    QLabel* Label14;
    QRadioButton* CJ_dle_Zak;
    QRadioButton* Vlastni_CJ_Import;
    QRadioButton* Stejne_CJ_Import;
    QLineEdit* New_CJ_Import;
    QPushButton* Import_Btn;
    QPushButton* BitBtn3;
    QProgressBar* ProgressBar2;

    // Nastavení
    QLabel* Label16;
    QLineEdit* Vlastni_Adr;
    QListWidget* Firmy_LBox;
    QPushButton* Pridat;
    QPushButton* Odstranit;
    QLineEdit* Firmy_adr;
    QCheckBox* OnlinePrenos;
    QPushButton* BitBtn4;

public:
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void holdForTransfer(bool busy);
    void buildExportTab();
    void buildImportTab();
    void buildSettingsTab();
    void FormCreate();
    void showTab(const QString& page);
    void enableTargets();
    void showPreview();
    void showSeriesPreview(QLineEdit* field, const QString& dataDirectory, bool buyout);
    void applyNumberingChoice();
    QStringList branchList() const;
    QString branchListPath() const;
    void saveBranchList();
    void listReceivedOrders();
    void clearReceivedSummary();
    void showImportPreview();
    QString inbox() const;
    transfer::BranchExchange exchange();
    // True once RB_Click has stored a non-empty alias.
    bool targetChosen() const { return !m_targetAlias.isEmpty(); }
    // Returns the language variant that the context selects.
    const QString& text(const environment::Text& t) const { return m_context.text(t); }

    environment::Context& m_context;
    store::TData& m_data;
    // Matched by index with m_targetButtons. Entry 0's data directory also locates the settings
    // and the branch list.
    transfer::TransferTargets m_targets;
    transfer::TransferSettings m_settings;
    // Carries the Export tab's internet upload, using m_exportProgress.
    transfer::OutboxSender m_sender;
    std::unique_ptr<transfer::ConnectionInfoSource> m_connection;
    std::unique_ptr<transfer::ExchangeProgress> m_exportProgress;
    std::unique_ptr<transfer::ExchangeProgress> m_importProgress;
    transfer::ReceivedSummary m_received;
    // Null pointers until buildExportTab fills them.
    std::array<QRadioButton*, transfer::kTransferTargets> m_targetButtons{};
    // Up to 15 characters, keeping the buyout V prefix.
    QString m_sourceNumber;
    bool m_buyout = false;
    QString m_targetAlias;
    // Together with m_targetAlias, identifies the chosen target in BitBtn1Click.
    QString m_targetDirectory;
    // Set by the first showEvent.
    bool m_activated = false;
    // True between setBusy(true) and setBusy(false).
    bool m_transferring = false;
};

} // namespace vigilo
