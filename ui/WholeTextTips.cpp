/*
 * A delegate that gives a cell a tooltip with its whole display text only when that text is wider
 * than the cell. It decides on each hover.
 */
#include "ui/WholeTextTips.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QToolTip>

namespace vigilo::ui {

bool WholeTextTips::isShortened(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // initStyleOption fills in the model's text and font, so sizeHint measures the whole content
    // against the cell's real width.
    QStyleOptionViewItem whole = option;
    initStyleOption(&whole, index);
    return !whole.text.isEmpty() && sizeHint(whole, index).width() > option.rect.width();
}

bool WholeTextTips::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                              const QModelIndex& index)
{
    if (event->type() != QEvent::ToolTip || !index.isValid() || index.data(Qt::ToolTipRole).isValid())
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    if (isShortened(option, index))
        QToolTip::showText(event->globalPos(), index.data(Qt::DisplayRole).toString(), view->viewport(), option.rect);
    else
        QToolTip::hideText();
    return true;
}

} // namespace vigilo::ui
