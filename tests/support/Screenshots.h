#pragma once

#include "TestInstallation.h"

#include <QString>

#include <functional>

class QWidget;

namespace vigilo::test {

// The day of the demo installation every picture in docs/screenshots shows.
inline const QDate kScreenshotDay(2024, 12, 9);

// Saves what a shown widget draws as a PNG file and names it on the
// standard output; false, with a message, when the file cannot be written.
bool saveScreenshot(QWidget& widget, const QString& file);

// The main() of a program that renders pictures for docs/screenshots:
//   PROGRAM DIRECTORY
// on the offscreen platform unless QT_QPA_PLATFORM says otherwise, with an
// installation laid out and filled as `vigilo-admin init DIR --demo --today
// 9.12.2024` does it, whose clock shows that day, so the pictures stay the
// same from run to run. render gets the installation and the directory
// (ending with "/") and says whether every picture was written.
int screenshotsMain(int argc, char** argv, const std::function<bool(TestInstallation&, const QString&)>& render);

} // namespace vigilo::test
