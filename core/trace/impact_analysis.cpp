/*
 * Builds a compact index of a project's records and links, then answers impact queries by
 * breadth-first search. The TraceLinks constructor walks the slots in kSlotOrder twice: the first
 * pass sizes the buffers, and the second stores each item that has a rid. The rids are packed into
 * one string, and the first holder of each rid goes into an open-addressing table. Links are then
 * resolved to ordinals and regrouped by upstream record into one flat adjacency array. Duplicate
 * rids and unresolved links are kept as problems. analyze() searches from one origin and fills an
 * ImpactResult. Its reachedFrom, depth and headAnchor arrays let path texts be rebuilt later
 * without searching again.
 */
#include "core/trace/impact_analysis.h"

#include <algorithm>
#include <functional>
#include <utility>

#include "core/json/prefetch.h"
#include "core/project/project.h"

namespace quild {

namespace {

// Each slot stores the upper 32 bits as a cheap filter before texts are compared; the low bits
// choose the slot.
std::uint32_t highHalf(std::size_t hash) { return static_cast<std::uint32_t>(static_cast<std::uint64_t>(hash) >> 32); }

}  // namespace

std::string LinkProblem::message() const {
    if (kind == LinkProblemKind::DuplicateRid)
        return "重複した rid を検出しました（影響分析が不正確になる可能性）: " + record.rid;
    return "リンク切れ: レコード " + record.rid + " が参照する上流 " + upstream + " は存在しません";
}

std::string LinkProblem::report() const {
    std::string text = message() + " — " + recordPlaceText(record);
    // Only duplicate-rid problems carry a first record; unresolved links are reported with their
    // own place alone.
    if (first) text += "（最初のレコード: " + recordPlaceText(*first) + "）";
    return text;
}

namespace {

std::string shownLabel(const RecordRef& record) { return record.label.empty() ? "（無題）" : record.label; }

}  // namespace

std::string recordPlaceText(const RecordRef& record) {
    std::string text(slotLabel(record.docKey));
    if (!record.no.empty()) text += " " + record.no;
    return text + "「" + shownLabel(record) + "」";
}

std::string pathStepText(const RecordRef& record) {
    const std::string slot(slotLabel(record.docKey));
    // A numbered record is named by slot and number only, which keeps path steps short; the label
    // is used only when there is no number.
    return record.no.empty() ? slot + "「" + shownLabel(record) + "」" : slot + " " + record.no;
}

std::string groupedCount(std::size_t count) {
    const std::string digits = std::to_string(count);
    std::string text;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A comma goes before each digit with a multiple of three digits after it. For 1234567
        // that is i=1 and i=4, giving "1,234,567"; 0 gives "0".
        if (i > 0 && (digits.size() - i) % 3 == 0) text += ',';
        text += digits[i];
    }
    return text;
}

void ImpactResult::walkBack(std::size_t from, std::size_t count, std::vector<const RecordRef*>& out) const {
    std::size_t at = from;
    // Follows reachedFrom back towards the origin until the count runs out. For a depth-2 record
    // with count 3, it pushes the record and its predecessor. The origin is then added, because
    // one unit of count remains.
    for (; count > 0 && at != kFromOrigin; --count, at = reachedFrom[at]) out.push_back(&affected[at]);
    if (count > 0 && at == kFromOrigin && origin) out.push_back(&*origin);
}

std::vector<std::string> ImpactResult::path(std::size_t position) const {
    std::vector<std::string> rids;
    if (position >= affected.size()) return rids;
    // The limit equals the step count, so the whole path always comes back in head.
    for (const RecordRef* record : pathExcerpt(position, pathSteps(position), 1).head) rids.push_back(record->rid);
    return rids;
}

PathExcerpt ImpactResult::pathExcerpt(std::size_t position, std::size_t limit, std::size_t keep) const {
    PathExcerpt excerpt;
    if (position >= affected.size()) return excerpt;
    const std::size_t steps = pathSteps(position);
    // keep is clamped to 1..kMaxKeep because headAnchor only records ancestors up to depth
    // kMaxKeep - 1.
    keep = std::clamp<std::size_t>(keep, 1, kMaxKeep);
    // Paths within the limit, or short enough for head and tail to meet, are returned whole with
    // leftOut 0.
    if (steps <= limit || steps <= 2 * keep) {
        walkBack(position, steps, excerpt.head);
        std::reverse(excerpt.head.begin(), excerpt.head.end());
        return excerpt;
    }
    // The head ends at depth keep - 1: reached back from the anchor in fewer than kMaxKeep steps.
    std::size_t headEnd = headAnchor[position];
    // Climbs from the anchor down to depth keep - 1, which takes at most kMaxKeep steps. Example
    // with keep 3 and a record at depth 50: the anchor is at depth 31, and the climb stops at
    // depth 2. The head is then depth 2, depth 1 and the origin. The tail is depths 48 to 50, and
    // leftOut is 51 - 6 = 45.
    for (std::size_t d = depth[headEnd]; d > keep - 1; --d) headEnd = reachedFrom[headEnd];
    walkBack(headEnd, keep, excerpt.head);
    std::reverse(excerpt.head.begin(), excerpt.head.end());
    walkBack(position, keep, excerpt.tail);
    std::reverse(excerpt.tail.begin(), excerpt.tail.end());
    // Counts the steps strictly between the head and the tail.
    excerpt.leftOut = steps - 2 * keep;
    return excerpt;
}

std::string ImpactResult::pathText(std::size_t position, std::size_t limit, std::size_t keep) const {
    const PathExcerpt excerpt = pathExcerpt(position, limit, keep);
    std::string text;
    auto step = [&text](const std::string& piece) {
        if (!text.empty()) text += " → ";
        text += piece;
    };
    for (const RecordRef* record : excerpt.head) step(pathStepText(*record));
    // The omitted middle becomes a single step that shows a grouped count.
    if (excerpt.leftOut > 0) step("… " + groupedCount(excerpt.leftOut) + " 件 …");
    for (const RecordRef* record : excerpt.tail) step(pathStepText(*record));
    return text;
}

TraceLinks::TraceLinks(const Value& project) : project_(project) {
    // Every item with a rid, duplicates included, in walk order; the links are resolved once all
    // rids are known, since a link may name a record further on in the walk.
    std::size_t itemCount = 0, linkCount = 0;
    // The first pass only counts items, so each buffer is allocated once. Items without a rid are
    // counted too, which makes the count an upper bound.
    for (SlotKey slot : kSlotOrder)
        for (const Value& group : documentGroups(projectSlotDocument(project_, slotKeyName(slot)))) {
            itemCount += groupItems(group).size();
            for (const Value& child : groupChildren(group)) itemCount += groupItems(child).size();
        }
    records_.reserve(itemCount);
    ridStart_.reserve(itemCount + 1);
    ridText_.reserve(itemCount * 36);  // the length of a record id
    // The leading 0 lets rid(k) span ridStart_[k] to ridStart_[k + 1] for every k.
    ridStart_.push_back(0);
    for (SlotKey slot : kSlotOrder) {
        walkDocumentItems(projectSlotDocument(project_, slotKeyName(slot)),
                          [&](const Value& item, const Address& at) {
                              const std::string_view rid = itemRid(item);
                              // An item without a rid gets no ordinal, and its links are ignored.
                              if (rid.empty()) return;
                              const auto links = item["links"].items();
                              ridText_ += rid;
                              ridStart_.push_back(ridText_.size());
                              // Positions are narrowed to 32 bits, and a missing child index is
                              // stored as kNoChild.
                              records_.push_back({&item, links, static_cast<std::uint32_t>(at.gi),
                                                  at.ci ? static_cast<std::uint32_t>(*at.ci) : kNoChild,
                                                  static_cast<std::uint32_t>(*at.ii), slot});
                              linkCount += links.size();
                          });
    }

    // Takes the smallest power of two, at least 16, that reaches twice the record count. The table
    // then stays at most half full, and probes always meet an empty slot. For example, 100 records
    // give 256.
    std::size_t capacity = 16;
    while (capacity < 2 * records_.size()) capacity *= 2;
    table_.resize(capacity);
    // The first record of each rid; `owner[k]` is the first record with record k's rid.
    std::vector<Ordinal> owner(records_.size());
    // A later record whose rid is already indexed is reported against the first holder and kept
    // out of the table. find() therefore returns the first holder of a rid.
    for (Ordinal k = 0; k < records_.size(); ++k) {
        const std::size_t hash = std::hash<std::string_view>{}(rid(k));
        const std::optional<Ordinal> first = find(rid(k), hash);
        owner[k] = first.value_or(k);
        if (first)
            problems_.push_back({LinkProblemKind::DuplicateRid, recordRef(records_[k]), {}, recordRef(records_[*first])});
        else
            insert(k, hash);
    }

    // Links as (upstream, downstream) pairs in walk order, then grouped by upstream record with a
    // stable counting sort, so that each downstream list keeps walk order.
    std::vector<std::pair<Ordinal, Ordinal>> links;
    links.reserve(linkCount);
    for (Ordinal k = 0; k < records_.size(); ++k) {
        // The link lists and their texts lie all over the file's buffer: start loading those of
        // the records a few places ahead.
        if (k + 8 < records_.size()) json::prefetchLine(records_[k + 8].links.data());
        if (k + 4 < records_.size())
            for (const Value& entry : records_[k + 4].links.first(std::min<std::size_t>(records_[k + 4].links.size(), 4)))
                json::prefetchLine(entry.str().data());
        // Each link counts as coming from owner[k], so a duplicate's links act for the first
        // record with its rid. Names that resolve to no record become problems and add no edge.
        for (const Value& entry : records_[k].links) {
            const std::string_view upstream = entry.str();
            if (upstream.empty()) continue;  // not text, or empty
            if (const std::optional<Ordinal> up = find(upstream))
                links.emplace_back(*up, owner[k]);
            else
                problems_.push_back(
                    {LinkProblemKind::UnresolvedLink, recordRef(records_[k]), std::string(upstream), std::nullopt});
        }
    }
    downstreamStart_.assign(records_.size() + 1, 0);
    // This is a counting sort. Each upstream's edge count goes into entry up + 1, a prefix sum
    // turns the counts into start offsets, and each edge is placed at its upstream's next free
    // index. For example, counts 2, 0, 1 give starts 0, 2, 2, 3.
    for (const auto& link : links) ++downstreamStart_[link.first + 1];
    for (std::size_t k = 0; k < records_.size(); ++k) downstreamStart_[k + 1] += downstreamStart_[k];
    downstream_.resize(links.size());
    // next begins as a copy of each list's start offset and advances as that list's entries are
    // placed.
    std::vector<Ordinal> next(downstreamStart_.begin(), downstreamStart_.end() - 1);
    for (const auto& [up, down] : links) downstream_[next[up]++] = down;
}

void TraceLinks::insert(Ordinal ordinal, std::size_t hash) {
    const std::size_t mask = table_.size() - 1;
    std::size_t at = hash & mask;
    while (table_[at].ordinalPlusOne != 0) at = (at + 1) & mask;
    // Storing ordinal + 1 leaves 0 free to mark an empty slot.
    table_[at] = {highHalf(hash), ordinal + 1};
}

std::optional<TraceLinks::Ordinal> TraceLinks::find(std::string_view rid, std::size_t hash) const {
    const std::size_t mask = table_.size() - 1;
    const std::uint32_t high = highHalf(hash);
    // Probes from the hash's slot until an empty one, comparing rid texts only when the stored
    // high half agrees.
    for (std::size_t at = hash & mask; table_[at].ordinalPlusOne != 0; at = (at + 1) & mask) {
        const Slot& slot = table_[at];
        if (slot.hash == high && this->rid(slot.ordinalPlusOne - 1) == rid) return slot.ordinalPlusOne - 1;
    }
    return std::nullopt;
}

std::optional<TraceLinks::Ordinal> TraceLinks::find(std::string_view rid) const {
    return find(rid, std::hash<std::string_view>{}(rid));
}

RecordRef TraceLinks::recordRef(const Record& r) const {
    // Turns kNoChild back into no child index for the address.
    const std::optional<std::size_t> ci = r.ci == kNoChild ? std::nullopt : std::optional<std::size_t>(r.ci);
    return recordRefAt(*r.item, r.slot, Address::item(r.gi, ci, r.ii));
}

RecordRef TraceLinks::record(Ordinal ordinal) const { return recordRef(records_[ordinal]); }

std::span<const TraceLinks::Ordinal> TraceLinks::downstream(Ordinal ordinal) const {
    return std::span<const Ordinal>(downstream_).subspan(downstreamStart_[ordinal],
                                                         downstreamStart_[ordinal + 1] - downstreamStart_[ordinal]);
}

ImpactResult TraceLinks::analyze(std::string_view originRid) const {
    ImpactResult result;
    // Project-wide problems go into every result, even when the origin is not found.
    for (const LinkProblem& problem : problems_) result.warnings.push_back(problem.report());
    const std::optional<Ordinal> origin = find(originRid);
    if (!origin) {
        result.warnings.push_back("起点レコード rid=" + std::string(originRid) + " が見つかりません");
        return result;
    }
    result.origin = record(*origin);

    // Breadth-first: `affected` doubles as the queue; the origin is the entry before it.
    std::vector<bool> visited(records_.size(), false);
    std::vector<Ordinal> reached;  // the ordinal of each affected record
    visited[*origin] = true;
    auto visit = [&](Ordinal from, std::size_t fromPosition) {
        for (Ordinal next : downstream(from)) {
            if (visited[next]) continue;
            visited[next] = true;
            reached.push_back(next);
            const std::size_t position = result.affected.size();
            // Records named by the origin's downstream list are at depth 1; each later record lies
            // one deeper than its predecessor.
            const std::size_t depth = fromPosition == ImpactResult::kFromOrigin ? 1 : result.depth[fromPosition] + 1;
            result.affected.push_back(record(next));
            result.reachedFrom.push_back(fromPosition);
            result.depth.push_back(depth);
            // A record nearer than kMaxKeep anchors itself, and deeper ones inherit their
            // predecessor's anchor. With kMaxKeep 32, a record at depth 40 therefore anchors to
            // its ancestor at depth 31.
            result.headAnchor.push_back(depth < ImpactResult::kMaxKeep ? position : result.headAnchor[fromPosition]);
        }
    };
    visit(*origin, ImpactResult::kFromOrigin);
    // reached grows while this loop runs, so it acts as the queue; position indexes reached and
    // affected alike, because they grow together.
    for (std::size_t position = 0; position < reached.size(); ++position) visit(reached[position], position);
    return result;
}

ImpactResult analyzeImpact(const Value& project, std::string_view originRid) {
    // Builds the whole index for a single query; several origins can share one TraceLinks instead.
    return TraceLinks(project).analyze(originRid);
}

}  // namespace quild
