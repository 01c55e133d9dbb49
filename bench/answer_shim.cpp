// Preloaded into vigilo by the benches (LD_PRELOAD) so that a start which
// ends in a message box ends by itself: every message box is answered at
// once, Yes where it asks (VIGILO_BENCH_ANSWER=no answers No), and its text
// is appended to the file VIGILO_BENCH_ANSWERS names, one box a line, for
// the bench to check what the start did. Another dialog runs as it is, but
// its button VIGILO_BENCH_PRESS names (its text without "&", e.g. the
// conversion form's "Provést") is pressed as soon as its event loop runs.
#include <QAbstractButton>
#include <QDialog>
#include <QFile>
#include <QMessageBox>
#include <QTimer>

#include <dlfcn.h>

namespace {

void record(const QMessageBox& box)
{
    const QString path = qEnvironmentVariable("VIGILO_BENCH_ANSWERS");
    if (path.isEmpty())
        return;
    QFile file(path);
    if (file.open(QIODevice::Append | QIODevice::WriteOnly)) {
        QString line = box.text();
        line.replace(QLatin1Char('\n'), QLatin1Char(' '));
        file.write(line.toUtf8() + '\n');
    }
}

} // namespace

int QDialog::exec()
{
    if (auto* box = qobject_cast<QMessageBox*>(this)) {
        record(*box);
        const QMessageBox::StandardButtons buttons = box->standardButtons();
        if (buttons.testFlag(QMessageBox::Yes))
            return qEnvironmentVariable("VIGILO_BENCH_ANSWER") == QLatin1String("no") ? QMessageBox::No
                                                                                     : QMessageBox::Yes;
        return QMessageBox::Ok;
    }
    const QString press = qEnvironmentVariable("VIGILO_BENCH_PRESS");
    if (!press.isEmpty()) {
        // Looked for once the dialog is shown: a form may name its buttons as it comes up.
        QTimer::singleShot(0, this, [this, press] {
            for (QAbstractButton* button : findChildren<QAbstractButton*>()) {
                if (button->isVisible() && button->text().remove(QLatin1Char('&')) == press) {
                    button->click();
                    return;
                }
            }
        });
    }
    using Exec = int (*)(QDialog*);
    static const auto real = reinterpret_cast<Exec>(dlsym(RTLD_NEXT, "_ZN7QDialog4execEv"));
    return real(this);
}
