#include "trace/project_access.h"

#include "core/project/project.h"

namespace quild::trace {

const Value& openProject(const DocumentState& state) {
    return state.project;
}

std::optional<SlotKey> activeSlot(const DocumentState& state) {
    return state.activeDocKey;
}

const Value& slotDocument(const DocumentState& state, SlotKey slot) {
    return projectSlotDocument(state.project, slotKeyName(slot));
}

bool slotTaken(const DocumentState& state, SlotKey slot) {
    return !slotDocument(state, slot).isNull() || state.keptSlots.has(slotKeyName(slot));
}

void showSlot(DocumentStore& documents, UiStore& ui, SlotKey slot) {
    ui.setIncompleteViewOpen(false);
    documents.selectActiveDoc(slot);
}

void openIncompleteList(UiStore& ui) {
    ui.setIncompleteViewOpen(true);
}

void putSlotDocument(DocumentStore& documents, SlotKey slot, const Value& document) {
    documents.addProjectSlot(slot, document);
}

void goToEntry(DocumentStore& documents, UiStore& ui, SlotKey slot, const IncompletePlace& place) {
    ui.setIncompleteViewOpen(false);
    documents.navigateToRecord(slot, place.gi, place.ci, place.ii);
}

void openProjectDialog(UiStore& ui, DialogKind kind) {
    ui.openDialog(DialogRequest{kind, {}, {}, {}});
}

}  // namespace quild::trace
