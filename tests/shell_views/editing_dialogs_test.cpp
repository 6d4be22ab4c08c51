/*
 * Drives the shell's editing dialogs through the real window, starting from a tracker document
 * loaded in SetUp. Each group, child and item dialog kind opens with its expected accessible title
 * and closes on Escape. The first field takes the focus and Tab goes round only the dialog's
 * visible controls. Requests that name records which do not exist are withdrawn without showing
 * anything. A malformed due date asks a yes/no question through the fake native ops before the
 * edit is applied. Every dialog is opened by posting a DialogRequest to the UI store and then
 * settling, so the request becomes a shown frame.
 */
#include <QApplication>
#include <QComboBox>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "core/json/parse.h"
#include "dialogs/field_widget.h"
#include "dialogs/group_dialog.h"
#include "dialogs/item_dialog.h"
#include "dialogs/move_item_dialog.h"
#include "shell/views/dialog_host.h"
#include "shell_fixture.h"

namespace quild::shell::views::testing {
namespace {

// Holds one group with one item whose due_date is empty and one empty child group. So group 0,
// child (0, 0) and item (0, none, 0) exist, while group 3, child (0, 4), item 9 and any item of
// child 0 do not.
constexpr const char* kTracker = R"({"template_id": "issue_tracker_simple", "groups": [
  {"major_category": "仕様", "no_format": "numeric", "items": [{"title": "期限の確認", "due_date": ""}],
   "children": [{"major_category": "細目", "no_format": "numeric", "items": []}]}]})";

class EditingDialogsTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto parsed = json::parse(kTracker);
        ASSERT_TRUE(parsed.ok());
        // Loaded with no file path; the settle that follows lets the queued store updates reach
        // the views before a test opens any dialog.
        ASSERT_TRUE(shell.documents.loadParsed(parsed.value(), std::nullopt).ok());
        shell.settle();
    }

    // Returns the frame only when exactly one dialog is shown. Both a withdrawn request (none
    // shown) and a leftover dialog (two shown) give null, which fails the caller's check.
    dialogs::ModalFrame* openAndSettle(DialogRequest request) {
        shell.ui.openDialog(request);
        shell.settle();
        auto shown = shell.shownDialogs();
        return shown.size() == 1 ? shown.front() : nullptr;
    }

    ShellUnderTest shell;
};

TEST_F(EditingDialogsTest, EachEditingKindShowsItsDialog) {
    struct Case {
        DialogRequest request;
        QString title;
    };
    // Each case pairs a request with the accessible name its box must carry; addresses point at
    // records that SetUp's document holds.
    const Case cases[] = {
        {{DialogKind::GroupAdd}, "グループ追加"},
        {{DialogKind::GroupEdit, Address::group(0)}, "グループ編集"},
        {{DialogKind::ChildAdd, Address::group(0)}, "子グループ追加"},
        {{DialogKind::ChildEdit, Address::child(0, 0)}, "子グループ編集"},
        {{DialogKind::ItemEdit, Address::item(0, std::nullopt, 0)}, "アイテム詳細編集"},
        {{DialogKind::ItemMove, Address::item(0, std::nullopt, 0)}, "項目の移動"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title.toStdString());
        dialogs::ModalFrame* frame = openAndSettle(c.request);
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(frame->box()->accessibleName(), c.title);
        // Escape must both hide the frame and clear the dialog from the UI state, so the next case
        // starts with nothing open.
        QTest::keyClick(frame->box(), Qt::Key_Escape);
        shell.settle();
        EXPECT_FALSE(shell.ui.state().dialog.has_value());
        EXPECT_TRUE(shell.shownDialogs().empty());
    }
}

// Runs every case against two templates, so the first-field rule is checked for a document whose
// group dialog has a text area and one whose items start elsewhere.
TEST_F(EditingDialogsTest, TheFirstFieldTakesTheFocusAndEveryTabStopShows) {
    // A design document too: its group dialog has a meta text area, its items a review drop-down.
    constexpr const char* kDesign = R"({"template_id": "basic_design", "groups": [
      {"major_category": "画面", "no_format": "category-seq", "items": [{"item_name": "一覧表示"}],
       "children": [{"major_category": "一覧", "no_format": "numeric", "items": []}]}]})";
    struct Case {
        DialogRequest request;
        QString firstField;  // the item field that takes the focus; empty: the name box
    };
    // ItemMove is left out: only kinds that have a first editable field are checked here.
    const Case cases[] = {
        {{DialogKind::GroupAdd}, {}},
        {{DialogKind::GroupEdit, Address::group(0)}, {}},
        {{DialogKind::ChildAdd, Address::group(0)}, {}},
        {{DialogKind::ChildEdit, Address::child(0, 0)}, {}},
        {{DialogKind::ItemEdit, Address::item(0, std::nullopt, 0)}, QStringLiteral("title")},
    };
    // Each document is loaded over the one before it: first the tracker again, then the design
    // document. The window is made active after each load so that focusWidget reports the dialog's
    // controls.
    for (const char* document : {kTracker, kDesign}) {
        auto parsed = json::parse(document);
        ASSERT_TRUE(parsed.ok());
        ASSERT_TRUE(shell.documents.loadParsed(parsed.value(), std::nullopt).ok());
        shell.settle();
        QApplication::setActiveWindow(&shell.window);
        // A pointer comparison is enough because document is always one of the two constants.
        const bool design = document == kDesign;
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(design ? "design: " : "tracker: ") + std::string(dialogKindName(c.request.kind)));
            dialogs::ModalFrame* frame = openAndSettle(c.request);
            ASSERT_NE(frame, nullptr);
            QWidget* expected = nullptr;
            // Group and child dialogs focus their name box. An item dialog focuses its first
            // field, which is item_name for the design document whatever the case names.
            if (auto* group = dynamic_cast<dialogs::GroupDialog*>(frame)) expected = group->nameBox();
            if (auto* item = dynamic_cast<dialogs::ItemDialog*>(frame))
                expected = item->field(design ? QStringLiteral("item_name") : c.firstField)->control();
            ASSERT_NE(expected, nullptr);
            EXPECT_EQ(QApplication::focusWidget(), expected);
            // The first keystrokes land there, after what is stored.
            auto text = [expected] {
                if (auto* area = qobject_cast<QPlainTextEdit*>(expected)) return area->toPlainText();
                return qobject_cast<QLineEdit*>(expected)->text();
            };
            // For example, a stored title followed by typed "ab" must read as the title with "ab"
            // appended, so the cursor starts after what is stored and does not select it.
            const QString stored = text();
            QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("ab"));
            EXPECT_EQ(text(), stored + QStringLiteral("ab"));

            // Tab goes round the dialog's own controls, each one visible with its focus ring.
            std::vector<QWidget*> stops;
            // Bounded at 40 steps, so a focus chain that never comes back to the first field ends
            // the loop instead of hanging; the check after the loop then reports it.
            for (int step = 0; step < 40; ++step) {
                QWidget* focus = QApplication::focusWidget();
                ASSERT_NE(focus, nullptr);
                EXPECT_TRUE(frame->box()->isAncestorOf(focus)) << focus->metaObject()->className();
                EXPECT_TRUE(focus->isVisible()) << focus->metaObject()->className();
                // Only text fields, drop-downs and buttons may take a Tab stop; any other widget
                // holding focus would be a stop the user cannot see.
                EXPECT_TRUE(qobject_cast<QLineEdit*>(focus) || qobject_cast<QPlainTextEdit*>(focus) ||
                            qobject_cast<QComboBox*>(focus) || qobject_cast<QAbstractButton*>(focus))
                    << "an invisible stop: " << focus->metaObject()->className();
                stops.push_back(focus);
                QTest::keyClick(focus, Qt::Key_Tab);
                shell.settle();
                if (QApplication::focusWidget() == expected) break;
            }
            EXPECT_EQ(QApplication::focusWidget(), expected) << "Tab comes back round to the first field";
            // The submit button must be among the stops visited, so it can be reached from the
            // keyboard.
            EXPECT_NE(std::find(stops.begin(), stops.end(), frame->submitButton()), stops.end());

            // The dialog is closed before the next case; otherwise openAndSettle would see two
            // frames and return null.
            QTest::keyClick(frame->box(), Qt::Key_Escape);
            shell.settle();
        }
    }
}

TEST_F(EditingDialogsTest, RequestsForMissingRecordsAreWithdrawn) {
    // Each address lies past the end of the tracker document. The ItemMove address names item 0 of
    // child 0, which has no items.
    const DialogRequest requests[] = {
        {DialogKind::GroupEdit, Address::group(3)},   {DialogKind::ChildEdit, Address::child(0, 4)},
        {DialogKind::ItemEdit, Address::item(0, std::nullopt, 9)},     {DialogKind::ItemMove, Address::item(0, 0, 0)},
    };
    for (const DialogRequest& request : requests) {
        SCOPED_TRACE(dialogKindName(request.kind));
        EXPECT_EQ(openAndSettle(request), nullptr);
        EXPECT_FALSE(shell.ui.state().dialog.has_value());
    }
    // With no document open, even GroupAdd, which names no record, is withdrawn.
    shell.documents.closeDocument();
    shell.settle();
    EXPECT_EQ(openAndSettle({DialogKind::GroupAdd}), nullptr);
    EXPECT_FALSE(shell.ui.state().dialog.has_value());
}

TEST_F(EditingDialogsTest, TheDateQuestionIsThePlatformsYesNo) {
    auto* dialog =
        dynamic_cast<dialogs::ItemDialog*>(openAndSettle({DialogKind::ItemEdit, Address::item(0, std::nullopt, 0)}));
    ASSERT_NE(dialog, nullptr);
    // The date goes in as an input-method commit, which reaches the field's text without any key
    // events.
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("2024-1-5"));
    QApplication::sendEvent(dialog->field(QStringLiteral("due_date"))->control(), &commit);

    // The fake answers queued questions in order; answering no keeps the dialog shown and leaves
    // the document clean.
    shell.native.yesNoAnswers = {false};
    dialog->submitButton()->click();
    shell.settle();
    // Exactly one question is recorded, so the due date alone triggered it.
    EXPECT_EQ(shell.native.questions,
              std::vector<std::string>{"日付形式（YYYY-MM-DD）でない項目があります。このまま続けますか？"});
    ASSERT_EQ(shell.shownDialogs().size(), 1u);
    EXPECT_FALSE(shell.documents.state().dirty());

    // Answering yes applies the edit and closes the dialog, and the date is stored exactly as
    // typed, not reformatted.
    shell.native.yesNoAnswers = {true};
    dialog->submitButton()->click();
    shell.settle();
    EXPECT_TRUE(shell.shownDialogs().empty());
    EXPECT_EQ(groupItems(documentGroups(shell.documents.state().document())[0])[0]["due_date"].str(), "2024-1-5");
}

}  // namespace
}  // namespace quild::shell::views::testing
