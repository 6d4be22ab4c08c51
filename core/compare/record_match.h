#pragma once
// Which record of one version of a document is which record of another: the ground of comparing
// two versions and of merging three.
//
// Contract:
// - A record (an item) is the same record in two versions when both carry the same rid.
// - Items without a rid (files never saved by this program; read them with
//   LoadOptions{.assignRecordIds = false}, or loading gives them fresh ids that match nothing)
//   are matched by place: the name of their group, the name of their child group and their
//   position among the items without a rid of that group or child group. A name used by several
//   groups (or child groups of one group) counts its occurrences: the second group named 共通 is a place
//   of its own.
// - A rid that appears more than once in one version: its first record (in walk order) is matched
//   by the rid, the later ones by place.
// - Every record gets one key, a text that names it in any version of the document. Two versions
//   match exactly the records whose keys are equal, so three versions line up by key alone.
// - Groups and child groups have no ids. They are matched by name (counting occurrences), then a
//   group left over is matched to the left-over group sharing the most matched records with it,
//   then a left-over group to a left-over group at the same index. Child groups likewise, within
//   matched groups only.
// Everything is in walk order (groups in order; a group's own items, then its child groups').
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/json/value.h"
#include "core/model/address.h"

namespace quild {

using json::Value;

// One record of one version.
struct VersionRecord {
    Value item;
    Address at;       // the item's address in its version
    // "rid:" and the rid, or "at:" and the group's name and occurrence, the child group's name and
    // occurrence (empty for the group's own items) and the position, separated by U+001F.
    std::string key;
};

// The records of one document version in walk order, each with its key.
std::vector<VersionRecord> versionRecords(const Value& document);

struct RecordMatch {
    std::vector<VersionRecord> before;  // the old version's records, in walk order
    std::vector<VersionRecord> after;   // the new version's records, in walk order
    // Per record of one side, the index of its partner on the other side, or none.
    std::vector<std::optional<std::size_t>> afterOf;   // indexed like `before`
    std::vector<std::optional<std::size_t>> beforeOf;  // indexed like `after`
    // Matched groups (Address::group) and child groups (Address::child), old address → new
    // address, groups first in old order, then child groups in old order.
    std::vector<std::pair<Address, Address>> containers;
    std::vector<Address> containersOnlyBefore;  // removed groups and child groups, in order
    std::vector<Address> containersOnlyAfter;   // added groups and child groups, in order

    // The new address of an old group or child group, or none when it was removed.
    std::optional<Address> containerAfter(const Address& before) const;
};

RecordMatch matchRecords(const Value& beforeDocument, const Value& afterDocument);

// Which elements keep their order: true for the elements of one longest strictly increasing
// subsequence of `sequence`, false for the others. Applied to the new positions of records listed
// in their old order, the false ones are the records that were moved; a record pushed down by
// insertions above it keeps its place in the sequence. O(n log n).
std::vector<bool> keptInOrder(std::span<const std::size_t> sequence);

}  // namespace quild
