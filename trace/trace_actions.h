#pragma once
// The project views' own gestures beyond a single store action: a document tab, and the link
// editor's linking and unlinking of two records. Everything else they do is one store action.
#include <string_view>

#include "core/store/document_store.h"
#include "core/store/ui_store.h"
#include "core/trace/record_index.h"

namespace quild::trace {

// A document tab: shows the slot's document with the incomplete list closed, in one commit; the
// active slot's tab only closes the list.
void showSlot(DocumentStore& documents, SlotKey slot);

// The downstream record now links to the upstream one as well (once); answers whether it changed.
bool linkRecords(DocumentStore& documents, const RecordRef& downstream, std::string_view upstreamRid);
// The downstream record no longer links to the upstream one; answers whether it changed.
bool unlinkRecords(DocumentStore& documents, const RecordRef& downstream, std::string_view upstreamRid);

}  // namespace quild::trace
