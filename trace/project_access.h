#pragma once
// How the project views read the open project and change it. Every store action of the tabs, the
// slot dialogs and the incomplete list goes through these few calls.
#include <optional>

#include "core/json/value.h"
#include "core/model/document_model.h"
#include "core/store/document_store.h"
#include "core/store/ui_store.h"
#include "core/model/address.h"

namespace quild::trace {

using json::Value;

// The open project; null without one.
const Value& openProject(const DocumentState& state);
std::optional<SlotKey> activeSlot(const DocumentState& state);
// The document in `slot`, or null.
const Value& slotDocument(const DocumentState& state, SlotKey slot);
// The slot holds a document, or an entry of the project file that could not be read (kept to be
// written back): putting a document there replaces either, so the user is asked first.
bool slotTaken(const DocumentState& state, SlotKey slot);

// A document tab: closes the incomplete list, then shows the slot's document.
void showSlot(DocumentStore& documents, UiStore& ui, SlotKey slot);
void openIncompleteList(UiStore& ui);
// Puts `document` into `slot` and makes it the active document: one undo step.
void putSlotDocument(DocumentStore& documents, SlotKey slot, const Value& document);
// Closes the incomplete list and opens the item at `at` in the slot's document, in one commit.
void goToEntry(DocumentStore& documents, SlotKey slot, const Address& at);
void openProjectDialog(UiStore& ui, DialogKind kind);

}  // namespace quild::trace
