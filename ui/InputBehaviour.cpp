/*
 * Helpers that give fields the records program's input habits. apply installs an InputBehaviour,
 * owned by the field, as its event filter: it colours the field's Base while focused and turns
 * Enter, Down and Up into Tab and Shift+Tab in single-line fields. Focus moves are made by sending
 * a synthetic Tab key event, so Qt's own focus chain decides the next field. The static helpers
 * set up case, digit validators, accessible names and required-field checks.
 */
#include "ui/InputBehaviour.h"

#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpressionValidator>
#include <QTextEdit>
#include <QWidget>

namespace vigilo::ui {
namespace {

// A Tab sent to the field moves on exactly as the user's own Tab would.
void moveFocus(QWidget* widget, bool forward)
{
    // Backtab with Shift matches what Qt delivers for the user's Shift+Tab.
    QKeyEvent tab(QEvent::KeyPress, forward ? Qt::Key_Tab : Qt::Key_Backtab, forward ? Qt::NoModifier : Qt::ShiftModifier);
    QCoreApplication::sendEvent(widget, &tab);
}

} // namespace

void InputBehaviour::apply(QWidget* field)
{
    field->installEventFilter(new InputBehaviour(field));
    field->setAutoFillBackground(true);
}

void InputBehaviour::forceUpperCase(QLineEdit* field)
{
    // textEdited fires only for user edits, not for setText, so the setText below does not call
    // this again.
    QObject::connect(field, &QLineEdit::textEdited, field, [field](const QString& text) {
        const QString upper = text.toUpper();
        if (upper != text) {
            const int cursor = field->cursorPosition();
            field->setText(upper);
            // setText moves the cursor to the end; restoring it keeps typing in the middle in
            // place: "ab|c" becomes "AB|C".
            field->setCursorPosition(cursor);
        }
    });
}

void InputBehaviour::digitsOnly(QLineEdit* field)
{
    // "\d*" also accepts the empty string; the validator is parented to the field.
    field->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d*")), field));
}

void InputBehaviour::digitsOnly(QLineEdit* field, int maxDigits)
{
    // For maxDigits 5 the pattern is "\d{0,5}": zero to five digits, checked only on typed input.
    field->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,%1}").arg(maxDigits)), field));
}

void InputBehaviour::label(QLabel* label, QWidget* field)
{
    label->setBuddy(field);
    QString name = label->text();
    name.remove(QLatin1Char('&'));
    name = name.trimmed();
    // "&Name ::" becomes "Name": the ampersand goes, and each trailing colon is chopped with the
    // spaces before it.
    while (name.endsWith(QLatin1Char(':')))
        name = name.chopped(1).trimmed();
    field->setAccessibleName(name);
}

bool InputBehaviour::moveFocusOnEnterOrEscape(QWidget* window, QKeyEvent* event)
{
    // Only Return, Enter and Escape answer true; the caller consumes the event then.
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        moveFocus(window, true);
        return true;
    case Qt::Key_Escape:
        moveFocus(window, false);
        return true;
    default:
        return false;
    }
}

bool InputBehaviour::ensureFilled(QLineEdit* field, Dialogs& dialogs)
{
    // Text of spaces only counts as empty.
    if (!field->text().trimmed().isEmpty())
        return true;
    dialogs.warning(requiredFieldMessage(), QStringLiteral("Upozornění ..."));
    field->setFocus();
    return false;
}

bool InputBehaviour::eventFilter(QObject* watched, QEvent* event)
{
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget)
        return false;
    switch (event->type()) {
    case QEvent::FocusIn: {
        // The field's own palette is copied, so only its Base colour changes.
        QPalette palette = widget->palette();
        palette.setColor(QPalette::Base, kFocusColour);
        widget->setPalette(palette);
        break;
    }
    case QEvent::FocusOut:
        // A default QPalette replaces the field's palette, dropping any palette set on it before
        // it got focus.
        widget->setPalette(QPalette());
        break;
    case QEvent::KeyPress: {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Multi-line editors keep Enter and the arrows for line breaks and moving between lines.
        const bool multiLine = qobject_cast<QPlainTextEdit*>(widget) || qobject_cast<QTextEdit*>(widget);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && !multiLine
            && key->modifiers() == Qt::NoModifier) {
            moveFocus(widget, true);
            return true;
        }
        if (key->key() == Qt::Key_Down && !multiLine) {
            moveFocus(widget, true);
            return true;
        }
        if (key->key() == Qt::Key_Up && !multiLine) {
            moveFocus(widget, false);
            return true;
        }
        break;
    }
    default:
        break;
    }
    // False lets every other event reach the field.
    return false;
}

} // namespace vigilo::ui
