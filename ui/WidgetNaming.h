#pragma once

#include <QString>

class QGridLayout;
class QLabel;
class QLineEdit;
class QWidget;

namespace vigilo::ui {

// The component name a widget carries (tests find it by that name).
template <typename W>
W* named(W* widget, const char* name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// The label names the field for a screen reader and points at it, and is
// shown and hidden with it, so that a hidden field leaves no caption
// standing alone.
void labelField(QLabel* label, QWidget* field);

// A line edit with the records program's input behaviour and its caption
// to its left, in a row of a grid; the caption's label, when asked for.
QLineEdit* labelledField(QWidget* parent, QGridLayout* grid, int row, int column, const QString& caption,
                         const char* name, QLabel** labelOut = nullptr);

// A label that shows a value (a count, a state, a vehicle's data): a screen
// reader reads the value as the label's name, whatever it becomes, and the
// meaning as its description. An accessible name set on the label would
// hide the value, so any is taken off.
void describeValue(QLabel* label, const QString& meaning);

} // namespace vigilo::ui
