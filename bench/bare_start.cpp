// The least a Qt Widgets program does at its start: the application, one
// label shown, the event loop entered and left. bench/program_start.py times
// vigilo's start against it.
#include <QApplication>
#include <QLabel>
#include <QTimer>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    QLabel label(QStringLiteral("Vigilo"));
    label.show();
    QTimer::singleShot(0, &application, &QCoreApplication::quit);
    return application.exec();
}
