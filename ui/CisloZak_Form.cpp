/*
 * Modal dialog for typing an order number by hand. The constructor builds a bold heading, a
 * labelled upper-case line edit, a confirm button and a note. ask sets the heading, focuses the
 * field, runs exec and returns the field's text whatever exec answers. The button, Return in the
 * field, and Enter or Escape all accept, so the caller gets the typed text, possibly empty, in
 * each case.
 */
#include "ui/CisloZak_Form.h"

#include "ui/InputBehaviour.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace vigilo::ui {

TForm_CisloZak::TForm_CisloZak(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Form_CisloZak"));
    setWindowTitle(QStringLiteral("Zadání čísla zakázky "));
    auto* layout = new QVBoxLayout(this);
    Nadpis = new QLabel(this);
    Nadpis->setObjectName(QStringLiteral("Nadpis"));
    QFont headingFont = Nadpis->font();
    headingFont.setBold(true);
    // The heading is two points larger than the dialog's default font.
    headingFont.setPointSize(headingFont.pointSize() + 2);
    Nadpis->setFont(headingFont);
    layout->addWidget(Nadpis);

    auto* row = new QHBoxLayout;
    auto* label = new QLabel(QStringLiteral("Zakázka číslo: "), this);
    Cis_ZakRucne = new QLineEdit(this);
    Cis_ZakRucne->setObjectName(QStringLiteral("Cis_ZakRucne"));
    // Letters are upper-cased as typed, so the number comes back in capitals.
    InputBehaviour::forceUpperCase(Cis_ZakRucne);
    InputBehaviour::label(label, Cis_ZakRucne);
    row->addWidget(label);
    row->addWidget(Cis_ZakRucne);
    layout->addLayout(row);

    PotvrditBtn = new QPushButton(QStringLiteral("Potvrdit"), this);
    PotvrditBtn->setObjectName(QStringLiteral("PotvrditBtn"));
    // Not an auto-default button, so Return is left to the field's returnPressed and
    // keyPressEvent.
    PotvrditBtn->setAutoDefault(false);
    layout->addWidget(PotvrditBtn, 0, Qt::AlignHCenter);
    auto* note = new QLabel(QStringLiteral("Vzhledem k tomu, že je program nastaven na ruční zadání čísla zakázky, "
                                           "zadejte jej výše."), this);
    note->setObjectName(QStringLiteral("Poznamka"));
    note->setWordWrap(true);
    layout->addWidget(note);
    connect(PotvrditBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(Cis_ZakRucne, &QLineEdit::returnPressed, this, &QDialog::accept);
}

QString TForm_CisloZak::ask(const QString& heading)
{
    Nadpis->setText(heading);
    Cis_ZakRucne->setFocus();
    // exec's result is ignored; closing the window still returns the field's current text.
    exec();
    return Cis_ZakRucne->text();
}

void TForm_CisloZak::keyPressEvent(QKeyEvent* event)
{
    // Esc closes like the button: the field's text is the answer either way.
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        accept();
        return;
    }
    // Any other key gets QDialog's default handling.
    QDialog::keyPressEvent(event);
}

} // namespace vigilo::ui
