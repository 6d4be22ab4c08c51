/*
 * Keeps the fingerprints of the last project value it saw, and updates only the items that changed
 * when a new project value arrives. of() compares old and new slot by slot in kSlotOrder through
 * followDocument, which descends into each group's own items and child containers through
 * followItems. Any step that returns false abandons the walk, and the whole set is rebuilt from
 * the new project. After each call, project_ and fingerprints_ describe the same project, and
 * lastWorked_ holds how many records were recomputed.
 */
#include "core/trace/current_fingerprints.h"

#include <optional>
#include <span>

#include "core/catalogue/catalogue.h"
#include "core/model/document_model.h"
#include "core/project/project.h"
#include "core/trace/record_index.h"

namespace quild {

namespace {

// The items that differ between two versions of one container handed to the fingerprints; false
// when the container changed shape (an item added or taken away), which a fresh start answers.
bool followItems(std::span<const Value> before, std::span<const Value> after, const Value* templ,
                 UpstreamFingerprints& fingerprints, std::size_t& worked) {
    // A container whose length changed cannot be matched position by position, so the caller
    // rebuilds.
    if (before.size() != after.size()) return false;
    for (std::size_t i = 0; i < after.size(); ++i) {
        if (same(before[i], after[i])) continue;
        // A record whose rid went (moved elsewhere, replaced) would leave its fingerprint behind.
        if (itemRid(before[i]) != itemRid(after[i])) {
            bool stays = false;
            // Looks for the old rid anywhere in the new container. For example, two swapped items
            // keep both their rids, so each of them is only updated.
            for (const Value& item : after) stays = stays || itemRid(item) == itemRid(before[i]);
            if (!stays) return false;
        }
        // Recomputes this item's fingerprint alone, against the document's template.
        fingerprints.update(after[i], templ);
        ++worked;
    }
    return true;
}

bool followDocument(const Value& before, const Value& after, UpstreamFingerprints& fingerprints,
                    std::size_t& worked) {
    // Equal values end the comparison at once, so an unchanged document costs nothing.
    if (same(before, after)) return true;
    // A missing document on either side, or a changed template, makes the caller start afresh.
    if (before.isNull() || after.isNull() || before["template_id"].str() != after["template_id"].str()) return false;
    const Value* templ = findTemplate(after["template_id"].str());
    const auto groupsBefore = documentGroups(before), groupsAfter = documentGroups(after);
    if (groupsBefore.size() != groupsAfter.size()) return false;
    for (std::size_t gi = 0; gi < groupsAfter.size(); ++gi) {
        const Value &g0 = groupsBefore[gi], &g1 = groupsAfter[gi];
        if (same(g0, g1)) continue;
        // The group's own items are followed first; its child containers are then compared
        // position by position.
        if (!followItems(groupItems(g0), groupItems(g1), templ, fingerprints, worked)) return false;
        const auto children0 = groupChildren(g0), children1 = groupChildren(g1);
        if (children0.size() != children1.size()) return false;
        for (std::size_t ci = 0; ci < children1.size(); ++ci)
            if (!same(children0[ci], children1[ci]) &&
                !followItems(groupItems(children0[ci]), groupItems(children1[ci]), templ, fingerprints, worked))
                return false;
    }
    return true;
}

}  // namespace

const UpstreamFingerprints& CurrentFingerprints::of(const Value& project) {
    // The same project value as last time: nothing is recomputed, and lastWorked() reads 0.
    if (same(project, project_)) {
        lastWorked_ = 0;
        return fingerprints_;
    }
    std::size_t worked = 0;
    // Without a previous project, or without a new one, the walk is skipped and the set is
    // rebuilt.
    bool followed = !project_.isNull() && !project.isNull();
    for (SlotKey slot : kSlotOrder) {
        if (!followed) break;
        followed = followDocument(projectSlotDocument(project_, slotKeyName(slot)),
                                  projectSlotDocument(project, slotKeyName(slot)), fingerprints_, worked);
    }
    // Updates already applied during a walk that failed are discarded here. worked becomes the
    // size of the new set.
    if (!followed) {
        fingerprints_ = UpstreamFingerprints(project);
        worked = fingerprints_.size();
    }
    project_ = project;
    lastWorked_ = worked;
    return fingerprints_;
}

const UpstreamFingerprints& openProjectFingerprints(const Value& project) {
    // One function-local instance is shared by every caller, with no lock around of(). Alternating
    // between two project values therefore rebuilds on each switch.
    static CurrentFingerprints current;
    return current.of(project);
}

}  // namespace quild
