#pragma once
// The design documents of a project and how one is copied into another: the levels of the three
// design slots, which direction counts as downstream, and the skeleton copy that carries groups,
// child groups and item titles over to another design slot, linking each copy to its source when
// the copy goes downstream.
#include <array>
#include <optional>
#include <span>

#include "core/json/value.h"
#include "core/model/document_model.h"
#include "core/result.h"

namespace quild {

using json::Value;

// Requirements, basic design, detail design: the slots that take part in trace links, in level
// order (levels 0, 1, 2).
inline constexpr std::array<SlotKey, 3> kDesignSlots = {SlotKey::Requirements, SlotKey::BasicDesign,
                                                        SlotKey::DetailDesign};
constexpr std::span<const SlotKey> designSlots() { return kDesignSlots; }

// 0, 1, 2 for the design slots; -1 for any other slot.
int designLevel(SlotKey slot);
bool isDesignSlot(SlotKey slot);
// True when the target lies on a deeper design level than the source.
bool isDownstreamSlot(SlotKey source, SlotKey target);

struct SkeletonCopy {
    Value document;       // loaded: the target template's fields, meta and numbers filled in
    bool linked = false;  // every copied item links to its source record
};

// Groups, child groups and items of `source` with only their names and item titles, under the
// target template: fresh rids, no item numbers, nothing else of the source items. Fails only when
// `targetTemplate` is not a catalogue template, with loading's message.
Result<SkeletonCopy> buildSkeletonCopy(const Value& source, SlotKey sourceSlot,
                                       const Value& targetTemplate, SlotKey targetSlot);

}  // namespace quild
