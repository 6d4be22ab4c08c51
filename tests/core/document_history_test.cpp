// The store's commit rules per action, and the undo history over them: every change is one step
// that undo takes back to the very same values and redo brings again.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/catalogue/catalogue.h"
#include "core/json/parse.h"
#include "core/project/project.h"
#include "core/store/document_store.h"

using namespace quild;

namespace {

Value parsed(std::string_view text) { return json::parse(text).value(); }

// Group 0: three own items (the second with a table and a figure) and two child groups with one
// item each; group 1: one item.
constexpr const char* kDesign = R"({"template_id": "basic_design", "groups": [
    {"major_category": "A", "no_format": "category-seq",
     "items": [{"item_name": "a1"},
               {"item_name": "a2", "tables": [{"table_name": "t"}],
                "figures": [{"caption": "f", "mime": "image/png", "data": ""}]},
               {"item_name": "a3"}],
     "children": [{"major_category": "A1", "no_format": "category-seq", "items": [{"item_name": "c1"}]},
                  {"major_category": "A2", "no_format": "category-seq", "items": [{"item_name": "c2"}]}]},
    {"major_category": "B", "no_format": "category-seq", "items": [{"item_name": "b1"}]}]})";

constexpr std::nullopt_t own = std::nullopt;

struct History : ::testing::Test {
    UiStore ui;
    DocumentStore store{ui};
    int notifications = 0;
    Subscription sub = store.subscribe([this](const DocumentState&, const DocumentState&) { ++notifications; });

    void load() { ASSERT_TRUE(store.loadParsed(parsed(kDesign), "design.mld").ok()); }
    const Value& item(const Address& at) { return *itemAt(store.state().document(), at); }
    std::string name(const Address& at) {
        const Value* found = itemAt(store.state().document(), at);
        return found ? std::string((*found)["item_name"].str()) : std::string("-");
    }
};

}  // namespace

// Every structural action, as the user reaches it (the right-click or a click selected the place
// first): the selection afterwards, and under the commit rules what a refusal does. "Always"
// actions install their selection even when the operation refused; "on change" actions leave the
// store alone. A change is one undo step: undo gives back the very same workspace and selection,
// redo the very same result.
TEST_F(History, SelectionCommitRuleAndRoundTripOfEveryStructuralAction) {
    const Value patch = parsed(R"({"major_category": "Z"})");
    const Value record = parsed(R"({"item_name": "x"})");
    const Value table = parsed(R"({"table_name": "u"})");
    const Value figure = parsed(R"({"caption": "g", "mime": "image/png", "data": ""})");
    struct Case {
        const char* name;
        Selection before;
        std::function<void(DocumentStore&)> act;
        Selection after;
        bool changes;  // false: the operation refused
    };
    const Address a2 = Address::item(0, own, 1), c1 = Address::item(0, 0, 0);
    const Case cases[] = {
        {"addGroup", a2, [&](DocumentStore& s) { s.addGroup(patch); }, Address::group(2), true},
        {"updateGroup", a2, [&](DocumentStore& s) { s.updateGroup(Address::group(0), patch); }, a2, true},
        {"updateGroup refused", a2, [&](DocumentStore& s) { s.updateGroup(Address::group(9), patch); }, a2, false},
        {"removeGroup", Address::group(1), [](DocumentStore& s) { s.removeGroup(Address::group(1)); }, std::nullopt, true},
        {"removeGroup refused (always)", a2, [](DocumentStore& s) { s.removeGroup(Address::group(9)); }, std::nullopt, false},
        {"moveGroup", Address::group(0), [](DocumentStore& s) { s.moveGroup(Address::group(0), 1); }, Address::group(1), true},
        {"moveGroup refused (on change)", a2, [](DocumentStore& s) { s.moveGroup(Address::group(0), -1); }, a2, false},
        {"duplicateGroup", Address::group(0), [](DocumentStore& s) { s.duplicateGroup(Address::group(0)); }, Address::group(1),
         true},
        {"duplicateGroup refused", a2, [](DocumentStore& s) { s.duplicateGroup(Address::group(9)); }, a2, false},
        {"addChildGroup", Address::group(1), [&](DocumentStore& s) { s.addChildGroup(Address::group(1), patch); },
         Address::child(1, 0), true},
        {"addChildGroup refused", a2, [&](DocumentStore& s) { s.addChildGroup(Address::group(9), patch); }, a2, false},
        {"updateChildGroup", c1, [&](DocumentStore& s) { s.updateChildGroup(Address::child(0, 0), patch); }, c1,
         true},
        {"removeChildGroup", c1, [](DocumentStore& s) { s.removeChildGroup(Address::child(0, 0)); },
         Address::group(0), true},
        {"removeChildGroup refused", c1, [](DocumentStore& s) { s.removeChildGroup(Address::child(1, 0)); }, c1,
         false},
        {"moveChildGroup", Address::child(0, 0), [](DocumentStore& s) { s.moveChildGroup(Address::child(0, 0), 1); },
         Address::child(0, 1), true},
        {"moveChildGroup refused", c1, [](DocumentStore& s) { s.moveChildGroup(Address::child(0, 0), -1); }, c1,
         false},
        {"duplicateChildGroup", Address::child(0, 1),
         [](DocumentStore& s) { s.duplicateChildGroup(Address::child(0, 1)); }, Address::child(0, 2), true},
        {"addItem", Address::child(0, 1), [&](DocumentStore& s) { s.addItem(Address::child(0, 1), record); },
         Address::item(0, 1, 1), true},
        {"addItem refused", a2, [&](DocumentStore& s) { s.addItem(Address::child(0, 7), record); }, a2, false},
        {"updateItem", a2, [&](DocumentStore& s) { s.updateItem(a2, record); }, a2, true},
        {"updateItem refused", a2, [&](DocumentStore& s) { s.updateItem(Address::item(0, own, 9), record); }, a2,
         false},
        {"removeItem", a2, [&](DocumentStore& s) { s.removeItem(a2); }, Address::group(0), true},
        {"removeItem refused (always)", a2, [](DocumentStore& s) { s.removeItem(Address::item(0, own, 9)); },
         Address::group(0), false},
        {"moveItem", a2, [&](DocumentStore& s) { s.moveItem(a2, 1); }, Address::item(0, own, 2), true},
        {"moveItem refused", c1, [&](DocumentStore& s) { s.moveItem(c1, 1); }, c1, false},
        {"relocateItem in its container", Address::item(0, own, 0),
         [](DocumentStore& s) { s.relocateItem(Address::item(0, own, 0), Address::group(0), 3); },
         Address::item(0, own, 2), true},
        {"relocateItem elsewhere", a2, [&](DocumentStore& s) { s.relocateItem(a2, Address::group(1), 5); },
         Address::item(1, own, 1), true},
        {"relocateItem refused", a2, [&](DocumentStore& s) { s.relocateItem(a2, Address::group(0), 2); }, a2,
         false},
        {"duplicateItem", c1, [&](DocumentStore& s) { s.duplicateItem(c1); }, Address::item(0, 0, 1), true},
        {"addTable", a2, [&](DocumentStore& s) { s.addTable(a2); }, a2, true},
        {"updateTable", a2, [&](DocumentStore& s) { s.updateTable(a2, 0, table); }, a2, true},
        {"updateTable refused", a2, [&](DocumentStore& s) { s.updateTable(a2, 5, table); }, a2, false},
        {"removeTable", a2, [&](DocumentStore& s) { s.removeTable(a2, 0); }, a2, true},
        {"addFigure", a2, [&](DocumentStore& s) { s.addFigure(a2, figure); }, a2, true},
        {"updateFigure", a2, [&](DocumentStore& s) { s.updateFigure(a2, 0, figure); }, a2, true},
        {"removeFigure", a2, [&](DocumentStore& s) { s.removeFigure(a2, 0); }, a2, true},
        {"removeFigure refused", a2, [&](DocumentStore& s) { s.removeFigure(a2, 3); }, a2, false},
        {"patchDocument", a2, [](DocumentStore& s) { s.patchDocument({{"report_title", Value("R")}}); }, a2, true},
        {"setNumberingSeparator", a2, [](DocumentStore& s) { s.setNumberingSeparator("."); }, a2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        load();
        store.select(c.before);
        const DocumentState before = store.state();
        notifications = 0;
        c.act(store);
        const DocumentState after = store.state();
        EXPECT_EQ(after.selection, c.after);
        EXPECT_EQ(!same(after.document(), before.document()), c.changes);
        EXPECT_EQ(after.dirty(), c.changes);
        EXPECT_EQ(after.canUndo(), c.changes);
        // Observers hear of a change once, and of a refusal only when its selection was installed.
        EXPECT_EQ(notifications, c.changes || c.after != c.before ? 1 : 0);
        if (!c.changes) continue;

        store.undo();
        EXPECT_TRUE(same(store.state().workspace, before.workspace));
        EXPECT_EQ(store.state().selection, c.before);
        EXPECT_FALSE(store.state().dirty());
        EXPECT_FALSE(store.state().canUndo());
        store.redo();
        EXPECT_TRUE(same(store.state().workspace, after.workspace));
        EXPECT_EQ(store.state().selection, c.after);
        EXPECT_TRUE(store.state().dirty());
        EXPECT_FALSE(store.state().canRedo());
    }
}

// The project actions, the slot's own kept entries included, round-trip the same way.
TEST_F(History, ProjectActionsRoundTripWithTheKeptSlots) {
    store.loadProjectParsed(parsed(R"({"schema": "orvikquild.project", "documents": {
        "requirements": {"template_id": "requirements_doc", "groups": [{"major_category": "R", "items": [{}]}]},
        "basic_design": {"template_id": "basic_design"},
        "issue_tracker": {"template_id": "vendor_addon"}}})"), "p.mlproj");
    ASSERT_TRUE(store.state().keptSlots().has("issue_tracker"));
    const Value tracker = blankDocument(*findTemplate("issue_tracker_full"));
    const Address r1 = Address::item(0, own, 0);
    struct Case {
        const char* name;
        std::function<void()> act;
    };
    const Case cases[] = {
        {"setRecordLinks on another slot", [&] { store.setRecordLinks(SlotKey::Requirements, r1, {"b"}); }},
        {"updateSlotDocument", [&] { store.updateSlotDocument(SlotKey::Requirements, tracker); }},
        {"addSlotDocument over a kept entry", [&] { store.addSlotDocument(SlotKey::IssueTracker, tracker); }},
        {"addGroup in the active slot", [&] { store.addGroup(); }},
    };
    store.selectActiveSlot(SlotKey::BasicDesign);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DocumentState before = store.state();
        c.act();
        const DocumentState after = store.state();
        ASSERT_FALSE(after.workspace.sameContent(before.workspace));
        store.undo();
        EXPECT_TRUE(same(store.state().workspace, before.workspace));
        EXPECT_EQ(store.state().selection, before.selection);
        store.redo();
        EXPECT_TRUE(same(store.state().workspace, after.workspace));
        store.undo();
    }
    // Undoing the slot's new document brings its unreadable entry back, to be written on save.
    store.addSlotDocument(SlotKey::IssueTracker, tracker);
    EXPECT_FALSE(store.state().keptSlots().has("issue_tracker"));
    store.undo();
    EXPECT_TRUE(store.state().keptSlots().has("issue_tracker"));
    EXPECT_EQ(store.state().activeSlot(), SlotKey::BasicDesign);
    EXPECT_FALSE(store.state().dirty());
}

// Undo goes back to where the change was made: the slot it was made in and its selection, even
// after the user moved on to another slot.
TEST_F(History, UndoReturnsToTheSlotAndSelectionOfTheStep) {
    store.newProject();
    store.addGroup();
    store.addItem(Address::group(0));
    store.selectActiveSlot(SlotKey::BasicDesign);
    store.undo();
    EXPECT_EQ(store.state().activeSlot(), SlotKey::Requirements);
    EXPECT_EQ(store.state().selection, Address::group(0));
    EXPECT_TRUE(groupItems(documentGroups(store.state().document())[0]).empty());
    store.redo();
    EXPECT_EQ(store.state().selection, Address::item(0, own, 0));
}

TEST_F(History, ARemovedGroupComesBackWithItsRidsAndNumbers) {
    load();
    const Value group = documentGroups(store.state().document())[0];
    store.removeGroup(Address::group(0));
    EXPECT_EQ(name(Address::item(0, own, 0)), "b1");
    store.undo();
    const Value& back = documentGroups(store.state().document())[0];
    EXPECT_TRUE(same(back, group));
    EXPECT_EQ(itemRid(groupItems(back)[1]), itemRid(groupItems(group)[1]));
    EXPECT_EQ(groupItems(back)[1]["no"].str(), "1-2");
}

TEST_F(History, ConsecutiveEditsOfOneFieldMergeIntoOneStep) {
    const Address a2 = Address::item(0, own, 1);
    const auto rename = [&](const char* text, const char* key) {
        store.updateTable(a2, 0, item(a2)["tables"][0].set("table_name", Value(text)), {.mergeKey = key});
    };
    const auto tableName = [&] { return std::string(item(a2)["tables"][0]["table_name"].str()); };
    struct Case {
        const char* name;
        std::function<void()> between;  // what happens between two edits of the same caption
        std::size_t steps;              // undo steps after the second edit
    };
    const Case cases[] = {
        {"nothing", [] {}, 1},
        {"a click elsewhere", [&] { store.select(Address::group(1)); }, 1},
        {"an edit of another caption", [&] { rename("other", "figure caption"); }, 3},
        {"an edit without a key", [&] { store.updateItem(Address::item(1, own, 0), parsed("{}")); }, 3},
        {"a save", [&] { store.markSaved(); }, 2},
        {"an undo and a redo", [&] { store.undo(), store.redo(); }, 2},
        {"the field's editing ended", [&] { store.endMerge(); }, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        load();
        rename("t1", "table name");
        c.between();
        rename("t12", "table name");
        EXPECT_EQ(store.state().undoSteps, c.steps);
        while (store.state().canUndo()) store.undo();
        EXPECT_EQ(tableName(), "t");
    }
    // Once merged, one undo takes the whole run of edits back and one redo brings its end.
    load();
    rename("t1", "table name");
    rename("t12", "table name");
    rename("t123", "table name");
    store.undo();
    EXPECT_EQ(tableName(), "t");
    store.redo();
    EXPECT_EQ(tableName(), "t123");
}

// Escape in a field that stores as it is typed: the run of edits goes, with no step left behind
// and the redo steps untouched; once anything else happened, nothing is taken back.
TEST_F(History, AnOpenRunOfEditsIsTakenBackWhole) {
    const Address a2 = Address::item(0, own, 1);
    const auto rename = [&](const char* text) {
        store.updateTable(a2, 0, item(a2)["tables"][0].set("table_name", Value(text)), {.mergeKey = "table name"});
    };
    load();
    const Value loaded = store.state().document();
    store.updateItem(Address::item(0, own, 0), parsed(R"({"item_name": "x"})"));
    store.undo();
    rename("t1");
    rename("t12");
    EXPECT_FALSE(store.takeBackOpenStep("figure caption"));
    EXPECT_TRUE(store.takeBackOpenStep("table name"));
    EXPECT_TRUE(same(store.state().document(), loaded));
    EXPECT_FALSE(store.state().dirty());
    EXPECT_EQ(store.state().undoSteps, 0u);
    EXPECT_FALSE(store.takeBackOpenStep("table name"));

    struct Case {
        const char* name;
        std::function<void()> between;
    };
    const Case cases[] = {
        {"a save", [&] { store.markSaved(); }},
        {"the field's editing ended", [&] { store.endMerge(); }},
        {"another edit", [&] { store.updateItem(Address::item(1, own, 0), parsed("{}")); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        load();
        rename("t1");
        c.between();
        const Value before = store.state().document();
        EXPECT_FALSE(store.takeBackOpenStep("table name"));
        EXPECT_TRUE(same(store.state().document(), before));
    }
}

// A document-level patch that sets keys to values equal to the ones they hold is no change, however
// the values were built: no step, no unsaved mark.
TEST_F(History, APatchOfEqualValuesIsNoChange) {
    load();
    store.patchDocument({{"report_title", Value("題")}, {"export_layout", parsed(R"({"paper_size": "a4"})")}});
    store.markSaved();
    const Value saved = store.state().document();
    const std::size_t steps = store.state().undoSteps;
    store.patchDocument({{"report_title", Value("題")}, {"export_layout", parsed(R"({"paper_size": "a4"})")}});
    EXPECT_TRUE(same(store.state().document(), saved));
    EXPECT_FALSE(store.state().dirty());
    EXPECT_EQ(store.state().undoSteps, steps);
    store.patchDocument({{"report_title", Value("題2")}});
    EXPECT_TRUE(store.state().dirty());
}

TEST_F(History, TheDirtyMarkIsWhetherTheWorkspaceIsTheSavedOne) {
    load();
    const auto rename = [&](const char* text) {
        store.updateItem(Address::item(1, own, 0), item(Address::item(1, own, 0)).set("item_name", Value(text)));
    };
    rename("x");
    EXPECT_TRUE(store.state().dirty());
    store.undo();
    EXPECT_FALSE(store.state().dirty()) << "back to what was loaded";
    store.redo();
    EXPECT_TRUE(store.state().dirty());
    store.markSaved();
    EXPECT_FALSE(store.state().dirty());
    store.undo();
    EXPECT_TRUE(store.state().dirty()) << "before the save";
    store.redo();
    EXPECT_FALSE(store.state().dirty()) << "what was saved";
    // A save of a workspace the store has moved on from marks the one written.
    const Workspace written = store.state().workspace;
    rename("y");
    store.markSaved(written, "elsewhere.mld");
    EXPECT_TRUE(store.state().dirty());
    EXPECT_EQ(store.state().filePath, "elsewhere.mld");
    store.undo();
    EXPECT_FALSE(store.state().dirty());
    // Undo never touches the file path.
    EXPECT_EQ(store.state().filePath, "elsewhere.mld");
}

TEST_F(History, LoadNewAndCloseStartAFreshHistoryAndDropTheMenu) {
    const std::function<void()> starts[] = {
        [&] { load(); },
        [&] { store.newDocument(*findTemplate("work_procedure")); },
        [&] { store.newProject(); },
        [&] { store.loadProjectParsed(parsed(R"({"schema": "orvikquild.project", "documents": {}})"), std::nullopt); },
        [&] { store.closeDocument(); },
    };
    for (const auto& start : starts) {
        load();
        store.addGroup();
        store.addGroup();
        store.undo();
        ASSERT_TRUE(store.state().canUndo() && store.state().canRedo());
        ui.openContextMenu({10, 20, Address::item(0, own, 2)});
        start();
        EXPECT_FALSE(ui.state().contextMenu) << "a menu on the replaced document stays open";
        EXPECT_FALSE(store.state().canUndo());
        EXPECT_FALSE(store.state().canRedo());
        EXPECT_FALSE(store.state().dirty());
        const DocumentState fresh = store.state();
        store.undo();
        store.redo();
        EXPECT_TRUE(sameState(store.state(), fresh));
    }
    // A load that fails keeps what was open, its history included.
    load();
    store.addGroup();
    ASSERT_FALSE(store.loadParsed(parsed(R"({"template_id": "nope"})"), "x.mld").ok());
    EXPECT_TRUE(store.state().canUndo());
}

// Every change of the separator renumbers every item: on a large document the history keeps the
// newest steps whose copies fit, not five hundred copies of the whole document.
TEST_F(History, RenumberingStepsOnALargeDocumentAreKeptOnlyAsFarAsTheirCopiesFit) {
    constexpr std::size_t kItems = 60000;
    std::string items;
    for (std::size_t i = 0; i < kItems; ++i) items += i ? R"(,{"item_name": "x"})" : R"({"item_name": "x"})";
    ASSERT_TRUE(store.loadParsed(parsed(R"({"template_id": "basic_design", "groups": [
        {"major_category": "A", "no_format": "category-seq", "items": [)" + items + "]}]}"), std::nullopt).ok());
    const std::size_t steps = DocumentStore::kMaxHeldItems / kItems;
    for (std::size_t i = 0; i < steps + 4; ++i) store.setNumberingSeparator(i % 2 ? "-" : ".");
    EXPECT_GE(store.state().undoSteps, steps - 1);
    EXPECT_LE(store.state().undoSteps, steps);
    // What is kept still goes back step by step, and redo brings it all again.
    const DocumentState newest = store.state();
    while (store.state().canUndo()) store.undo();
    EXPECT_FALSE(same(store.state().document(), newest.document()));
    while (store.state().canRedo()) store.redo();
    EXPECT_TRUE(same(store.state().document(), newest.document()));
    // A document of a few items keeps its five hundred steps.
    load();
    for (int i = 0; i < 505; ++i) store.setNumberingSeparator(i % 2 ? "-" : ".");
    EXPECT_EQ(store.state().undoSteps, DocumentStore::kMaxUndoSteps);
}

TEST_F(History, ANewEditDropsWhatCouldBeRedone) {
    load();
    store.addGroup();
    store.addGroup();
    store.undo();
    EXPECT_TRUE(store.state().canRedo());
    store.select(Address::group(0));  // moving around keeps it
    EXPECT_TRUE(store.state().canRedo());
    store.removeGroup(Address::group(0));
    EXPECT_FALSE(store.state().canRedo());
    EXPECT_EQ(store.state().undoSteps, 2u);
}

TEST_F(History, AtMostTheLastFiveHundredStepsAreKept) {
    load();
    const Address b1 = Address::item(1, own, 0);
    for (int i = 1; i <= 505; ++i) store.updateItem(b1, item(b1).set("item_name", Value(std::to_string(i))));
    EXPECT_EQ(store.state().undoSteps, DocumentStore::kMaxUndoSteps);
    while (store.state().canUndo()) store.undo();
    EXPECT_EQ(name(b1), "5") << "the oldest steps are forgotten";
    EXPECT_TRUE(store.state().dirty());
    EXPECT_EQ(store.state().redoSteps, 500u);
}

// Undo and redo change the document and the selection, nothing in the view state: an open dialog
// or view stays as it is.
TEST_F(History, UndoLeavesTheViewStateAlone) {
    load();
    store.addGroup();
    ui.openDialog({DialogKind::GroupEdit, Address::group(0)});
    ui.setLinkEditorOpen(true);
    const UiState open = ui.state();
    store.undo();
    EXPECT_EQ(ui.state(), open);
    store.redo();
    EXPECT_EQ(ui.state(), open);
}
