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
    std::optional<RecordRef> first;  // DuplicateRid: the first record with the rid, the one indexed
    // The problem in words, naming the records by rid.
    std::string message() const;
    // The message followed by where the records are, as a reader finds them in the documents:
    // "… — 基本設計 1-3「認証方式（写し）」（最初のレコード: 基本設計 1-1「認証方式」）".
    std::string report() const;
    bool operator==(const LinkProblem&) const = default;
};

// Where a record is, for a reader: the slot label, its number when it has one and its label (or
// "（無題）") in 「」: "基本設計 1-2「認証方式」", "基本設計「認証方式」".
std::string recordPlaceText(const RecordRef& record);
// One step of a path: the slot label and the number, or the label in 「」 when the record has no
// number: "基本設計 1-2", "基本設計「認証方式」".
std::string pathStepText(const RecordRef& record);
// "1,234": a count with thousands separators.
std::string groupedCount(std::size_t count);

// A path as it is shown: whole, or its first and last steps with the count of steps left out.
struct PathExcerpt {
    std::vector<const RecordRef*> head;  // from the origin on; the whole path when nothing is left out
    std::size_t leftOut = 0;
    std::vector<const RecordRef*> tail;  // up to the record itself; empty when nothing is left out
};

struct ImpactResult {
    static constexpr std::size_t kFromOrigin = static_cast<std::size_t>(-1);
    // A path longer than this many steps is shown in text as its first and last kTextPathKeep
    // steps; the JSON form of `quild impact` gives whole paths up to kJsonPathSteps steps, else
    // the first and last kJsonPathKeep. A long chain of links therefore costs each row a bounded
    // amount of text, and the whole output stays linear in the number of records.
    static constexpr std::size_t kTextPathSteps = 12;
    static constexpr std::size_t kTextPathKeep = 3;
    static constexpr std::size_t kJsonPathSteps = 64;
    static constexpr std::size_t kJsonPathKeep = 32;
    // The most steps an excerpt keeps at the head, reached in as many steps from the record.
    static constexpr std::size_t kMaxKeep = kJsonPathKeep;

    std::optional<RecordRef> origin;  // none when the origin rid is not in the project
    std::vector<RecordRef> affected;  // every record reached, each once, in breadth-first order
    // For each affected record, the position in `affected` of the record it was first reached
    // from (its predecessor on its path), or kFromOrigin.
    std::vector<std::size_t> reachedFrom;
    // For each affected record, its links from the origin: 1 for a record that names the origin.
    std::vector<std::size_t> depth;
    // For each affected record, the position of the record on its path at depth kMaxKeep - 1, or
    // the record itself when it is nearer: where the head of a shortened path is read from.
    std::vector<std::size_t> headAnchor;
    std::vector<std::string> warnings;  // about the whole project, whatever the origin

    // The steps of the path to affected[position], origin included: depth + 1.
    std::size_t pathSteps(std::size_t position) const { return depth[position] + 1; }
    // The rids from the origin to affected[position], both ends included.
    std::vector<std::string> path(std::size_t position) const;
    // The path whole when it has at most `limit` steps, else its first and last `keep` steps
    // (keep at most kMaxKeep); read in O(keep) steps whatever the path's length.
    PathExcerpt pathExcerpt(std::size_t position, std::size_t limit, std::size_t keep) const;
    // The path in text: each step as pathStepText, joined by " → "; a path of more than `limit`
    // steps reads "要件定義 1 → 基本設計 1 → 基本設計 2 → … 9,994 件 … → 基本設計 9997 → …".
    std::string pathText(std::size_t position, std::size_t limit = kTextPathSteps,
                         std::size_t keep = kTextPathKeep) const;

private:
    // From affected[from] back towards the origin, at most `count` records, nearest first; the
    // origin is taken too when reached within the count.
    void walkBack(std::size_t from, std::size_t count, std::vector<const RecordRef*>& out) const;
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
    // Every record with a rid, duplicates included: ordinals run from 0 to size() - 1, the slots
    // in kSlotOrder.
    std::size_t size() const { return records_.size(); }
    SlotKey slot(Ordinal ordinal) const { return records_[ordinal].slot; }
    const Value& item(Ordinal ordinal) const { return *records_[ordinal].item; }
    // False for a record that repeats the rid of an earlier one: links to that rid and from the
    // record count for the first record with it.
    bool indexed(Ordinal ordinal) const { return find(rid(ordinal)) == ordinal; }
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
