/*
 * Renders a Diff in two forms. diffText walks each DocumentDiff and appends lines to one shared
 * output string: added, removed, changed, moved, groups, then info, and after all documents one
 * line per unreadable slot, so the order of the calls fixes the order of the lines. diffJson
 * builds a nested json::Value that mirrors the structs field by field, and listJson turns each
 * vector into a JSON array.
 */
#include "core/compare/diff_text.h"

#include <optional>

#include "core/model/document_model.h"

namespace quild {

namespace {

using json::Member;

// A text on one line: line breaks and tabs as spaces.
std::string oneLine(std::string_view text) {
    // Each of these characters is replaced one for one, so "a\r\nb" becomes "a  b" with two
    // spaces.
    std::string out(text);
    for (char& c : out)
        if (c == '\n' || c == '\r' || c == '\t') c = ' ';
    return out;
}

std::string refText(const DiffRef& ref) {
    // No number and no label gives a fixed placeholder. No "1-3" with label "残業申請" gives "1-3
    // 残業申請", and an empty number with label "X" gives "X".
    if (ref.no.empty()) return ref.label.empty() ? "（無題）" : oneLine(ref.label);
    return ref.label.empty() ? oneLine(ref.no) : oneLine(ref.no) + " " + oneLine(ref.label);
}

// The separator goes in only once `out` holds text, so empty leading parts add none: {"", "a"}
// gives "a".
std::string joined(const std::vector<std::string>& parts, std::string_view separator) {
    std::string out;
    for (const std::string& part : parts) {
        if (!out.empty()) out += separator;
        out += part;
    }
    return out;
}

// The kind always leads and empty parts are dropped: ("table", "1-1", "") gives "table 1-1".
std::string attachmentText(std::string_view kind, const std::string& no, const std::string& name) {
    std::string out(kind);
    if (!no.empty()) out += " " + oneLine(no);
    if (!name.empty()) out += " " + oneLine(name);
    return out;
}

// Every field, table and figure gets its own line with the same "~ ref: " prefix, while all link
// changes share one line.
void changedLines(const RecordChange& change, std::string& out) {
    const std::string head = "~ " + refText(change.record) + ": ";
    for (const TextChange& field : change.fields) out += head + oneLine(field.key) + "\n";
    for (const TableChange& table : change.tables)
        out += head + attachmentText("table", table.no, table.name) + ": " + joined(table.what, ", ") + "\n";
    for (const FigureChange& figure : change.figures)
        out += head + attachmentText("figure", figure.no, figure.caption) + ": " + joined(figure.what, ", ") + "\n";
    // With no added or removed rids, no links line is written.
    if (change.linksAdded.empty() && change.linksRemoved.empty()) return;
    out += head + "links";
    // Added rids come first with "+", then removed ones with "-": "links +r1 -r2".
    for (const std::string& rid : change.linksAdded) out += " +" + rid;
    for (const std::string& rid : change.linksRemoved) out += " -" + rid;
    out += "\n";
}

// When slotFromName does not resolve the key, the heading is the key alone, such as "== project".
std::string documentHeading(const std::string& key) {
    const std::optional<SlotKey> slot = slotFromName(key);
    return "== " + key + (slot ? " " + std::string(slotLabel(*slot)) : std::string()) + "\n";
}

void documentLines(const DocumentDiff& document, std::string& out) {
    for (const DiffRef& ref : document.added) out += "+ " + refText(ref) + "\n";
    for (const DiffRef& ref : document.removed) out += "- " + refText(ref) + "\n";
    for (const RecordChange& change : document.changed) changedLines(change, out);
    for (const RecordMove& move : document.moved)
        out += "→ " + oneLine(move.from) + " → " + oneLine(move.to) + " " + oneLine(move.record.label) + "\n";
    // group.what is written as stored, without newline folding.
    for (const GroupChange& group : document.groups) out += "# " + oneLine(group.group) + ": " + group.what + "\n";
    for (const TextChange& info : document.info) out += "* " + oneLine(info.key) + "\n";
}

// Turns a list of strings into a JSON array of strings, keeping their order.
Value texts(const std::vector<std::string>& list) {
    std::vector<Value> out;
    out.reserve(list.size());
    for (const std::string& text : list) out.emplace_back(text);
    return Value::array(std::move(out));
}

Value refJson(const DiffRef& ref) {
    return Value::object({{Value("rid"), Value(ref.rid)}, {Value("no"), Value(ref.no)}, {Value("label"), Value(ref.label)}});
}

Value textChangeJson(const TextChange& change) {
    return Value::object(
        {{Value("key"), Value(change.key)}, {Value("old"), Value(change.before)}, {Value("new"), Value(change.after)}});
}

// Maps each element through `f` into a JSON array, so the JSON keeps the vector's order.
template <class T, class F>
Value listJson(const std::vector<T>& list, F&& f) {
    std::vector<Value> out;
    out.reserve(list.size());
    for (const T& element : list) out.push_back(f(element));
    return Value::array(std::move(out));
}

// Sizes and indices are widened to unsigned long long to build numeric Values.
Value tableJson(const TableChange& table) {
    return Value::object({
        {Value("index"), Value(static_cast<unsigned long long>(table.index))},
        {Value("no"), Value(table.no)},
        {Value("name"), Value(table.name)},
        {Value("what"), texts(table.what)},
        {Value("cells"), listJson(table.cells, [](const CellChange& cell) {
             return Value::object({{Value("row"), Value(static_cast<unsigned long long>(cell.row))},
                                   {Value("column"), Value(static_cast<unsigned long long>(cell.column))},
                                   {Value("old"), Value(cell.before)},
                                   {Value("new"), Value(cell.after)}});
         })},
    });
}

Value figureJson(const FigureChange& figure) {
    return Value::object({
        {Value("index"), Value(static_cast<unsigned long long>(figure.index))},
        {Value("no"), Value(figure.no)},
        {Value("caption"), Value(figure.caption)},
        {Value("what"), texts(figure.what)},
    });
}

Value changeJson(const RecordChange& change) {
    return Value::object({
        {Value("record"), refJson(change.record)},
        {Value("fields"), listJson(change.fields, textChangeJson)},
        {Value("tables"), listJson(change.tables, tableJson)},
        {Value("figures"), listJson(change.figures, figureJson)},
        {Value("links"), Value::object({{Value("added"), texts(change.linksAdded)},
                                        {Value("removed"), texts(change.linksRemoved)}})},
    });
}

Value documentJson(const DocumentDiff& document) {
    return Value::object({
        {Value("added"), listJson(document.added, refJson)},
        {Value("removed"), listJson(document.removed, refJson)},
        {Value("changed"), listJson(document.changed, changeJson)},
        {Value("moved"), listJson(document.moved, [](const RecordMove& move) {
             return Value::object(
                 {{Value("record"), refJson(move.record)}, {Value("from"), Value(move.from)}, {Value("to"), Value(move.to)}});
         })},
        {Value("groups"), listJson(document.groups, [](const GroupChange& group) {
             return Value::object({{Value("group"), Value(group.group)},
                                   {Value("what"), Value(group.what)},
                                   {Value("old"), Value(group.before)},
                                   {Value("new"), Value(group.after)}});
         })},
        {Value("info"), listJson(document.info, textChangeJson)},
    });
}

}  // namespace

// Documents with no changes are skipped, heading included.
std::string diffText(const Diff& diff) {
    std::string out;
    // Headings are left out only for a diff of exactly one document keyed "document", which is a
    // loose file. With zero documents the size test is true, so front() is never called.
    const bool headed = diff.documents.size() != 1 || diff.documents.front().key != "document";
    for (const DocumentDiff& document : diff.documents) {
        if (document.empty()) continue;
        if (headed) out += documentHeading(document.key);
        documentLines(document, out);
    }
    // Unreadable-slot lines always come after all document lines.
    for (const std::string& slot : diff.unreadableChanged)
        out += "! " + slot + ": 読み込めない文書の内容が変わっています\n";
    return out;
}

// Unlike diffText, every document is listed here, including those with no changes.
json::Value diffJson(const Diff& diff) {
    std::vector<Member> documents;
    for (const DocumentDiff& document : diff.documents) documents.push_back({Value(document.key), documentJson(document)});
    return Value::object({{Value("documents"), Value::object(std::move(documents))},
                          {Value("unreadable_changed"), texts(diff.unreadableChanged)}});
}

}  // namespace quild
