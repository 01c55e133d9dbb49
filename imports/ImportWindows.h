#pragma once

#include "app/Context.h"

#include <QDialog>

namespace vigilo {

// Until an import is built, its window says so in the lot's language and
// offers only to close.
void showNotAvailableYet(QDialog& window, const QString& title, environment::Language language);

// The portal import windows. Their imports come later; for now each window
// opens for its mode and says that it is not available yet.
class ImportWindow : public QDialog {
    Q_OBJECT
public:
    ImportWindow(const QString& objectName, const QString& title, app::Context& context, QWidget* parent = nullptr);

protected:
    app::Context& m_context;
};

class TForm_ImportAutoVia : public ImportWindow {
    Q_OBJECT
public:
    explicit TForm_ImportAutoVia(app::Context& context, QWidget* parent = nullptr);
};

class TForm_ImportTipMoto : public ImportWindow {
    Q_OBJECT
public:
    explicit TForm_ImportTipMoto(app::Context& context, QWidget* parent = nullptr);
};

class TForm_ImportTPC : public ImportWindow {
    Q_OBJECT
public:
    explicit TForm_ImportTPC(app::Context& context, QWidget* parent = nullptr);
};

} // namespace vigilo
