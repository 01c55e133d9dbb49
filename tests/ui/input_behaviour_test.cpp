/*
 * Checks what InputBehaviour adds to input widgets by driving a real window with QTest key clicks.
 * Enter and the up and down arrows move focus between fields the way Tab does, and a plain-text
 * memo keeps Enter for new lines. The focused field is coloured, helpers force upper case, keep
 * only digits and tie a label to its field, and an empty required field is reported through a
 * dialogs object. Each test builds a fresh Form.
 */
#include "ScriptedDialogs.h"

#include "ui/InputBehaviour.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

using vigilo::ui::InputBehaviour;

namespace {

// A window of three labelled fields and a memo, as the program's windows have.
struct Form {
    QWidget window;
    // The fields are parented to the window, which deletes them, and their creation order is the
    // focus order that Enter and the arrows follow, so the memo sits between second and third.
    QLineEdit* first = new QLineEdit(&window);
    QLineEdit* second = new QLineEdit(&window);
    QPlainTextEdit* memo = new QPlainTextEdit(&window);
    QLineEdit* third = new QLineEdit(&window);

    Form()
    {
        auto* layout = new QVBoxLayout(&window);
        for (QWidget* w : std::initializer_list<QWidget*>{first, second, memo, third}) {
            layout->addWidget(w);
            // Every widget gets apply, the memo included, and the memo still keeps Enter, as the
            // first test checks.
            InputBehaviour::apply(w);
        }
        window.show();
        window.activateWindow();
        // Key clicks and hasFocus only behave as in use once the window is active, so the tests
        // would fail at random without this wait.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
        first->setFocus();
        QCoreApplication::processEvents();
    }
};

} // namespace

TEST(InputBehaviour, EnterAndArrowsMoveOnLikeTab)
{
    Form f;
    QTest::keyClick(f.first, Qt::Key_Return);
    EXPECT_TRUE(f.second->hasFocus());
    QTest::keyClick(f.second, Qt::Key_Up);
    EXPECT_TRUE(f.first->hasFocus());
    QTest::keyClick(f.first, Qt::Key_Down);
    EXPECT_TRUE(f.second->hasFocus());
    QTest::keyClick(f.second, Qt::Key_Enter);
    EXPECT_TRUE(f.memo->hasFocus());
    // a memo keeps Enter for its own lines
    QTest::keyClicks(f.memo, "a");
    QTest::keyClick(f.memo, Qt::Key_Return);
    QTest::keyClicks(f.memo, "b");
    EXPECT_TRUE(f.memo->hasFocus());
    EXPECT_EQ(f.memo->toPlainText(), QStringLiteral("a\nb"));
}

TEST(InputBehaviour, TheFieldInUseIsColoured)
{
    Form f;
    // The colour follows focus: the focused field gets it, and the field that is left loses it
    // again.
    EXPECT_EQ(f.first->palette().color(QPalette::Base), InputBehaviour::kFocusColour);
    QTest::keyClick(f.first, Qt::Key_Return);
    EXPECT_NE(f.first->palette().color(QPalette::Base), InputBehaviour::kFocusColour);
    EXPECT_EQ(f.second->palette().color(QPalette::Base), InputBehaviour::kFocusColour);
}

TEST(InputBehaviour, UpperCaseDigitsAndLabels)
{
    Form f;
    InputBehaviour::forceUpperCase(f.first);
    InputBehaviour::digitsOnly(f.second);
    QTest::keyClicks(f.first, "v55/24 ab");
    EXPECT_EQ(f.first->text(), QStringLiteral("V55/24 AB"));
    f.second->setFocus();
    QTest::keyClicks(f.second, "12a3-4");
    EXPECT_EQ(f.second->text(), QStringLiteral("1234"));
    // The test expects the mnemonic ampersand, the colon and the trailing space to be left out of
    // the accessible name.
    QLabel label(QStringLiteral("&Zakázka číslo: "));
    InputBehaviour::label(&label, f.first);
    EXPECT_EQ(f.first->accessibleName(), QStringLiteral("Zakázka číslo"));
    EXPECT_EQ(label.buddy(), f.first);
}

TEST(InputBehaviour, ARequiredFieldLeftEmptyIsReported)
{
    Form f;
    vigilo::test::ScriptedDialogs dialogs;
    // Focus starts on another field so that the test can see ensureFilled move focus back to the
    // empty one.
    f.third->setFocus();
    // Text of spaces only counts as empty.
    f.first->setText(QStringLiteral("  "));
    EXPECT_FALSE(InputBehaviour::ensureFilled(f.first, dialogs));
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].text, QStringLiteral("Zadání položky je povinné !"));
    EXPECT_TRUE(f.first->hasFocus());
    f.first->setText(QStringLiteral("55"));
    // A filled field passes, and the size check after it shows that no further dialog was shown.
    EXPECT_TRUE(InputBehaviour::ensureFilled(f.first, dialogs));
    EXPECT_EQ(dialogs.shown.size(), 1u);
}
