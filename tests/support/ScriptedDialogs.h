#pragma once

#include "ui/Dialogs.h"

#include <QStringList>

#include <deque>
#include <vector>

namespace vigilo::test {

// Dialogs for tests: records everything shown and gives the answers the test
// queued. An unanswered question counts as No, an unqueued manual number as
// empty, an unqueued choice as the first row.
class ScriptedDialogs : public ui::Dialogs {
public:
    enum class Kind { Warning, Message, Information, Question, ManualNumber, ChooseVehicle, Password, FileName };
    struct Shown {
        Kind kind;
        QString text;
        QString caption;
        bool rightAligned = false;
    };

    void warning(const QString& text, const QString& caption) override;
    void rightAlignedWarning(const QString& text, const QString& caption) override;
    void message(const QString& text) override;
    void information(const QString& text) override;
    bool question(const QString& text, const QString& caption) override;
    QString manualOrderNumber(const QString& heading) override;
    int chooseVehicle(const ui::VehicleChoice& mediation, const ui::VehicleChoice& buyout) override;
    std::optional<QString> tablePassword(const QString& tableName) override;
    QString openFileName(const QString& caption, const QString& startPath) override;

    std::deque<bool> answers;
    std::deque<QString> manualNumbers;
    std::deque<int> choices;
    std::deque<std::optional<QString>> passwords;
    std::deque<QString> fileNames; // an unqueued file dialog is given up

    std::vector<Shown> shown;
    std::vector<std::pair<ui::VehicleChoice, ui::VehicleChoice>> offeredChoices;

    // The texts shown, in order.
    QStringList texts() const;
    QStringList texts(Kind kind) const;
    // The captions of the boxes of one kind, in order.
    QStringList captions(Kind kind) const;
    void clear() { shown.clear(); offeredChoices.clear(); }
};

} // namespace vigilo::test
