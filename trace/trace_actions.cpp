/*
 * Links and unlinks records for the link editor, and shows a slot from a tab. Each link change
 * reads the downstream item as stored now and asks link_edits for the new link list. It writes
 * only when that list differs, as one store action.
 */
#include "trace/trace_actions.h"

#include <optional>
#include <string>
#include <vector>

#include "core/operations/operations.h"
#include "core/project/project.h"
#include "core/trace/link_edits.h"

namespace quild::trace {

namespace {

// The downstream record's item as stored now, or null when it is gone.
const Value* storedItem(const DocumentState& state, const RecordRef& record) {
    // A slot without a document gives null before any address lookup.
    const Value& document = state.workspace.slotDocument(record.docKey);
    if (document.isNull()) return nullptr;
    return itemAt(document, record.at);
}

bool setLinks(DocumentStore& documents, const RecordRef& record, const std::optional<std::vector<std::string>>& links) {
    // An empty optional means the links would not change, so no store action is taken and the
    // answer is false.
    if (!links) return false;
    documents.setRecordLinks(record.docKey, record.at, *links);
    return true;
}

}  // namespace

void showSlot(DocumentStore& documents, SlotKey slot) {
    // Both the incomplete list and the search view close in the same commit that selects the slot.
    documents.selectActiveSlot(slot, {.ui = {.closeIncompleteView = true, .closeSearchView = true}});
}

bool linkRecords(DocumentStore& documents, const RecordRef& downstream, std::string_view upstreamRid) {
    // A downstream record that is gone yields false without touching the store.
    const Value* item = storedItem(documents.state(), downstream);
    return item && setLinks(documents, downstream, linksAdding(*item, upstreamRid));
}

bool unlinkRecords(DocumentStore& documents, const RecordRef& downstream, std::string_view upstreamRid) {
    const Value* item = storedItem(documents.state(), downstream);
    return item && setLinks(documents, downstream, linksRemoving(*item, upstreamRid));
}

}  // namespace quild::trace
