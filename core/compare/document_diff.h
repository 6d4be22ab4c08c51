#pragma once
// What changed between two versions of a document or a project, record by record: the records
// added, removed, changed (fields, tables, figures, links) and moved, the groups changed and the
// document information changed. Records are matched as record_match.h says. A number that changed
// only because records were added, removed or moved around a record is no change of that record:
// numbers and rids are never compared as content.
#include <optional>
#include <string>
#include <vector>

#include "core/json/value.h"
#include "core/model/address.h"

namespace quild {

using json::Value;

// A record as the changes name it.
struct DiffRef {
    std::string rid;    // empty for a record without one
    std::string no;     // the record's number, empty when it has none
    std::string label;  // recordLabel
    Address at;         // in the version it is taken from (the new one, the old one for a removal)
    bool operator==(const DiffRef&) const = default;
};

struct TextChange {
    std::string key;
    std::string before;  // a text field as typed; any other value as compact JSON; "" when absent
    std::string after;
    bool operator==(const TextChange&) const = default;
};

struct CellChange {
    std::size_t row = 0;     // zero-based, in the larger of the two tables
    std::size_t column = 0;  // zero-based
    std::string before;
    std::string after;
    bool operator==(const CellChange&) const = default;
};

// A table of a record, matched by its position among the record's tables. `what` holds, in this
// order, any of "added", "removed", "name", "headings" (column captions or their number), "layout"
// (column widths, alignment, other table settings) and "cells".
struct TableChange {
    std::size_t index = 0;  // among the record's tables
    std::string no;         // table_no of the new version (the old one for a removal)
    std::string name;
    std::vector<std::string> what;
    std::vector<CellChange> cells;
    bool operator==(const TableChange&) const = default;
};

// A figure matched by position; `what`: "added", "removed", "caption", "image" (its data or type),
// "layout" (size and other settings).
struct FigureChange {
    std::size_t index = 0;
    std::string no;
    std::string caption;
    std::vector<std::string> what;
    bool operator==(const FigureChange&) const = default;
};

struct RecordChange {
    DiffRef record;  // as it reads in the new version
    std::vector<TextChange> fields;
    std::vector<TableChange> tables;
    std::vector<FigureChange> figures;
    std::vector<std::string> linksAdded;    // rids, in the new version's order
    std::vector<std::string> linksRemoved;  // rids, in the old version's order
    bool operator==(const RecordChange&) const = default;
};

struct RecordMove {
    DiffRef record;    // as it reads in the new version
    std::string from;  // the old number, or the old group (and child group) when it had none
    std::string to;
    bool operator==(const RecordMove&) const = default;
};

// A group or child group: `what` is "added", "removed", "moved" (its order among the groups kept),
// "name", "no_format", or another key of the group ("short_name", "group_meta.概要").
struct GroupChange {
    std::string group;  // number and name as the new version shows it (the old one for a removal)
    Address at;
    std::string what;
    std::string before;
    std::string after;
    bool operator==(const GroupChange&) const = default;
};

struct DocumentDiff {
    std::string key;  // the slot key in a project ("requirements"), "document" for a loose file
    std::vector<DiffRef> added;    // in the new version's walk order
    std::vector<DiffRef> removed;  // in the old version's walk order
    std::vector<RecordChange> changed;
    std::vector<RecordMove> moved;
    std::vector<GroupChange> groups;
    // Document information: the report title, each doc_meta entry by its caption, any other
    // top-level setting by its key (label overrides, numbering separator, template).
    std::vector<TextChange> info;

    bool empty() const;
};

struct Diff {
    std::vector<DocumentDiff> documents;  // in slot order; a loose document alone
    // Slots that could not be read in either version and whose stored entries differ.
    std::vector<std::string> unreadableChanged;
    bool empty() const;
};

// Two versions of one document (a null version: the document is not there, so every record is
// added or removed).
DocumentDiff diffDocuments(const Value& before, const Value& after, std::string key = "document");

// Two projects as readProject gives them, slot by slot (a slot holding a document on one side only
// gives all its records added or removed), with the project information as the info of a
// document keyed "project" when it changed. The kept entries of unreadable slots are compared as
// stored.
Diff diffProjects(const Value& before, const Value& after, const Value& keptBefore = Value(),
                  const Value& keptAfter = Value());

}  // namespace quild
