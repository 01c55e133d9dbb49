#pragma once

#include "Import_Form/PortalImportWindow.h"
#include "environment/Context.h"

#include <QDialog>

class QGroupBox;

namespace vigilo {

// "IMPORT_AUTOVIA": a dealer's offers from the AutoVia portal (Slovak).
class TForm_ImportAutoVia : public PortalImportWindow {
    Q_OBJECT
public:
    explicit TForm_ImportAutoVia(environment::Context& context, QWidget* parent = nullptr);

protected:
    void loadList() override;
};

// "IMPORT_TIPMOTO": a dealer's motorcycles from the TipMoto portal, after
// the dealer's login; "IMPORT_SAUTO": the SAUTO list already in the program
// directory.
class TForm_ImportTipMoto : public PortalImportWindow {
    Q_OBJECT
public:
    explicit TForm_ImportTipMoto(environment::Context& context, QWidget* parent = nullptr);

    QGroupBox* Panel5;
    QLineEdit* Heslo;
    QLabel* Label8;
    QLabel* Label9;

protected:
    void loadList() override;

private:
    bool sauto() const;
};

} // namespace vigilo
