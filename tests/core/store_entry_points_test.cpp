// The table and trace edits the views call: each is one commit (one notification, one undo step
// that gives back the very same workspace), and typing on in one cell or name joins its step.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core/catalogue/catalogue.h"
#include "core/json/parse.h"
#include "core/project/project.h"
#include "core/table/table_edits.h"
#include "core/table/table_ops.h"
#include "core/trace/trace_edits.h"

using namespace quild;

namespace {

// Fails the whole test through value() if the fixture text does not parse.
Value parsed(std::string_view text) { return json::parse(text).value(); }

// The requirements slot has one item, r1, with a 2x2 table of empty cells. The tracker slot is
// empty, giving raiseImpactIssue somewhere to write.
constexpr const char* kProject = R"({"schema": "orvikquild.project", "documents": {
    "requirements": {"template_id": "requirements_doc", "groups": [{"major_category": "R", "items": [
        {"rid": "r1", "tables": [{"table_name": "t", "columns": [{"label": "A"}, {"label": "B"}],
                                  "rows": [["", ""], ["", ""]]}]}]}]},
    "issue_tracker": {"template_id": "issue_tracker_simple", "groups": []}}})";

// Members initialise in declaration order, so the store gets ui before the subscription counts its
// notifications. r1 addresses item 0 of group 0, outside any child group.
struct EntryPoints : ::testing::Test {
    UiStore ui;
    DocumentStore store{ui};
    int notifications = 0;
    Subscription sub = store.subscribe([this](const DocumentState&, const DocumentState&) { ++notifications; });
    const Address r1 = Address::item(0, std::nullopt, 0);

    void SetUp() override { store.loadProjectParsed(parsed(kProject), "p.mlproj"); }
    // Reads r1's first table from whatever the current document is.
    Value table() const { return (*itemAt(store.state().document(), r1))["tables"][0]; }
};

}  // namespace

// For each case the project is reloaded and snapshotted, then the edit must make exactly one
// notification and one undo step. Undo must restore the same workspace and clear dirty, and redo
// must restore the edited one.
TEST_F(EntryPoints, EachIsOneStepAndOneNotificationThatUndoTakesBackWhole) {
    struct Case {
        const char* name;
        std::function<void(DocumentStore&)> act;
    };
    const Address at = r1;
    const Case cases[] = {
        {"a cell", [&](DocumentStore& s) { editTableCell(s, at, 0, 1, 1, "値"); }},
        {"the table name", [&](DocumentStore& s) { renameTable(s, at, 0, "一覧"); }},
        {"a pasted table",
         [&](DocumentStore& s) { addPastedTable(s, at, *tableFromPaste("a\tb\r\n1\t2\r\n", true, false)); }},
        {"an impact issue", [](DocumentStore& s) { EXPECT_EQ(raiseImpactIssue(s, "r1", "b1", "件名"), ImpactIssueAction::Created); }},
        {"a skeleton copy",
         [](DocumentStore& s) {
             // The copy also makes the target slot the active one.
             EXPECT_TRUE(addSkeletonCopy(s, SlotKey::Requirements, *findTemplate("basic_design"), SlotKey::BasicDesign).ok());
             EXPECT_EQ(s.state().activeSlot(), SlotKey::BasicDesign);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Reloading resets the store, so no case sees another's edit. The counter is cleared after
        // the load, so the load's own notification is not counted.
        SetUp();
        const DocumentState before = store.state();
        notifications = 0;
        c.act(store);
        EXPECT_EQ(notifications, 1);
        EXPECT_EQ(store.state().undoSteps, 1u);
        const DocumentState after = store.state();
        store.undo();
        EXPECT_TRUE(same(store.state().workspace, before.workspace));
        EXPECT_FALSE(store.state().dirty());
        store.redo();
        EXPECT_TRUE(same(store.state().workspace, after.workspace));
    }
}

// Successive edits to the same cell, or to the same name, join one step. This leaves three steps
// here, undone last-first: the rename, then cell (0,1), then cell (0,0).
TEST_F(EntryPoints, TypingOnInOneCellOrNameIsOneStep) {
    editTableCell(store, r1, 0, 0, 0, "あ");
    editTableCell(store, r1, 0, 0, 0, "あい");
    EXPECT_EQ(store.state().undoSteps, 1u);
    editTableCell(store, r1, 0, 0, 1, "う");  // another cell: a step of its own
    renameTable(store, r1, 0, "表");
    renameTable(store, r1, 0, "表A");
    EXPECT_EQ(store.state().undoSteps, 3u);
    store.undo();
    EXPECT_EQ(table()["table_name"].str(), "t");
    store.undo();
    EXPECT_EQ(cellText(table(), 0, 1), "");
    EXPECT_EQ(cellText(table(), 0, 0), "あい");
    store.undo();
    EXPECT_EQ(cellText(table(), 0, 0), "");
}

// Raising an existing issue, an out-of-range cell or item, and a copy from the empty detail design
// slot all change nothing, so none of them notifies or adds a step.
TEST_F(EntryPoints, NothingToDoIsNoStepAndNoNotification) {
    raiseImpactIssue(store, "r1", "b1", "件名");
    notifications = 0;
    const std::size_t steps = store.state().undoSteps;
    EXPECT_EQ(raiseImpactIssue(store, "r1", "b1", "件名"), ImpactIssueAction::Exists);
    editTableCell(store, r1, 0, 9, 9, "x");  // no such cell
    editTableCell(store, Address::item(5, std::nullopt, 0), 0, 0, 0, "x");  // no such item
    EXPECT_FALSE(addSkeletonCopy(store, SlotKey::DetailDesign, *findTemplate("basic_design"), SlotKey::BasicDesign).ok());
    EXPECT_EQ(notifications, 0);
    EXPECT_EQ(store.state().undoSteps, steps);

    // Without a tracker the impact view has nowhere to put an issue.
    store.newDocument(*findTemplate("basic_design"));
    EXPECT_EQ(raiseImpactIssue(store, "r1", "b1", "件名"), ImpactIssueAction::Exists);
    EXPECT_FALSE(store.state().canUndo());
}

// A document put into a slot, empty from its template or a skeleton copy over a filled slot, is one
// step: undo gives the slot back as it was (its very document, or nothing), with the slot that was
// active and its selection.
TEST(SlotDocuments, EachIsOneStepThatUndoGivesTheSlotBackAsItWas) {
    // Requirements has two items, and basic design is filled with one item linked to r1. Detail
    // design has no slot yet.
    constexpr const char* kFilled = R"({"schema": "orvikquild.project", "documents": {
        "requirements": {"template_id": "requirements_doc", "groups": [{"major_category": "R", "items": [
            {"rid": "r1", "title": "打刻"}, {"rid": "r2", "title": "集計"}]}]},
        "basic_design": {"template_id": "basic_design", "groups": [{"major_category": "B", "items": [
            {"rid": "b1", "item_name": "画面", "content": "本文", "links": ["r1"]}]}]}}})";
    struct Case {
        const char* name;
        SlotKey slot;
        std::function<void(DocumentStore&)> act;
    };
    const Case cases[] = {
        {"an empty document", SlotKey::DetailDesign,
         [](DocumentStore& s) { s.addSlotDocument(SlotKey::DetailDesign, blankDocument(*findTemplate("detail_design"))); }},
        {"a skeleton copy over a filled slot", SlotKey::BasicDesign,
         [](DocumentStore& s) {
             ASSERT_TRUE(addSkeletonCopy(s, SlotKey::Requirements, *findTemplate("basic_design"), SlotKey::BasicDesign).ok());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UiStore ui;
        DocumentStore store{ui};
        store.loadProjectParsed(parsed(kFilled), "p.mlproj");
        // A non-default active slot and selection let the test check that undo brings both back.
        store.selectActiveSlot(SlotKey::BasicDesign);
        store.select(Address::item(0, std::nullopt, 0));
        const DocumentState before = store.state();
        int notifications = 0;
        // Subscribing after the setup counts only the action's own notification.
        Subscription sub = store.subscribe([&](const DocumentState&, const DocumentState&) { ++notifications; });

        c.act(store);
        EXPECT_EQ(notifications, 1);
        EXPECT_EQ(store.state().undoSteps, 1u);
        EXPECT_EQ(store.state().activeSlot(), c.slot);
        const Value slotBefore = projectSlotDocument(before.project(), slotKeyName(c.slot));
        // Asserted first so that the undo comparison below shows a real change being reverted.
        ASSERT_FALSE(same(projectSlotDocument(store.state().project(), slotKeyName(c.slot)), slotBefore));
        const DocumentState after = store.state();

        store.undo();
        EXPECT_TRUE(same(projectSlotDocument(store.state().project(), slotKeyName(c.slot)), slotBefore));
        EXPECT_TRUE(same(store.state().workspace, before.workspace));
        // Even when the action activated DetailDesign, undo returns to the slot that was active
        // before.
        EXPECT_EQ(store.state().activeSlot(), SlotKey::BasicDesign);
        EXPECT_EQ(store.state().selection, before.selection);
        EXPECT_FALSE(store.state().dirty());
        store.redo();
        EXPECT_TRUE(same(store.state().workspace, after.workspace));
        EXPECT_EQ(store.state().selection, after.selection);
    }
}
