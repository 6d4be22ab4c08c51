#include "core/navigation/context_menu.h"

#include "core/model/document_model.h"
#include "core/operations/operations.h"

namespace quild {

namespace {

constexpr MenuEntry kDuplicate{MenuCommand::Duplicate, "複製", MenuIcon::Copy};
constexpr MenuEntry kMoveUp{MenuCommand::MoveUp, "上へ移動", MenuIcon::ChevronUp};
constexpr MenuEntry kMoveDown{MenuCommand::MoveDown, "下へ移動", MenuIcon::ChevronDown};
constexpr MenuEntry kRemove{MenuCommand::Remove, "削除", MenuIcon::Trash, true, true};

// Whether the record the request was opened on is still in the document.
bool targetExists(const ContextMenuRequest& request, const Value& document) {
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
    const int delta = command == MenuCommand::MoveUp ? -1 : 1;
    const auto move = command == MenuCommand::MoveUp || command == MenuCommand::MoveDown;
    if (!request.at) {
        ui.closeContextMenu();
        return;
    }
    const Address at = *request.at;
    switch (request.target()) {
    case MenuTarget::Group:
        if (command == MenuCommand::Edit) ui.openDialog({DialogKind::GroupEdit, at});
        if (command == MenuCommand::AddChildGroup) ui.openDialog({DialogKind::ChildAdd, at});
        if (command == MenuCommand::Duplicate) documents.duplicateGroup(at.gi);
        if (move) documents.moveGroup(at.gi, delta);
        if (command == MenuCommand::Remove) documents.removeGroup(at.gi);
        break;
    case MenuTarget::ChildGroup:
        if (command == MenuCommand::Edit) ui.openDialog({DialogKind::ChildEdit, at});
        if (command == MenuCommand::Duplicate) documents.duplicateChildGroup(at);
        if (move) documents.moveChildGroup(at, delta);
        if (command == MenuCommand::Remove) documents.removeChildGroup(at);
        break;
    case MenuTarget::Item:
        if (command == MenuCommand::Edit) ui.openDialog({DialogKind::ItemEdit, at});
        if (command == MenuCommand::MoveElsewhere) ui.openDialog({DialogKind::ItemMove, at});
        if (command == MenuCommand::Duplicate) documents.duplicateItem(at);
        if (move) documents.moveItem(at, delta);
        if (command == MenuCommand::Remove) documents.removeItem(at);
        break;
    case MenuTarget::Background: break;
    }
    ui.closeContextMenu();
}

}  // namespace quild
