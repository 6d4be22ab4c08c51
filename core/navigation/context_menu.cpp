/*
 * Builds the right-click entries for a group, child group or item and carries out the chosen one.
 * contextMenuEntries first checks that the requested address still names a record, then returns a
 * fixed list per target. runContextMenuEntry opens a dialog for Edit, AddChildGroup and
 * MoveElsewhere, and sends Duplicate, the moves and Remove to the DocumentStore with a gesture
 * that closes the menu.
 */
#include "core/navigation/context_menu.h"

#include "core/model/document_model.h"
#include "core/operations/operations.h"

namespace quild {

namespace {

// The last four entries of every target's list; Remove alone is drawn in the danger colour with a
// separator above.
constexpr MenuEntry kDuplicate{MenuCommand::Duplicate, "複製", MenuIcon::Copy};
constexpr MenuEntry kMoveUp{MenuCommand::MoveUp, "上へ移動", MenuIcon::ChevronUp};
constexpr MenuEntry kMoveDown{MenuCommand::MoveDown, "下へ移動", MenuIcon::ChevronDown};
constexpr MenuEntry kRemove{MenuCommand::Remove, "削除", MenuIcon::Trash, true, true};

// Whether the record the request was opened on is still in the document.
bool targetExists(const ContextMenuRequest& request, const Value& document) {
    // Items are looked up with itemAt, groups and child groups with containerAt; a request without
    // an address has no target.
    if (!request.at) return false;
    return request.at->isItem() ? itemAt(document, *request.at) != nullptr
                                : containerAt(document, *request.at) != nullptr;
}

}  // namespace

std::vector<MenuEntry> contextMenuEntries(const ContextMenuRequest& request, const Value& document,
                                          const Value& templ) {
    if (!targetExists(request, document)) return {};
    switch (request.target()) {
    case MenuTarget::Group: {
        std::vector<MenuEntry> entries{{MenuCommand::Edit, "グループ編集…", MenuIcon::Pencil}};
        if (maxGroupDepth(templ) == 3) entries.push_back({MenuCommand::AddChildGroup, "子グループを追加…", MenuIcon::Plus});
        entries.insert(entries.end(), {kDuplicate, kMoveUp, kMoveDown, kRemove});
        return entries;
    }
    case MenuTarget::ChildGroup:
        return {{MenuCommand::Edit, "子グループ編集…", MenuIcon::Pencil}, kDuplicate, kMoveUp, kMoveDown, kRemove};
    case MenuTarget::Item:
        return {{MenuCommand::Edit, "詳細編集…", MenuIcon::Pencil},
                {MenuCommand::MoveElsewhere, "別の場所へ移動…", MenuIcon::FolderArrow},
                kDuplicate, kMoveUp, kMoveDown, kRemove};
    case MenuTarget::Background: break;
    }
    return {};
}

void runContextMenuEntry(MenuCommand command, const ContextMenuRequest& request, DocumentStore& documents,
                         UiStore& ui) {
    // The menu closes in the same step as the entry's change; a dialog entry closes it by opening.
    const Gesture closing{.ui = {.closeContextMenu = true}};
    // Computed for every command but read only by the two move cases: MoveUp moves by -1, MoveDown
    // by +1.
    const int delta = command == MenuCommand::MoveUp ? -1 : 1;
    const MenuTarget target = request.target();
    // Background clicks and requests without an address change nothing and only close the menu.
    if (target == MenuTarget::Background || !request.at) {
        ui.closeContextMenu();
        return;
    }
    const Address at = *request.at;
    switch (command) {
    case MenuCommand::Edit: {
        // Background returned above, so anything that is not a group or child group here is an
        // item.
        const DialogKind kind = target == MenuTarget::Group        ? DialogKind::GroupEdit
                                : target == MenuTarget::ChildGroup ? DialogKind::ChildEdit
                                                                   : DialogKind::ItemEdit;
        ui.openDialog({kind, at});
        return;
    }
    case MenuCommand::AddChildGroup:
        // Offered only on groups; on any other target it breaks out to the final close.
        if (target != MenuTarget::Group) break;
        ui.openDialog({DialogKind::ChildAdd, at});
        return;
    case MenuCommand::MoveElsewhere:
        if (target != MenuTarget::Item) break;
        ui.openDialog({DialogKind::ItemMove, at});
        return;
    case MenuCommand::Duplicate:
        // The target is Group, ChildGroup or Item here, so exactly one of these calls runs.
        if (target == MenuTarget::Group) documents.duplicateGroup(at, closing);
        if (target == MenuTarget::ChildGroup) documents.duplicateChildGroup(at, closing);
        if (target == MenuTarget::Item) documents.duplicateItem(at, closing);
        break;
    case MenuCommand::MoveUp:
    case MenuCommand::MoveDown:
        // A delta of -1 or +1 moves one place; the store receives the closing gesture, so the move
        // and the menu's closing form one step.
        if (target == MenuTarget::Group) documents.moveGroup(at, delta, closing);
        if (target == MenuTarget::ChildGroup) documents.moveChildGroup(at, delta, closing);
        if (target == MenuTarget::Item) documents.moveItem(at, delta, closing);
        break;
    case MenuCommand::Remove:
        if (target == MenuTarget::Group) documents.removeGroup(at, closing);
        if (target == MenuTarget::ChildGroup) documents.removeChildGroup(at, closing);
        if (target == MenuTarget::Item) documents.removeItem(at, closing);
        break;
    }
    // Already closed by the store's step, even one that could not run; a command that does not apply
    // to the target closes it here.
    ui.closeContextMenu();
}

}  // namespace quild
