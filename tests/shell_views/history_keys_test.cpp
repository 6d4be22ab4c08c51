// Undo and redo from the header and the keyboard: the buttons follow the history, the keys reach it
// from the window, and an open dialog keeps them away from the document.
#include <QApplication>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "core/json/parse.h"
#include "dialogs/field_widget.h"
#include "dialogs/group_dialog.h"
#include "dialogs/item_dialog.h"
#include "shell_fixture.h"

namespace quild::shell::views::testing {
namespace {

// One group with one item and no children, so addGroup makes a second group at index 1.
constexpr const char* kTracker = R"({"template_id": "issue_tracker_simple", "groups": [
  {"major_category": "仕様", "no_format": "numeric", "items": [{"title": "期限の確認", "due_date": ""}],
   "children": []}]})";

// Text typed as an input method commits it, the way Japanese reaches a field.
void commitText(QWidget* control, const QString& text) {
    QInputMethodEvent commit;
    commit.setCommitString(text);
    // Sent synchronously, so the control holds the text before the call returns.
    QApplication::sendEvent(control, &commit);
}

class HistoryKeys : public ::testing::Test {
protected:
    void SetUp() override {
        auto parsed = json::parse(kTracker);
        ASSERT_TRUE(parsed.ok());
        ASSERT_TRUE(shell.documents.loadParsed(parsed.value(), std::nullopt).ok());
        // Window shortcuts act only in the active window, so it is made active before any key is
        // pressed.
        QApplication::setActiveWindow(&shell.window);
        shell.settle();
    }

    // Keys go to the window rather than a focused child. The settle lets the store's change reach
    // the header buttons.
    void press(const QKeySequence& keys) {
        QTest::keySequence(&shell.window, keys);
        shell.settle();
    }

    QToolButton* undoButton() const { return shell.button(HeaderAction::Undo); }
    QToolButton* redoButton() const { return shell.button(HeaderAction::Redo); }

    ShellUnderTest shell;
};

TEST_F(HistoryKeys, TheHeaderButtonsAndKeysFollowTheHistory) {
    // Right after a load, nothing can be undone or redone.
    EXPECT_EQ(undoButton()->toolTip(), QStringLiteral("元に戻す (Ctrl+Z)"));
    EXPECT_EQ(redoButton()->toolTip(), QStringLiteral("やり直し (Ctrl+Shift+Z)"));
    EXPECT_TRUE(undoButton()->isVisible());
    EXPECT_FALSE(undoButton()->isEnabled());
    EXPECT_FALSE(redoButton()->isEnabled());

    // Snapshots compared later with same to show that undo and redo land on these exact states.
    const Value loaded = shell.documents.state().document();
    shell.documents.addGroup();
    shell.settle();
    const Value edited = shell.documents.state().document();
    EXPECT_TRUE(undoButton()->isEnabled());
    EXPECT_FALSE(redoButton()->isEnabled());
    // The dirty dot shows after the edit and hides again once undo returns to the loaded state.
    EXPECT_TRUE(shell.dirtyDot()->isVisible());

    shell.click(HeaderAction::Undo);
    EXPECT_TRUE(same(shell.documents.state().document(), loaded));
    EXPECT_FALSE(undoButton()->isEnabled());
    EXPECT_TRUE(redoButton()->isEnabled());
    EXPECT_FALSE(shell.dirtyDot()->isVisible());

    shell.click(HeaderAction::Redo);
    EXPECT_TRUE(same(shell.documents.state().document(), edited));

    struct Key {
        const char* name;
        QKeySequence keys;
        // A reference is safe here because loaded and edited outlive the loop.
        const Value& expected;
    };
    // Each key acts on the state the one before it left. From edited, Ctrl+Z gives loaded,
    // Ctrl+Shift+Z gives edited, and so on, so both redo keys are checked.
    const Key keys[] = {
        {"Ctrl+Z undoes", QKeySequence(Qt::CTRL | Qt::Key_Z), loaded},
        {"Ctrl+Shift+Z redoes", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), edited},
        {"Ctrl+Z again", QKeySequence(Qt::CTRL | Qt::Key_Z), loaded},
        {"Ctrl+Y redoes too", QKeySequence(Qt::CTRL | Qt::Key_Y), edited},
    };
    for (const Key& k : keys) {
        SCOPED_TRACE(k.name);
        press(k.keys);
        EXPECT_TRUE(same(shell.documents.state().document(), k.expected));
    }
}

TEST_F(HistoryKeys, CtrlZAfterADialogApplyRestoresTheDocumentAndTheSelection) {
    const Selection itemSelected = Address::item(0, std::nullopt, 0);
    // An item is selected before the dialog opens, so the undo can be seen to bring this selection
    // back.
    shell.documents.select(itemSelected);
    const Value before = shell.documents.state().document();

    shell.ui.openDialog({DialogKind::GroupAdd});
    shell.settle();
    auto shown = shell.shownDialogs();
    ASSERT_EQ(shown.size(), 1u);
    auto* dialog = dynamic_cast<dialogs::GroupDialog*>(shown.front());
    ASSERT_NE(dialog, nullptr);
    commitText(dialog->nameBox(), QStringLiteral("運用"));
    dialog->submitButton()->click();
    shell.settle();
    ASSERT_TRUE(shell.shownDialogs().empty());
    ASSERT_EQ(documentGroups(shell.documents.state().document()).size(), 2u);
    // Applying the dialog appends the new group at index 1 and selects it.
    EXPECT_EQ(shell.documents.state().selection, Selection(Address::group(1)));

    // The whole apply is one step.
    press(QKeySequence(Qt::CTRL | Qt::Key_Z));
    EXPECT_TRUE(same(shell.documents.state().document(), before));
    EXPECT_EQ(shell.documents.state().selection, itemSelected);
    EXPECT_FALSE(shell.documents.state().dirty());
    EXPECT_FALSE(shell.documents.state().canUndo());
}

TEST_F(HistoryKeys, UndoWhileADialogIsOpenLeavesTheDialogAndTheDocumentAlone) {
    shell.documents.addGroup();
    shell.settle();
    // A full copy of the state, undoSteps included, taken after one undoable edit so there is
    // something undo could wrongly take back.
    const DocumentState before = shell.documents.state();

    shell.ui.openDialog({DialogKind::ItemEdit, Address::item(0, std::nullopt, 0)});
    shell.settle();
    auto shown = shell.shownDialogs();
    ASSERT_EQ(shown.size(), 1u);
    auto* dialog = dynamic_cast<dialogs::ItemDialog*>(shown.front());
    ASSERT_NE(dialog, nullptr);
    QWidget* title = dialog->field(QStringLiteral("title"))->control();
    commitText(title, QStringLiteral("（改）"));
    // The field's text after the commit, checked later to show the keys did not undo the typing.
    const QString typed = dialog->field(QStringLiteral("title"))->text();

    // With the keyboard on the dialog's own button and on its text field alike.
    for (QWidget* focus : {static_cast<QWidget*>(dialog->closeButton()), title}) {
        focus->setFocus(Qt::OtherFocusReason);
        for (const QKeySequence& keys : {QKeySequence(Qt::CTRL | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y),
                                         QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)}) {
            SCOPED_TRACE(keys.toString().toStdString());
            QTest::keySequence(focus, keys);
            shell.settle();
            // Neither the document nor the undo history may change, and the same dialog must stay
            // open with the same request.
            EXPECT_TRUE(same(shell.documents.state().document(), before.document()));
            EXPECT_EQ(shell.documents.state().undoSteps, before.undoSteps);
            ASSERT_EQ(shell.shownDialogs().size(), 1u);
            EXPECT_EQ(shell.ui.state().dialog, (DialogRequest{DialogKind::ItemEdit, Address::item(0, std::nullopt, 0)}));
            // Away from the field nothing undoes what was typed in it (in it, its own undo may).
            if (focus != title) {
                EXPECT_EQ(dialog->field(QStringLiteral("title"))->text(), typed);
            }
        }
    }
}

}  // namespace
}  // namespace quild::shell::views::testing
