/*
 * Tests UiStore. Dialog kind names convert both ways. Opening a dialog while a context menu is
 * open closes the menu in the same single notified change. Observers receive the states before and
 * after a change, only when something changed, and stop once their subscription is reset. View
 * flags are set one by one.
 */
#include <gtest/gtest.h>

#include "core/store/ui_store.h"

using namespace quild;

TEST(UiStore, DialogKindsRoundTripTheirNames) {
    // Every listed name must map to a kind whose name is that same string. A name not listed gives
    // an empty result.
    for (const char* name : {"group-add", "group-edit", "child-add", "child-edit", "item-edit", "item-move",
                             "doc-info", "labels", "help", "theme-settings", "project-add-doc",
                             "project-dup-doc"}) {
        auto kind = dialogKindFromName(name);
        ASSERT_TRUE(kind) << name;
        EXPECT_EQ(dialogKindName(*kind), name);
    }
    EXPECT_FALSE(dialogKindFromName("unknown"));
}

TEST(UiStore, OpeningADialogClosesTheContextMenuAndObserversHearOnce) {
    UiStore ui;
    int calls = 0;
    UiState seenBefore, seenAfter;
    Subscription sub = ui.subscribe([&](const UiState& before, const UiState& after) {
        ++calls;
        seenBefore = before;
        seenAfter = after;
    });
    ui.openContextMenu({10, 20, Address::item(0, std::nullopt, 2)});
    ASSERT_TRUE(ui.state().contextMenu);
    EXPECT_EQ(ui.state().contextMenu->target(), MenuTarget::Item);
    ui.openDialog({DialogKind::ItemEdit, Address::item(0, std::nullopt, 2)});
    // There are two changes: opening the menu, then opening the dialog, which also clears the
    // menu.
    EXPECT_EQ(calls, 2);
    EXPECT_TRUE(seenBefore.contextMenu);
    EXPECT_FALSE(seenAfter.contextMenu);
    EXPECT_EQ(seenAfter.dialog->kind, DialogKind::ItemEdit);

    ui.closeContextMenu();  // nothing to close: no notification
    EXPECT_EQ(calls, 2);
    // Resetting the subscription ends it, so the change made by closeDialog is not heard.
    sub.reset();
    ui.closeDialog();
    EXPECT_EQ(calls, 2);  // unsubscribed
    EXPECT_FALSE(ui.state().dialog);
}

TEST(UiStore, ViewFlags) {
    UiStore ui;
    ui.setLinkEditorOpen(true);
    ui.setImpactViewOpen(true);
    ui.setIncompleteViewOpen(true);
    EXPECT_TRUE(ui.state().linkEditorOpen && ui.state().impactViewOpen && ui.state().incompleteViewOpen);
    ui.setImpactViewOpen(false);
    EXPECT_FALSE(ui.state().impactViewOpen);
}
