#pragma once
// Transient view state: the open dialog, the context menu and the three full-pane project views.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "core/model/address.h"
#include "core/store/observable.h"

namespace quild {

enum class DialogKind {
    GroupAdd,
    GroupEdit,
    ChildAdd,
    ChildEdit,
    ItemEdit,
    ItemMove,
    DocInfo,
    Labels,
    Help,
    ThemeSettings,
    ProjectAddDoc,
    ProjectDupDoc,
};

// "group-add", "group-edit", ... as the dialogs are known throughout the editor.
std::string_view dialogKindName(DialogKind kind);
std::optional<DialogKind> dialogKindFromName(std::string_view name);

// The dialog to show and what it acts on: the group ("group-edit", and "child-add" for the group
// that gets the child), the child group ("child-edit") or the item ("item-edit", "item-move");
// none for the other kinds.
struct DialogRequest {
    DialogRequest(DialogKind kind = DialogKind::Help, std::optional<Address> at = std::nullopt)
        : kind(kind), at(at) {}
    DialogKind kind;
    std::optional<Address> at;
    bool operator==(const DialogRequest&) const = default;
};

// What the context menu was opened on.
enum class MenuTarget { Group, ChildGroup, Item, Background };

// Where the context menu was opened (window coordinates) and on which group, child group or item;
// the store keeps it as passed.
struct ContextMenuRequest {
    int x = 0;
    int y = 0;
    std::optional<Address> at;  // none: the background
    MenuTarget target() const;
    bool operator==(const ContextMenuRequest&) const = default;
};

struct UiState {
    std::optional<DialogRequest> dialog;
    std::optional<ContextMenuRequest> contextMenu;
    bool linkEditorOpen = false;
    bool impactViewOpen = false;
    bool incompleteViewOpen = false;
    bool matrixViewOpen = false;
    bool searchViewOpen = false;  // the project search
    // The compare view, and what it compares the open document or project with: the file at this
    // path, or (none) the file it was opened from or last saved to.
    bool compareViewOpen = false;
    std::optional<std::string> compareWith;
    bool operator==(const UiState&) const = default;
};

// What one gesture does to the view state beside its change of the document. The document store
// applies it in the same commit as the document change, so that no observer sees one store changed
// and the other not yet.
struct UiEffect {
    bool closeDialog = false;
    bool closeContextMenu = false;
    bool closeLinkEditor = false;
    bool closeImpactView = false;
    bool closeIncompleteView = false;
    bool closeMatrixView = false;
    bool closeSearchView = false;
    bool closeCompareView = false;
    std::optional<ContextMenuRequest> openContextMenu = std::nullopt;

    UiState appliedTo(UiState state) const;
};

class UiStore : public Observable<UiState> {
public:
    // Opening a dialog closes the context menu.
    void openDialog(DialogRequest request);
    void closeDialog();
    void openContextMenu(ContextMenuRequest request);
    void closeContextMenu();
    void setLinkEditorOpen(bool open);
    void setImpactViewOpen(bool open);
    void setIncompleteViewOpen(bool open);
    void setMatrixViewOpen(bool open);
    void setSearchViewOpen(bool open);
    // Opens the compare view on the file at `otherPath`, or on the saved file; the other body
    // views close.
    void openCompareView(std::optional<std::string> otherPath);
    void closeCompareView();

    // All fields at once, one notification, nothing when nothing changes.
    void apply(UiState next);

private:
    // The document store installs its state and this one together, then tells both.
    friend class DocumentStore;
};

}  // namespace quild
