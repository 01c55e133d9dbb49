#pragma once

#include "environment/Context.h"
#include "imports/PortalImport.h"
#include "platform/HttpClient.h"

#include <QDialog>
#include <QElapsedTimer>

#include <functional>
#include <memory>

class QCheckBox;
class QFrame;
class QGroupBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

namespace vigilo {

// What the AutoVia and the TipMoto/SAUTO windows share: the numbering
// fields, the list's counts, the import button with its interruption and
// the progress of both passes. The import itself is imports::PortalImport.
class PortalImportWindow : public QDialog, protected imports::ImportProgress {
    Q_OBJECT
public:
    ~PortalImportWindow() override;

    // Tests put in their own connection check (the photo downloads ask it).
    void setConnectionCheck(std::function<bool()> check) { m_connected = std::move(check); }
    platform::CurlHttpClient& httpClient() { return *m_http; }

    // The window's steps, named as the records program names them.
    void FormActivate();
    void NasledujiciChange();
    void BitBtn1Click();
    void Import_ButtonClick();
    void SpeedButton1Click();
    // "Zavřít": while work runs it stops it as "Přerušit" does and the
    // window closes once the work has ended.
    void BitBtn2Click();

    QLabel* Label95;
    QLabel* Label1;
    QLineEdit* Nasledujici;
    QLineEdit* Predcisli;
    QLineEdit* CJ;
    QLabel* CJ_Label;
    QLineEdit* adr_prodejce;
    QLabel* adr_prodejce_Label;
    QPushButton* BitBtn1;
    QLabel* Label4;
    QLabel* Label5;
    QCheckBox* foto_nestahovat;
    QPushButton* Import_Button;
    QPushButton* SpeedButton1;
    QPushButton* BitBtn2; // "Zavřít": Escape moves the focus, so the window closes by this button
    QFrame* Panel2;
    QProgressBar* Animate1;
    QLabel* Label6;
    QLabel* Label7;
    QProgressBar* ProgressBar1;
    QProgressBar* Gauge1;

protected:
    PortalImportWindow(environment::Context& context, imports::PortalSource source, const char* objectName,
                       QWidget* parent);

    // The source's own widgets go here, above the counts.
    QVBoxLayout* sourceArea() const { return m_sourceArea; }
    // True when the mode word is one of the window's own; the start does
    // nothing otherwise.
    bool ownMode() const { return m_ownMode; }
    void FormCreate(bool ownMode);
    void FormShow();
    // Loads the list the source's way (download or the file at hand).
    virtual void loadList() = 0;
    // Counts the list file and shows the counts; enables the import when it
    // has offers, else shows the empty-list message.
    void countList();
    // GETs the list from the URL with the window kept alive.
    void downloadList(const QString& url);

    environment::Context& m_context;
    imports::PortalImport m_import;
    const imports::SourceTexts& m_texts;
    imports::PortalListFile::Counts m_counts;

    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;

    // ImportProgress
    void offerStarted(int position) override;
    void numberShown(const QString& number) override;
    void photosPlanned(int total) override;
    void photoStarted(int handled, int total) override;
    void photosHandled(int handled) override;
    void downloadStarted(qint64 announcedBytes) override;
    void downloadReceived(qint64 bytes) override;
    void busy(bool on) override;
    bool interrupted() override;

private:
    // The window while a list loads or an import runs: only "Přerušit" and
    // "Zavřít" take a click, the progress panel shows; all comes back as it was however
    // the work ends.
    class Working {
    public:
        explicit Working(PortalImportWindow& window) : m_window(window)
        {
            m_window.setWorking(true);
            m_window.busy(true);
        }
        ~Working()
        {
            m_window.busy(false);
            m_window.setWorking(false);
        }
        Working(const Working&) = delete;
        Working& operator=(const Working&) = delete;

    private:
        PortalImportWindow& m_window;
    };

    void buildWidgets();
    void showNumbering();
    void setWorking(bool working);
    void warn(const QString& text) { m_context.dialogs.warning(text, m_texts.warningCaption); }
    void keepResponsive();

    bool stopRequested() const;

    std::unique_ptr<platform::CurlHttpClient> m_http;
    std::function<bool()> m_connected;
    QVBoxLayout* m_sourceArea = nullptr;
    QElapsedTimer m_sincePump;
    bool m_ownMode = false;
    bool m_shown = false;
    bool m_working = false;
    bool m_interrupted = false;
    // A list download stopped by the user ends only that download.
    bool m_loadingList = false;
    bool m_listStopped = false;
    bool m_closeRequested = false;
};

} // namespace vigilo
