#pragma once
// The records of a project (items with a rid) and where each one lives: the index every
// traceability feature reads.
#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/model/address.h"
#include "core/model/document_model.h"

namespace quild {

struct RecordRef {
    std::string rid;
    SlotKey docKey = SlotKey::Requirements;
    std::string no;     // the record's `no` as text, empty when absent
    std::string label;  // recordLabel
    Address at;         // an item address
    bool operator==(const RecordRef&) const = default;
};

// The item's non-empty `title`, else its non-empty `item_name`, else empty.
std::string recordLabel(const Value& item);

// The entry of an item found at that place (its rid may be empty).
RecordRef recordRefAt(const Value& item, SlotKey slot, const Address& at);

// One line of a record column: "no  label" ("—" for a missing number), the number alone without a
// label, "（無題）" when both are empty.
std::string linkRowText(const RecordRef& record);

// Every item of one document in walk order: each group's own items, then its child groups' items.
// `visit(item, at)` with the item's address. Inline, so that long walks run without a call per item.
template <class Visit>
void walkDocumentItems(const Value& document, Visit&& visit) {
    const auto walk = [&](std::span<const Value> items, Address container) {
        for (std::size_t ii = 0; ii < items.size(); ++ii) {
            json::prefetchAhead(items, ii);
            visit(items[ii], container.withItem(ii));
        }
    };
    const auto groups = documentGroups(document);
    for (std::size_t gi = 0; gi < groups.size(); ++gi) {
        walk(groupItems(groups[gi]), Address::group(gi));
        const auto children = groupChildren(groups[gi]);
        for (std::size_t ci = 0; ci < children.size(); ++ci) walk(groupItems(children[ci]), Address::child(gi, ci));
    }
}

using ProjectItemVisitor = std::function<void(const Value& item, SlotKey slot, const Address& at)>;
// Every item in slot order; per document groups in order, each group's own items before its child
// groups' items. Empty slots are skipped.
void forEachProjectItem(const Value& project, const ProjectItemVisitor& visit);

struct RecordIndex {
    std::unordered_map<std::string, RecordRef> byRid;  // the first record with each rid
    std::vector<std::string> duplicateRids;            // once per later record sharing a rid
    const RecordRef* find(std::string_view rid) const;
};
RecordIndex indexProjectRecords(const Value& project);

// One slot's records in walk order; items without a rid are skipped.
std::vector<RecordRef> slotRecords(const Value& project, SlotKey slot);

}  // namespace quild
