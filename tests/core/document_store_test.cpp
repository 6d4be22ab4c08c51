/*
 * Tests DocumentStore, which holds the open document or project, its selection, dirty mark and
 * undo history, and drives a UiStore for dialogs and full-pane views. Each test gets a fresh
 * Fixture, loads a design document or a project, runs store actions and checks the resulting
 * state, selection and the number of notifications the fixture's subscriber received. Table-driven
 * tests reset the store before each case, because every case depends on starting from the same
 * state. Documents are Values compared by identity with same, so several checks also prove that an
 * edit shares the parts it left untouched.
 */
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

// Unwraps the parse result with value(), so it assumes valid JSON text; every literal passed in
// these tests is valid.
Value parsed(std::string_view text) { return json::parse(text).value(); }

// A design document: group 0 has three items and one child group with one item; group 1 is empty.
constexpr const char* kDesign = R"({"template_id": "basic_design", "groups": [
    {"major_category": "A", "no_format": "category-seq",
     "items": [{"item_name": "a1"}, {"item_name": "a2"}, {"item_name": "a3"}],
     "children": [{"major_category": "A1", "no_format": "category-seq", "items": [{"item_name": "c1"}]}]},
    {"major_category": "B", "no_format": "category-seq", "items": []}]})";

// Members are initialized in declaration order: ui exists before store is built on it, and store
// exists before sub subscribes to it.
struct Fixture : ::testing::Test {
    UiStore ui;
    DocumentStore store{ui};
    // Incremented once per notification from store; tests compare it before and after an action to
    // count notifications.
    int notifications = 0;
    Subscription sub = store.subscribe([this](const DocumentState&, const DocumentState&) { ++notifications; });

    // ASSERT_TRUE inside a void helper only returns from the helper, so a failed load still lets
    // the calling test run on.
    void loadDesign() { ASSERT_TRUE(store.loadParsed(parsed(kDesign), "design.mld").ok()); }

    // Reaches top-level items only; items of child groups are read through groupChildren instead.
    const Value& item(std::size_t g, std::size_t i) { return documentGroups(store.state().document())[g]["items"][i]; }

    // Every document change in a project is written to the active slot as well.
    void expectActiveSlotInStep() {
        const DocumentState& s = store.state();
        ASSERT_TRUE(s.activeSlot());
        // Compares by identity, so the slot must hold the very same document Value, not an equal
        // copy.
        EXPECT_TRUE(same(projectSlotDocument(s.project(), slotKeyName(*s.activeSlot())), s.document()));
    }
};

}  // namespace

// A document without groups starts with an empty selection; one with groups selects group 0. The
// path is kept, the document counts as saved, and the template is found from template_id.
TEST_F(Fixture, LoadingSelectsTheFirstGroupOnlyWhenThereIsOne) {
    ASSERT_TRUE(store.loadParsed(parsed(R"({"template_id": "basic_design"})"), std::nullopt).ok());
    EXPECT_EQ(store.state().selection, Selection{});
    loadDesign();
    EXPECT_EQ(store.state().selection, Address::group(0));
    EXPECT_EQ(store.state().filePath, "design.mld");
    EXPECT_FALSE(store.state().dirty());
    EXPECT_EQ(store.state().templ(), findTemplate("basic_design"));
}

// An imported document replaces the loaded one in one notification, has no path and no undo
// history, and is dirty until markSaved because it differs from its template's blank document.
TEST_F(Fixture, AnImportedDocumentStartsAfreshAndShowsAsUnsaved) {
    loadDesign();
    const int before = notifications;
    const Value imported = parsed(kDesign);
    store.newImportedDocument(imported);
    EXPECT_EQ(notifications, before + 1);
    EXPECT_TRUE(same(store.state().document(), imported));
    EXPECT_EQ(store.state().filePath, std::nullopt);
    EXPECT_TRUE(store.state().dirty());  // against the blank document of its template
    EXPECT_FALSE(store.state().canUndo());
    EXPECT_EQ(store.state().selection, Address::group(0));
    store.markSaved();
    EXPECT_FALSE(store.state().dirty());
}

// An unknown template_id fails with MissingTemplate, keeps the previous path and sends no
// notification.
TEST_F(Fixture, AFailedLoadLeavesTheStoreAlone) {
    loadDesign();
    int before = notifications;
    auto r = store.loadParsed(parsed(R"({"template_id": "nope"})"), "x.mld");
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().kind, ErrorKind::MissingTemplate);
    EXPECT_EQ(store.state().filePath, "design.mld");
    EXPECT_EQ(notifications, before);
}

TEST_F(Fixture, CommitRulesAlwaysVersusOnChange) {
    loadDesign();
    Value original = store.state().document();
    // A child selection is chosen so that the refused removal below has a visible selection to
    // replace.
    store.select(Address::child(0, 0));
    // "on change": a refused swap changes nothing at all.
    int before = notifications;
    // Group 0 has no place above it, so the swap is refused.
    store.moveGroup(Address::group(0), -1);
    EXPECT_EQ(notifications, before);
    EXPECT_EQ(store.state().selection, Address::child(0, 0));
    EXPECT_FALSE(store.state().dirty());
    // "always": a refused removal still installs its selection, in one notification.
    store.removeGroup(Address::group(99));
    EXPECT_EQ(store.state().selection, Selection{});
    EXPECT_EQ(notifications, before + 1);
    // A document that did not change is no unsaved change: the dirty mark is whether the document
    // differs from what was loaded or saved.
    store.updateItem(Address::item(0, std::nullopt, 99), parsed(R"({"item_name": "x"})"));
    EXPECT_TRUE(same(store.state().document(), original));
    EXPECT_FALSE(store.state().dirty());
}

TEST_F(Fixture, SelectionAfterStructuralActions) {
    loadDesign();
    // A null no_format is stored as an empty string.
    store.addGroup(parsed(R"({"major_category": "C", "no_format": null})"));
    EXPECT_EQ(store.state().selection, Address::group(2));
    EXPECT_EQ(documentGroups(store.state().document())[2]["no_format"].str(), "");

    store.select(Address::child(0, 0));
    // The new item lands after c1 in child group 0 and is selected at index 1.
    store.addItem(Address::child(0, 0), parsed(R"({"item_name": "c2"})"));
    EXPECT_EQ(store.state().selection, Address::item(0, 0, 1));
    EXPECT_EQ(groupChildren(documentGroups(store.state().document())[0])[0]["items"][1]["item_name"].str(), "c2");

    // Removing a child group selects its parent group.
    store.removeChildGroup(Address::child(0, 0));
    EXPECT_EQ(store.state().selection, Address::group(0));

    // The target index counts positions before the item is taken out: with three items, 3 means
    // after a3, and once a1 leaves its own spot it sits at index 2.
    store.relocateItem(Address::item(0, std::nullopt, 0), Address::group(0), 3);  // first of three to the end
    EXPECT_EQ(store.state().selection, Address::item(0, std::nullopt, 2));
    EXPECT_EQ(item(0, 2)["item_name"].str(), "a1");

    // The copy is inserted right after the original and selected; removing it then clears the
    // selection.
    store.duplicateGroup(Address::group(0));
    EXPECT_EQ(store.state().selection, Address::group(1));
    store.removeGroup(Address::group(1));
    EXPECT_EQ(store.state().selection, Selection{});
}

TEST_F(Fixture, RelocateAcrossContainersClampsTheSelection) {
    loadDesign();
    // Group 1 is empty, so the target index 5 is clamped to 0 for both the item and the selection.
    store.relocateItem(Address::item(0, std::nullopt, 1), Address::group(1), 5);
    EXPECT_EQ(store.state().selection, Address::item(1, std::nullopt, 0));
    EXPECT_EQ(item(1, 0)["item_name"].str(), "a2");
}

// A gesture that changes both stores installs both states before either store tells anyone, so
// no observer of one sees the other half-changed; each store tells its observers once.
TEST_F(Fixture, AGestureReachesBothStoresBeforeAnyObserverHears) {
    // A project's requirements slot gets one group with one item, so the item address used by the
    // gestures exists.
    store.newProject();
    store.addGroup();
    store.addItem(Address::group(0));
    std::vector<std::string> heard;
    // Each observer reads the other store when it hears, recording whether that store had already
    // changed.
    Subscription documentSide = store.subscribe([&](const DocumentState&, const DocumentState&) {
        heard.push_back(std::string("document, dialog ") + (ui.state().dialog ? "open" : "closed"));
    });
    Subscription uiSide = ui.subscribe([&](const UiState&, const UiState&) {
        heard.push_back("ui, slot " + std::string(slotKeyName(*store.state().activeSlot())));
    });
    struct Case {
        const char* name;
        std::function<void()> gesture;
    };
    const Address item = Address::item(0, std::nullopt, 0);
    // Every gesture changes the document store and closes the dialog; the order of the two heard
    // entries shows both stores were installed first.
    const Case cases[] = {
        {"dialog apply", [&] { store.updateItem(item, Value::emptyObject(), {.ui = {.closeDialog = true}}); }},
        {"switching the slot", [&] { store.selectActiveSlot(SlotKey::BasicDesign); }},
        {"a jump to a record", [&] {
             store.navigateToRecord(SlotKey::Requirements, item, {.ui = {.closeDialog = true}});
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The dialog is reopened before each case so its closing is observable again.
        ui.openDialog({DialogKind::ItemEdit, item});
        heard.clear();
        c.gesture();
        const std::string slot(slotKeyName(*store.state().activeSlot()));
        // Exactly one notification from each store, document first, and each already sees the
        // other's new state.
        EXPECT_EQ(heard, (std::vector<std::string>{"document, dialog closed", "ui, slot " + slot}));
    }
}

// An action that cannot run changes nothing, but the gesture it came with still has its view
// effect: the dialog that asked for it closes, as it would have after the change.
TEST_F(Fixture, ARefusedActionStillClosesTheDialogThatAskedForIt) {
    const Gesture closing{.ui = {.closeDialog = true}};
    const Address item = Address::item(0, std::nullopt, 0);
    // A blank issue tracker document built from its template, used as the replacement in the
    // empty-slot case.
    const Value tracker = blankDocument(*findTemplate("issue_tracker_full"));
    struct Case {
        const char* name;
        bool inProject;  // a project of one empty requirements document, else nothing open
        std::function<void()> action;
    };
    // Each action is refused: either nothing is open, or it names a position or slot that does not
    // exist in a project whose only document is an empty requirements document.
    const Case cases[] = {
        {"item edit, nothing open", false, [&] { store.updateItem(item, Value::emptyObject(), closing); }},
        {"item move, nothing open", false, [&] { store.relocateItem(item, Address::group(0), 0, closing); }},
        {"group edit, nothing open", false, [&] { store.updateGroup(Address::group(0), Value::emptyObject(), closing); }},
        {"group removal, nothing open", false, [&] { store.removeGroup(Address::group(0), closing); }},
        {"child group added, nothing open", false, [&] { store.addChildGroup(Address::group(0), Value(), closing); }},
        {"document info, nothing open", false, [&] { store.patchDocument({{"report_title", Value("x")}}, ".", closing); }},
        {"table added, nothing open", false, [&] { store.addTable(item, Value(), closing); }},
        {"child group moved, given a group", true, [&] { store.moveChildGroup(Address::group(0), 1, closing); }},
        {"item duplicated, given a group", true, [&] { store.duplicateItem(Address::group(0), closing); }},
        {"jump into an empty slot", true, [&] { store.navigateToRecord(SlotKey::IssueTracker, item, closing); }},
        {"an empty slot's document replaced", true, [&] { store.updateSlotDocument(SlotKey::IssueTracker, tracker, closing); }},
        {"an empty slot shown", true, [&] { store.selectActiveSlot(SlotKey::IssueTracker, closing); }},
        {"links on a missing item", true, [&] { store.setRecordLinks(SlotKey::Requirements, item, {"r-1"}, closing); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Reloads or closes before every case, since a previous case may have left the dialog or
        // state changed.
        if (c.inProject)
            store.loadProjectParsed(parsed(R"({"schema": "orvikquild.project",
                "documents": {"requirements": {"template_id": "requirements_doc"}}})"), std::nullopt);
        else
            store.closeDocument();
        ui.openDialog({DialogKind::ItemEdit, item});
        // Copied so sameState can compare the whole state after the action.
        const DocumentState before = store.state();
        const int heard = notifications;
        c.action();
        // The dialog closes although the state is unchanged and no notification was sent.
        EXPECT_FALSE(ui.state().dialog);
        EXPECT_TRUE(sameState(store.state(), before));
        EXPECT_EQ(notifications, heard);
    }
}

TEST_F(Fixture, PatchDocumentSetsAndRemovesTopLevelKeys) {
    loadDesign();
    // A Value sets the key and std::nullopt removes it.
    store.patchDocument({{"report_title", Value("報告")}, {"table_no_format", std::nullopt}});
    EXPECT_EQ(store.state().document()["report_title"].str(), "報告");
    EXPECT_FALSE(store.state().document().has("table_no_format"));
    EXPECT_TRUE(store.state().dirty());
}

// Starting a project opens the requirements slot and closes the link editor and impact view,
// leaving the incomplete view open.
TEST_F(Fixture, ProjectKeepsTheActiveSlotInStepWithTheDocument) {
    ui.setLinkEditorOpen(true);
    ui.setImpactViewOpen(true);
    ui.setIncompleteViewOpen(true);
    store.newProject();
    EXPECT_EQ(store.state().activeSlot(), SlotKey::Requirements);
    EXPECT_FALSE(ui.state().linkEditorOpen);
    EXPECT_FALSE(ui.state().impactViewOpen);
    EXPECT_TRUE(ui.state().incompleteViewOpen);  // stays as it was

    store.addGroup();
    store.addItem(Address::group(0));
    // Changing the numbering separator is a document edit, so it too reaches the active slot.
    store.setNumberingSeparator(".");
    expectActiveSlotInStep();
    EXPECT_TRUE(store.state().dirty());

    ui.openDialog({DialogKind::Help});
    // Selecting the slot that is already active sends nothing and leaves the dialog open;
    // selecting another one closes it.
    store.selectActiveSlot(SlotKey::Requirements);  // already active: nothing happens
    EXPECT_TRUE(ui.state().dialog);
    store.selectActiveSlot(SlotKey::BasicDesign);
    EXPECT_FALSE(ui.state().dialog);
    EXPECT_EQ(store.state().templ(), findTemplate("basic_design"));
    expectActiveSlotInStep();
}

// Links set on a slot other than the active one change only that slot's document, yet still mark
// the project dirty.
TEST_F(Fixture, RecordLinksOnAnotherSlot) {
    store.newProject();
    store.addGroup();
    store.addItem(Address::group(0));
    // Marked saved here so that the dirty mark checked below comes from setRecordLinks alone.
    store.markSaved();
    store.selectActiveSlot(SlotKey::BasicDesign);
    Value active = store.state().document();

    store.setRecordLinks(SlotKey::Requirements, Address::item(0, std::nullopt, 0), {"r-1", "r-2"});
    EXPECT_TRUE(store.state().dirty());
    EXPECT_TRUE(same(store.state().document(), active));
    const Value& req = projectSlotDocument(store.state().project(), "requirements");
    EXPECT_EQ(req["groups"][0]["items"][0]["links"], parsed(R"(["r-1", "r-2"])"));

    // An empty list removes the links key instead of storing an empty array.
    store.setRecordLinks(SlotKey::Requirements, Address::item(0, std::nullopt, 0), {});
    EXPECT_FALSE(projectSlotDocument(store.state().project(), "requirements")["groups"][0]["items"][0].has("links"));
    Value before = store.state().project();
    // There is no item 7, so the project Value stays identical.
    store.setRecordLinks(SlotKey::Requirements, Address::item(0, std::nullopt, 7), {"x"});  // no such item
    EXPECT_TRUE(same(store.state().project(), before));
}

// Navigating switches the slot and installs the given address even if it does not exist; without a
// closing gesture the open dialog stays.
TEST_F(Fixture, NavigateClosesTheFullPaneViewsButKeepsTheDialog) {
    store.newProject();
    ui.setLinkEditorOpen(true);
    ui.setIncompleteViewOpen(true);
    ui.openDialog({DialogKind::Labels});
    store.navigateToRecord(SlotKey::DetailDesign, Address::item(4, 1, 9));  // positions need not exist
    EXPECT_EQ(store.state().activeSlot(), SlotKey::DetailDesign);
    EXPECT_EQ(store.state().selection, Address::item(4, 1, 9));
    EXPECT_FALSE(ui.state().linkEditorOpen || ui.state().incompleteViewOpen);
    EXPECT_TRUE(ui.state().dialog);
}

// A project with no documents has no active document and no template.
TEST_F(Fixture, AddSlotDocumentAndUpdateSlotDocument) {
    store.loadProjectParsed(parsed(R"({"schema": "orvikquild.project", "documents": {}})"), "p.mlproj");
    EXPECT_TRUE(store.state().hasProject());
    EXPECT_FALSE(store.state().hasDocument());
    EXPECT_EQ(store.state().templ(), nullptr);

    Value tracker = blankDocument(*findTemplate("issue_tracker_full"));
    // updateSlotDocument only replaces a slot that already holds a document.
    store.updateSlotDocument(SlotKey::IssueTracker, tracker);  // slot empty: nothing
    EXPECT_FALSE(store.state().dirty());

    ui.setIncompleteViewOpen(true);
    // Adding a document fills the slot, makes it active, marks the project dirty and closes the
    // incomplete view.
    store.addSlotDocument(SlotKey::IssueTracker, tracker);
    EXPECT_EQ(store.state().activeSlot(), SlotKey::IssueTracker);
    EXPECT_TRUE(store.state().dirty());
    EXPECT_FALSE(ui.state().incompleteViewOpen);
    expectActiveSlotInStep();
}

// Slot entries that cannot be read, an unknown template or a non-object, are left out of documents
// and kept aside in keptSlots.
TEST_F(Fixture, UnreadableSlotsAreKeptBesideTheProjectUntilADocumentTakesTheirPlace) {
    store.loadProjectParsed(parsed(R"({"schema": "orvikquild.project", "documents": {
        "requirements": {"template_id": "vendor_addon"}, "basic_design": [1]}})"), "p.mlproj");
    // No document for them anywhere the views look.
    EXPECT_FALSE(store.state().hasDocument());
    EXPECT_EQ(store.state().project()["documents"].size(), 0u);
    EXPECT_EQ(store.state().keptSlots().size(), 2u);

    // A document added to a kept slot takes its place there; the other kept slot remains.
    store.addSlotDocument(SlotKey::Requirements, blankDocument(*findTemplate("requirements_doc")));
    EXPECT_FALSE(store.state().keptSlots().has("requirements"));
    EXPECT_TRUE(store.state().keptSlots().has("basic_design"));
    store.addGroup();
    EXPECT_TRUE(store.state().keptSlots().has("basic_design"));  // edits leave them alone

    // The unary plus turns each captureless lambda into a plain function pointer, so both share
    // one type for the initializer list.
    for (auto leave : {+[](DocumentStore& s) { s.newProject(); }, +[](DocumentStore& s) { s.closeDocument(); }}) {
        // The number 3 is an unreadable entry, giving one kept slot before each way of leaving.
        store.loadProjectParsed(parsed(R"({"schema": "orvikquild.project", "documents": {"basic_design": 3}})"), std::nullopt);
        EXPECT_EQ(store.state().keptSlots().size(), 1u);
        leave(store);
        EXPECT_EQ(store.state().keptSlots().size(), 0u);
    }
}

// Closing clears the document and path but leaves the UiStore's open dialog as it is.
TEST_F(Fixture, CloseDocumentLeavesTheUiStoreAlone) {
    loadDesign();
    ui.openDialog({DialogKind::DocInfo});
    store.closeDocument();
    EXPECT_FALSE(store.state().hasDocument());
    EXPECT_FALSE(store.state().filePath);
    EXPECT_TRUE(ui.state().dialog);
}

// With nothing open every action is ignored and no notification is sent.
TEST_F(Fixture, ActionsWithoutADocumentDoNothing) {
    store.addGroup();
    store.addItem(Address::group(0));
    store.patchDocument({{"x", Value(1)}});
    store.setRecordLinks(SlotKey::Requirements, Address::item(0, std::nullopt, 0), {"r"});
    EXPECT_EQ(notifications, 0);
    EXPECT_FALSE(store.state().hasDocument());
}

TEST_F(Fixture, EditsShareFigureDataInsteadOfCopyingIt) {
    // Item x carries a figure whose Base64 data the following edits must share, not copy.
    ASSERT_TRUE(store.loadParsed(parsed(R"({"template_id": "detail_design", "groups": [
        {"no_format": "category-seq", "items": [
          {"item_name": "x", "figures": [{"figure_no": "", "caption": "c", "mime": "image/png", "data": "iVBORw0KGgo="}]},
          {"item_name": "y"}]}]})"), std::nullopt).ok());
    // Its character pointer is kept to compare buffers after the edits.
    std::string_view data = item(0, 0)["figures"][0]["data"].str();
    store.updateItem(Address::item(0, std::nullopt, 1), item(0, 1).set("content", Value("changed")));
    // Moving y up puts x at index 1; the duplicated group is inserted at index 1, so item(1, 1) is
    // x's copy.
    store.moveItem(Address::item(0, std::nullopt, 1), -1);
    store.addTable(Address::item(0, std::nullopt, 0));
    store.duplicateGroup(Address::group(0));
    // Same buffer address, so the figure text was shared through every edit and the duplicate.
    EXPECT_EQ(item(0, 1)["figures"][0]["data"].str().data(), data.data());
    EXPECT_EQ(item(1, 1)["figures"][0]["data"].str().data(), data.data());
}
