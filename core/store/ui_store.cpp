/*
 * Implements the view-state store and its helpers. Each mutator copies the current UiState,
 * changes only the fields it owns, and hands the copy to apply, which installs it and notifies
 * observers only when it differs from the state held now. Dialog kinds and their names are
 * translated in both directions through one table. UiEffect::appliedTo computes a next state from
 * flags without installing it, leaving the install to the caller.
 */
#include "core/store/ui_store.h"

#include <array>
#include <utility>

namespace quild {

namespace {

// One table serves both directions, with one entry per DialogKind enumerator; a kind absent from
// it reads as an empty name, and a name absent from it as no kind.
constexpr std::array<std::pair<DialogKind, std::string_view>, 12> kDialogNames = {{
    {DialogKind::GroupAdd, "group-add"},
    {DialogKind::GroupEdit, "group-edit"},
    {DialogKind::ChildAdd, "child-add"},
    {DialogKind::ChildEdit, "child-edit"},
    {DialogKind::ItemEdit, "item-edit"},
    {DialogKind::ItemMove, "item-move"},
    {DialogKind::DocInfo, "doc-info"},
    {DialogKind::Labels, "labels"},
    {DialogKind::Help, "help"},
    {DialogKind::ThemeSettings, "theme-settings"},
    {DialogKind::ProjectAddDoc, "project-add-doc"},
    {DialogKind::ProjectDupDoc, "project-dup-doc"},
}};

}  // namespace

std::string_view dialogKindName(DialogKind kind) {
    for (auto [k, name] : kDialogNames)
        if (k == kind) return name;
    return {};
}

// Matching is exact and case-sensitive: "help" gives DialogKind::Help, while "Help" gives none.
std::optional<DialogKind> dialogKindFromName(std::string_view name) {
    for (auto [k, n] : kDialogNames)
        if (n == name) return k;
    return std::nullopt;
}

// An absent address means the background; an item address gives Item before ci is looked at;
// otherwise a truthy ci gives ChildGroup and anything else Group.
MenuTarget ContextMenuRequest::target() const {
    if (!at) return MenuTarget::Background;
    if (at->isItem()) return MenuTarget::Item;
    return at->ci ? MenuTarget::ChildGroup : MenuTarget::Group;
}

// The closes run before the open, so an effect that both closes and opens the context menu leaves
// the newly requested menu open.
UiState UiEffect::appliedTo(UiState state) const {
    if (closeDialog) state.dialog.reset();
    if (closeContextMenu) state.contextMenu.reset();
    if (closeLinkEditor) state.linkEditorOpen = false;
    if (closeImpactView) state.impactViewOpen = false;
    if (closeIncompleteView) state.incompleteViewOpen = false;
    if (closeMatrixView) state.matrixViewOpen = false;
    if (closeSearchView) state.searchViewOpen = false;
    if (closeCompareView) state.compareViewOpen = false;
    if (openContextMenu) state.contextMenu = openContextMenu;
    return state;
}

// Comparing with the current state turns repeated calls into no-ops: closeDialog with no dialog
// open installs nothing and tells no observer.
void UiStore::apply(UiState next) {
    if (next == state()) return;
    install(std::move(next));
}

void UiStore::openDialog(DialogRequest request) {
    UiState next = state();
    next.dialog = std::move(request);
    // The same single install both sets the dialog and clears the menu, so no observer sees a
    // dialog beside a menu opened before it.
    next.contextMenu.reset();
    apply(std::move(next));
}

void UiStore::closeDialog() {
    UiState next = state();
    next.dialog.reset();
    apply(std::move(next));
}

// An open dialog is left as it is, so a dialog and a context menu can both be set after this call.
void UiStore::openContextMenu(ContextMenuRequest request) {
    UiState next = state();
    next.contextMenu = std::move(request);
    apply(std::move(next));
}

void UiStore::closeContextMenu() {
    UiState next = state();
    next.contextMenu.reset();
    apply(std::move(next));
}

void UiStore::setLinkEditorOpen(bool open) {
    UiState next = state();
    next.linkEditorOpen = open;
    apply(std::move(next));
}

void UiStore::setImpactViewOpen(bool open) {
    UiState next = state();
    next.impactViewOpen = open;
    apply(std::move(next));
}

void UiStore::setSearchViewOpen(bool open) {
    UiState next = state();
    next.searchViewOpen = open;
    apply(std::move(next));
}

void UiStore::setIncompleteViewOpen(bool open) {
    UiState next = state();
    next.incompleteViewOpen = open;
    apply(std::move(next));
}

void UiStore::setMatrixViewOpen(bool open) {
    UiState next = state();
    next.matrixViewOpen = open;
    apply(std::move(next));
}

void UiStore::openCompareView(std::optional<std::string> otherPath) {
    UiState next = state();
    // The search view is not among these and may stay open beside the compare view.
    next.linkEditorOpen = next.impactViewOpen = next.incompleteViewOpen = next.matrixViewOpen = false;
    next.compareViewOpen = true;
    // Replaced even with none, so a path from an earlier compare does not linger into this one.
    next.compareWith = std::move(otherPath);
    apply(std::move(next));
}

void UiStore::closeCompareView() {
    UiState next = state();
    // compareWith is left in place; the next openCompareView overwrites it.
    next.compareViewOpen = false;
    apply(std::move(next));
}

}  // namespace quild
