#include "core/trace/impact_analysis.h"

#include <algorithm>
#include <utility>

namespace quild {

std::string LinkProblem::message() const {
    if (kind == LinkProblemKind::DuplicateRid)
        return "重複した rid を検出しました（影響分析が不正確になる可能性）: " + record.rid;
    return "リンク切れ: レコード " + record.rid + " が参照する上流 " + upstream + " は存在しません";
}

std::vector<const RecordRef*> ImpactResult::pathRecords(std::size_t position) const {
    std::vector<const RecordRef*> records;
    for (std::size_t at = position; at != kFromOrigin && at < affected.size(); at = reachedFrom[at])
        records.push_back(&affected[at]);
    if (origin) records.push_back(&*origin);
    std::reverse(records.begin(), records.end());
    return records;
}

std::vector<std::string> ImpactResult::path(std::size_t position) const {
    std::vector<std::string> rids;
    for (const RecordRef* record : pathRecords(position)) rids.push_back(record->rid);
    return rids;
}

std::string ImpactResult::pathText(std::size_t position) const {
    std::string text;
    for (const RecordRef* record : pathRecords(position)) {
        if (!text.empty()) text += " → ";
        text += slotLabel(record->docKey);
        text += ' ';
        text += record->no;
    }
    return text;
}

TraceLinks::TraceLinks(const Value& project) : project_(project) {
    // Every item with a rid, duplicates included, in walk order; the links are resolved once all
    // rids are known, since a link may name a record further on in the walk.
    struct Walked {
        Record place;
        Ordinal ordinal;  // of the first record with this rid
    };
    std::vector<Walked> walked;
    forEachProjectItem(project_, [&](const Value& item, SlotKey slot, std::size_t gi, std::optional<std::size_t> ci,
                                     std::size_t ii) {
        const std::string_view rid = itemRid(item);
        if (rid.empty()) return;
        const auto [at, inserted] = byRid_.try_emplace(rid, static_cast<Ordinal>(records_.size()));
        const Record place{&item, slot, gi, ci, ii};
        if (inserted)
            records_.push_back(place);
        else
            problems_.push_back({LinkProblemKind::DuplicateRid, recordRefAt(item, slot, gi, ci, ii), {}});
        walked.push_back({place, at->second});
    });

    // Links as (upstream, downstream) pairs in walk order, then grouped by upstream record with a
    // stable counting sort, so that each downstream list keeps walk order.
    std::vector<std::pair<Ordinal, Ordinal>> links;
    for (const Walked& w : walked) {
        for (const Value& entry : (*w.place.item)["links"].items()) {
            const std::string_view upstream = entry.str();
            if (upstream.empty()) continue;  // not text, or empty
            const auto found = byRid_.find(upstream);
            if (found == byRid_.end()) {
                const Record& p = w.place;
                problems_.push_back({LinkProblemKind::UnresolvedLink, recordRefAt(*p.item, p.slot, p.gi, p.ci, p.ii),
                                     std::string(upstream)});
                continue;
            }
            links.emplace_back(found->second, w.ordinal);
        }
    }
    downstreamStart_.assign(records_.size() + 1, 0);
    for (const auto& [up, down] : links) ++downstreamStart_[up + 1];
    for (std::size_t k = 0; k < records_.size(); ++k) downstreamStart_[k + 1] += downstreamStart_[k];
    downstream_.resize(links.size());
    std::vector<Ordinal> next(downstreamStart_.begin(), downstreamStart_.end() - 1);
    for (const auto& [up, down] : links) downstream_[next[up]++] = down;
}

std::optional<TraceLinks::Ordinal> TraceLinks::find(std::string_view rid) const {
    const auto found = byRid_.find(rid);
    if (found == byRid_.end()) return std::nullopt;
    return found->second;
}

RecordRef TraceLinks::record(Ordinal ordinal) const {
    const Record& r = records_[ordinal];
    return recordRefAt(*r.item, r.slot, r.gi, r.ci, r.ii);
}

std::span<const TraceLinks::Ordinal> TraceLinks::downstream(Ordinal ordinal) const {
    return std::span<const Ordinal>(downstream_).subspan(downstreamStart_[ordinal],
                                                         downstreamStart_[ordinal + 1] - downstreamStart_[ordinal]);
}

ImpactResult TraceLinks::analyze(std::string_view originRid) const {
    ImpactResult result;
    for (const LinkProblem& problem : problems_) result.warnings.push_back(problem.message());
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
            result.affected.push_back(record(next));
            result.reachedFrom.push_back(fromPosition);
        }
    };
    visit(*origin, ImpactResult::kFromOrigin);
    for (std::size_t position = 0; position < reached.size(); ++position) visit(reached[position], position);
    return result;
}

ImpactResult analyzeImpact(const Value& project, std::string_view originRid) {
    return TraceLinks(project).analyze(originRid);
}

}  // namespace quild
