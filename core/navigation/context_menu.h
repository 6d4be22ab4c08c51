#pragma once
// The context menu of the document layout as data: which entries a right-click on a group, a
// child group or an item offers, in order, and what each does. The view draws the entries and
// hands a chosen one back to runContextMenuEntry.
#include <string_view>
#include <vector>

#include "core/json/value.h"
#include "core/store/document_store.h"
#include "core/store/ui_store.h"

namespace quild {

using json::Value;

enum class MenuIcon { Pencil, Plus, Copy, ChevronUp, ChevronDown, FolderArrow, Trash };

// What an entry does; its meaning depends on the menu's target (Edit opens the group, child-group
// or item dialog).
enum class MenuCommand { Edit, AddChildGroup, MoveElsewhere, Duplicate, MoveUp, MoveDown, Remove };

struct MenuEntry {
    MenuCommand command;
    std::string_view label;
    MenuIcon icon;
    bool danger = false;           // drawn in the danger colour
    bool separatorBefore = false;  // a separator line above the entry
    bool operator==(const MenuEntry&) const = default;
};

// The entries for the request's target, top to bottom: "グループ編集…", "子グループを追加…" (only
// under three-level templates), "複製", "上へ移動", "下へ移動", "削除" for a group; the child group's
// and the item's rows likewise. No entries when the record the request names no longer exists.
std::vector<MenuEntry> contextMenuEntries(const ContextMenuRequest& request, const Value& document,
                                          const Value& templ);

// Runs the entry's effect through the stores on the group, child group or item the request names,
// then closes the menu.
void runContextMenuEntry(MenuCommand command, const ContextMenuRequest& request, DocumentStore& documents,
                         UiStore& ui);

}  // namespace quild
