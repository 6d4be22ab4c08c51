// The question about work an editor left unsaved, as the user meets it over the window: its text,
// its three buttons and the keys that answer it.
#include "shell/views/recovery_dialog.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <optional>

#include "shell_fixture.h"

namespace quild::shell::views::testing {
namespace {

// The text handed to ask; the dialog must show it unchanged as its question.
constexpr const char* kQuestion =
    "前回、保存されていない変更が残っています（計画.mlproj、2026/12/18 13:45）。復元しますか？";

TEST(RecoveryDialog, ShowsTheQuestionAndAnswersWithTheButtonOrKeyUsed) {
    struct Case {
        const char* what;
        // Each case acts on the shown dialog or on the window that holds it; the choice passed to
        // ask's callback is then compared with expected.
        std::function<void(RecoveryDialog&, QWidget& window)> act;
        RecoveryChoice expected;
    } cases[] = {
        {"Enter presses 復元, the default",
         [](RecoveryDialog&, QWidget& w) { QTest::keyClick(&w, Qt::Key_Return); },
         RecoveryChoice::Restore},
        {"keypad Enter too",
         [](RecoveryDialog&, QWidget& w) {
             QTest::keyClick(&w, Qt::Key_Enter, Qt::KeypadModifier);
         },
         RecoveryChoice::Restore},
        {"Escape keeps it for later",
         [](RecoveryDialog&, QWidget& w) { QTest::keyClick(&w, Qt::Key_Escape); },
         RecoveryChoice::Later},
        {"破棄", [](RecoveryDialog& d, QWidget&) { d.button(RecoveryChoice::Discard)->click(); },
         RecoveryChoice::Discard},
        {"後で", [](RecoveryDialog& d, QWidget&) { d.button(RecoveryChoice::Later)->click(); },
         RecoveryChoice::Later},
        {"Enter on the button the focus moved to",
         [](RecoveryDialog&, QWidget& w) {
             // Shift+Tab moves the focus from the default 復元 back to 後で; settle lets the move
             // land, and Return then presses the focused button rather than the default.
             QWidget* focus = QApplication::focusWidget();
             QTest::keyClick(focus ? focus : &w, Qt::Key_Backtab, Qt::ShiftModifier);
             ShellUnderTest::settle();
             QTest::keyClick(&w, Qt::Key_Return);
         },
         RecoveryChoice::Later},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ShellUnderTest shell;
        // Key clicks go to the active window, so the shell window is made active before each case.
        QApplication::setActiveWindow(&shell.window);
        RecoveryDecision decision;
        // Parented to the root view and hidden until a question is asked.
        auto* dialog = new RecoveryDialog(shell.root, decision);
        EXPECT_FALSE(dialog->isVisible());
        std::optional<RecoveryChoice> answer;
        decision.ask(kQuestion, [&](RecoveryChoice choice) { answer = choice; });
        // The dialog is shown only after the event loop has run.
        ShellUnderTest::settle();
        ASSERT_TRUE(dialog->isVisible());
        EXPECT_EQ(dialog->question()->text(), QString::fromUtf8(kQuestion));
        // 復元 holds the focus when the dialog opens, which is why a plain Return answers Restore.
        EXPECT_EQ(dialog->focusEntry(), dialog->button(RecoveryChoice::Restore));
        EXPECT_EQ(dialog->button(RecoveryChoice::Restore)->text(), QStringLiteral("復元"));
        EXPECT_EQ(dialog->button(RecoveryChoice::Discard)->text(), QStringLiteral("破棄"));
        EXPECT_EQ(dialog->button(RecoveryChoice::Later)->text(), QStringLiteral("後で"));

        c.act(*dialog, shell.window);
        ShellUnderTest::settle();
        EXPECT_EQ(answer, c.expected);
        // Any of the answers hides the dialog again.
        EXPECT_FALSE(dialog->isVisible());
    }
}

}  // namespace
}  // namespace quild::shell::views::testing
