/*
 * Drives navigateByKey over a fixed four-group document and checks the outcome for each key. The
 * table covers Next/Previous stepping, Toggle and Close within a segment, which is either the
 * selected child group's items or the group's own items, or else the first child group's. It also
 * covers stale indexes, missing groups and focus states that leave a key unhandled. The second
 * test feeds each outcome into a DocumentStore the way a key handler would. It counts subscription
 * notifications to show that a press which selects nothing notifies no one.
 */
#include "core/navigation/key_navigation.h"
#include "core/store/document_store.h"

#include <gtest/gtest.h>

#include "core/catalogue/catalogue.h"
#include "json_fixture.h"

namespace quild {
namespace {

using fixtures::json;

// Group 0: three own items and a child group with one item. Group 1: items only in its two child
// groups. Group 2: nothing. Group 3: one child group without items.
constexpr const char* kDocument = R"({"template_id":"basic_design","groups":[
    {"major_category":"A","items":[{"item_name":"a0"},{"item_name":"a1"},{"item_name":"a2"}],
     "children":[{"major_category":"A1","items":[{"item_name":"c0"}]}]},
    {"major_category":"B","items":[],"children":[
        {"major_category":"B1","items":[{"item_name":"x0"},{"item_name":"x1"}]},
        {"major_category":"B2","items":[{"item_name":"y0"}]}]},
    {"major_category":"C","items":[]},
    {"major_category":"D","children":[{"major_category":"D1","items":[]}]}]})";

TEST(KeyNavigation, KeyTable) {
    constexpr std::nullopt_t none = std::nullopt;
    using K = NavKey;
    // ignored means the key is not consumed and nothing is selected; stays means it is consumed
    // but the selection is left as it is.
    const NavOutcome ignored{};
    const NavOutcome stays{true, std::nullopt};
    // opens yields an item address, while closes keeps the group and child and clears the item,
    // which is how the open item is closed.
    auto opens = [](std::size_t g, std::optional<std::size_t> c, std::size_t i) {
        return NavOutcome{true, Address::item(g, c, i)};
    };
    auto closes = [](std::size_t g, std::optional<std::size_t> c) {
        return NavOutcome{true, Address{g, c, std::nullopt}};
    };
    // The selection {group, child, item}; a group of none selects nothing.
    auto sel = [](std::optional<std::size_t> g, std::optional<std::size_t> c, std::optional<std::size_t> i) {
        // A default Selection stands for "no group selected", which the table expects to be
        // ignored.
        return g ? Selection(Address{*g, c, i}) : Selection();
    };
    struct Case {
        const char* name;
        Selection selection;
        NavKey key;
        NavOutcome expected;
        // Only the last two cases set the focus; their names tie the first flag to an open dialog
        // or menu and the second to a focused row, bar or field.
        NavFocus focus = {};
    };
    const Case cases[] = {
        {"j opens the first item", sel(0, none, none), K::Next, opens(0, none, 0)},
        {"j steps down", sel(0, none, 1), K::Next, opens(0, none, 2)},
        {"j on the last item stays, and the column does not scroll", sel(0, none, 2), K::Next, stays},
        {"k opens the last item", sel(0, none, none), K::Previous, opens(0, none, 2)},
        {"k steps up", sel(0, none, 1), K::Previous, opens(0, none, 0)},
        {"k on the first item stays", sel(0, none, 0), K::Previous, stays},
        {"j in a child segment", sel(0, 0, none), K::Next, opens(0, 0, 0)},
        {"items only in child groups: j opens the first of the first", sel(1, none, none), K::Next, opens(1, 0, 0)},
        {"items only in child groups: k opens the last of the first", sel(1, none, none), K::Previous, opens(1, 0, 1)},
        {"the selected child group is the segment", sel(1, 1, none), K::Next, opens(1, 1, 0)},
        {"a child index that no longer exists falls back", sel(0, 7, none), K::Next, opens(0, none, 0)},
        {"Space closes the open item", sel(1, 0, 1), K::Toggle, closes(1, 0)},
        {"Space opens the first item, not the one closed", sel(1, 0, none), K::Toggle, opens(1, 0, 0)},
        {"Escape closes the open item", sel(0, none, 2), K::Close, closes(0, none)},
        {"Escape with nothing open is left alone", sel(0, none, none), K::Close, ignored},
        {"a segment without items: j stays", sel(3, none, none), K::Next, stays},
        {"a segment without items: Space stays", sel(3, none, none), K::Toggle, stays},
        {"an item index beyond the segment: k steps onto its last", sel(0, none, 7), K::Previous, opens(0, none, 2)},
        {"an item index beyond the segment: j stays", sel(0, none, 7), K::Next, stays},
        {"a group without segments", sel(2, none, none), K::Next, ignored},
        {"no group selected", sel(none, none, none), K::Next, ignored},
        {"the selected group does not exist", sel(9, none, none), K::Toggle, ignored},
        {"a dialog or the menu is open", sel(0, none, none), K::Next, ignored, {true, false}},
        {"focus on an outline row, an item bar or a text field", sel(0, none, 1), K::Close, ignored, {false, true}},
    };
    const Value document = json(kDocument);
    // navigateByKey takes the template as a pointer; the calls after the loop show that a null
    // template, or an empty Value as the document, makes every key ignored.
    const Value* templ = findTemplate("basic_design");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(navigateByKey(document, templ, c.selection, c.key, c.focus), c.expected);
    }
    // These calls leave out the focus argument, so its default is used.
    EXPECT_EQ(navigateByKey(document, nullptr, Address::group(0), K::Next), ignored);
    EXPECT_EQ(navigateByKey(Value(), templ, Address::group(0), K::Next), ignored);
}

TEST(KeyNavigation, SelectionReachesTheStore) {
    UiStore ui;
    DocumentStore store(ui);
    ASSERT_TRUE(store.loadParsed(json(kDocument), std::nullopt).ok());
    int notifications = 0;
    Subscription sub = store.subscribe([&](const DocumentState&, const DocumentState&) { ++notifications; });
    auto press = [&](NavKey key) {
        const DocumentState& s = store.state();
        // press mirrors a key handler: it works the outcome out from the current state, calls
        // select only when the outcome carries an address, and reports whether the key was
        // consumed.
        const NavOutcome outcome = navigateByKey(s.document(), s.templ(), s.selection, key);
        if (outcome.select) store.select(*outcome.select);
        return outcome.consumed;
    };

    // j in a group whose items all sit in child groups makes the first child group the selected one.
    store.select(Address::group(1));
    // Group 1 has no items of its own, so Next lands on item 0 of child group 0.
    EXPECT_TRUE(press(NavKey::Next));
    EXPECT_EQ(store.state().selection, Address::item(1, 0, 0));
    notifications = 0;
    EXPECT_TRUE(press(NavKey::Next));
    EXPECT_EQ(store.state().selection, Address::item(1, 0, 1));
    // Exactly one notification is expected for a press that moves the item within an already
    // selected segment.
    EXPECT_EQ(notifications, 1);  // the segment is already selected: only the item changes

    // Space toggles: closed, then the first item of the segment opens.
    EXPECT_TRUE(press(NavKey::Toggle));
    // Toggle on an open item leaves Address::child(1, 0): the item is cleared and the child group
    // stays selected.
    EXPECT_EQ(store.state().selection, Address::child(1, 0));
    EXPECT_TRUE(press(NavKey::Toggle));
    EXPECT_EQ(store.state().selection, Address::item(1, 0, 0));

    // A stale child index: the group's own items are the segment, and the child is cleared.
    store.select(Address::child(0, 5));
    // Group 0 has no child 5, so its own three items become the segment; Previous with no item
    // open opens the last one, index 2, and the address no longer carries the child.
    EXPECT_TRUE(press(NavKey::Previous));
    EXPECT_EQ(store.state().selection, Address::item(0, std::nullopt, 2));

    EXPECT_TRUE(press(NavKey::Close));
    EXPECT_EQ(store.state().selection, Address::group(0));
    notifications = 0;
    // Close with nothing open is not consumed and carries no address, so press never calls select
    // and the count stays at zero.
    EXPECT_FALSE(press(NavKey::Close));
    EXPECT_EQ(notifications, 0);
}

}  // namespace
}  // namespace quild
