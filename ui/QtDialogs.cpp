/*
 * Dialogs implemented with Qt widgets; each call shows a modal box or form and blocks until it
 * closes. owner chooses the parent: m_parent if set, else the active modal widget, else the active
 * window. rightAlignedWarning, information and openFileName pass m_parent directly, so they are
 * shown without a parent when it is null. Message texts have their CR line breaks turned into LF
 * before display.
 */
#include "ui/QtDialogs.h"

#include "ui/CisloZak_Form.h"
#include "ui/VyberVozidla_Form.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>

namespace vigilo::ui {

namespace {

// The texts break lines with CR (CR CR for a blank line), as the records
// program's do; a Qt label breaks only at LF.
QString shownLines(QString text)
{
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // CRLF is done first so it becomes one break; then each lone CR is one, so "a\r\rb" shows a
    // blank line.
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

int showBox(QMessageBox::Icon icon, const QString& caption, const QString& text, QMessageBox::StandardButtons buttons,
            QWidget* parent, bool rightAligned = false)
{
    QMessageBox box(icon, caption, shownLines(text), buttons, parent);
    // Whenever No is offered it is the default, so Enter answers No.
    if (buttons.testFlag(QMessageBox::No))
        box.setDefaultButton(QMessageBox::No);
    if (rightAligned) {
        // The text label is found by its Qt object name; if it isn't found, the box is shown
        // unaligned.
        if (auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label")))
            label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    // Answers the standard button that closed the box, as an int.
    return box.exec();
}

} // namespace

QWidget* QtDialogs::owner() const
{
    if (m_parent)
        return m_parent;
    // A modal dialog already open is preferred, so the new box stays on top of it.
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    return QApplication::activeWindow();
}

void QtDialogs::warning(const QString& text, const QString& caption)
{
    showBox(QMessageBox::Warning, caption, text, QMessageBox::Ok, owner());
}

void QtDialogs::rightAlignedWarning(const QString& text, const QString& caption)
{
    showBox(QMessageBox::Warning, caption, text, QMessageBox::Ok, m_parent, true);
}

void QtDialogs::message(const QString& text)
{
    showBox(QMessageBox::NoIcon, QApplication::applicationDisplayName(), text, QMessageBox::Ok, owner());
}

void QtDialogs::information(const QString& text)
{
    showBox(QMessageBox::Information, QApplication::applicationDisplayName(), text, QMessageBox::Ok, m_parent);
}

bool QtDialogs::question(const QString& text, const QString& caption)
{
    // Only Yes gives true; closing the box any other way answers false.
    return showBox(QMessageBox::Question, caption, text, QMessageBox::Yes | QMessageBox::No, owner())
        == QMessageBox::Yes;
}

QString QtDialogs::manualOrderNumber(const QString& heading)
{
    TForm_CisloZak form(owner());
    return form.ask(heading);
}

int QtDialogs::chooseVehicle(const VehicleChoice& mediation, const VehicleChoice& buyout)
{
    TForm_vybervozu form(owner());
    return form.choose(mediation, buyout);
}

std::optional<QString> QtDialogs::tablePassword(const QString& tableName)
{
    bool ok = false;
    const QString password = QInputDialog::getText(owner(), QStringLiteral("Heslo"),
                                                   QStringLiteral("Heslo tabulky %1:").arg(tableName),
                                                   QLineEdit::Password, QString(), &ok);
    // Cancel gives nullopt, while OK with an empty field gives an empty password.
    if (!ok)
        return std::nullopt;
    return password;
}

QString QtDialogs::openFileName(const QString& caption, const QString& startPath)
{
    // Qt's own dialog: a platform one could load a second SQLite into the process.
    return QFileDialog::getOpenFileName(m_parent, caption, startPath, QString(), nullptr,
                                        QFileDialog::DontUseNativeDialog);
}

} // namespace vigilo::ui
