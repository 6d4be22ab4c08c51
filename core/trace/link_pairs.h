#pragma once
// The two pairs of adjacent levels the link editor offers, and one pair read from a project: the
// records of each side in walk order and the links between them as rows.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/json/value.h"
#include "core/model/document_model.h"
#include "core/trace/record_index.h"

namespace quild {

struct LinkPair {
    std::string_view id;  // "req-basic", "basic-detail"
    SlotKey upstream;
    SlotKey downstream;
};
inline constexpr std::array<LinkPair, 2> kLinkPairs = {
    LinkPair{"req-basic", SlotKey::Requirements, SlotKey::BasicDesign},
    LinkPair{"basic-detail", SlotKey::BasicDesign, SlotKey::DetailDesign},
};
// "要件定義 → 基本設計".
std::string linkPairCaption(const LinkPair& pair);

struct RowLink {
    std::uint32_t upstream = 0;    // row in the left column
    std::uint32_t downstream = 0;  // row in the right column
    bool operator==(const RowLink&) const = default;
};

struct LinkColumns {
    // False when either side's slot holds no document; `missing` is then the slot to name (the
    // downstream slot when the upstream document exists, else the upstream slot).
    bool complete = false;
    SlotKey missing = SlotKey::Requirements;
    std::vector<RecordRef> upstream, downstream;
    // One per text entry of a downstream record's links naming an upstream record of the pair (the
    // first with that rid), in downstream order and then stored order; a rid named twice by one
    // record counts once.
    std::vector<RowLink> links;
};

LinkColumns linkColumns(const json::Value& project, const LinkPair& pair);

}  // namespace quild
