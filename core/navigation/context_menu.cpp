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
    if (!request.gi) return false;
    switch (request.target) {
    case MenuTarget::Group: return containerAt(document, *request.gi, std::nullopt) != nullptr;
    case MenuTarget::ChildGroup: return request.ci && containerAt(document, *request.gi, request.ci) != nullptr;
    case MenuTarget::Item: return request.ii && itemAt(document, *request.gi, request.ci, *request.ii) != nullptr;
    case MenuTarget::Background: break;
    }
    return false;
}

}  // namespace

std::vector<MenuEntry> contextMenuEntries(const ContextMenuRequest& request, const Value& document,
                                          const Value& templ) {
    if (!targetExists(request, document)) return {};
    switch (request.target) {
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
    const auto delta = [&] { return command == MenuCommand::MoveUp ? -1 : 1; };
    const std::size_t gi = request.gi.value_or(0);
    if (request.gi && request.target == MenuTarget::Group) {
        switch (command) {
        case MenuCommand::Edit: ui.openDialog({DialogKind::GroupEdit, gi, {}, {}}); break;
        case MenuCommand::AddChildGroup: ui.openDialog({DialogKind::ChildAdd, gi, {}, {}}); break;
        case MenuCommand::Duplicate: documents.duplicateGroup(gi); break;
        case MenuCommand::MoveUp:
        case MenuCommand::MoveDown: documents.moveGroup(gi, delta()); break;
        case MenuCommand::Remove: documents.removeGroup(gi); break;
        case MenuCommand::MoveElsewhere: break;
        }
    } else if (request.gi && request.ci && request.target == MenuTarget::ChildGroup) {
        const std::size_t ci = *request.ci;
        switch (command) {
        case MenuCommand::Edit: ui.openDialog({DialogKind::ChildEdit, gi, ci, {}}); break;
        case MenuCommand::Duplicate: documents.duplicateChildGroup(gi, ci); break;
        case MenuCommand::MoveUp:
        case MenuCommand::MoveDown: documents.moveChildGroup(gi, ci, delta()); break;
        case MenuCommand::Remove: documents.removeChildGroup(gi, ci); break;
        case MenuCommand::AddChildGroup:
        case MenuCommand::MoveElsewhere: break;
        }
    } else if (request.gi && request.ii && request.target == MenuTarget::Item) {
        const std::size_t ii = *request.ii;
        switch (command) {
        case MenuCommand::Edit: ui.openDialog({DialogKind::ItemEdit, gi, {}, ii}); break;
        case MenuCommand::MoveElsewhere: {
            const Index ci = request.ci ? request.ci : documents.state().selection.child;
            ui.openDialog({DialogKind::ItemMove, gi, ci, ii});
            break;
        }
        case MenuCommand::Duplicate: documents.duplicateItem(gi, ii); break;
        case MenuCommand::MoveUp:
        case MenuCommand::MoveDown: documents.moveItem(gi, ii, delta()); break;
        case MenuCommand::Remove: documents.removeItem(gi, ii); break;
        case MenuCommand::AddChildGroup: break;
        }
    }
    ui.closeContextMenu();
}

}  // namespace quild
