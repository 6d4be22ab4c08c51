#pragma once
// Every change the link editor and the impact view make, and every way they close: the few places
// where these views meet the stores.
#include <string_view>

#include "core/store/document_store.h"
#include "core/store/ui_store.h"
#include "core/trace/record_index.h"
#include "trace/project_access.h"

namespace quild::trace {

// The downstream record now links to the upstream one as well (once); answers whether it changed.
bool linkRecords(DocumentStore& documents, const RecordRef& downstream, std::string_view upstreamRid);
// The downstream record no longer links to the upstream one; answers whether it changed.
bool unlinkRecords(DocumentStore& documents, const RecordRef& downstream, std::string_view upstreamRid);

void closeLinkEditor(UiStore& ui);
void closeImpactView(UiStore& ui);

}  // namespace quild::trace
