#pragma once

#include "ui/Dialogs.h"

class QWidget;

namespace vigilo::ui {

// The Dialogs of the running program: Qt message boxes and the small windows.
class QtDialogs : public Dialogs {
public:
    explicit QtDialogs(QWidget* parent = nullptr) : m_parent(parent) {}
    void setParent(QWidget* parent) { m_parent = parent; }

    void warning(const QString& text, const QString& caption) override;
    void rightAlignedWarning(const QString& text, const QString& caption) override;
    void message(const QString& text) override;
    void information(const QString& text) override;
    bool question(const QString& text, const QString& caption) override;
    QString manualOrderNumber(const QString& heading) override;
    int chooseVehicle(const VehicleChoice& mediation, const VehicleChoice& buyout) override;
    std::optional<QString> tablePassword(const QString& tableName) override;
    QString openFileName(const QString& caption, const QString& startPath) override;

private:
    // The given parent, else the window in front: a box or a small window
    // then comes up centred over the window it belongs to, never loose.
    QWidget* owner() const;

    QWidget* m_parent;
};

} // namespace vigilo::ui
