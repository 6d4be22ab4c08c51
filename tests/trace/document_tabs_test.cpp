// The document tabs: which tabs, badges and buttons a project shows, what a click and Ctrl+Tab do,
// and how the tabs and the incomplete list hand over to each other.
#include <QApplication>

#include "project_fixture.h"

namespace quild::trace::testing {
namespace {

// Each constant is one slot entry, and the tests join them with commas into the project text given
// to loadProject. This one is an issue tracker whose single item has no review field.
const std::string kIssues = slotEntry("issue_tracker", "issue_tracker_simple", R"([{"title": "課題"}])");
// Both requirements are reviewed "OK", so the requirements badge reads (2/2) and counts as
// complete.
const std::string kAllOk =
    slotEntry("requirements", "requirements_doc", R"([{"title": "a", "review": "OK"}, {"title": "b", "review": "OK"}])");
// The second review is lower-case "ok", which is not counted, so the basic-design badge reads
// (1/2).
const std::string kHalfOk =
    slotEntry("basic_design", "basic_design", R"([{"item_name": "x", "review": "OK"}, {"item_name": "y", "review": "ok"}])");
// A detail-design document with no items gets no badge, yet its slot still counts as filled for
// Ctrl+Tab.
const std::string kNoItems = slotEntry("detail_design", "detail_design", "[]");

TEST(DocumentTabs, ProjectWithOnlyAnIssueTrackerHasOneTabWithoutBadgeOrDuplicateButton) {
    ProjectUnderTest ui;
    ui.loadProject(kIssues);
    DocumentTabs& tabs = ui.tabs();
    // The strip stays visible for a project holding just one slot, unlike a lone document opened
    // outside a project.
    ASSERT_TRUE(tabs.strip()->isVisible());
    EXPECT_EQ(tabs.strip()->height(), DocumentTabs::kHeight);
    // Every slot in kSlotOrder has a tab widget, but only the slots present in the loaded project
    // show theirs.
    for (SlotKey slot : kSlotOrder) EXPECT_EQ(tabs.tab(slot)->isVisible(), slot == SlotKey::IssueTracker);
    ProjectTab* issues = tabs.tab(SlotKey::IssueTracker);
    EXPECT_EQ(issues->text(), QStringLiteral("課題管理表"));
    EXPECT_FALSE(issues->badge());
    EXPECT_TRUE(issues->toolTip().isEmpty());
    EXPECT_TRUE(issues->isActive());
    // The duplicate button is hidden while the issue tracker is the active slot, as it is again
    // after switching to it in the click test below.
    EXPECT_FALSE(tabs.duplicateButton()->isVisible());
    EXPECT_TRUE(tabs.addButton()->isVisible());
    EXPECT_EQ(tabs.addButton()->toolTip(), QStringLiteral("文書を追加（タブ追加）"));
    EXPECT_EQ(tabs.addButton()->accessibleName(), QStringLiteral("文書を追加"));
    // The incomplete-list tab is shown even with no design document loaded. It is not active,
    // because the document is what is on screen.
    EXPECT_TRUE(tabs.incompleteTab()->isVisible());
    EXPECT_FALSE(tabs.incompleteTab()->isActive());
}

TEST(DocumentTabs, BadgesShowReviewProgressOfDesignDocumentsWithItems) {
    ProjectUnderTest ui;
    ui.loadProject(kAllOk + "," + kHalfOk + "," + kNoItems + "," + kIssues);
    DocumentTabs& tabs = ui.tabs();
    ProjectTab* complete = tabs.tab(SlotKey::Requirements);
    // This is an ASSERT so that a missing badge stops the test instead of being dereferenced on
    // the next line.
    ASSERT_TRUE(complete->badge());
    EXPECT_TRUE(complete->badge()->complete());
    EXPECT_EQ(complete->badgeText(), QStringLiteral(" (2/2)"));
    EXPECT_EQ(complete->toolTip(), QStringLiteral("レビューOK 2/2"));
    // "ok" in lower case is not OK.
    ProjectTab* half = tabs.tab(SlotKey::BasicDesign);
    ASSERT_TRUE(half->badge());
    EXPECT_FALSE(half->badge()->complete());
    EXPECT_EQ(half->badgeText(), QStringLiteral(" (1/2)"));
    EXPECT_EQ(half->toolTip(), QStringLiteral("レビューOK 1/2"));
    // The accessible name is the tab text followed by the badge text.
    EXPECT_EQ(half->accessibleName(), QStringLiteral("基本設計 (1/2)"));
    EXPECT_FALSE(tabs.tab(SlotKey::DetailDesign)->badge());
    EXPECT_FALSE(tabs.tab(SlotKey::IssueTracker)->badge());

    // An edit of the active document counts again.
    json::Value item = ui.documents.state().document()["groups"][0]["items"][0].set("review", "保留");
    ui.documents.updateItem(Address::item(0, std::nullopt, 0), item);
    ui.settle();
    EXPECT_EQ(complete->badgeText(), QStringLiteral(" (1/2)"));
    EXPECT_FALSE(complete->badge()->complete());
}

TEST(DocumentTabs, ClickingATabClosesTheIncompleteListThenShowsTheSlot) {
    ProjectUnderTest ui;
    ui.loadProject(kAllOk + "," + kHalfOk + "," + kIssues);
    DocumentTabs& tabs = ui.tabs();
    // With a requirements document active the duplicate button shows, in contrast to the
    // issue-tracker-only project.
    EXPECT_TRUE(tabs.duplicateButton()->isVisible());

    ui.click(tabs.tab(SlotKey::BasicDesign));
    EXPECT_EQ(ui.activeSlot(), SlotKey::BasicDesign);
    EXPECT_TRUE(tabs.tab(SlotKey::BasicDesign)->isActive());
    EXPECT_FALSE(tabs.tab(SlotKey::Requirements)->isActive());

    // Opening the list moves the active mark from the document tab to the incomplete tab.
    ui.click(tabs.incompleteTab());
    ASSERT_NE(ui.incompleteList(), nullptr);
    EXPECT_TRUE(tabs.incompleteTab()->isActive());
    EXPECT_FALSE(tabs.tab(SlotKey::BasicDesign)->isActive());

    // The active tab while the list is shown: only the list closes.
    ui.click(tabs.tab(SlotKey::BasicDesign));
    EXPECT_EQ(ui.incompleteList(), nullptr);
    // A non-null layout shows that the document view is back in place of the list.
    EXPECT_NE(ui.layout(), nullptr);
    EXPECT_EQ(ui.activeSlot(), SlotKey::BasicDesign);
    EXPECT_TRUE(tabs.tab(SlotKey::BasicDesign)->isActive());

    // Another tab while the list is shown: the list closes and the slot changes.
    ui.click(tabs.incompleteTab());
    ui.click(tabs.tab(SlotKey::IssueTracker));
    EXPECT_EQ(ui.incompleteList(), nullptr);
    EXPECT_EQ(ui.activeSlot(), SlotKey::IssueTracker);
    EXPECT_FALSE(tabs.duplicateButton()->isVisible());
    // Switching tabs and opening or closing the list never mark the project as changed.
    EXPECT_FALSE(ui.documents.state().dirty());
}

// `count` items titled by their number, enough to scroll the document column.
std::string manyItems(const char* field, int count) {
    std::string items = "[";
    for (int i = 0; i < count; ++i)
        items += std::string(i ? ", " : "") + "{\"" + field + "\": \"" + std::to_string(i) + "\"}";
    return items + "]";
}

TEST(DocumentTabs, ATabShownAgainIsWhereItWasLeftAndAnotherStartsAtItsTop) {
    ProjectUnderTest ui;
    ui.loadProject(slotEntry("requirements", "requirements_doc", manyItems("title", 60)) + "," +
                   slotEntry("basic_design", "basic_design", manyItems("item_name", 60)));
    QScrollBar* scroll = ui.column().verticalScrollBar();
    // The maximum must exceed 600 so that 500 is not clamped and the remembered position can be
    // told apart from the top.
    ASSERT_GT(scroll->maximum(), 600);
    scroll->setValue(500);

    ui.click(ui.tabs().tab(SlotKey::BasicDesign));
    ASSERT_EQ(ui.activeSlot(), SlotKey::BasicDesign);
    EXPECT_EQ(ui.column().verticalScrollBar()->value(), 0) << "a document not read yet opens at its top";
    ui.column().verticalScrollBar()->setValue(200);

    ui.click(ui.tabs().tab(SlotKey::Requirements));
    // Each tab remembers its own scroll position: 500 for requirements and 200 for basic design.
    EXPECT_EQ(ui.column().verticalScrollBar()->value(), 500);
    ui.click(ui.tabs().tab(SlotKey::BasicDesign));
    EXPECT_EQ(ui.column().verticalScrollBar()->value(), 200);

    // Another group read meanwhile: the tab opens again on its first group, at the top.
    ui.click(ui.tabs().tab(SlotKey::Requirements));
    // Duplicating group 0 selects the copy, group 1, so the requirements tab's remembered position
    // now belongs to a group other than the first.
    ui.documents.duplicateGroup(Address::group(0));
    ui.settle();
    ASSERT_EQ(ui.selection(), Address::group(1));
    ui.column().verticalScrollBar()->setValue(500);
    ui.click(ui.tabs().tab(SlotKey::BasicDesign));
    ui.click(ui.tabs().tab(SlotKey::Requirements));
    ASSERT_EQ(ui.selection(), Address::group(0));
    EXPECT_EQ(ui.column().verticalScrollBar()->value(), 0);
}

TEST(DocumentTabs, AClickOnATabPutsTheKeyboardInItsDocumentNotInTheHeader) {
    ProjectUnderTest ui;
    // The window is made active so that focusWidget() reports focus inside it.
    QApplication::setActiveWindow(&ui.window);
    ui.loadProject(kAllOk + "," + kHalfOk);
    for (SlotKey slot : {SlotKey::BasicDesign, SlotKey::Requirements}) {
        // Failures are tagged with the slot's numeric value.
        SCOPED_TRACE(int(slot));
        ui.click(ui.tabs().tab(slot));
        EXPECT_EQ(QApplication::focusWidget(), &ui.column());
        // Tab goes on into the document.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        ui.settle();
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        EXPECT_TRUE(ui.column().isAncestorOf(QApplication::focusWidget()));
    }
}

TEST(DocumentTabs, CtrlTabStepsThroughTheFilledSlotsRoundTheStrip) {
    ProjectUnderTest ui;
    // The loaded slots are requirements, detail design and the issue tracker; basic design is
    // absent and is skipped.
    ui.loadProject(kAllOk + "," + kNoItems + "," + kIssues);
    auto press = [&](Qt::KeyboardModifiers modifiers) {
        // Shift with Tab is delivered as Key_Backtab, so that key is sent whenever the Shift
        // modifier is asked for.
        QTest::keyClick(ui.root, modifiers & Qt::ShiftModifier ? Qt::Key_Backtab : Qt::Key_Tab, modifiers);
        ui.settle();
        return ui.activeSlot();
    };
    ui.root->setFocus();
    // From requirements, Ctrl+Tab goes to detail design, then the issue tracker, then wraps back
    // to requirements. Ctrl+Shift+Tab then steps back to the issue tracker.
    EXPECT_EQ(press(Qt::ControlModifier), SlotKey::DetailDesign);
    EXPECT_EQ(press(Qt::ControlModifier), SlotKey::IssueTracker);
    EXPECT_EQ(press(Qt::ControlModifier), SlotKey::Requirements);
    EXPECT_EQ(press(Qt::ControlModifier | Qt::ShiftModifier), SlotKey::IssueTracker);

    // Not while a dialog holds the window.
    ui.ui.openDialog({DialogKind::Help});
    ui.settle();
    const std::optional<SlotKey> before = ui.activeSlot();
    // The key goes to the dialog, which still holds the window afterwards, and the active slot is
    // unchanged.
    QTest::keyClick(ui.root->dialogHost().current(), Qt::Key_Tab, Qt::ControlModifier);
    ui.settle();
    EXPECT_EQ(ui.activeSlot(), before);
    EXPECT_TRUE(ui.ui.state().dialog);
}

TEST(DocumentTabs, NoStripForASingleDocumentOrAProjectWithoutDocuments) {
    ProjectUnderTest ui;
    // A single document opened outside a project has no strip; isVisibleTo judges visibility
    // relative to the root widget.
    ui.newDocument("basic_design");
    EXPECT_FALSE(ui.tabs().strip()->isVisibleTo(ui.root));
    // A new project shows the strip with a tab for every slot.
    ui.documents.newProject();
    ui.settle();
    EXPECT_TRUE(ui.tabs().strip()->isVisible());
    for (SlotKey slot : kSlotOrder) EXPECT_TRUE(ui.tabs().tab(slot)->isVisible());
    // Loading empty project text hides the whole tab widget, not just the strip.
    ui.loadProject("");
    EXPECT_FALSE(ui.tabs().isVisible());
}

}  // namespace
}  // namespace quild::trace::testing
