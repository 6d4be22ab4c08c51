#pragma once
// The trace views' changes of a project as the store takes them: each is one commit, so one undo
// step and one notification.
#include <string_view>

#include "core/model/document_model.h"
#include "core/result.h"
#include "core/store/document_store.h"
#include "core/trace/impact_issues.h"
#include "core/trace/project_documents.h"

namespace quild {

// The impact view's issue for an affected record, made in (or flagged in) the project's issue
// tracker. What happened is returned for the view's message; without a tracker nothing happens and
// the answer is Exists.
ImpactIssueAction raiseImpactIssue(DocumentStore& store, std::string_view originRid, std::string_view targetRid,
                                   std::string_view title);

// The duplicate dialog's apply: a skeleton of the source slot's document under `targetTemplate`
// put into `targetSlot`, which becomes the active one. Fails with loading's message when the
// template is not a catalogue template, or when the source slot is empty; the store stays as it was.
Result<SkeletonCopy> addSkeletonCopy(DocumentStore& store, SlotKey sourceSlot, const Value& targetTemplate,
                                     SlotKey targetSlot);

}  // namespace quild
