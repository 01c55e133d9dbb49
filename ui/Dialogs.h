#pragma once

#include <QString>

#include <optional>

namespace vigilo::ui {

// What the two-orders chooser shows of one vehicle.
struct VehicleChoice {
    QString makeAndModel;
    QString plate;
    QString year;
    QString price;
    QString colour;
};

// Every message box, question and small dialog of the program's logic goes
// through here, so the logic runs without a screen under test.
class Dialogs {
public:
    virtual ~Dialogs() = default;

    // Exclamation icon, OK button.
    virtual void warning(const QString& text, const QString& caption) = 0;
    // The same box with its text right-aligned.
    virtual void rightAlignedWarning(const QString& text, const QString& caption) { warning(text, caption); }
    // A plain message box with an OK button.
    virtual void message(const QString& text) = 0;
    // Information icon, OK button; a plain message where no icon is shown.
    virtual void information(const QString& text) { message(text); }
    // Question icon, Yes and No, No preselected. True for Yes.
    virtual bool question(const QString& text, const QString& caption) = 0;
    // The manual entry of an order number under the given heading; the text
    // in the field when the dialog closes, possibly empty.
    virtual QString manualOrderNumber(const QString& heading) = 0;
    // Mediation or buyout order of one base number: 1 or 2.
    virtual int chooseVehicle(const VehicleChoice& mediation, const VehicleChoice& buyout) = 0;
    // A table password; nullopt when the user gives up.
    virtual std::optional<QString> tablePassword(const QString& tableName) = 0;
    // An existing file chosen in a file dialog that starts at the path;
    // empty when the user gives up (as a Dialogs that shows no files does).
    virtual QString openFileName(const QString& caption, const QString& startPath)
    {
        (void)caption;
        (void)startPath;
        return {};
    }
};

} // namespace vigilo::ui
