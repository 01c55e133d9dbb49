/*
 * Checks that QtDialogs turns each line break in a message, whether CR or CR LF, into a newline of
 * the shown QMessageBox, for both warning and question. A BoxReader is made before each modal call
 * and queues a timer. The timer fires inside the box's own event loop, reads the text and clicks
 * the given button, so the blocking call returns and the test can compare the text.
 */
#include "ui/QtDialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <gtest/gtest.h>

using vigilo::ui::QtDialogs;

namespace {

// Reads the text of the message box that is about to show and closes it
// with the given button.
class BoxReader {
public:
    explicit BoxReader(QMessageBox::StandardButton answer)
    {
        // A zero-delay timer only runs once an event loop turns, which happens inside the modal
        // box's exec.
        QTimer::singleShot(0, [this, answer] { readAndClose(answer); });
    }
    const QString& text() const { return m_text; }
    bool seen() const { return m_seen; }

private:
    void readAndClose(QMessageBox::StandardButton answer)
    {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // The box may not be the active modal widget yet when the timer fires, so the reader tries
        // again every 10 ms.
        if (!box) {
            QTimer::singleShot(10, [this, answer] { readAndClose(answer); });
            return;
        }
        m_seen = true;
        m_text = box->text();
        box->button(answer)->click();
    }

    QString m_text;
    bool m_seen = false;
};

} // namespace

TEST(MessageBoxTest, TheTextsLineBreaksAreLinesOfTheBox)
{
    const struct {
        const char* given;
        const char* shown;
    } cases[] = {
        {"Import byl proveden!\r\rVypněte program.", "Import byl proveden!\n\nVypněte program."},
        {"první\r\ndruhý\rtřetí", "první\ndruhý\ntřetí"},
        {"jeden řádek", "jeden řádek"},
    };
    QtDialogs dialogs;
    for (const auto& c : cases) {
        BoxReader warning(QMessageBox::Ok);
        dialogs.warning(QString::fromUtf8(c.given), QStringLiteral("Upozornění ..."));
        ASSERT_TRUE(warning.seen());
        EXPECT_EQ(warning.text(), QString::fromUtf8(c.shown));

        BoxReader question(QMessageBox::Yes);
        // Clicking Yes makes question return true.
        EXPECT_TRUE(dialogs.question(QString::fromUtf8(c.given), QStringLiteral("Pozor")));
        EXPECT_EQ(question.text(), QString::fromUtf8(c.shown));
    }
}
