#pragma once

#include <QStyledItemDelegate>

namespace vigilo::ui {

// A cell too narrow for its text shows it shortened; hovering it shows the
// whole text as a tooltip. Cells that show everything get none.
class WholeTextTips : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    bool isShortened(const QStyleOptionViewItem& option, const QModelIndex& index) const;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;
};

} // namespace vigilo::ui
