/*
 * Gives each record of a document version a key, pairs the records of two versions by equal keys,
 * then pairs their groups and child groups, and finds which records kept their order.
 * versionRecords walks a document and gives each item either a rid key or a place key. A place key
 * is built from group and child-group names counted by occurrence. matchRecords runs
 * versionRecords on both versions and joins the two key lists through a hash map. Only after that
 * does it call matchContainers, which needs the finished record pairs to count shared records.
 * keptInOrder stands apart and works on any sequence of indexes.
 */
#include "core/compare/record_match.h"

#include <algorithm>
#include <functional>
#include <map>
#include <unordered_map>
#include <unordered_set>

#include "core/catalogue/catalogue.h"
#include "core/model/document_model.h"
#include "core/trace/record_index.h"

namespace quild {

namespace {

// Separates the group part, the child-group part and the position inside "at:" keys, and the name
// from its occurrence number.
constexpr char kSeparator = '\x1f';

// The group field that holds a group's name, as the document's template gives it; a document whose
// template is not found uses what groupLabelField gives for a null Value.
std::string_view nameKeyOf(const Value& document) {
    const Value* templ = findTemplate(document["template_id"].str());
    return groupLabelField(templ ? *templ : Value());
}

// Each name with its occurrence among the names before it: "共通" "共通" → "共通\x1f0", "共通\x1f1".
std::vector<std::string> placeNames(std::span<const Value> containers, std::string_view nameKey) {
    std::unordered_map<std::string, std::size_t> seen;
    std::vector<std::string> out;
    out.reserve(containers.size());
    for (const Value& container : containers) {
        std::string name(container[nameKey].str());
        // Post-increment: the first use of a name gets occurrence 0, the second 1, and so on.
        const std::size_t n = seen[name]++;
        out.push_back(name + kSeparator + std::to_string(n));
    }
    return out;
}

// Example: the item at rid-less position 2 among the group's own items, in the first group named
// 共通, gets "at:共通", U+001F, "0", U+001F, U+001F, "2"; an item of a child group has the child's
// name and occurrence between the last two separators.
std::string placeKey(const std::vector<std::string>& groupNames, const std::vector<std::vector<std::string>>& childNames,
                     const Address& container, std::size_t position) {
    std::string key = "at:" + groupNames[container.gi] + kSeparator;
    if (container.ci) key += childNames[container.gi][*container.ci];
    key += kSeparator;
    key += std::to_string(position);
    return key;
}

using SharedCount = std::function<std::size_t(std::size_t before, std::size_t after)>;

// Pairs two lists of containers: by name and occurrence, then by the most shared records, then by
// index. Answers, per `before` element, its partner in `after`.
std::vector<std::optional<std::size_t>> pairContainers(const std::vector<std::string>& before,
                                                       const std::vector<std::string>& after,
                                                       const SharedCount& shared) {
    std::vector<std::optional<std::size_t>> partner(before.size());
    std::vector<bool> taken(after.size(), false);
    std::unordered_map<std::string_view, std::size_t> byName;
    for (std::size_t j = 0; j < after.size(); ++j) byName.emplace(after[j], j);
    // Pass 1, equal name-and-occurrence texts: these are unique within each list, so no after
    // element can be claimed twice and `taken` need not be checked here.
    for (std::size_t i = 0; i < before.size(); ++i) {
        auto found = byName.find(before[i]);
        if (found == byName.end()) continue;
        partner[i] = found->second;
        taken[found->second] = true;
    }
    // Pass 2 is greedy in before order, so an earlier container claims its best partner first.
    // `best` starts at 0 and the test is a strict >, so at least one shared record is needed, and
    // a tie goes to the lowest after index.
    for (std::size_t i = 0; i < before.size(); ++i) {
        if (partner[i]) continue;
        std::size_t best = 0;
        for (std::size_t j = 0; j < after.size(); ++j) {
            if (taken[j]) continue;
            const std::size_t count = shared(i, j);
            if (count > best) best = count, partner[i] = j;
        }
        if (partner[i]) taken[*partner[i]] = true;
    }
    // Pass 3 pairs index i with index i only when neither side is claimed. Example: before 要件, 画面
    // and after 要件, 帳票 with no shared records; 画面 (index 1) pairs with 帳票 (index 1), so a group
    // renamed in place stays one group.
    for (std::size_t i = 0; i < before.size() && i < after.size(); ++i)
        if (!partner[i] && !taken[i]) partner[i] = i, taken[i] = true;
    return partner;
}

// How many matched records lie in each (old container, new container) pair.
using SharedRecords = std::map<std::pair<Address, Address>, std::size_t>;

// Each matched record pair adds one to the count of its (old container, new container); records
// without a partner count nowhere.
SharedRecords sharedRecords(const RecordMatch& match) {
    SharedRecords out;
    for (std::size_t i = 0; i < match.before.size(); ++i)
        if (match.afterOf[i]) ++out[{match.before[i].at.container(), match.after[*match.afterOf[i]].at.container()}];
    return out;
}

std::size_t countOf(const SharedRecords& shared, const Address& before, const Address& after) {
    auto found = shared.find({before, after});
    return found == shared.end() ? 0 : found->second;
}

void matchContainers(RecordMatch& match, const Value& beforeDocument, const Value& afterDocument) {
    const auto beforeGroups = documentGroups(beforeDocument);
    const auto afterGroups = documentGroups(afterDocument);
    const std::string_view beforeKey = nameKeyOf(beforeDocument);
    const std::string_view afterKey = nameKeyOf(afterDocument);
    const SharedRecords shared = sharedRecords(match);

    // A group's shared count sums every container pair with these group indexes on both sides, so
    // records in its child groups count for the group as well.
    const auto groupPartner = pairContainers(
        placeNames(beforeGroups, beforeKey), placeNames(afterGroups, afterKey), [&](std::size_t i, std::size_t j) {
            std::size_t count = 0;
            for (const auto& [pair, n] : shared)
                if (pair.first.gi == i && pair.second.gi == j) count += n;
            return count;
        });
    std::vector<bool> afterTaken(afterGroups.size(), false);
    std::vector<std::pair<Address, Address>> childPairs;
    for (std::size_t gi = 0; gi < beforeGroups.size(); ++gi) {
        const auto children = groupChildren(beforeGroups[gi]);
        // An unpaired old group sends all its child groups to the removed list with it; they are
        // never paired on their own.
        if (!groupPartner[gi]) {
            match.containersOnlyBefore.push_back(Address::group(gi));
            for (std::size_t ci = 0; ci < children.size(); ++ci) match.containersOnlyBefore.push_back(Address::child(gi, ci));
            continue;
        }
        const std::size_t gj = *groupPartner[gi];
        afterTaken[gj] = true;
        match.containers.emplace_back(Address::group(gi), Address::group(gj));
        const auto afterChildren = groupChildren(afterGroups[gj]);
        // Child groups are paired only against the children of the partner group, so a child group
        // that went to another group shows as removed in one place and added in the other.
        const auto childPartner = pairContainers(
            placeNames(children, beforeKey), placeNames(afterChildren, afterKey), [&](std::size_t i, std::size_t j) {
                return countOf(shared, Address::child(gi, i), Address::child(gj, j));
            });
        std::vector<bool> childTaken(afterChildren.size(), false);
        for (std::size_t ci = 0; ci < children.size(); ++ci) {
            if (!childPartner[ci]) {
                match.containersOnlyBefore.push_back(Address::child(gi, ci));
                continue;
            }
            childTaken[*childPartner[ci]] = true;
            childPairs.emplace_back(Address::child(gi, ci), Address::child(gj, *childPartner[ci]));
        }
        for (std::size_t cj = 0; cj < afterChildren.size(); ++cj)
            if (!childTaken[cj]) match.containersOnlyAfter.push_back(Address::child(gj, cj));
    }
    // Child pairs were held back so that every group pair comes before any child pair in
    // `containers`.
    match.containers.insert(match.containers.end(), childPairs.begin(), childPairs.end());
    for (std::size_t gj = 0; gj < afterGroups.size(); ++gj) {
        if (afterTaken[gj]) continue;
        match.containersOnlyAfter.push_back(Address::group(gj));
        for (std::size_t cj = 0; cj < groupChildren(afterGroups[gj]).size(); ++cj)
            match.containersOnlyAfter.push_back(Address::child(gj, cj));
    }
    // Added child groups of paired groups were pushed during the loop over old groups, before the
    // added whole groups, so the list is sorted into Address order here.
    std::sort(match.containersOnlyAfter.begin(), match.containersOnlyAfter.end());
}

}  // namespace

std::vector<VersionRecord> versionRecords(const Value& document) {
    const std::string_view nameKey = nameKeyOf(document);
    const auto groups = documentGroups(document);
    // Names are computed once per version, so every place key of that version shares one
    // occurrence numbering.
    std::vector<std::string> groupNames = placeNames(groups, nameKey);
    std::vector<std::vector<std::string>> childNames;
    childNames.reserve(groups.size());
    for (const Value& group : groups) childNames.push_back(placeNames(groupChildren(group), nameKey));

    std::vector<VersionRecord> out;
    std::unordered_set<std::string_view> rids;
    // A group index one past the end is no real container, so the first item always resets the
    // position.
    Address lastContainer = Address::group(groups.size());
    std::size_t position = 0;  // among the items without a rid of the container
    walkDocumentItems(document, [&](const Value& item, const Address& at) {
        // Walk order visits each container's items in one run, so resetting on a change of
        // container restarts the count exactly once per container.
        if (at.container() != lastContainer) lastContainer = at.container(), position = 0;
        const std::string_view rid = itemRid(item);
        // Only the first item with a given rid gets a rid key; an empty rid or a repeated one
        // falls through to a place key. Rid-keyed items do not advance `position`, so adding or
        // removing a record that has a rid leaves the place keys of rid-less records unchanged.
        if (!rid.empty() && rids.insert(rid).second) {
            std::string key;
            key.reserve(4 + rid.size());
            key.append("rid:").append(rid);
            out.push_back({item, at, std::move(key)});
            return;
        }
        out.push_back({item, at, placeKey(groupNames, childNames, at.container(), position++)});
    });
    return out;
}

std::optional<Address> RecordMatch::containerAfter(const Address& beforeContainer) const {
    // Linear search; the first pair with this old address answers.
    for (const auto& [from, to] : containers)
        if (from == beforeContainer) return to;
    return std::nullopt;
}

RecordMatch matchRecords(const Value& beforeDocument, const Value& afterDocument) {
    RecordMatch match;
    match.before = versionRecords(beforeDocument);
    match.after = versionRecords(afterDocument);
    match.afterOf.assign(match.before.size(), std::nullopt);
    match.beforeOf.assign(match.after.size(), std::nullopt);
    std::unordered_map<std::string_view, std::size_t> byKey;
    byKey.reserve(match.after.size());
    // Keys are unique within a version: rids are deduplicated, and place keys differ by container
    // and position. So each after key enters the map once, and the views point into match.after,
    // which is not resized afterwards.
    for (std::size_t j = 0; j < match.after.size(); ++j) byKey.emplace(match.after[j].key, j);
    for (std::size_t i = 0; i < match.before.size(); ++i) {
        auto found = byKey.find(match.before[i].key);
        if (found == byKey.end()) continue;
        match.afterOf[i] = found->second;
        match.beforeOf[found->second] = i;
    }
    // Must follow the record pairing, because matchContainers counts shared records from afterOf.
    matchContainers(match, beforeDocument, afterDocument);
    return match;
}

// Example: for [0,2,1,3], tails holds the indexes of values [0,2], then [0,1] as the 1 replaces
// the 2, then [0,1,3]. Walking back from the last index reaches the values 3, 1 and 0, so those
// are kept and the 2 counts as moved.
std::vector<bool> keptInOrder(std::span<const std::size_t> sequence) {
    // Patience sorting: tails[k] is the index of the smallest last element of an increasing run of
    // length k + 1; back[i] the element before i in its run.
    std::vector<std::size_t> tails;
    // sequence.size() marks the start of a run and stops the walk back below.
    std::vector<std::size_t> back(sequence.size(), sequence.size());
    for (std::size_t i = 0; i < sequence.size(); ++i) {
        // lower_bound replaces an equal tail instead of extending the run, which keeps runs
        // strictly increasing; an empty sequence leaves tails empty and marks nothing kept.
        auto place = std::lower_bound(tails.begin(), tails.end(), sequence[i],
                                      [&](std::size_t t, std::size_t value) { return sequence[t] < value; });
        if (place != tails.begin()) back[i] = *(place - 1);
        if (place == tails.end()) tails.push_back(i);
        else *place = i;
    }
    std::vector<bool> kept(sequence.size(), false);
    for (std::size_t i = tails.empty() ? sequence.size() : tails.back(); i < sequence.size(); i = back[i]) kept[i] = true;
    return kept;
}

}  // namespace quild
