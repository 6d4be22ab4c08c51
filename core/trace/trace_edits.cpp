/*
 * Applies two trace view actions through the store. Each reads the current project, builds the new
 * slot document with pure functions and hands it to the store only when something changed or the
 * build succeeded.
 */
#include "core/trace/trace_edits.h"

#include "core/project/project.h"

namespace quild {

ImpactIssueAction raiseImpactIssue(DocumentStore& store, std::string_view originRid, std::string_view targetRid,
                                   std::string_view title) {
    const DocumentState& s = store.state();
    // Without a project or a tracker, the answer Exists leaves the store untouched.
    if (!s.hasProject()) return ImpactIssueAction::Exists;
    const Value& tracker = projectSlotDocument(s.project(), slotKeyName(SlotKey::IssueTracker));
    if (tracker.isNull()) return ImpactIssueAction::Exists;
    ImpactIssueChange change = addImpactIssue(tracker, originRid, targetRid, title, impactStatusField(tracker));
    // Exists means the tracker already holds the issue, so nothing is committed.
    if (change.action != ImpactIssueAction::Exists)
        store.updateSlotDocument(SlotKey::IssueTracker, change.document);
    return change.action;
}

Result<SkeletonCopy> addSkeletonCopy(DocumentStore& store, SlotKey sourceSlot, const Value& targetTemplate,
                                     SlotKey targetSlot) {
    const DocumentState& s = store.state();
    if (!s.hasProject()) return Error{"複製元の文書がありません。"};
    const Value& source = projectSlotDocument(s.project(), slotKeyName(sourceSlot));
    if (source.isNull()) return Error{"複製元の文書がありません。"};
    auto copy = buildSkeletonCopy(source, sourceSlot, targetTemplate, targetSlot);
    // On failure the store stays as it was and loading's error is passed through.
    if (copy) store.addSlotDocument(targetSlot, copy->document);
    return copy;
}

}  // namespace quild
