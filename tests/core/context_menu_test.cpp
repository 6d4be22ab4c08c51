/*
 * Checks which context-menu entries each right-click target gets under each built-in template, and
 * what running an entry through the stores does. The first test calls contextMenuEntries directly
 * with a request, a parsed document and a catalogue template, and compares the result through a
 * one-line text form. The fixture tests load the same two-group document into a DocumentStore
 * bound to a UiStore. They then go through run, which opens the menu before running the entry, and
 * check either the dialog request left in the UI state or the changed document.
 */
#include "core/navigation/context_menu.h"

#include <gtest/gtest.h>

#include "core/catalogue/catalogue.h"
#include "core/outline/document_outline.h"
#include "json_fixture.h"

namespace quild {
namespace {

using fixtures::json;

// "グループ編集…|複製|…|---|削除!": labels in order, "---" for a separator, "!" for the danger style.
std::string menuText(const std::vector<MenuEntry>& entries) {
    // A separator is a flag on the entry that follows it, not an entry of its own, so it shows as
    // "---|" just before that entry's label.
    std::string text;
    for (const MenuEntry& e : entries) {
        if (!text.empty()) text += '|';
        if (e.separatorBefore) text += "---|";
        text += std::string(e.label) + (e.danger ? "!" : "");
    }
    return text;
}

// Group 0 holds two items and a child group with two items; group 1 one item.
constexpr const char* kDocument = R"({"groups":[
    {"major_category":"A","items":[{"title":"a0"},{"title":"a1"}],
     "children":[{"major_category":"A1","items":[{"title":"c0"},{"title":"c1"}]}]},
    {"major_category":"B","items":[{"title":"b0"}]}]})";

// Only requirements_doc, basic_design and detail_design offer "子グループを追加…" on a group; a child
// group never offers it, and only items get "別の場所へ移動…".
TEST(ContextMenu, EntriesPerTarget) {
    constexpr const char* kGroup3 = "グループ編集…|子グループを追加…|複製|上へ移動|下へ移動|---|削除!";
    constexpr const char* kGroup2 = "グループ編集…|複製|上へ移動|下へ移動|---|削除!";
    constexpr const char* kChild = "子グループ編集…|複製|上へ移動|下へ移動|---|削除!";
    constexpr const char* kItem = "詳細編集…|別の場所へ移動…|複製|上へ移動|下へ移動|---|削除!";
    struct Case {
        const char* templ;
        ContextMenuRequest request;
        const char* expected;
    };
    // Each address that yields "" points past the fixture document: there are only groups 0 and 1,
    // group 1 has no children and one item, and child 0 of group 0 has items 0 and 1.
    const Case cases[] = {
        {"requirements_doc", {10, 20, Address::group(0)}, kGroup3},
        {"basic_design", {0, 0, Address::group(1)}, kGroup3},
        {"detail_design", {0, 0, Address::group(1)}, kGroup3},
        {"work_procedure", {0, 0, Address::group(0)}, kGroup2},
        {"issue_tracker_simple", {0, 0, Address::group(0)}, kGroup2},
        {"issue_tracker_full", {0, 0, Address::group(0)}, kGroup2},
        {"work_procedure", {0, 0, Address::child(0, 0)}, kChild},
        {"basic_design", {0, 0, Address::item(0, std::nullopt, 1)}, kItem},
        {"basic_design", {0, 0, Address::item(0, 0, 1)}, kItem},
        // A request left over from another document shows nothing.
        {"basic_design", {0, 0, Address::group(2)}, ""},
        {"basic_design", {0, 0, Address::child(1, 0)}, ""},
        {"basic_design", {0, 0, Address::item(0, 0, 2)}, ""},
        {"basic_design", {0, 0, Address::item(1, std::nullopt, 1)}, ""},
        {"basic_design", {0, 0, std::nullopt}, ""},
    };
    const Value document = json(kDocument);
    for (const Case& c : cases) {
        // The target is printed as its enum's integer, so a failure names the template and the
        // kind of target.
        SCOPED_TRACE(std::string(c.templ) + " " + std::to_string(int(c.request.target())));
        // The template pointer is dereferenced unchecked, so every id in the cases must be in the
        // catalogue.
        const auto entries = contextMenuEntries(c.request, document, *findTemplate(c.templ));
        EXPECT_EQ(menuText(entries), c.expected);
    }
    const auto item =
        contextMenuEntries({0, 0, Address::item(0, std::nullopt, 0)}, document, *findTemplate("basic_design"));
    // Six entries: the separator before "削除" is a flag, so index 1 is the move entry and index 5
    // the delete entry.
    ASSERT_EQ(item.size(), 6u);
    EXPECT_EQ(item[1].icon, MenuIcon::FolderArrow);
    EXPECT_EQ(item[5].icon, MenuIcon::Trash);
}

// ui is declared before documents because documents is built with a reference to it, and members
// are initialised in declaration order.
struct MenuStores : ::testing::Test {
    UiStore ui;
    DocumentStore documents{ui};

    void SetUp() override {
        // Sets template_id so that the store uses basic_design, which is a template with child
        // groups.
        ASSERT_TRUE(documents.loadParsed(json(kDocument).set("template_id", Value("basic_design")), std::nullopt).ok());
    }
    // Right-clicks a record (as the views do, selecting it first) and runs the entry.
    void run(MenuCommand command, ContextMenuRequest request) {
        // The menu is opened first, as the views do, so the closed-menu check afterwards shows
        // that running the entry cleared it.
        ui.openContextMenu(request);
        runContextMenuEntry(command, request, documents, ui);
        EXPECT_FALSE(ui.state().contextMenu);
    }
    std::string title(std::size_t gi, std::optional<std::size_t> ci, std::size_t ii) {
        const Value* item = itemAt(documents.state().document(), Address::item(gi, ci, ii));
        // "-" stands for an absent item, so concatenated titles also show how many items are left.
        return item ? std::string((*item)["title"].str()) : std::string("-");
    }
};

TEST_F(MenuStores, DialogEntriesOpenTheirDialog) {
    struct Case {
        MenuCommand command;
        ContextMenuRequest request;
        DialogRequest dialog;
    };
    const Case cases[] = {
        {MenuCommand::Edit, {0, 0, Address::group(1)}, {DialogKind::GroupEdit, Address::group(1)}},
        {MenuCommand::AddChildGroup, {0, 0, Address::group(1)}, {DialogKind::ChildAdd, Address::group(1)}},
        {MenuCommand::Edit, {0, 0, Address::child(0, 0)}, {DialogKind::ChildEdit, Address::child(0, 0)}},
        {MenuCommand::Edit, {0, 0, Address::item(0, 0, 1)}, {DialogKind::ItemEdit, Address::item(0, 0, 1)}},
        {MenuCommand::MoveElsewhere, {0, 0, Address::item(0, 0, 1)}, {DialogKind::ItemMove, Address::item(0, 0, 1)}},
        {MenuCommand::MoveElsewhere,
         {0, 0, Address::item(1, std::nullopt, 0)},
         {DialogKind::ItemMove, Address::item(1, std::nullopt, 0)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(dialogKindName(c.dialog.kind)));
        // Clearing the dialog before each case keeps an earlier case's dialog from satisfying this
        // one.
        ui.closeDialog();
        run(c.command, c.request);
        ASSERT_TRUE(ui.state().dialog);
        EXPECT_EQ(*ui.state().dialog, c.dialog);
    }
    // The dialog gets the item the request names, in its own container, whatever is selected.
    documents.select(Address::child(0, 0));
    run(MenuCommand::MoveElsewhere, {0, 0, Address::item(0, std::nullopt, 1)});
    EXPECT_EQ(*ui.state().dialog, (DialogRequest{DialogKind::ItemMove, Address::item(0, std::nullopt, 1)}));
}

TEST_F(MenuStores, StoreEntriesChangeTheDocument) {
    const Value original = documents.state().document();
    // Moving the first group up is a no-op: the document is unchanged and not marked dirty.
    run(MenuCommand::MoveUp, {0, 0, Address::group(0)});
    EXPECT_TRUE(same(documents.state().document(), original));
    EXPECT_FALSE(documents.state().dirty());

    run(MenuCommand::MoveDown, {0, 0, Address::group(0)});
    EXPECT_EQ(groupLabel(documentGroups(documents.state().document())[1], *documents.state().templ()), "A");
    // Moving group 1 up restores the order A, B, so the later child and item addresses again point
    // into group A.
    run(MenuCommand::MoveUp, {0, 0, Address::group(1)});
    run(MenuCommand::Duplicate, {0, 0, Address::child(0, 0)});
    EXPECT_EQ(groupChildren(documentGroups(documents.state().document())[0]).size(), 2u);
    run(MenuCommand::Remove, {0, 0, Address::child(0, 1)});
    EXPECT_EQ(groupChildren(documentGroups(documents.state().document())[0]).size(), 1u);

    // Item entries act on the item the request names, in its container, whatever is selected.
    documents.select(Address::group(1));
    // Items in child 0 start as c0, c1; after MoveDown they are c1, c0, and duplicating index 1
    // appends a copy, giving c1, c0, c0.
    run(MenuCommand::MoveDown, {0, 0, Address::item(0, 0, 0)});
    EXPECT_EQ(title(0, 0, 0) + title(0, 0, 1), "c1c0");
    run(MenuCommand::Duplicate, {0, 0, Address::item(0, 0, 1)});
    EXPECT_EQ(title(0, 0, 2), "c0");
    // Removing index 0 leaves c0, c0, and index 2 is then absent, which prints "-". Group A's
    // direct item a0 is untouched.
    run(MenuCommand::Remove, {0, 0, Address::item(0, 0, 0)});
    EXPECT_EQ(title(0, 0, 0) + title(0, 0, 1) + title(0, 0, 2), "c0c0-");
    EXPECT_EQ(title(0, std::nullopt, 0), "a0");
    run(MenuCommand::Remove, {0, 0, Address::group(1)});
    EXPECT_EQ(documentGroups(documents.state().document()).size(), 1u);
}

}  // namespace
}  // namespace quild
