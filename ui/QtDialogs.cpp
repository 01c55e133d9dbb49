#include "ui/QtDialogs.h"

#include "ui/CisloZak_Form.h"
#include "ui/VyberVozidla_Form.h"

#include <QApplication>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>

namespace vigilo::ui {

void QtDialogs::warning(const QString& text, const QString& caption)
{
    QMessageBox box(QMessageBox::Warning, caption, text, QMessageBox::Ok, m_parent);
    box.exec();
}

void QtDialogs::rightAlignedWarning(const QString& text, const QString& caption)
{
    QMessageBox box(QMessageBox::Warning, caption, text, QMessageBox::Ok, m_parent);
    if (auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label")))
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    box.exec();
}

void QtDialogs::message(const QString& text)
{
    QMessageBox box(QMessageBox::NoIcon, QApplication::applicationDisplayName(), text, QMessageBox::Ok, m_parent);
    box.exec();
}

bool QtDialogs::question(const QString& text, const QString& caption)
{
    QMessageBox box(QMessageBox::Question, caption, text, QMessageBox::Yes | QMessageBox::No, m_parent);
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

QString QtDialogs::manualOrderNumber(const QString& heading)
{
    TForm_CisloZak form(m_parent);
    return form.ask(heading);
}

int QtDialogs::chooseVehicle(const VehicleChoice& mediation, const VehicleChoice& buyout)
{
    TForm_vybervozu form(m_parent);
    return form.choose(mediation, buyout);
}

std::optional<QString> QtDialogs::tablePassword(const QString& tableName)
{
    bool ok = false;
    const QString password = QInputDialog::getText(m_parent, QStringLiteral("Heslo"),
                                                   QStringLiteral("Heslo tabulky %1:").arg(tableName),
                                                   QLineEdit::Password, QString(), &ok);
    if (!ok)
        return std::nullopt;
    return password;
}

} // namespace vigilo::ui
