#pragma once
// The trace links of a project read once, and the impact analysis over them: from an origin
// record, every record that traces to it directly or through other records, each with the first
// path by which it is reached, plus the problems of the project's links (repeated rids, links that
// name no record).
//
// A project of 60,000 records is read in one walk: records are numbered in walk order, links
// become lists of those numbers, and an analysis is a breadth-first search over them. The
// analysis of the impact view and of `quild impact` stays within a few tens of milliseconds.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/json/value.h"
#include "core/trace/record_index.h"

namespace quild {

using json::Value;

enum class LinkProblemKind {
    DuplicateRid,    // a later record repeats the rid of an earlier one and is left out of the index
    UnresolvedLink,  // a link names a rid that no record of the project has
};

struct LinkProblem {
    LinkProblemKind kind = LinkProblemKind::DuplicateRid;
    RecordRef record;      // the record with the repeated rid, or the record holding the link
    std::string upstream;  // UnresolvedLink: the rid the link names
    // The warning the impact analysis shows.
    std::string message() const;
    bool operator==(const LinkProblem&) const = default;
};

struct ImpactResult {
    static constexpr std::size_t kFromOrigin = static_cast<std::size_t>(-1);

    std::optional<RecordRef> origin;  // none when the origin rid is not in the project
    std::vector<RecordRef> affected;  // every record reached, each once, in breadth-first order
    // For each affected record, the position in `affected` of the record it was first reached
    // from, or kFromOrigin.
    std::vector<std::size_t> reachedFrom;
    std::vector<std::string> warnings;  // about the whole project, whatever the origin

    // The rids from the origin to affected[position], both ends included.
    std::vector<std::string> path(std::size_t position) const;
    // The path as the impact view shows it: each record as its slot label, a space and its
    // number, joined by " → ".
    std::string pathText(std::size_t position) const;

private:
    std::vector<const RecordRef*> pathRecords(std::size_t position) const;
};

// The records and links of one project, for any number of analyses from different origins and for
// the link check of the command line.
class TraceLinks {
public:
    using Ordinal = std::uint32_t;  // a record's position in walk order, duplicates included

    // Keeps a handle on the project (O(1)); the walk reads its texts in place.
    explicit TraceLinks(const Value& project);

    // The first record (in walk order) with that rid.
    std::optional<Ordinal> find(std::string_view rid) const;
    RecordRef record(Ordinal ordinal) const;
    // The records whose links name this record, in walk order (a record repeating a rid counts as
    // the first record with it).
    std::span<const Ordinal> downstream(Ordinal ordinal) const;

    // Repeated rids first, then links that name no record, each group in walk order.
    const std::vector<LinkProblem>& problems() const { return problems_; }

    ImpactResult analyze(std::string_view originRid) const;

private:
    static constexpr std::uint32_t kNoChild = static_cast<std::uint32_t>(-1);
    struct Record {
        const Value* item;
        std::span<const Value> links;
        std::uint32_t gi, ci, ii;  // ci: kNoChild for a direct item of the group
        SlotKey slot;
    };
    // Open addressing over the first record of each rid: the hash beside the ordinal, so that a
    // probe compares texts only when the hashes agree.
    struct Slot {
        std::uint32_t hash = 0;  // the hash's high half (its low bits pick the slot)
        Ordinal ordinalPlusOne = 0;  // 0: empty
    };

    std::string_view rid(Ordinal ordinal) const {
        return std::string_view(ridText_).substr(ridStart_[ordinal], ridStart_[ordinal + 1] - ridStart_[ordinal]);
    }
    void insert(Ordinal ordinal, std::size_t hash);
    std::optional<Ordinal> find(std::string_view rid, std::size_t hash) const;
    RecordRef recordRef(const Record& r) const;

    Value project_;
    std::vector<Record> records_;
    // The rids side by side in walk order: a look-up compares texts here rather than all over
    // the file's buffer.
    std::string ridText_;
    std::vector<std::size_t> ridStart_;
    std::vector<Slot> table_;  // a power of two, at most half full
    // downstream(k) is downstream_[downstreamStart_[k] .. downstreamStart_[k + 1]).
    std::vector<Ordinal> downstreamStart_;
    std::vector<Ordinal> downstream_;
    std::vector<LinkProblem> problems_;
};

// TraceLinks(project).analyze(originRid).
ImpactResult analyzeImpact(const Value& project, std::string_view originRid);

}  // namespace quild
