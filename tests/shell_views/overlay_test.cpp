/*
 * Tests the overlay stack that layers dialogs, questions and tracked popup menus over a window.
 * The topmost layer alone hears Escape and presses outside its box, keeps the keyboard and moves
 * Tab round its own controls. When a layer closes, the focus goes back where it was. TestOverlay
 * adds a field and two buttons and counts its close requests, and the fixture gives it a shown
 * window with a line edit beneath. Further cases cover questions kept above dialogs, popups
 * joining and leaving the stack, windowKeyMayAct, per-view key listeners, and the editor's
 * unsaved-changes question over the item dialog.
 */
#include "shell/views/overlay.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <memory>

#include "core/json/parse.h"
#include "dialogs/item_dialog.h"
#include "shell/views/unsaved_dialog.h"
#include "shell_fixture.h"

namespace quild::shell::views::testing {
namespace {

// An overlay with a field and two buttons in its box; it counts the closes it is asked for.
class TestOverlay : public Overlay {
public:
    // The field is added first and made the initial focus, and the two buttons follow it. The Tab
    // test expects this order: field, first, last.
    TestOverlay(QWidget* host, const QString& name, Level level = Level::Dialog) : Overlay(host, name, level) {
        auto* column = new QVBoxLayout(box());
        field = new QLineEdit(box());
        first = new QPushButton(QStringLiteral("一"), box());
        last = new QPushButton(QStringLiteral("二"), box());
        column->addWidget(field);
        column->addWidget(first);
        column->addWidget(last);
        setInitialFocus(field);
        // The request is only counted; nothing here hides the overlay, so the tests hide or delete
        // it themselves.
        connect(this, &Overlay::closeRequested, this, [this] { ++closes; });
    }
    QLineEdit* field;
    QPushButton* first;
    QPushButton* last;
    int closes = 0;

protected:
    // The box is fittedWidth(360) wide and 160 high whatever size is offered.
    QSize arrangeBox(QSize) override { return {fittedWidth(360), 160}; }
};

// A window whose content holds a text box, like the editor's root view with a view in it.
class OverlayTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The window is shown and made active with the line edit focused, so every test starts
        // with the keyboard beneath any overlay.
        window = std::make_unique<QWidget>();
        window->resize(1100, 720);
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        content = new QWidget(window.get());
        layout->addWidget(content);
        beneath = new QLineEdit(content);
        window->show();
        QApplication::setActiveWindow(window.get());
        beneath->setFocus();
    }

    // The reveal is set to 1.0 straight after show, so the overlay is fully revealed before any
    // check.
    TestOverlay* open(const QString& name, Overlay::Level level = Overlay::Level::Dialog) {
        auto* overlay = new TestOverlay(window.get(), name, level);
        overlay->show();
        overlay->setReveal(1.0);
        return overlay;
    }

    // Asks the window, not the application, so the answer does not depend on which window is
    // active.
    QWidget* focus() const { return window->focusWidget(); }

    // Runs one pass of pending events, enough for focus moves queued by the stack.
    static void settle() { QCoreApplication::processEvents(); }

    std::unique_ptr<QWidget> window;
    QWidget* content = nullptr;
    QLineEdit* beneath = nullptr;
};

TEST_F(OverlayTest, EscapeAndAPressOutsideCloseOnlyTheTopmost) {
    struct Case {
        const char* name;
        std::function<void(TestOverlay& lower, TestOverlay& upper, QWidget* beneath)> act;
    };
    // Each case acts once with two overlays open; only the upper one may count a close, wherever
    // the key or press was sent.
    const Case cases[] = {
        {"Escape in the upper box", [](TestOverlay&, TestOverlay& upper, QWidget*) { QTest::keyClick(upper.field, Qt::Key_Escape); }},
        {"Escape sent to the lower box", [](TestOverlay& lower, TestOverlay&, QWidget*) { QTest::keyClick(lower.field, Qt::Key_Escape); }},
        {"Escape sent to the view beneath", [](TestOverlay&, TestOverlay&, QWidget* b) { QTest::keyClick(b, Qt::Key_Escape); }},
        {"a press on the overlay outside the box",
         [](TestOverlay&, TestOverlay& upper, QWidget*) { QTest::mousePress(&upper, Qt::LeftButton, {}, QPoint(5, upper.height() - 5)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestOverlay* lower = open(QStringLiteral("下"));
        TestOverlay* upper = open(QStringLiteral("上"));
        c.act(*lower, *upper, beneath);
        EXPECT_EQ(upper->closes, 1);
        EXPECT_EQ(lower->closes, 0);
        // Deleting the upper overlay makes the lower one topmost, so it must now hear Escape
        // itself.
        delete upper;
        QTest::keyClick(lower->field, Qt::Key_Escape);
        EXPECT_EQ(lower->closes, 1) << "the lower one hears Escape once it is the topmost";
        delete lower;
    }
}

TEST_F(OverlayTest, TheTopmostKeepsTheKeyboardAndTabGoesRoundItsOwnControls) {
    TestOverlay* lower = open(QStringLiteral("下"));
    lower->field->setText(QStringLiteral("下の値"));
    TestOverlay* upper = open(QStringLiteral("上"));
    ASSERT_EQ(focus(), upper->field);

    // Focus that strays out of it (a view or the dialog beneath taking it) comes back.
    lower->field->setFocus(Qt::OtherFocusReason);
    settle();
    EXPECT_TRUE(upper->isAncestorOf(focus()));
    // Keys meant for the dialog beneath are not heard there.
    QTest::keyClicks(lower->field, QStringLiteral("xy"));
    // Ctrl+Return is included so that not even a submit key reaches the box beneath; its text
    // stays as it was set.
    QTest::keyClick(lower->field, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(lower->field->text(), QStringLiteral("下の値"));

    upper->field->setFocus(Qt::OtherFocusReason);
    // Tab wraps from the last button back to the field; starting at the field, four presses end on
    // the first button.
    const std::vector<QWidget*> forward = {upper->first, upper->last, upper->field, upper->first};
    for (QWidget* expected : forward) {
        QTest::keyClick(focus(), Qt::Key_Tab);
        EXPECT_EQ(focus(), expected);
    }
    // Backtab from the first button wraps the other way: field, last, first.
    const std::vector<QWidget*> backward = {upper->field, upper->last, upper->first};
    for (QWidget* expected : backward) {
        QTest::keyClick(focus(), Qt::Key_Backtab, Qt::ShiftModifier);
        EXPECT_EQ(focus(), expected);
    }
    EXPECT_EQ(upper->tabStops(), (std::vector<QWidget*>{upper->field, upper->first, upper->last}));
}

TEST_F(OverlayTest, WhenAnOverlayClosesTheKeyboardGoesBackWhereItWas) {
    struct Case {
        const char* name;
        bool upperFirst;
    };
    // Both closing orders must end with the focus back on the line edit beneath.
    for (const Case& c : {Case{"the upper one closes first", true}, Case{"the lower one closes first", false}}) {
        SCOPED_TRACE(c.name);
        beneath->setFocus();
        TestOverlay* lower = open(QStringLiteral("下"));
        // Each overlay remembers its own last focus, so closing the upper one restores the lower
        // one's first button, not its initial field.
        lower->first->setFocus();  // the user moved on in the lower box
        TestOverlay* upper = open(QStringLiteral("上"));
        ASSERT_EQ(focus(), upper->field);
        if (c.upperFirst) {
            upper->hide();
            EXPECT_EQ(focus(), lower->first);
            lower->hide();
        } else {
            // Hiding a lower layer leaves the topmost layer's focus alone.
            lower->hide();
            EXPECT_EQ(focus(), upper->field) << "the box on top keeps it";
            EXPECT_TRUE(upper->isTopmost());
            upper->hide();
        }
        EXPECT_EQ(focus(), beneath);
        // The content carries a graphics effect only while an overlay covers it.
        EXPECT_EQ(content->graphicsEffect(), nullptr) << "no blur once nothing is over the content";
        delete upper;
        delete lower;
    }
}

// Question-level overlays rank above dialogs whatever the opening order; layers lists them bottom
// first.
TEST_F(OverlayTest, AQuestionStaysAboveADialogOpenedAfterIt) {
    TestOverlay* question = open(QStringLiteral("質問"), Overlay::Level::Question);
    TestOverlay* dialog = open(QStringLiteral("ダイアログ"));
    EXPECT_TRUE(question->isTopmost());
    EXPECT_EQ(focus(), question->field);
    EXPECT_EQ(OverlayStack::of(window.get()).layers(), (std::vector<QWidget*>{dialog, question}));
    QTest::keyClick(question->field, Qt::Key_Escape);
    EXPECT_EQ(question->closes, 1);
    EXPECT_EQ(dialog->closes, 0);

    question->hide();
    EXPECT_TRUE(dialog->isTopmost());
    // Once the question hides, the dialog beneath becomes topmost and takes the focus.
    EXPECT_EQ(focus(), dialog->field) << "the keyboard goes into the dialog now on top";
    dialog->hide();
    EXPECT_EQ(focus(), beneath);
}

TEST_F(OverlayTest, APopupThatJoinsTheStackOwnsTheKeyboardWhileItIsOpen) {
    TestOverlay* dialog = open(QStringLiteral("ダイアログ"));
    QMenu menu(window.get());
    menu.addAction(QStringLiteral("複製"));
    OverlayStack& stack = OverlayStack::of(window.get());
    // A tracked menu joins the stack when it shows and leaves it when it hides.
    stack.track(&menu);
    menu.popup(window->mapToGlobal(QPoint(200, 200)));
    ASSERT_TRUE(menu.isVisible());
    EXPECT_EQ(stack.top(), &menu);
    EXPECT_FALSE(dialog->isTopmost());

    // Escape sent to the dialog while the menu is on top does not count as a close.
    QTest::keyClick(dialog->field, Qt::Key_Escape);
    EXPECT_EQ(dialog->closes, 0) << "the dialog beneath does not hear it";
    menu.hide();
    EXPECT_EQ(stack.top(), dialog);
    QTest::keyClick(dialog->field, Qt::Key_Escape);
    EXPECT_EQ(dialog->closes, 1);

    // A menu deleted while it is open leaves the stack with it.
    auto* gone = new QMenu(window.get());
    gone->addAction(QStringLiteral("削除"));
    stack.track(gone);
    gone->popup(window->mapToGlobal(QPoint(200, 200)));
    ASSERT_EQ(stack.top(), gone);
    // Deleting a tracked menu while it is open removes it from the layers, leaving only the
    // dialog.
    delete gone;
    EXPECT_EQ(stack.layers(), std::vector<QWidget*>{dialog});
}

TEST_F(OverlayTest, ADialogOpenedBeneathAnOpenPopupTakesTheKeyboardWhenThePopupCloses) {
    // A menu entry asks for a dialog: the dialog opens while the menu is still up, then the menu
    // goes.
    QMenu menu(window.get());
    menu.addAction(QStringLiteral("詳細編集…"));
    OverlayStack& stack = OverlayStack::of(window.get());
    stack.track(&menu);
    menu.popup(window->mapToGlobal(QPoint(200, 200)));
    TestOverlay* dialog = open(QStringLiteral("ダイアログ"));
    EXPECT_EQ(stack.top(), &menu);
    // The dialog is opened while the menu is up, so it stays beneath it and the focus is not moved
    // yet.
    EXPECT_EQ(focus(), beneath) << "the dialog waits beneath the menu";

    // When the menu closes, the waiting dialog becomes topmost and takes the keyboard, so typing
    // goes into its field and not beneath.
    menu.hide();
    EXPECT_TRUE(dialog->isTopmost());
    EXPECT_EQ(focus(), dialog->field);
    QTest::keyClicks(focus(), QStringLiteral("ab"));
    EXPECT_EQ(dialog->field->text(), QStringLiteral("ab"));
    EXPECT_TRUE(beneath->text().isEmpty());
    delete dialog;
}

// Anywhere is false only while a layer is open. OutsideText is also false when focus is in
// editable text; read-only text counts as outside.
TEST_F(OverlayTest, TheStackAloneSaysWhetherAKeyOfTheWindowMayAct) {
    OverlayStack& stack = OverlayStack::of(window.get());
    using Reach = OverlayStack::Reach;
    auto* button = new QPushButton(QStringLiteral("ボタン"), content);
    auto* readOnly = new QLineEdit(content);
    readOnly->setReadOnly(true);
    button->show();
    readOnly->show();
    QMenu menu(window.get());
    menu.addAction(QStringLiteral("複製"));
    stack.track(&menu);

    struct Case {
        const char* name;
        std::function<void()> arrange;
        bool anywhere;
        bool outsideText;
    };
    const Case cases[] = {
        {"focus on a button", [&] { button->setFocus(); }, true, true},
        {"focus in editable text", [&] { beneath->setFocus(); }, true, false},
        {"focus in read-only text", [&] { readOnly->setFocus(); }, true, true},
        {"a dialog is open", [&] { open(QStringLiteral("ダイアログ")); }, false, false},
        {"the menu is open", [&] { menu.popup(window->mapToGlobal(QPoint(200, 200))); }, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Focus starts on the button in every case, so each arrange step changes only one thing.
        button->setFocus();
        c.arrange();
        EXPECT_EQ(stack.windowKeyMayAct(Reach::Anywhere), c.anywhere);
        EXPECT_EQ(stack.windowKeyMayAct(Reach::OutsideText), c.outsideText);
        // The menu is hidden and every test overlay deleted after each case, so the stack must be
        // empty again before the next one.
        menu.hide();
        for (auto* overlay : window->findChildren<TestOverlay*>()) delete overlay;
        EXPECT_EQ(stack.top(), nullptr);
    }
}

TEST_F(OverlayTest, AViewHearsItsOwnKeysOnceAndOnlyWhileNoLayerIsOpen) {
    OverlayStack& stack = OverlayStack::of(window.get());
    QObject view;
    QString heard;
    // The view takes "j" and leaves every other key to the control.
    stack.listen(&view, [&heard](const QKeyEvent& key) {
        heard += key.text();
        return key.key() == Qt::Key_J;
    });
    ASSERT_TRUE(stack.isListening(&view));

    QTest::keyClicks(beneath, QStringLiteral("jx"));
    // Each key is heard exactly once, even though it passes through both the focused control and
    // the window.
    EXPECT_EQ(heard, QStringLiteral("jx")) << "once each, though the key passes through the window too";
    EXPECT_EQ(beneath->text(), QStringLiteral("x"));
    // A key sent to the window while the focus is elsewhere is not where it is delivered first.
    QTest::keyClick(window.get(), Qt::Key_Y);
    EXPECT_EQ(heard, QStringLiteral("jx"));

    TestOverlay* dialog = open(QStringLiteral("ダイアログ"));
    QTest::keyClicks(dialog->field, QStringLiteral("jk"));
    QTest::keyClicks(beneath, QStringLiteral("jk"));
    // While a dialog is open the listener hears nothing, even for keys sent to the line edit
    // beneath.
    EXPECT_EQ(heard, QStringLiteral("jx")) << "the dialog owns the keyboard";
    EXPECT_EQ(dialog->field->text(), QStringLiteral("jk"));
    delete dialog;
    // The focus is put back on the line edit after the dialog is deleted, so the later keys go
    // there.
    beneath->setFocus();

    stack.stopListening(&view);
    EXPECT_FALSE(stack.isListening(&view));
    // After stopListening the "j" is no longer consumed and reaches the line edit.
    QTest::keyClick(beneath, Qt::Key_J);
    EXPECT_EQ(heard, QStringLiteral("jx"));

    // A view that goes stops listening with it.
    auto gone = std::make_unique<QObject>();
    stack.listen(gone.get(), [](const QKeyEvent&) { return true; });
    QObject* was = gone.get();
    gone.reset();
    EXPECT_FALSE(stack.isListening(was));
    QTest::keyClick(beneath, Qt::Key_Z);
    // The "z" was not swallowed by the destroyed listener, so the field reads "x", then the "j"
    // typed after stopListening, then "z".
    EXPECT_EQ(beneath->text(), QStringLiteral("xjz"));
}

// The editor's own pair: closing the window with unsaved changes while the item dialog is open.
TEST(OverlayInTheWindow, TheUnsavedQuestionOverTheItemDialogKeepsTheKeyboard) {
    ShellUnderTest shell;
    auto parsed = json::parse(R"({"template_id": "issue_tracker_simple", "groups": [
      {"major_category": "仕様", "no_format": "numeric", "items": [{"title": "期限の確認"}]}]})");
    ASSERT_TRUE(parsed.ok());
    ASSERT_TRUE(shell.documents.loadParsed(parsed.value(), std::nullopt).ok());
    // The added group leaves unsaved changes, so closing the window must ask about them.
    shell.documents.addGroup();
    QApplication::setActiveWindow(&shell.window);
    shell.ui.openDialog(DialogRequest{DialogKind::ItemEdit, Address::item(0, std::nullopt, 0)});
    ShellUnderTest::settle();
    auto shown = shell.shownDialogs();
    ASSERT_EQ(shown.size(), 1u);
    auto* item = dynamic_cast<dialogs::ItemDialog*>(shown.front());
    ASSERT_NE(item, nullptr);
    QWidget* field = QApplication::focusWidget();
    ASSERT_TRUE(item->box()->isAncestorOf(field));
    const json::Value before = shell.documents.state().document();

    // close() returns false because the unsaved question is shown instead of the window closing.
    EXPECT_FALSE(shell.window.close());
    ShellUnderTest::settle();
    UnsavedChangesDialog* question = shell.root->unsavedDialog();
    ASSERT_TRUE(question->isVisible());
    QPushButton* save = question->button(UnsavedChoice::Save);
    // The question puts the focus on its Save button even though the item dialog had it before.
    EXPECT_EQ(QApplication::focusWidget(), save) << "the item dialog does not take the keyboard back";

    // Tab goes round the question's four buttons and never into the dialog beneath.
    for (int step = 0; step < 4; ++step) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        ShellUnderTest::settle();
        EXPECT_TRUE(question->box()->isAncestorOf(QApplication::focusWidget()));
    }
    EXPECT_EQ(QApplication::focusWidget(), save);
    // The item dialog's submit key does nothing to the hidden dialog.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return, Qt::ControlModifier);
    ShellUnderTest::settle();
    EXPECT_TRUE(question->isVisible());
    ASSERT_TRUE(shell.ui.state().dialog.has_value());
    EXPECT_TRUE(same(shell.documents.state().document(), before));

    // Escape answers the question alone; the keyboard goes back into the item dialog.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    ShellUnderTest::settle();
    EXPECT_FALSE(question->isVisible());
    ASSERT_EQ(shell.shownDialogs().size(), 1u);
    EXPECT_EQ(QApplication::focusWidget(), field);
    // The fake native ops record no window destruction.
    EXPECT_EQ(shell.native.destroyed, 0);
}

}  // namespace
}  // namespace quild::shell::views::testing
