#pragma once

#include <QColor>
#include <QObject>
#include <QString>

#include "ui/Dialogs.h"

class QKeyEvent;
class QLabel;
class QLineEdit;
class QWidget;

namespace vigilo::ui {

// The records program's input habits, shared by every window: Enter and the
// arrow keys move on like Tab, the field in use gets a coloured background.
class InputBehaviour : public QObject {
    Q_OBJECT
public:
    static inline const QColor kFocusColour{255, 255, 200};

    // Installs the behaviour on a field (the filter is owned by the field).
    static void apply(QWidget* field);
    static void forceUpperCase(QLineEdit* field);
    static void digitsOnly(QLineEdit* field);
    // At most maxDigits typed. Not a maximum length: that would also cut
    // what the program puts into the field (a counter of 10000 shown as 1000).
    static void digitsOnly(QLineEdit* field, int maxDigits);
    // The label's text (without "&" and trailing ":") becomes the field's
    // accessible name, and the label points at the field.
    static void label(QLabel* label, QWidget* field);

    // A window's key preview: Enter moves the focus to the next control,
    // Escape to the previous one (never closing the window). True when the
    // key was one of them and is consumed.
    static bool moveFocusOnEnterOrEscape(QWidget* window, QKeyEvent* event);

    static QString requiredFieldMessage() { return QStringLiteral("Zadání položky je povinné !"); }
    // A field that must be filled: when it is empty, says so, puts the focus
    // back into it and answers false.
    static bool ensureFilled(QLineEdit* field, Dialogs& dialogs);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    using QObject::QObject;
};

} // namespace vigilo::ui
