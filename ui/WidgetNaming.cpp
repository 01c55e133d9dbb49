/*
 * Builds captioned line edits and ties each caption to its field. labelField links the two through
 * InputBehaviour and attaches a filter that copies the field's own show and hide onto the label.
 */
#include "ui/WidgetNaming.h"

#include "ui/InputBehaviour.h"

#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

namespace vigilo::ui {

namespace {

class LabelFollowsField : public QObject {
public:
    // Parented to the field, so the filter is deleted together with it.
    LabelFollowsField(QLabel* label, QWidget* field) : QObject(field), m_label(label)
    {
        field->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        // These events follow show() and hide() on the field itself, not the showing of its
        // window.
        if (event->type() == QEvent::ShowToParent)
            m_label->show();
        else if (event->type() == QEvent::HideToParent)
            m_label->hide();
        // Returning false lets the field handle the event as usual.
        return false;
    }

private:
    QLabel* m_label;
};

} // namespace

void labelField(QLabel* label, QWidget* field)
{
    InputBehaviour::label(label, field);
    new LabelFollowsField(label, field);
}

QLineEdit* labelledField(QWidget* parent, QGridLayout* grid, int row, int column, const QString& caption,
                         const char* name, QLabel** labelOut)
{
    auto* label = new QLabel(caption, parent);
    auto* field = named(new QLineEdit(parent), name);
    InputBehaviour::apply(field);
    labelField(label, field);
    grid->addWidget(label, row, column);
    grid->addWidget(field, row, column + 1);
    if (labelOut)
        *labelOut = label;
    return field;
}

void describeValue(QLabel* label, const QString& meaning)
{
    // With the name empty, a screen reader falls back to the label's current text as its name.
    label->setAccessibleName(QString());
    label->setAccessibleDescription(meaning);
}

} // namespace vigilo::ui
