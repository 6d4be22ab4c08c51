/*
 * Compares two versions of a document, or two projects slot by slot. diffDocuments returns early
 * when same() holds, then pairs records through matchRecords. Added and changed records come from
 * the new side's order and removed ones from the old side's order. Moves, group changes and
 * document information are then appended. compareObjects is the field-by-field engine shared by
 * records, groups and document and project information, and its skip predicates keep out keys that
 * are compared elsewhere or never. Tables and figures are matched by their position, and links are
 * compared as rid sets.
 */
#include "core/compare/document_diff.h"

#include <algorithm>
#include <array>
#include <functional>
#include <map>
#include <unordered_set>

#include "core/catalogue/catalogue.h"
#include "core/compare/record_match.h"
#include "core/model/document_model.h"
#include "core/outline/document_outline.h"
#include "core/project/project.h"
#include "core/review/review_rules.h"
#include "core/trace/record_index.h"

namespace quild {

namespace {

// Keys of an item compared on their own terms (links, tables, figures) or never (numbers, ids).
constexpr std::array<std::string_view, 5> kItemOwnKeys = {"no", "rid", "links", "tables", "figures"};
// Keys of a group that are its contents or computed numbers.
constexpr std::array<std::string_view, 4> kGroupOwnKeys = {"items", "children", "category_no", "sub_no"};

// A linear search, used for the small fixed key arrays above.
template <std::size_t N>
bool isOneOf(const std::array<std::string_view, N>& keys, std::string_view key) {
    return std::find(keys.begin(), keys.end(), key) != keys.end();
}

// The keys of both objects: the new one's in its order, then those only the old one has.
std::vector<std::string_view> unitedKeys(const Value& before, const Value& after) {
    // With before {a,b,c} and after {b,a,d}, the result is b, a, d, c.
    std::vector<std::string_view> keys;
    for (const json::Member& m : after.members()) keys.push_back(m.key.str());
    for (const json::Member& m : before.members())
        if (!after.has(m.key.str())) keys.push_back(m.key.str());
    return keys;
}

// One TextChange per key whose value differs, its texts as the user reads them. Values that read
// the same (an absent field and an empty one) are no change. An object under one of `nested` is
// compared entry by entry under "key.entry" (or under the entry alone when `prefix` is false).
void compareObjects(const Value& before, const Value& after, std::vector<TextChange>& out,
                    const std::function<bool(std::string_view)>& skip, std::span<const std::string_view> nested = {},
                    bool prefixNested = true) {
    for (std::string_view key : unitedKeys(before, after)) {
        if (skip(key)) continue;
        const Value& old = before[key];
        const Value& now = after[key];
        // Values equal under same() or == are skipped here. Values that still differ but read as
        // the same text are filtered out further down.
        if (same(old, now) || old == now) continue;
        // Entry-by-entry comparison needs both sides to be an object or absent. With "extra" going
        // from {} to {"x":"1"}, the change is keyed "extra.x". If either side is some other type,
        // the whole value is compared as text instead.
        if (std::find(nested.begin(), nested.end(), key) != nested.end() && (old.isObject() || old.isNull()) &&
            (now.isObject() || now.isNull())) {
            for (std::string_view entry : unitedKeys(old, now)) {
                std::string oldText = valueAsText(old[entry]);
                std::string newText = valueAsText(now[entry]);
                if (oldText == newText) continue;
                out.push_back({prefixNested ? std::string(key) + "." + std::string(entry) : std::string(entry),
                               std::move(oldText), std::move(newText)});
            }
            continue;
        }
        std::string oldText = valueAsText(old);
        std::string newText = valueAsText(now);
        if (oldText != newText) out.push_back({std::string(key), std::move(oldText), std::move(newText)});
    }
}

DiffRef refOf(const VersionRecord& record) {
    // The label and address come from the record given, so callers choose the version it is named
    // by.
    return {std::string(itemRid(record.item)), valueAsText(record.item["no"]), recordLabel(record.item), record.at};
}

// ---- tables and figures ---------------------------------------------------------------------

std::vector<std::string> columnCaptions(const Value& table) {
    std::vector<std::string> out;
    for (const Value& column : table["columns"].items()) out.push_back(valueAsText(column["label"]));
    return out;
}

// Everything of a table but its number, name, captions and cells: widths, alignment, settings.
bool sameLayout(const Value& before, const Value& after) {
    // Column labels are dropped from object columns so that a caption edit is not counted as
    // layout. Columns that are not objects are compared whole.
    const auto columns = [](const Value& table) {
        std::vector<Value> out;
        for (const Value& column : table["columns"].items()) out.push_back(column.isObject() ? column.remove("label") : column);
        return out;
    };
    const auto settings = [](const Value& table) {
        // What is left after removing the number, name, columns and rows is the table's settings.
        return table.remove("table_no").remove("table_name").remove("columns").remove("rows");
    };
    return columns(before) == columns(after) && settings(before) == settings(after);
}

std::vector<CellChange> cellChanges(const Value& before, const Value& after) {
    std::vector<CellChange> out;
    const auto oldRows = before["rows"].items();
    const auto newRows = after["rows"].items();
    for (std::size_t r = 0; r < std::max(oldRows.size(), newRows.size()); ++r) {
        // A row that exists on one side only is compared against an empty default Value, so its
        // cells read as empty there.
        const Value& oldRow = r < oldRows.size() ? oldRows[r] : Value();
        const Value& newRow = r < newRows.size() ? newRows[r] : Value();
        // Identical rows are skipped before any cell-by-cell work.
        if (oldRow == newRow) continue;
        for (std::size_t c = 0; c < std::max(oldRow.size(), newRow.size()); ++c) {
            std::string oldText = valueAsText(oldRow[c]);
            std::string newText = valueAsText(newRow[c]);
            // A cell present on one side only is reported even when its text matches. Old row
            // ["a"] against new row ["a",""] gives (r, 1, "", "").
            if (oldText != newText || c >= oldRow.size() || c >= newRow.size())
                out.push_back({r, c, std::move(oldText), std::move(newText)});
        }
    }
    return out;
}

std::vector<TableChange> tableChanges(const Value& before, const Value& after) {
    std::vector<TableChange> out;
    const auto oldTables = before["tables"].items();
    const auto newTables = after["tables"].items();
    for (std::size_t i = 0; i < std::max(oldTables.size(), newTables.size()); ++i) {
        const bool inOld = i < oldTables.size();
        const bool inNew = i < newTables.size();
        // A removed table is named from the old version, and any other table from the new one.
        const Value& shown = inNew ? newTables[i] : oldTables[i];
        TableChange change{i, valueAsText(shown["table_no"]), valueAsText(shown["table_name"]), {}, {}};
        // An added or removed table carries only that one word and no cells.
        if (!inOld || !inNew) {
            change.what.emplace_back(inNew ? "added" : "removed");
            out.push_back(std::move(change));
            continue;
        }
        const Value& old = oldTables[i];
        const Value& now = newTables[i];
        if (old == now) continue;
        if (valueAsText(old["table_name"]) != valueAsText(now["table_name"])) change.what.emplace_back("name");
        if (columnCaptions(old) != columnCaptions(now)) change.what.emplace_back("headings");
        if (!sameLayout(old, now)) change.what.emplace_back("layout");
        change.cells = cellChanges(old, now);
        if (!change.cells.empty()) change.what.emplace_back("cells");
        // A table differing only in table_no passes none of the checks above and is not reported,
        // since numbers are not content.
        if (!change.what.empty()) out.push_back(std::move(change));
    }
    return out;
}

std::vector<FigureChange> figureChanges(const Value& before, const Value& after) {
    std::vector<FigureChange> out;
    const auto oldFigures = before["figures"].items();
    const auto newFigures = after["figures"].items();
    for (std::size_t i = 0; i < std::max(oldFigures.size(), newFigures.size()); ++i) {
        const bool inOld = i < oldFigures.size();
        const bool inNew = i < newFigures.size();
        const Value& shown = inNew ? newFigures[i] : oldFigures[i];
        FigureChange change{i, valueAsText(shown["figure_no"]), valueAsText(shown["caption"]), {}};
        if (!inOld || !inNew) {
            change.what.emplace_back(inNew ? "added" : "removed");
            out.push_back(std::move(change));
            continue;
        }
        const Value& old = oldFigures[i];
        const Value& now = newFigures[i];
        if (old == now) continue;
        if (valueAsText(old["caption"]) != valueAsText(now["caption"])) change.what.emplace_back("caption");
        // A figure counts as an "image" change when its data or its mime type differ.
        if (!(old["data"] == now["data"]) || !(old["mime"] == now["mime"])) change.what.emplace_back("image");
        const auto rest = [](const Value& figure) {
            return figure.remove("figure_no").remove("caption").remove("data").remove("mime");
        };
        // Whatever remains after removing the number, caption, data and mime is treated as layout.
        if (!(rest(old) == rest(now))) change.what.emplace_back("layout");
        if (!change.what.empty()) out.push_back(std::move(change));
    }
    return out;
}

// ---- links ----------------------------------------------------------------------------------

std::vector<std::string> linksOnlyIn(const Value& from, const Value& other) {
    // The set holds views into `other`'s strings, which stay valid for the whole call. Results
    // keep `from`'s order, and a rid repeated in `from` is reported each time.
    std::unordered_set<std::string_view> others;
    for (const Value& rid : other["links"].items()) others.insert(rid.str());
    std::vector<std::string> out;
    for (const Value& rid : from["links"].items())
        if (rid.isString() && !others.contains(rid.str())) out.emplace_back(rid.str());
    return out;
}

// ---- records --------------------------------------------------------------------------------

std::optional<RecordChange> recordChange(const VersionRecord& before, const VersionRecord& after) {
    // Records whose items read the same produce no change.
    if (same(before.item, after.item)) return std::nullopt;
    RecordChange change{refOf(after), {}, {}, {}, {}, {}};
    static constexpr std::array<std::string_view, 1> kExtra = {"extra"};
    // Numbers, rids, links, tables and figures are skipped here because they are compared
    // separately or never, and the entries under "extra" are compared one by one.
    compareObjects(before.item, after.item, change.fields, [](std::string_view key) { return isOneOf(kItemOwnKeys, key); },
                   kExtra);
    change.tables = tableChanges(before.item, after.item);
    change.figures = figureChanges(before.item, after.item);
    change.linksAdded = linksOnlyIn(after.item, before.item);
    change.linksRemoved = linksOnlyIn(before.item, after.item);
    // Items that differ only in skipped keys, such as a renumbering, produce no change.
    if (change.fields.empty() && change.tables.empty() && change.figures.empty() && change.linksAdded.empty() &&
        change.linksRemoved.empty())
        return std::nullopt;
    return change;
}

// "1 機能要件", "1-3 帳票", "機能要件" for an unnumbered group.
std::string containerText(const Value& document, const Address& container) {
    // Without a matching template, an empty Value is passed so that groupLabel still gets a
    // template argument.
    const Value* templ = findTemplate(document["template_id"].str());
    const Value& noTemplate = Value();
    const auto groups = documentGroups(document);
    // An address outside the document gives an empty text.
    if (container.gi >= groups.size()) return {};
    const Value& group = groups[container.gi];
    std::optional<std::string> no = groupNumber(group, container.gi);
    const Value* shown = &group;
    if (container.ci) {
        const auto children = groupChildren(group);
        if (*container.ci >= children.size()) return {};
        shown = &children[*container.ci];
        const Value& sub = (*shown)["sub_no"];
        // A child group gets a number only when its parent has one and its sub_no is numeric.
        // Parent "1", separator "-" and sub_no 3 give "1-3".
        no = no && sub.isNumber() ? std::optional(*no + std::string(outlineSeparator(document)) + valueAsText(sub))
                                  : std::nullopt;
    }
    const std::string name = groupLabel(*shown, templ ? *templ : noTemplate);
    // Returns the number and name joined by a space, or whichever of the two is non-empty.
    if (!no || no->empty()) return name;
    return name.empty() ? *no : *no + " " + name;
}

std::string placeText(const Value& document, const VersionRecord& record) {
    std::string no = valueAsText(record.item["no"]);
    // Prefers the record's own number and falls back to its container's number and name.
    return no.empty() ? containerText(document, record.at.container()) : no;
}

void findMoves(const RecordMatch& match, const Value& before, const Value& after, DocumentDiff& out) {
    // Maps each kept container's old address to its new one.
    const std::map<Address, Address> kept(match.containers.begin(), match.containers.end());
    std::vector<bool> moved(match.before.size(), false);
    // Per kept container, its records that stayed in it, in the old order.
    std::map<Address, std::vector<std::size_t>> stayed;
    for (std::size_t i = 0; i < match.before.size(); ++i) {
        if (!match.afterOf[i]) continue;
        const Address from = match.before[i].at.container();
        const auto target = kept.find(from);
        // A record is moved when its old container was not kept, or when it landed outside that
        // container's new counterpart.
        moved[i] = target == kept.end() || target->second != match.after[*match.afterOf[i]].at.container();
        if (!moved[i]) stayed[from].push_back(i);
    }
    // Within each kept container, the records out of the longest run kept in order.
    for (const auto& [from, olds] : stayed) {
        std::vector<std::size_t> sequence;
        sequence.reserve(olds.size());
        for (std::size_t i : olds) sequence.push_back(*match.afterOf[i]);
        const std::vector<bool> inOrder = keptInOrder(sequence);
        for (std::size_t k = 0; k < olds.size(); ++k) moved[olds[k]] = !inOrder[k];
    }
    std::vector<std::size_t> movedAfter;
    for (std::size_t i = 0; i < match.before.size(); ++i)
        if (moved[i]) movedAfter.push_back(*match.afterOf[i]);
    // Sorting by new index lists the moves in the new version's walk order.
    std::sort(movedAfter.begin(), movedAfter.end());
    for (std::size_t j : movedAfter) {
        const VersionRecord& now = match.after[j];
        // beforeOf[j] is set here because j was reached through a matched old record.
        const VersionRecord& old = match.before[*match.beforeOf[j]];
        out.moved.push_back({refOf(now), placeText(before, old), placeText(after, now)});
    }
}

// ---- groups ---------------------------------------------------------------------------------

const Value& containerValue(const Value& document, const Address& at) {
    // A static empty Value is returned for an address out of range, so the reference stays valid
    // after the call.
    static const Value kNone;
    const auto groups = documentGroups(document);
    if (at.gi >= groups.size()) return kNone;
    if (!at.ci) return groups[at.gi];
    const auto children = groupChildren(groups[at.gi]);
    return *at.ci < children.size() ? children[*at.ci] : kNone;
}

void findGroupChanges(const RecordMatch& match, const Value& before, const Value& after, DocumentDiff& out) {
    // A change to the template's label field is reported as "name". Without a template, the field
    // comes from an empty Value.
    const Value* templ = findTemplate(after["template_id"].str());
    const std::string nameKey(groupLabelField(templ ? *templ : Value()));
    std::vector<GroupChange> changes;
    for (const Address& at : match.containersOnlyBefore)
        changes.push_back({containerText(before, at), at, "removed", {}, {}});
    for (const Address& at : match.containersOnlyAfter) changes.push_back({containerText(after, at), at, "added", {}, {}});

    // Groups, then the child groups of each kept group, out of the order kept.
    const auto reordered = [&](auto belongs) {
        std::vector<const std::pair<Address, Address>*> pairs;
        std::vector<std::size_t> sequence;
        for (const auto& pair : match.containers)
            if (belongs(pair)) {
                pairs.push_back(&pair);
                sequence.push_back(pair.second.ci ? *pair.second.ci : pair.second.gi);
            }
        const std::vector<bool> kept = keptInOrder(sequence);
        for (std::size_t k = 0; k < pairs.size(); ++k)
            if (!kept[k]) changes.push_back({containerText(after, pairs[k]->second), pairs[k]->second, "moved",
                                             containerText(before, pairs[k]->first), containerText(after, pairs[k]->second)});
    };
    // Top-level groups are checked first. Then, for each kept group, its child groups whose old
    // and new parents are that pair are checked.
    reordered([](const auto& pair) { return pair.first.isGroup(); });
    for (const auto& group : match.containers)
        if (group.first.isGroup())
            reordered([&](const auto& pair) {
                return pair.first.isChildGroup() && pair.first.gi == group.first.gi && pair.second.gi == group.second.gi;
            });

    static constexpr std::array<std::string_view, 1> kMeta = {"group_meta"};
    // Each kept container's own fields are compared, leaving out its contents and computed
    // numbers. Entries of group_meta are compared one by one under "group_meta.<entry>".
    for (const auto& [from, to] : match.containers) {
        std::vector<TextChange> fields;
        compareObjects(containerValue(before, from), containerValue(after, to), fields,
                       [](std::string_view key) { return isOneOf(kGroupOwnKeys, key); }, kMeta);
        for (TextChange& field : fields)
            changes.push_back({containerText(after, to), to, field.key == nameKey ? "name" : field.key,
                               std::move(field.before), std::move(field.after)});
    }
    // The stable sort puts removals last, ordered by their old addresses, and orders the rest by
    // address. Several changes to one group keep the order in which they were added.
    std::stable_sort(changes.begin(), changes.end(), [](const GroupChange& a, const GroupChange& b) {
        const bool aGone = a.what == "removed";
        const bool bGone = b.what == "removed";
        if (aGone != bGone) return bGone;  // removals last, in the old order
        return a.at < b.at;
    });
    out.groups = std::move(changes);
}

// ---- document information -------------------------------------------------------------------

void findInfoChanges(const Value& before, const Value& after, DocumentDiff& out) {
    static constexpr std::array<std::string_view, 1> kMeta = {"doc_meta"};
    // Groups are compared elsewhere. Entries of doc_meta are keyed by the entry name alone,
    // without a "doc_meta." prefix.
    compareObjects(before, after, out.info, [](std::string_view key) { return key == "groups"; }, kMeta, false);
}

}  // namespace

bool DocumentDiff::empty() const {
    return added.empty() && removed.empty() && changed.empty() && moved.empty() && groups.empty() && info.empty();
}

bool Diff::empty() const {
    return unreadableChanged.empty() &&
           std::all_of(documents.begin(), documents.end(), [](const DocumentDiff& d) { return d.empty(); });
}

// Identical versions return a diff holding only the key. Added and changed records follow the new
// walk order, and removed records follow the old one.
DocumentDiff diffDocuments(const Value& before, const Value& after, std::string key) {
    DocumentDiff out;
    out.key = std::move(key);
    if (same(before, after)) return out;
    const RecordMatch match = matchRecords(before, after);
    for (std::size_t j = 0; j < match.after.size(); ++j) {
        if (!match.beforeOf[j]) {
            out.added.push_back(refOf(match.after[j]));
            continue;
        }
        if (auto change = recordChange(match.before[*match.beforeOf[j]], match.after[j])) out.changed.push_back(std::move(*change));
    }
    for (std::size_t i = 0; i < match.before.size(); ++i)
        if (!match.afterOf[i]) out.removed.push_back(refOf(match.before[i]));
    findMoves(match, before, after, out);
    findGroupChanges(match, before, after, out);
    // A document on one side only is added or removed whole: its information is no change of it.
    if (!before.isNull() && !after.isNull()) findInfoChanges(before, after, out);
    return out;
}

Diff diffProjects(const Value& before, const Value& after, const Value& keptBefore, const Value& keptAfter) {
    Diff out;
    for (SlotKey slot : kSlotOrder) {
        const std::string_view key = slotKeyName(slot);
        const Value& old = projectSlotDocument(before, key);
        const Value& now = projectSlotDocument(after, key);
        // A slot is listed when either version holds a document, so a slot present on one side
        // only shows all its records added or removed.
        if (!old.isNull() || !now.isNull()) out.documents.push_back(diffDocuments(old, now, std::string(key)));
        const Value& oldKept = keptBefore[key];
        const Value& newKept = keptAfter[key];
        // Stored entries of unreadable slots are compared as raw Values. A slot empty on both
        // sides is never listed.
        if ((!oldKept.isNull() || !newKept.isNull()) && !(oldKept == newKept)) out.unreadableChanged.emplace_back(key);
    }
    DocumentDiff project;
    project.key = "project";
    static constexpr std::array<std::string_view, 1> kMeta = {"project_meta"};
    // The documents and the schema keys are skipped. Entries of project_meta are keyed by the
    // entry name alone.
    compareObjects(before, after, project.info,
                   [](std::string_view k) { return k == "documents" || k == "schema" || k == "schema_version"; }, kMeta,
                   false);
    // The "project" pseudo-document is appended, after all slots, only when some project
    // information changed.
    if (!project.info.empty()) out.documents.push_back(std::move(project));
    return out;
}

}  // namespace quild
