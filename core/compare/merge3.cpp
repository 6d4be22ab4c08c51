/*
 * Performs a three-way merge of a base version with two edited versions, OURS and THEIRS, for
 * single documents and for whole projects, and collects a MergeConflict for each clash. Plain
 * values are merged recursively, objects member by member; a KeyRule lets a caller handle chosen
 * keys differently, which is how record numbers, links, tables, figures and group structure get
 * their own treatment. DocumentMerger matches each side's records to the base, aligns groups and
 * child groups, decides each record's fate, chains the kept records per container, and assembles
 * and renumbers the document. Where both sides changed a value differently, OURS's value stays in
 * the result and a conflict records all three. merge3Projects merges the project fields and then
 * each slot's document or kept text, renewing duplicate rids across the whole project.
 */
#include "core/compare/merge3.h"

#include <functional>
#include <future>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "core/catalogue/catalogue.h"
#include "core/compare/record_match.h"
#include "core/json/write.h"
#include "core/model/document_model.h"
#include "core/numbering/numbering.h"
#include "core/trace/record_index.h"

namespace quild {

namespace {

using json::Member;
using Maybe = std::optional<Value>;  // none: the value is absent

// Placeholder texts shown in a conflict instead of a value: kAbsent where a version has no value,
// kRemovedRecord and kPresent for a side that removed or kept a record, group or document. The
// four after them name a conflict's field when it is not a key path.
constexpr std::string_view kAbsent = "（なし）";
constexpr std::string_view kRemovedRecord = "（削除）";
constexpr std::string_view kPresent = "（あり）";
constexpr std::string_view kRecordField = "（レコード）";
constexpr std::string_view kPlaceField = "（位置）";
constexpr std::string_view kGroupField = "（グループ）";
constexpr std::string_view kDocumentField = "（文書）";
// Conflict labels for clashes in the document's own fields and in the project's own fields.
constexpr std::string_view kInfoLabel = "文書情報";
constexpr std::string_view kProjectInfoLabel = "プロジェクト情報";

// A string is shown as its text without quotes. Other values are shown as compact JSON with sorted
// keys, so equal objects always give the same text.
std::string valueText(const Value* value) {
    if (!value) return std::string(kAbsent);
    if (value->isString()) return std::string(value->str());
    return json::compactSortedText(*value);
}

// Absent equals only absent. Two present values are compared by value, so a value being added or
// removed counts as a change.
bool equal(const Value* a, const Value* b) { return a && b ? *a == *b : a == b; }

// Copies the pointed-to value; a null pointer becomes none, which means "leave the key out of the
// result".
Maybe maybe(const Value* value) { return value ? Maybe(*value) : std::nullopt; }

// "a" and "b" give "a.b"; with an empty path the key stands alone, so top-level conflicts read
// "title" and not ".title".
std::string joined(const std::string& path, std::string_view key) {
    return path.empty() ? std::string(key) : path + "." + std::string(key);
}

// For example, "rows" and 2 give "rows[2]", and nesting gives "rows[2][3]".
std::string indexed(const std::string& path, std::size_t index) { return path + "[" + std::to_string(index) + "]"; }

// Where the conflicts found next belong: the document, and the record or group being merged.
class ConflictList {
public:
    // Holds a reference to the caller's vector, so that vector must outlive this list.
    explicit ConflictList(std::vector<MergeConflict>& out) : out_(out) {}

    // Sets the context that is copied into every conflict added afterwards, until the next call.
    // Callers must therefore call at() before merging each record, group or document.
    void at(std::string rid, std::string no, std::string label) {
        rid_ = std::move(rid), no_ = std::move(no), label_ = std::move(label);
    }
    // The member after the kind is left default here; numberConflicts fills in the document key
    // later.
    void add(ConflictKind kind, std::string field, std::string base, std::string ours, std::string theirs) {
        out_.push_back({kind, {}, rid_, no_, label_, std::move(field), std::move(base), std::move(ours),
                        std::move(theirs)});
    }
    // Records a Field conflict at the key path, holding the display text of all three versions.
    void field(const std::string& path, const Value* b, const Value* o, const Value* t) {
        add(ConflictKind::Field, path, valueText(b), valueText(o), valueText(t));
    }

private:
    std::vector<MergeConflict>& out_;
    std::string rid_, no_, label_;
};

// A key a caller merges in its own way: it sets `out` and answers true, or answers false for the
// plain three-way merge.
using KeyRule = std::function<bool(std::string_view key, const Value* b, const Value* o, const Value* t,
                                   const std::string& path, Maybe& out)>;

// The rule is applied only to the keys of the object being merged. mergeObject calls back without
// it, so nested objects use the plain merge.
Maybe mergeValue(const Value* b, const Value* o, const Value* t, const std::string& path, ConflictList& conflicts,
                 const KeyRule& rule = {});

// Member by member: OURS's keys in their order, then the keys only THEIRS has.
Value mergeObject(const Value* b, const Value& o, const Value& t, const std::string& path, ConflictList& conflicts,
                  const KeyRule& rule) {
    // A base that is missing or not an object counts as no base, so every key is treated as added
    // by both sides.
    const Value* base = b && b->isObject() ? b : nullptr;
    std::vector<Member> members;
    members.reserve(o.size() + 1);
    // Merges one key: a rule that claims the key decides the result, otherwise the plain three-way
    // merge does. A result of none drops the key, for example when one side removed it and the
    // other left it unchanged.
    auto take = [&](const Value& key, const Value* ours, const Value* theirs) {
        const Value* before = base ? base->find(key.str()) : nullptr;
        const std::string at = joined(path, key.str());
        Maybe merged;
        if (!rule || !rule(key.str(), before, ours, theirs, at, merged))
            merged = mergeValue(before, ours, theirs, at, conflicts);
        if (merged) members.push_back({key, std::move(*merged)});
    };
    // A key that only the base has, removed by both sides, is never visited and so is left out. A
    // key only OURS has is merged against an absent THEIRS.
    for (const Member& m : o.members()) take(m.key, &m.value, t.find(m.key.str()));
    for (const Member& m : t.members())
        if (!o.has(m.key.str())) take(m.key, nullptr, &m.value);
    return Value::object(std::move(members));
}

Maybe mergeValue(const Value* b, const Value* o, const Value* t, const std::string& path, ConflictList& conflicts,
                 const KeyRule& rule) {
    // Agreement or an unchanged THEIRS takes OURS; an unchanged OURS takes THEIRS. For example,
    // base 1, ours 1, theirs 2 gives 2. Two absent sides give none.
    if (equal(o, t) || equal(b, t)) return maybe(o);
    if (equal(b, o)) return maybe(t);
    // Both sides are objects, with no base or an object base, so they merge member by member
    // instead of clashing as a whole.
    if (o && t && o->isObject() && t->isObject() && (!b || b->isObject()))
        return mergeObject(b, *o, *t, path, conflicts, rule);
    // Anything else is a real clash, and OURS wins. For example, base 1, ours 2, theirs 3 gives a
    // conflict and 2. Base 1, ours removed, theirs 2 gives a conflict and none.
    conflicts.field(path, b, o, t);
    return maybe(o);
}

// ---- items ----------------------------------------------------------------------------------

// Two objects equal but for one key (a computed number).
bool equalExcept(const Value& a, const Value& b, std::string_view skipped) {
    // Values that are not both objects are compared whole, the skipped key included.
    if (!a.isObject() || !b.isObject()) return a == b;
    std::size_t counted = 0;
    for (const Member& m : a.members()) {
        if (m.key.str() == skipped) continue;
        ++counted;
        const Value* other = b.find(m.key.str());
        if (!other || !(*other == m.value)) return false;
    }
    // Each non-skipped key of a was found equal in b; the count check makes sure b has no extra
    // keys. For example, {no:1,x:2} and {no:5,x:2} skipping "no" give 1 == 2−1, so they are equal.
    return counted == b.size() - (b.has(skipped) ? 1 : 0);
}

// Two lists of tables (or figures) equal but for their numbers.
bool equalAttached(const Value* a, const Value* b, std::string_view numberKey) {
    // Two absent lists are equal; one absent list differs from any present one.
    if (!a || !b) return a == b;
    // A non-list or a change in count compares exactly, numbers included.
    if (!a->isArray() || !b->isArray() || a->size() != b->size()) return *a == *b;
    for (std::size_t i = 0; i < a->size(); ++i)
        if (!equalExcept((*a)[i], (*b)[i], numberKey)) return false;
    return true;
}

// The item rules: which keys hold numbers the result recomputes.
struct ItemRules {
    bool autoNumbers = false;  // `no` is computed

    // With auto numbering off, `no` is compared like any other key.
    bool isNumber(std::string_view key) const { return autoNumbers && key == "no"; }
};

// Whether two versions of an item say the same, numbers aside.
bool sameContent(const Value& a, const Value& b, const ItemRules& rules) {
    // Exact equality is checked first. Otherwise `no` is ignored under auto numbering, and tables
    // and figures are compared without their table_no or figure_no.
    if (a == b) return true;
    if (!a.isObject() || !b.isObject()) return false;
    auto counted = [&](const Value& item) {
        std::size_t n = 0;
        for (const Member& m : item.members()) n += rules.isNumber(m.key.str()) ? 0 : 1;
        return n;
    };
    // Matching counts of non-number keys, together with each of a's keys being found in b, rule
    // out extra keys in b.
    if (counted(a) != counted(b)) return false;
    for (const Member& m : a.members()) {
        const std::string_view key = m.key.str();
        if (rules.isNumber(key)) continue;
        const Value* other = b.find(key);
        if (!other) return false;
        if (key == "tables" || key == "figures") {
            if (!equalAttached(&m.value, other, key == "tables" ? "table_no" : "figure_no")) return false;
        } else if (!(*other == m.value)) {
            return false;
        }
    }
    return true;
}

// The views point into the list's items, so the list must outlive them. They are used only as set
// keys while the three documents are alive.
std::vector<std::string_view> texts(const Value* list) {
    std::vector<std::string_view> out;
    if (list)
        for (const Value& v : list->items()) out.push_back(v.str());
    return out;
}

// Links are a set: a link either side took away is gone, a link either side added is kept, in
// OURS's order with THEIRS's additions after. Absent when none is left.
Maybe mergeLinks(const Value* b, const Value* o, const Value* t, const std::string& path, ConflictList& conflicts) {
    // A version whose links are not a list falls back to the plain merge of the whole value.
    for (const Value* list : {b, o, t})
        if (list && !list->isArray()) return mergeValue(b, o, t, path, conflicts);
    const auto base = texts(b), ours = texts(o), theirs = texts(t);
    const std::unordered_set<std::string_view> inBase(base.begin(), base.end()), inOurs(ours.begin(), ours.end()),
        inTheirs(theirs.begin(), theirs.end());
    std::vector<Value> out;
    std::unordered_set<std::string_view> kept;
    // An OURS link is kept unless it was in the base and THEIRS dropped it; `kept` removes
    // repeats. For example, base [a,b], ours [b,c], theirs [a,b,d] gives b and c here, then d
    // below, so the result is [b,c,d]. Link a is gone because OURS removed it.
    for (std::size_t i = 0; i < ours.size(); ++i)
        if (!(inBase.count(ours[i]) && !inTheirs.count(ours[i])) && kept.insert(ours[i]).second)
            out.push_back(o->items()[i]);
    // Only links new in THEIRS are added: links from the base were already settled above, and
    // links OURS also added are already in the result.
    for (std::size_t i = 0; i < theirs.size(); ++i)
        if (!inBase.count(theirs[i]) && !inOurs.count(theirs[i]) && kept.insert(theirs[i]).second)
            out.push_back(t->items()[i]);
    // An empty result drops the key rather than leaving an empty list.
    if (out.empty()) return std::nullopt;
    return Value::array(std::move(out));
}

// A table's rows cell by cell when the three versions have one shape; else the rows as a whole.
Maybe mergeRows(const Value* b, const Value* o, const Value* t, const std::string& path, ConflictList& conflicts) {
    // A table's shape is the length of each row. It is none when the value is not a list of lists.
    auto shapeOf = [](const Value* rows) {
        std::vector<std::size_t> shape;
        if (!rows || !rows->isArray()) return std::optional<std::vector<std::size_t>>();
        for (const Value& row : rows->items()) {
            if (!row.isArray()) return std::optional<std::vector<std::size_t>>();
            shape.push_back(row.size());
        }
        return std::optional(shape);
    };
    const auto shape = shapeOf(o);
    // OURS, THEIRS and any base must have the same shape. A base that is present but not a list of
    // lists also fails, so the whole rows value is merged plainly.
    if (!shape || shape != shapeOf(t) || (b && shapeOf(b) != shape)) return mergeValue(b, o, t, path, conflicts);
    std::vector<Value> rows;
    for (std::size_t r = 0; r < shape->size(); ++r) {
        std::vector<Value> cells;
        for (std::size_t c = 0; c < (*shape)[r]; ++c) {
            const Value* before = b ? &(*b)[r][c] : nullptr;
            // Both cells exist, so every path of mergeValue gives a value. Conflict paths read
            // like "tables[0].rows[1][2]".
            cells.push_back(*mergeValue(before, &(*o)[r][c], &(*t)[r][c], indexed(indexed(path, r), c), conflicts));
        }
        rows.push_back(Value::array(std::move(cells)));
    }
    return Value::array(std::move(rows));
}

// Tables or figures: one by one when both sides kept their count (and the base had it), else the
// list as a whole. Their numbers are OURS's, recomputed afterwards.
Maybe mergeAttached(const Value* b, const Value* o, const Value* t, const std::string& path, std::string_view numberKey,
                    ConflictList& conflicts) {
    // Lists that differ only in their numbers count as equal, so renumbering alone never causes a
    // conflict here.
    if (equalAttached(o, t, numberKey) || equalAttached(b, t, numberKey)) return maybe(o);
    if (equalAttached(b, o, numberKey)) return maybe(t);
    // Matching by position is only meaningful when neither side added or removed an element. For
    // example, ours with 3 tables and theirs with 4 clash as a whole.
    const bool oneByOne = o && t && o->isArray() && t->isArray() && o->size() == t->size() &&
                          (!b || (b->isArray() && b->size() == o->size()));
    if (!oneByOne) {
        conflicts.field(path, b, o, t);
        return maybe(o);
    }
    // For each element, the number key takes OURS's value, or THEIRS's when OURS lacks it, with no
    // conflict, since renumbering replaces it. Rows merge cell by cell.
    const KeyRule rule = [&](std::string_view key, const Value* kb, const Value* ko, const Value* kt,
                             const std::string& at, Maybe& out) {
        if (key == numberKey) {
            out = maybe(ko ? ko : kt);
            return true;
        }
        if (key != "rows") return false;
        out = mergeRows(kb, ko, kt, at, conflicts);
        return true;
    };
    std::vector<Value> out;
    for (std::size_t i = 0; i < o->size(); ++i) {
        const Value* before = b ? &(*b)[i] : nullptr;
        Maybe merged = mergeValue(before, &(*o)[i], &(*t)[i], indexed(path, i), conflicts, rule);
        out.push_back(merged ? *merged : (*o)[i]);
    }
    return Value::array(std::move(out));
}

Value mergeItem(const Value* b, const Value& o, const Value& t, const ItemRules& rules, ConflictList& conflicts) {
    // Whole-item shortcuts use exact equality. Items that differ only in their numbers go on to
    // the key-by-key merge, where the number rule settles them without a conflict.
    if (o == t || (b && *b == t)) return o;
    if (b && *b == o) return t;
    // Record keys with their own merge: the computed number, links as a set, and tables and
    // figures by position. Every other key uses the plain merge.
    const KeyRule rule = [&](std::string_view key, const Value* kb, const Value* ko, const Value* kt,
                             const std::string& path, Maybe& out) {
        if (rules.isNumber(key)) out = maybe(ko ? ko : kt);
        else if (key == "links") out = mergeLinks(kb, ko, kt, path, conflicts);
        else if (key == "tables") out = mergeAttached(kb, ko, kt, path, "table_no", conflicts);
        else if (key == "figures") out = mergeAttached(kb, ko, kt, path, "figure_no", conflicts);
        else return false;
        return true;
    };
    // The empty path makes conflicts name the item's keys directly, such as "title" or
    // "tables[0].rows[1][2]".
    return mergeObject(b, o, t, "", conflicts, rule);
}

// ---- groups and child groups ----------------------------------------------------------------

// A group or child group in the three versions, by index in each (none: not in that version).
struct Place {
    // An index into that version's group list, or into its parent group's child list.
    std::optional<std::size_t> base, ours, theirs;
};

// The containers of the result in order: OURS's, each with its partners; then each of THEIRS's
// left over (added, or removed by OURS) right after the one before it in THEIRS. A container both
// sides added under one name is one.
std::vector<Place> alignContainers(std::size_t oursCount, std::size_t theirsCount,
                                   const std::vector<std::optional<std::size_t>>& baseOfOurs,
                                   const std::vector<std::optional<std::size_t>>& baseOfTheirs,
                                   const std::function<std::string_view(bool theirs, std::size_t)>& name) {
    // placeOfTheirs holds the result position of each THEIRS container once it is placed;
    // theirsOfBase maps a base index to the THEIRS index sharing it.
    std::vector<Place> out;
    std::vector<std::optional<std::size_t>> placeOfTheirs(theirsCount);
    std::unordered_map<std::size_t, std::size_t> theirsOfBase;
    for (std::size_t t = 0; t < theirsCount; ++t)
        if (baseOfTheirs[t]) theirsOfBase[*baseOfTheirs[t]] = t;
    for (std::size_t o = 0; o < oursCount; ++o) {
        // An OURS container with a base partner joins the THEIRS container that has the same base
        // partner. A container OURS added pairs with the first unpaired THEIRS addition of equal
        // name.
        Place place{baseOfOurs[o], o, std::nullopt};
        if (place.base) {
            if (auto found = theirsOfBase.find(*place.base); found != theirsOfBase.end()) place.theirs = found->second;
        } else {
            for (std::size_t t = 0; t < theirsCount && !place.theirs; ++t)
                if (!baseOfTheirs[t] && !placeOfTheirs[t] && name(true, t) == name(false, o)) place.theirs = t;
        }
        // Positions recorded here are shifted below whenever an insertion lands at or before them.
        if (place.theirs) placeOfTheirs[*place.theirs] = out.size();
        out.push_back(place);
    }
    // THEIRS is scanned in order, so container t−1 is always placed before t. For example, ours
    // [A,B] and theirs [A,X,B] with X added: X goes after A, at 1, giving [A,X,B], and B's
    // recorded position moves to 2.
    for (std::size_t t = 0; t < theirsCount; ++t) {
        if (placeOfTheirs[t]) continue;
        const std::size_t at = t == 0 ? 0 : *placeOfTheirs[t - 1] + 1;
        out.insert(out.begin() + static_cast<std::ptrdiff_t>(at), Place{baseOfTheirs[t], std::nullopt, t});
        for (auto& placed : placeOfTheirs)
            if (placed && *placed >= at) ++*placed;
        placeOfTheirs[t] = at;
    }
    return out;
}

// Indexes the per-version arrays groupIds_ and childIds_ and picks a version's records and
// document.
enum Version : std::size_t { kBase, kOurs, kTheirs };

// Marks "no container" or "no record" in ids, fate indexes and linked-list links.
constexpr std::size_t kNone = static_cast<std::size_t>(-1);

struct MergedChild {
    Place place;
    std::size_t id = kNone;  // container id
};

struct MergedGroup {
    Place place;
    std::size_t id = kNone;
    std::vector<MergedChild> children;
};

// The keys of a group or child group that are not its fields.
bool isGroupStructure(std::string_view key) {
    // These keys are rebuilt by assemble and renumbering, so they are left out of field comparison
    // and take a side's value without conflict.
    return key == "items" || key == "children" || key == "category_no" || key == "sub_no";
}

// Compares only the fields that are not structure keys, both ways, by counting b's non-structure
// keys.
bool sameGroupFields(const Value& a, const Value& b) {
    std::size_t counted = 0, other = 0;
    for (const Member& m : a.members()) {
        if (isGroupStructure(m.key.str())) continue;
        ++counted;
        const Value* found = b.find(m.key.str());
        if (!found || !(*found == m.value)) return false;
    }
    for (const Member& m : b.members()) other += isGroupStructure(m.key.str()) ? 0 : 1;
    return counted == other;
}

// ---- the document merge -----------------------------------------------------------------------

enum class Side { Ours, Theirs };

// One per record of the result's inputs: a base record with its partners, a record added by OURS
// with any THEIRS addition of the same key, or a record added only by THEIRS.
struct RecordFate {
    std::optional<std::size_t> base, ours, theirs;  // record indices per version
    Maybe item;                                     // none: not in the result
    // Whose position the record takes: OURS's order and container, or THEIRS's.
    Side placed = Side::Ours;
    std::size_t container = kNone;  // in the result
    // An index into fates_, with kNone ending the chain; inList tells whether the record is
    // already chained.
    std::size_t next = kNone;       // the record after it in its container (a linked list)
    bool inList = false;
};

class DocumentMerger {
public:
    // A base that is missing or not an object becomes an empty object, and hasBase_ remembers the
    // difference for the document's own fields.
    DocumentMerger(const Value* base, const Value& ours, const Value& theirs, std::vector<MergeConflict>& out)
        : base_(base && base->isObject() ? *base : Value::emptyObject()),
          ours_(ours),
          theirs_(theirs),
          conflicts_(out) {
        // The two matches side by side: walking a large document is most of a merge's own time.
        auto theirsMatch = std::async(std::launch::async, [this] { return matchRecords(base_, theirs_); });
        // Both matches only read base_, and get() waits for the THEIRS match before anything uses
        // it.
        withOurs_ = matchRecords(base_, ours_);
        withTheirs_ = theirsMatch.get();
        // The template is looked up from OURS's template_id; mergeDocuments only uses this class
        // when both sides share it. It supplies the group label key and whether `no` is computed.
        const Value* templ = findTemplate(ours_["template_id"].str());
        templ_ = templ;
        nameKey_ = groupLabelField(templ ? *templ : Value());
        rules_.autoNumbers = templ && at(*templ, {"auto_numbering", "enabled"}).truthy();
        hasBase_ = base && base->isObject();
    }

    // The order is required: ids come from the alignment, moves and fates read those ids,
    // placement reads the fates, and assembly reads the chains. Without a template the document is
    // returned unnumbered.
    Value run() {
        alignGroups();
        numberContainers();
        findMoves();
        decideRecords();
        placeRecords();
        Value document = assemble();
        return templ_ ? renumberDocument(document, *templ_) : document;
    }

private:
    // Base records come from the OURS match. decideRecords indexes THEIRS's afterOf with the same
    // base indices.
    const std::vector<VersionRecord>& records(Version v) const {
        return v == kBase ? withOurs_.before : v == kOurs ? withOurs_.after : withTheirs_.after;
    }
    const Value& document(Version v) const { return v == kBase ? base_ : v == kOurs ? ours_ : theirs_; }
    std::span<const Value> groups(Version v) const { return documentGroups(document(v)); }

    // Partners of a side's containers in the base, from the record match.
    static std::vector<std::optional<std::size_t>> baseGroupsOf(const RecordMatch& match, std::size_t count) {
        std::vector<std::optional<std::size_t>> out(count);
        for (const auto& [from, to] : match.containers)
            if (from.isGroup()) out[to.gi] = from.gi;
        return out;
    }
    // The child-group pairs between one base group and one side group, as side child index to base
    // child index.
    static std::vector<std::optional<std::size_t>> baseChildrenOf(const RecordMatch& match, std::size_t baseGroup,
                                                                  std::size_t sideGroup, std::size_t count) {
        std::vector<std::optional<std::size_t>> out(count);
        for (const auto& [from, to] : match.containers)
            if (from.isChildGroup() && from.gi == baseGroup && to.gi == sideGroup) out[*to.ci] = *from.ci;
        return out;
    }

    // The group's or child group's label under the template's label key; it is used to pair
    // additions and to describe places.
    std::string_view groupName(Version v, std::size_t gi, std::optional<std::size_t> ci = {}) const {
        const Value& group = groups(v)[gi];
        return ci ? groupChildren(group)[*ci][nameKey_].str() : group[nameKey_].str();
    }

    // Groups are aligned first, then the child groups inside each aligned group. Child partners
    // are used only when the group exists in the base and on that side; otherwise every child
    // counts as added and is paired by name.
    void alignGroups() {
        const std::size_t oursCount = groups(kOurs).size(), theirsCount = groups(kTheirs).size();
        const auto places = alignContainers(
            oursCount, theirsCount, baseGroupsOf(withOurs_, oursCount), baseGroupsOf(withTheirs_, theirsCount),
            [&](bool theirs, std::size_t gi) { return groupName(theirs ? kTheirs : kOurs, gi); });
        for (const Place& place : places) {
            MergedGroup group{place, kNone, {}};
            const auto childCount = [&](Version v, std::optional<std::size_t> gi) {
                return gi ? groupChildren(groups(v)[*gi]).size() : 0;
            };
            // A side that lacks this group contributes no child groups.
            const std::size_t oc = childCount(kOurs, place.ours), tc = childCount(kTheirs, place.theirs);
            std::vector<std::optional<std::size_t>> baseOfOurs(oc), baseOfTheirs(tc);
            if (place.base && place.ours) baseOfOurs = baseChildrenOf(withOurs_, *place.base, *place.ours, oc);
            if (place.base && place.theirs) baseOfTheirs = baseChildrenOf(withTheirs_, *place.base, *place.theirs, tc);
            for (const Place& child : alignContainers(oc, tc, baseOfOurs, baseOfTheirs, [&](bool theirs, std::size_t ci) {
                     return theirs ? groupName(kTheirs, *place.theirs, ci) : groupName(kOurs, *place.ours, ci);
                 }))
                group.children.push_back({child, kNone});
            merged_.push_back(std::move(group));
        }
    }

    // Every container of the result gets an id; each version's containers know theirs.
    void numberContainers() {
        for (Version v : {kBase, kOurs, kTheirs}) {
            const auto list = groups(v);
            groupIds_[v].assign(list.size(), kNone);
            childIds_[v].resize(list.size());
            for (std::size_t gi = 0; gi < list.size(); ++gi) childIds_[v][gi].assign(groupChildren(list[gi]).size(), kNone);
        }
        auto index = [](const Place& place, Version v) {
            return v == kBase ? place.base : v == kOurs ? place.ours : place.theirs;
        };
        for (MergedGroup& group : merged_) {
            group.id = containerCount_++;
            for (Version v : {kBase, kOurs, kTheirs})
                if (auto gi = index(group.place, v)) groupIds_[v][*gi] = group.id;
            for (MergedChild& child : group.children) {
                child.id = containerCount_++;
                for (Version v : {kBase, kOurs, kTheirs}) {
                    auto gi = index(group.place, v);
                    auto ci = index(child.place, v);
                    // A child id is set only in a version that has both the group and the child.
                    if (gi && ci) childIds_[v][*gi][*ci] = child.id;
                }
            }
        }
    }

    // The result container id of the place where a version holds a record.
    std::size_t containerOf(Version v, std::size_t record) const {
        const Address& at = records(v)[record].at;
        return at.ci ? childIds_[v][at.gi][*at.ci] : groupIds_[v][at.gi];
    }

    // The records of one side that changed container, or their order among the records that stayed
    // in the same container in both versions.
    std::vector<bool> movesOf(const RecordMatch& match, Version side) const {
        std::vector<bool> moved(match.after.size(), false);
        std::vector<std::vector<std::size_t>> stayed(containerCount_);
        for (std::size_t i = 0; i < match.before.size(); ++i) {
            if (!match.afterOf[i]) continue;
            const std::size_t j = *match.afterOf[i];
            const std::size_t from = containerOf(kBase, i), to = containerOf(side, j);
            if (from == kNone || from != to) moved[j] = true;
            else stayed[to].push_back(j);
        }
        for (const auto& sequence : stayed) {
            const auto kept = keptInOrder(sequence);
            for (std::size_t k = 0; k < sequence.size(); ++k)
                if (!kept[k]) moved[sequence[k]] = true;
        }
        return moved;
    }

    void findMoves() {
        movedOurs_ = movesOf(withOurs_, kOurs);
        movedTheirs_ = movesOf(withTheirs_, kTheirs);
    }

    // The record before this one in its container, by key; empty for the first.
    std::string_view keyBefore(Version v, std::size_t record) const {
        const auto& list = records(v);
        if (record == 0 || list[record - 1].at.container() != list[record].at.container()) return {};
        return list[record - 1].key;
    }

    // "機能要件 / 帳票 1-3": where a record stands in one version.
    std::string placeText(Version v, std::size_t record) const {
        const Address& at = records(v)[record].at;
        std::string text(groupName(v, at.gi));
        if (at.ci) text += " / " + std::string(groupName(v, at.gi, at.ci));
        const std::string_view no = records(v)[record].item["no"].str();
        text += " " + (no.empty() ? std::to_string(*at.ii + 1) + " 番目" : std::string(no));
        return text;
    }

    // The number and label set here are replaced by the result's in numberConflicts when the
    // record survives.
    void atRecord(const Value& item) {
        conflicts_.at(std::string(itemRid(item)), std::string(item["no"].str()), recordLabel(item));
    }

    // Fates are made for every base record, then for each OURS addition, then for the THEIRS
    // records still without one, which can only be unpaired additions. Deciding runs only after
    // all are added.
    void decideRecords() {
        const auto& base = records(kBase);
        const auto& ours = records(kOurs);
        const auto& theirs = records(kTheirs);
        fateOfOurs_.assign(ours.size(), kNone);
        fateOfTheirs_.assign(theirs.size(), kNone);
        fates_.reserve(base.size() + ours.size() + theirs.size());
        for (std::size_t i = 0; i < base.size(); ++i)
            add({i, withOurs_.afterOf[i], withTheirs_.afterOf[i], {}, Side::Ours, kNone, kNone, false});
        // When keys repeat, emplace keeps the first THEIRS addition under each key.
        std::unordered_map<std::string_view, std::size_t> theirsAdded;
        for (std::size_t k = 0; k < theirs.size(); ++k)
            if (!withTheirs_.beforeOf[k]) theirsAdded.emplace(theirs[k].key, k);
        for (std::size_t j = 0; j < ours.size(); ++j) {
            if (withOurs_.beforeOf[j]) continue;
            std::optional<std::size_t> partner;
            if (auto found = theirsAdded.find(ours[j].key); found != theirsAdded.end()) partner = found->second;
            add({std::nullopt, j, partner, {}, Side::Ours, kNone, kNone, false});
        }
        for (std::size_t k = 0; k < theirs.size(); ++k)
            if (fateOfTheirs_[k] == kNone) add({std::nullopt, std::nullopt, k, {}, Side::Ours, kNone, kNone, false});
        for (RecordFate& fate : fates_) decide(fate);
    }

    // The side-to-fate indexes let placeRecords walk each side in its own order.
    void add(RecordFate fate) {
        if (fate.ours) fateOfOurs_[*fate.ours] = fates_.size();
        if (fate.theirs) fateOfTheirs_[*fate.theirs] = fates_.size();
        fates_.push_back(std::move(fate));
    }

    void decide(RecordFate& fate) {
        const Value* b = fate.base ? &records(kBase)[*fate.base].item : nullptr;
        const Value* o = fate.ours ? &records(kOurs)[*fate.ours].item : nullptr;
        const Value* t = fate.theirs ? &records(kTheirs)[*fate.theirs].item : nullptr;
        // The conflict context names the record as OURS has it, else THEIRS, else the base.
        atRecord(o ? *o : t ? *t : *b);
        // A record added on a side has no base position, so it is never counted as moved.
        const bool movedO = fate.ours && fate.base && movedOurs_[*fate.ours];
        const bool movedT = fate.theirs && fate.base && movedTheirs_[*fate.theirs];
        if (o && t) {
            fate.item = mergeItem(b, *o, *t, rules_, conflicts_);
            // THEIRS's position is used only when THEIRS alone moved the record.
            fate.placed = movedT && !movedO ? Side::Theirs : Side::Ours;
            // Two places: both moved it apart, or both added it, differently, in two groups. The same
            // record added twice is one, wherever it went.
            const bool apart = containerOf(kOurs, *fate.ours) != containerOf(kTheirs, *fate.theirs);
            // Both moved it, and they ended in different containers or after different records.
            // The result keeps OURS's place.
            const bool twoMoves = movedO && movedT && (apart || keyBefore(kOurs, *fate.ours) != keyBefore(kTheirs, *fate.theirs));
            // Both added a record with this key in different containers with different content.
            // Equal content counts as one record and does not conflict.
            const bool twoAdditions = !b && apart && !sameContent(*o, *t, rules_);
            if (twoMoves || twoAdditions)
                conflicts_.add(ConflictKind::Moved, std::string(kPlaceField), b ? placeText(kBase, *fate.base) : std::string(kAbsent),
                               placeText(kOurs, *fate.ours), placeText(kTheirs, *fate.theirs));
        } else if (o || t) {
            // Only one side still has the record, so the other side either removed it or never had
            // it.
            const bool oursLeft = o != nullptr;
            const Value& left = oursLeft ? *o : *t;
            // A removal clashes when the remaining side edited the content (numbers aside) or
            // moved the record.
            const bool changed = b && (!sameContent(*b, left, rules_) || (oursLeft ? movedO : movedT));
            if (changed) {
                conflicts_.add(ConflictKind::RemovedAndChanged, std::string(kRecordField), std::string(kPresent),
                               oursLeft ? "（変更）" : std::string(kRemovedRecord),
                               oursLeft ? std::string(kRemovedRecord) : "（変更）");
            }
            // Taken when added by one side; when the other side removed it, only OURS's keeps it.
            if (!b || (oursLeft && changed)) fate.item = left;
            fate.placed = oursLeft ? Side::Ours : Side::Theirs;
        }
        // The container of the result is the placing side's container.
        if (fate.item)
            fate.container = fate.placed == Side::Ours ? containerOf(kOurs, *fate.ours) : containerOf(kTheirs, *fate.theirs);
    }

    // OURS's order, then each record placed by THEIRS right after the record before it in THEIRS
    // that is in the same container of the result (first in it when there is none).
    void placeRecords() {
        heads_.assign(containerCount_, kNone);
        std::vector<std::size_t> tails(containerCount_, kNone);
        for (std::size_t j = 0; j < fateOfOurs_.size(); ++j) {
            const std::size_t f = fateOfOurs_[j];
            RecordFate& fate = fates_[f];
            if (!fate.item || fate.placed != Side::Ours) continue;
            (tails[fate.container] == kNone ? heads_[fate.container] : fates_[tails[fate.container]].next) = f;
            tails[fate.container] = f;
            fate.inList = true;
        }
        const auto& theirs = records(kTheirs);
        for (std::size_t k = 0; k < theirs.size(); ++k) {
            const std::size_t f = fateOfTheirs_[k];
            RecordFate& fate = fates_[f];
            if (!fate.item || fate.placed != Side::Theirs) continue;
            std::size_t after = kNone;
            // The search looks back only within the record's THEIRS container, for a record
            // already chained into the same result container, so THEIRS's own additions follow
            // each other in order.
            for (std::size_t p = k; p-- > 0 && theirs[p].at.container() == theirs[k].at.container();) {
                const RecordFate& before = fates_[fateOfTheirs_[p]];
                if (before.inList && before.container == fate.container) {
                    after = fateOfTheirs_[p];
                    break;
                }
            }
            // Records OURS added at the same place come first.
            std::size_t* link = after == kNone ? &heads_[fate.container] : &fates_[after].next;
            while (*link != kNone && !fates_[*link].base && fates_[*link].placed == Side::Ours) link = &fates_[*link].next;
            fate.next = *link;
            *link = f;
            fate.inList = true;
        }
    }

    // The chain for a container in its final order. A container without records gives an empty
    // list.
    Value itemsOf(std::size_t container) const {
        std::vector<Value> items;
        for (std::size_t f = heads_[container]; f != kNone; f = fates_[f].next) items.push_back(*fates_[f].item);
        return Value::array(std::move(items));
    }

    // A group's or child group's fields merged, or none when it is removed. `hasRecords`: a record of
    // the result stands in it.
    Maybe containerFields(const Place& place, const Value* b, const Value* o, const Value* t, bool hasRecords) {
        conflicts_.at({}, {}, std::string((o ? *o : t ? *t : *b)[nameKey_].str()));
        // The structure keys take OURS's value, or THEIRS's when OURS lacks it, without conflict;
        // assemble then overwrites items and children.
        const KeyRule keepStructure = [](std::string_view key, const Value*, const Value* ko, const Value* kt,
                                         const std::string&, Maybe& out) {
            if (!isGroupStructure(key)) return false;
            out = maybe(ko ? ko : kt);
            return true;
        };
        if (o && t) return mergeObject(b, *o, *t, "", conflicts_, keepStructure);
        // A container added by one side is taken as it is.
        if (!place.base) return maybe(o ? o : t);
        // One side removed a container that existed in the base. Every place comes from OURS or
        // THEIRS, so one of them is present.
        const Value& left = o ? *o : *t;
        const bool changed = !sameGroupFields(*b, left);
        // A removal clashes when the other side edited the fields, or when records of the result
        // still stand in the container.
        if (changed || hasRecords)
            conflicts_.add(ConflictKind::RemovedAndChanged, std::string(kGroupField), std::string(kPresent),
                           o ? "（変更）" : std::string(kRemovedRecord), o ? std::string(kRemovedRecord) : "（変更）");
        // The container is kept when records remain or when OURS changed it. When THEIRS changed
        // it and OURS removed it, it is dropped with the conflict.
        if (hasRecords || (o && changed)) return left;
        return std::nullopt;
    }

    // With `child` set, a version lacking the child gives null even when it has the group.
    const Value* version(Version v, std::optional<std::size_t> gi, std::optional<std::size_t> ci = {},
                         bool child = false) const {
        if (!gi) return nullptr;
        const Value& group = groups(v)[*gi];
        if (!child) return &group;
        return ci ? &groupChildren(group)[*ci] : nullptr;
    }

    // Children are built before their group, so the group's removal check knows whether any child
    // survives.
    Value assemble() {
        std::vector<Value> groupsOut;
        for (const MergedGroup& group : merged_) {
            std::vector<Value> children;
            for (const MergedChild& child : group.children) {
                const Value items = itemsOf(child.id);
                Maybe fields = containerFields(child.place, version(kBase, group.place.base, child.place.base, true),
                                               version(kOurs, group.place.ours, child.place.ours, true),
                                               version(kTheirs, group.place.theirs, child.place.theirs, true),
                                               items.size() > 0);
                // A removed child group, or one dropped by containerFields, is left out.
                if (fields) children.push_back(fields->set("items", items));
            }
            const Value items = itemsOf(group.id);
            const Value* o = version(kOurs, group.place.ours);
            const Value* t = version(kTheirs, group.place.theirs);
            Maybe fields = containerFields(group.place, version(kBase, group.place.base), o, t,
                                           items.size() > 0 || !children.empty());
            if (!fields) continue;
            Value next = fields->set("items", items);
            // An empty children list is written when either side had the key, so a group that had
            // child groups keeps the key.
            if (!children.empty() || (o && o->has("children")) || (t && t->has("children")))
                next = next.set("children", Value::array(std::move(children)));
            groupsOut.push_back(std::move(next));
        }
        conflicts_.at({}, {}, std::string(kInfoLabel));
        // `groups` is emptied during the field merge so it never conflicts, then replaced with the
        // assembled groups.
        const KeyRule groupsLater = [](std::string_view key, const Value*, const Value*, const Value*,
                                       const std::string&, Maybe& out) {
            if (key != "groups") return false;
            out = Value::emptyArray();
            return true;
        };
        // Without a real base, the document's own fields count as added by both sides.
        const Value* b = hasBase_ ? &base_ : nullptr;
        const Value info = mergeObject(b, ours_, theirs_, "", conflicts_, groupsLater);
        return info.set("groups", Value::array(std::move(groupsOut)));
    }

    Value base_, ours_, theirs_;
    bool hasBase_ = false;
    ConflictList conflicts_;
    RecordMatch withOurs_, withTheirs_;
    const Value* templ_ = nullptr;
    std::string_view nameKey_;
    ItemRules rules_;
    std::vector<MergedGroup> merged_;
    std::size_t containerCount_ = 0;
    // Per version, indexed by Version: the result container id of each group and each child group,
    // or kNone.
    std::vector<std::size_t> groupIds_[3];
    std::vector<std::vector<std::size_t>> childIds_[3];
    std::vector<bool> movedOurs_, movedTheirs_;
    std::vector<RecordFate> fates_;
    std::vector<std::size_t> fateOfOurs_, fateOfTheirs_;
    std::vector<std::size_t> heads_;
};

// A record repeating a rid an earlier record of the result has gets a new one.
Value withUniqueRids(const Value& document, std::unordered_set<std::string>& seen) {
    auto renew = [&](const Value& container) {
        const Value& items = container["items"];
        Value next = json::mapItems(items, [&](const Value& item, std::size_t) {
            const std::string_view rid = itemRid(item);
            if (rid.empty() || seen.emplace(rid).second) return item;
            std::string fresh = newRecordId();
            seen.insert(fresh);
            return item.set("rid", std::move(fresh));
        });
        // A container whose items were not renewed is returned as it is.
        return same(next, items) ? container : container.set("items", next);
    };
    const Value& groups = document["groups"];
    Value next = json::mapItems(groups, [&](const Value& group, std::size_t) {
        Value out = renew(group);
        const Value& children = group["children"];
        Value nextChildren = json::mapItems(children, [&](const Value& child, std::size_t) { return renew(child); });
        return same(nextChildren, children) ? out : out.set("children", nextChildren);
    });
    return same(next, groups) ? document : document.set("groups", next);
}

// Conflicts name a record by its number in the result when it is there.
void numberConflicts(const Value& document, std::vector<MergeConflict>& conflicts, std::size_t from,
                     std::string_view docKey) {
    if (from == conflicts.size()) return;
    std::unordered_map<std::string_view, const Value*> byRid;
    // emplace keeps the first item under each rid.
    walkDocumentItems(document, [&](const Value& item, const Address&) { byRid.emplace(itemRid(item), &item); });
    for (std::size_t i = from; i < conflicts.size(); ++i) {
        MergeConflict& conflict = conflicts[i];
        conflict.docKey = std::string(docKey);
        if (conflict.rid.empty()) continue;
        if (auto found = byRid.find(conflict.rid); found != byRid.end()) {
            conflict.no = std::string((*found->second)["no"].str());
            conflict.label = recordLabel(*found->second);
        }
    }
}

// `seenRids` carries the rids already used in the project into this document's renewal.
DocumentMerge mergeDocuments(const Value* base, const Value& ours, const Value& theirs, std::string_view docKey,
                             std::unordered_set<std::string>& seenRids) {
    DocumentMerge out;
    // Documents of different templates hold different fields: one side's whole document is taken.
    if (!(ours["template_id"] == theirs["template_id"])) {
        ConflictList conflicts(out.conflicts);
        conflicts.at({}, {}, std::string(kInfoLabel));
        // THEIRS is taken only when OURS is unchanged from the base. For example, base T1, ours
        // unchanged, theirs switched to T2: THEIRS's document is taken with no conflict. Otherwise
        // OURS's is taken, with a template_id conflict when neither side is unchanged.
        const Value* from = base && *base == ours ? &theirs : &ours;
        if (!(base && (*base == ours || *base == theirs)))
            conflicts.field("template_id", base ? &(*base)["template_id"] : nullptr, &ours["template_id"],
                            &theirs["template_id"]);
        out.document = withUniqueRids(*from, seenRids);
    } else {
        out.document = withUniqueRids(DocumentMerger(base, ours, theirs, out.conflicts).run(), seenRids);
    }
    numberConflicts(out.document, out.conflicts, 0, docKey);
    return out;
}

}  // namespace

// A base that is not an object merges as if no base existed; rids are made unique within this
// document only.
DocumentMerge merge3Documents(const Value& base, const Value& ours, const Value& theirs) {
    std::unordered_set<std::string> seen;
    return mergeDocuments(base.isObject() ? &base : nullptr, ours, theirs, {}, seen);
}

// Project fields merge first with `documents` emptied, then each slot is handled in kSlotOrder,
// and the resulting documents replace that key.
ProjectMerge merge3Projects(const ReadProject& base, const ReadProject& ours, const ReadProject& theirs) {
    ProjectMerge out;
    ConflictList conflicts(out.conflicts);
    conflicts.at({}, {}, std::string(kProjectInfoLabel));
    const KeyRule documentsLater = [](std::string_view key, const Value*, const Value*, const Value*,
                                      const std::string&, Maybe& result) {
        if (key != "documents") return false;
        result = Value::emptyObject();
        return true;
    };
    const Value project = mergeObject(&base.project, ours.project, theirs.project, "", conflicts, documentsLater);

    std::unordered_set<std::string> seenRids;
    Value documents = Value::emptyObject();
    for (SlotKey slot : kSlotOrder) {
        const std::string_view key = slotKeyName(slot);
        // A slot's entry in one version: its document, else the text it was kept as.
        auto entry = [&](const ReadProject& read) -> const Value* {
            const Value& document = projectSlotDocument(read.project, key);
            if (!document.isNull()) return &document;
            return read.keptSlots.find(key);
        };
        const Value* b = entry(base);
        const Value* o = entry(ours);
        const Value* t = entry(theirs);
        const bool kept = (b && b->isString()) || (o && o->isString()) || (t && t->isString());
        // Only when both sides hold a document and no version holds text is the slot merged record
        // by record; mergeDocuments sets docKey on its own conflicts.
        if (o && t && !kept) {
            DocumentMerge merged = mergeDocuments(b, *o, *t, key, seenRids);
            out.conflicts.insert(out.conflicts.end(), merged.conflicts.begin(), merged.conflicts.end());
            documents = documents.set(key, merged.document);
            continue;
        }
        // Conflicts added from here on belong to this slot and are given its key below.
        const std::size_t from = out.conflicts.size();
        conflicts.at({}, {}, std::string(slotLabel(slot)));
        Maybe result;
        // The whole-entry rule of mergeValue: agreement or an unchanged THEIRS takes OURS, an
        // unchanged OURS takes THEIRS, and otherwise the slot conflicts and OURS's entry stays.
        if (equal(o, t) || equal(b, t)) result = maybe(o);
        else if (equal(b, o)) result = maybe(t);
        else {
            // Each present side is shown as changed when the slot involves kept text, or as
            // present otherwise; a missing side is shown as removed.
            conflicts.add(ConflictKind::RemovedAndChanged, std::string(kDocumentField), b ? std::string(kPresent) : std::string(kAbsent),
                          o ? (kept ? "（変更）" : std::string(kPresent)) : std::string(kRemovedRecord),
                          t ? (kept ? "（変更）" : std::string(kPresent)) : std::string(kRemovedRecord));
            result = maybe(o);
        }
        for (std::size_t i = from; i < out.conflicts.size(); ++i) out.conflicts[i].docKey = std::string(key);
        if (!result) continue;
        // A text result goes back to the kept slots. A document result goes into `documents` with
        // its rids renewed, because this path did not pass through mergeDocuments.
        if (result->isString()) out.keptSlots = out.keptSlots.set(key, *result);
        else documents = documents.set(key, withUniqueRids(*result, seenRids));
    }
    out.project = project.set("documents", documents);
    return out;
}

std::string conflictLine(const MergeConflict& conflict) {
    // Values are cut after this many characters: an image's data would fill the screen.
    constexpr std::size_t kShown = 120;
    auto shown = [&](const std::string& text) {
        std::string out;
        std::size_t characters = 0;
        for (std::size_t i = 0; i < text.size(); ++i) {
            const unsigned char c = static_cast<unsigned char>(text[i]);
            // Bytes of the form 10xxxxxx continue a UTF-8 character; every other byte starts one.
            // When the 121st character would begin, the text is cut and an ellipsis is added, so a
            // long value never has a multi-byte character split.
            if ((c & 0xC0) != 0x80 && characters++ == kShown) return out + "…";
            // Line breaks and tabs become spaces, so each conflict stays on one line.
            out += c == '\n' || c == '\r' || c == '\t' ? ' ' : text[i];
        }
        return out;
    };
    std::string text = "競合: ";
    // The slot label is included only when the document key names a known slot; single-document
    // merges leave the key empty.
    if (auto slot = slotFromName(conflict.docKey)) text += "[" + std::string(slotLabel(*slot)) + "] ";
    if (!conflict.no.empty()) text += conflict.no + " ";
    text += (conflict.label.empty() ? std::string("（無題）") : conflict.label) + ": " + conflict.field;
    text += " — 元「" + shown(conflict.base) + "」 こちら「" + shown(conflict.ours) + "」 あちら「" +
            shown(conflict.theirs) + "」";
    return text;
}

}  // namespace quild
