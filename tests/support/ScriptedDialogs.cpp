/*
 * A test double of ui::Dialogs. Each call appends a Shown record to shown. Calls that need an
 * answer pop the front of their own queue, and fall back to a fixed answer when that queue is
 * empty. Queued answers are used in call order and are never refilled, so a test queues them in
 * the order the code under test will ask. clear() empties the records but not the queues.
 */
#include "ScriptedDialogs.h"

namespace vigilo::test {

void ScriptedDialogs::warning(const QString& text, const QString& caption)
{
    shown.push_back({Kind::Warning, text, caption});
}

void ScriptedDialogs::rightAlignedWarning(const QString& text, const QString& caption)
{
    shown.push_back({Kind::Warning, text, caption, true});
}

void ScriptedDialogs::message(const QString& text)
{
    shown.push_back({Kind::Message, text, {}});
}

void ScriptedDialogs::information(const QString& text)
{
    shown.push_back({Kind::Information, text, {}});
}

bool ScriptedDialogs::question(const QString& text, const QString& caption)
{
    shown.push_back({Kind::Question, text, caption});
    // An empty queue answers No. With answers = {true}, the first question returns true and every
    // later one returns false.
    if (answers.empty())
        return false;
    const bool answer = answers.front();
    answers.pop_front();
    return answer;
}

QString ScriptedDialogs::manualOrderNumber(const QString& heading)
{
    shown.push_back({Kind::ManualNumber, heading, {}});
    if (manualNumbers.empty())
        return {};
    QString number = manualNumbers.front();
    manualNumbers.pop_front();
    return number;
}

int ScriptedDialogs::chooseVehicle(const ui::VehicleChoice& mediation, const ui::VehicleChoice& buyout)
{
    // In a vehicle choice, text holds the mediation's make and model and caption holds the
    // buyout's. The full pair is kept in offeredChoices for closer checks.
    shown.push_back({Kind::ChooseVehicle, mediation.makeAndModel, buyout.makeAndModel});
    offeredChoices.emplace_back(mediation, buyout);
    if (choices.empty())
        return 1;
    const int choice = choices.front();
    choices.pop_front();
    return choice;
}

std::optional<QString> ScriptedDialogs::tablePassword(const QString& tableName)
{
    shown.push_back({Kind::Password, tableName, {}});
    if (passwords.empty())
        return std::nullopt;
    // An answer of giving up is scripted as nullopt.
    const bool givenUp = !passwords.front().has_value();
    const QString password = passwords.front().value_or(QString());
    passwords.pop_front();
    if (givenUp)
        return std::nullopt;
    return password;
}

QString ScriptedDialogs::openFileName(const QString& caption, const QString& startPath)
{
    // Here text holds the start path and caption holds the caption, so texts(Kind::FileName) lists
    // the start paths.
    shown.push_back({Kind::FileName, startPath, caption});
    if (fileNames.empty())
        return {};
    QString name = fileNames.front();
    fileNames.pop_front();
    return name;
}

QStringList ScriptedDialogs::texts() const
{
    QStringList out;
    for (const Shown& s : shown)
        out << s.text;
    return out;
}

QStringList ScriptedDialogs::texts(Kind kind) const
{
    QStringList out;
    for (const Shown& s : shown) {
        if (s.kind == kind)
            out << s.text;
    }
    return out;
}

// For Message, Information, ManualNumber and Password the caption is empty, so the list holds only
// empty strings.
QStringList ScriptedDialogs::captions(Kind kind) const
{
    QStringList out;
    for (const Shown& s : shown) {
        if (s.kind == kind)
            out << s.caption;
    }
    return out;
}

} // namespace vigilo::test
