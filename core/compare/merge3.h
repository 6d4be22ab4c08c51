#pragma once
// Two people's edits of one document (or project) combined by record identity: the common version
// they both started from (base), ours and theirs. Records are matched as record_match.h matches
// them (rid, else group name and position), groups and child groups likewise.
//
// Rules:
// - A change made on one side only is taken: field edits, added and removed records, moves (to
//   another group or child group, or to another place among the records of both versions), link
//   changes, table cell and figure edits, group changes (name, numbering format, information) and
//   document information. The same change made on both sides is taken once.
// - Links are a set: what either side added is kept, what either side took away is gone.
// - A conflict is the same field (table cell, figure caption, …) changed to two different texts, a
//   record removed on one side and changed or moved on the other, or the same record moved to two
//   different places. A conflict keeps OURS's value (a record ours removed stays removed).
// - A group or child group that one side removed stays when the other side changed it or put a
//   record in it (a conflict when changed).
// - Numbers are not content: they are recomputed on the result, so a number that changed only
//   because records were added above it never conflicts.
// - The result is a valid document with no rid used twice; records without a rid keep none (they
//   are given one when the file is opened, as every file of that age is).
#include <optional>
#include <string>
#include <vector>

#include "core/json/value.h"
#include "core/project/project.h"

namespace quild {

using json::Value;

enum class ConflictKind {
    Field,             // a field, cell or caption changed to two different values
    RemovedAndChanged, // removed on one side, changed (or moved) on the other
    Moved,             // moved to two different places
};

struct MergeConflict {
    ConflictKind kind = ConflictKind::Field;
    std::string docKey;  // the project slot ("basic_design"); empty for a single document
    // The record (an item), else empty rid and the group's name or "文書情報" as label.
    std::string rid;
    std::string no;     // the record's number in the result (where it was, when removed)
    std::string label;  // recordLabel, the group's name, "文書情報" or "プロジェクト情報"
    std::string field;  // "content", "tables[0].rows[1][2]", "figures[0].caption", "doc_meta.タイトル";
                        // for a removal against a change "（レコード）", "（グループ）" or "（文書）" (a
                        // project slot), for a move "（位置）"
    // The three values as text: a string as it stands, another value as compact JSON, "（なし）"
    // for a value that is absent; for a removal "（あり）", "（変更）" or "（削除）"; for a move the
    // place as its group, child group and number ("機能要件 / 帳票 1-3").
    std::string base;
    std::string ours;
    std::string theirs;
    bool operator==(const MergeConflict&) const = default;
};

struct DocumentMerge {
    Value document;
    std::vector<MergeConflict> conflicts;
};

// The three loaded documents (loadDocument with assignRecordIds off, so that records without a rid
// match by place); `base` may be null (a document both sides added). The result is renumbered.
DocumentMerge merge3Documents(const Value& base, const Value& ours, const Value& theirs);

struct ProjectMerge {
    Value project;
    Value keptSlots = Value::emptyObject();  // unreadable slot entries kept as their text, for projectText
    std::vector<MergeConflict> conflicts;
};

// Slot by slot: each document merged as above; a slot added on one side is taken, a slot removed
// on one side is removed when the other left it unchanged; a slot that cannot be read in some
// version is merged as its text (taken when only one side changed it, else OURS's).
ProjectMerge merge3Projects(const ReadProject& base, const ReadProject& ours, const ReadProject& theirs);

// "元: … / こちら: … / あちら: …" on one line: line breaks and tabs of the values shown as spaces.
std::string conflictLine(const MergeConflict& conflict);

}  // namespace quild
