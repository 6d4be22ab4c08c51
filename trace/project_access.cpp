#include "trace/project_access.h"

#include "core/project/project.h"

namespace quild::trace {

const Value& openProject(const DocumentState& state) {
    return state.project();
}

std::optional<SlotKey> activeSlot(const DocumentState& state) {
    return state.activeDocKey();
}

const Value& slotDocument(const DocumentState& state, SlotKey slot) {
    return projectSlotDocument(state.project(), slotKeyName(slot));
}

bool slotTaken(const DocumentState& state, SlotKey slot) {
    return !slotDocument(state, slot).isNull() || state.keptSlots().has(slotKeyName(slot));
}

void showSlot(DocumentStore& documents, UiStore& ui, SlotKey slot) {
    // The active slot's tab only closes the list; another slot is shown with the list closed in
    // the same commit, so no observer sees the list over the new slot.
    if (activeSlot(documents.state()) == slot)
        ui.setIncompleteViewOpen(false);
    else
        documents.selectActiveDoc(slot, {.ui = {.closeIncompleteView = true}});
}

void openIncompleteList(UiStore& ui) {
    ui.setIncompleteViewOpen(true);
}

void putSlotDocument(DocumentStore& documents, SlotKey slot, const Value& document) {
    documents.addProjectSlot(slot, document);
}

void goToEntry(DocumentStore& documents, SlotKey slot, const Address& at) {
    documents.navigateToRecord(slot, at);
}

void openProjectDialog(UiStore& ui, DialogKind kind) {
    ui.openDialog(DialogRequest{kind});
}

}  // namespace quild::trace
