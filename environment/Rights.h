#pragma once

#include "environment/Settings.h"
#include "ui/Dialogs.h"

#include <QString>

namespace vigilo::environment {

// The rights of the records program's user categories ("BIN.DDD" under the
// installation root, the signed-in category in "Volba.TXT" of the Windows
// directory).
class Rights {
public:
    Rights(QString installationRoot, QString windowsDirectory, Language language, ui::Dialogs& dialogs);

    // True when granted. A refusal has been reported to the user when it returns.
    bool check(const QString& rightKey) const;

    // The position of a right in a line of BIN.DDD (1-based), 0 when unknown.
    static int positionOf(const QString& rightKey);
    static QString categoryName(QChar code);

private:
    QString m_installationRoot;
    QString m_windowsDirectory;
    Language m_language;
    ui::Dialogs& m_dialogs;
};

} // namespace vigilo::environment
