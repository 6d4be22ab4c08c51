/*
 * Computes every category, child-group, item, table and figure number of a JSON document in one
 * plain walk, and holds the small rules those numbers are built from. numberedByRules goes through
 * the groups in order. withCategoryNumber advances a category counter that the walk shares, and
 * numberedGroup numbers a group's own items, then its attachments, then each child group.
 * AttachmentCount entries carry the document-wide attachment counts from one group to the next.
 * Every step returns a new Value instead of editing in place.
 */
#include "core/numbering/numbering_rules.h"

#include <charconv>
#include <cmath>
#include <utility>
#include <vector>

namespace quild::numbering {

namespace {

// Writes n in decimal. 24 bytes hold any int64 with its minus sign, so to_chars never runs out of
// room.
void appendCount(std::string& out, std::int64_t n) {
    char digits[24];
    out.append(digits, std::to_chars(digits, digits + sizeof digits, n).ptr);
}

// ---- the plain walk ---------------------------------------------------------------------------

// One kind of attachment as the walk numbers it: its scheme and the document-wide count so far.
struct AttachmentCount {
    // Points at kTables or kFigures, constexpr objects that outlive every walk.
    const AttachmentKind* kind;
    AttachmentScheme scheme;
    // Advances for every numbered entry of this kind in every container the walk visits, whatever
    // the scheme; only the DocumentWide scheme prints it.
    std::int64_t numbered = 0;
};

// Every item number of a container by `rule`.
Value withItemNumbers(const Value& container, const ItemRule& rule) {
    const Value& items = container["items"];
    if (!items.isArray()) return container;
    std::vector<Value> next;
    std::size_t n = 0;
    for (const Value& item : items.items()) {
        // n advances for non-object items too, so they keep their slot: items [object, 5, object]
        // are numbered at positions 1 and 3.
        ++n;
        if (!item.isObject()) {
            next.push_back(item);
            continue;
        }
        std::string text;
        appendItemNumber(text, rule, n);
        next.push_back(item.set("no", Value(text)));
    }
    return container.set("items", Value::array(std::move(next)));
}

// Every table or figure number of a container: per container after `prefix`, or through the
// document.
Value withAttachmentNumbers(const Value& container, AttachmentCount& count, bool bare,
                            const std::string& prefix, std::string_view separator) {
    const Value& items = container["items"];
    if (!items.isArray()) return container;
    // local restarts at 0 on every call, so the group and each of its child groups count their own
    // attachments from 1.
    std::int64_t local = 0;
    std::vector<Value> next;
    for (const Value& item : items.items()) {
        const Value& list = item[count.kind->list];
        // Items that are not objects, or hold no array of this kind, are copied unchanged and
        // advance no count.
        if (!item.isObject() || !list.isArray()) {
            next.push_back(item);
            continue;
        }
        std::vector<Value> entries;
        for (const Value& entry : list.items()) {
            if (!entry.isObject()) {
                entries.push_back(entry);
                continue;
            }
            ++count.numbered;
            ++local;
            std::string text;
            // With category 2 and separator "-", a CategorySeq container's three tables read
            // "2-1", "2-2", "2-3"; a bare prefix leaves "1", "2", "3".
            if (count.scheme == AttachmentScheme::DocumentWide) appendCount(text, count.numbered);
            else appendAttachmentNumber(text, bare ? std::string() : prefix, separator, local);
            entries.push_back(entry.set(count.kind->number, Value(text)));
        }
        next.push_back(item.set(count.kind->list, Value::array(std::move(entries))));
    }
    return container.set("items", Value::array(std::move(next)));
}

// How far a group's item numbers are rewritten: not at all, only in its child groups, or in its
// own items as well as its child groups.
enum class Level { None, Children, Whole };

Level levelFor(const NumberingScope& scope, std::size_t g, const Value& group) {
    // A scope without an items callback rewrites no item numbers.
    if (!scope.items) return Level::None;
    switch (scope.items(g, group)) {
    case ItemRenumbering::Group: return Level::Whole;
    case ItemRenumbering::ChildGroups: return Level::Children;
    case ItemRenumbering::None: break;
    }
    return Level::None;
}

Value numberedGroup(Value group, std::size_t position, Level level, std::vector<AttachmentCount>& counts,
                    std::string_view separator) {
    // A switched-off group keeps its item and child-group numbers.
    if (isSwitchedOff(group)) level = Level::None;
    // Taken before any renumbering, because child sub numbers continue from the group's own item
    // count.
    const std::size_t ownItems = group["items"].size();
    if (level == Level::Whole)
        if (auto rule = itemRuleOf(group, groupItemPrefix(group), separator))
            group = withItemNumbers(group, *rule);

    // A group without category_no falls back on its position plus 1 for attachments, but on
    // category 1 for items (itemCategoryOf). The third group, lacking category_no, therefore
    // prints items "1-…" but tables "3-…".
    const std::int64_t category = attachmentCategoryOf(group, position);
    for (AttachmentCount& count : counts)
        group = withAttachmentNumbers(group, count, attachmentsBare(count.scheme, group),
                                      groupAttachmentPrefix(category), separator);

    const Value& children = group["children"];
    if (!children.isArray()) return group;
    std::vector<Value> next;
    for (std::size_t j = 0; j < children.size(); ++j) {
        Value child = children.items()[j];
        if (!child.isObject()) {
            next.push_back(child);
            continue;
        }
        // With 3 own items, child 0 gets sub 4, and with category 2 and "-" its item prefix is
        // "2-4".
        const std::int64_t sub = subNumberOf(ownItems, j);
        // Children and Whole both write sub_no and the child's item numbers. Only Whole has also
        // renumbered the group's own items above.
        if (level != Level::None) {
            child = child.set("sub_no", Value(static_cast<long long>(sub)));
            if (auto rule = itemRuleOf(child, childItemPrefix(group, sub, separator), separator))
                child = withItemNumbers(child, *rule);
        }
        // When sub_no was not rewritten, the stored value decides the attachment prefix. The
        // computed sub is used only when sub_no is absent or not integral.
        const std::int64_t storedSub = storedInteger(child["sub_no"]).value_or(sub);
        for (AttachmentCount& count : counts)
            child = withAttachmentNumbers(child, count, attachmentsBare(count.scheme, group),
                                          childAttachmentPrefix(category, storedSub, separator),
                                          separator);
        next.push_back(std::move(child));
    }
    return group.set("children", Value::array(std::move(next)));
}

}  // namespace

bool isSwitchedOff(const Value& container) {
    return container["no_format"].hasText("");
}

std::optional<std::int64_t> storedInteger(const Value& v) {
    if (v.isInteger()) return v.int64();
    if (v.kind() == json::Kind::Double) {
        double d = v.number();
        // Whole doubles below 9e15 lie under 2^53, so they convert to int64 exactly. 2.0 gives 2,
        // while 2.5, infinities and NaN give nothing.
        if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 9.0e15)
            return static_cast<std::int64_t>(d);
    }
    return std::nullopt;
}

Value withCategoryNumber(const Value& group, std::int64_t& counter) {
    if (!group.isObject()) return group;
    // A switched-off group loses any category_no and does not advance the counter, so groups [on,
    // off, on] get 1, none, 2.
    if (isSwitchedOff(group)) return group.has("category_no") ? group.remove("category_no") : group;
    const std::int64_t n = ++counter;
    const Value* current = group.find("category_no");
    // An equal integer already stored returns the same value untouched. A stored 2.0 is still
    // replaced by the integer 2.
    if (current && current->isInteger() && current->int64() == n) return group;
    return group.set("category_no", Value(static_cast<long long>(n)));
}

std::int64_t itemCategoryOf(const Value& group) {
    return storedInteger(group["category_no"]).value_or(1);
}

std::int64_t attachmentCategoryOf(const Value& group, std::size_t position) {
    return storedInteger(group["category_no"]).value_or(static_cast<std::int64_t>(position) + 1);
}

std::int64_t subNumberOf(std::size_t ownItems, std::size_t child) {
    return static_cast<std::int64_t>(ownItems + child) + 1;
}

std::optional<ItemRule> itemRuleOf(const Value& container, std::string prefix,
                                   std::string_view separator) {
    const Value& format = container["no_format"];
    if (!isNumberingFormat(format)) return std::nullopt;
    return ItemRule{format.str(), container["short_name"].str(), std::move(prefix), separator};
}

std::string groupItemPrefix(const Value& group) {
    return std::to_string(itemCategoryOf(group));
}

std::string childItemPrefix(const Value& group, std::int64_t sub, std::string_view separator) {
    std::string prefix = groupItemPrefix(group);
    prefix += separator;
    appendCount(prefix, sub);
    return prefix;
}

void appendItemNumber(std::string& out, const ItemRule& rule, std::size_t n) {
    // With prefix "2", separator "-" and n 3, "category-seq" gives "2-3", "short-seq" with short
    // name "A" gives "A3", and any other format gives "3".
    if (rule.format == "category-seq") {
        out += rule.prefix;
        out += rule.separator;
    } else if (rule.format == "short-seq") {
        out += rule.shortName;
    }
    appendCount(out, static_cast<std::int64_t>(n));
}

AttachmentScheme attachmentSchemeOf(const Value& document, const AttachmentKind& kind) {
    const Value& format = document[kind.format];
    if (format.hasText("numeric")) return AttachmentScheme::DocumentWide;
    if (format.isNull() || format.hasText("category-seq")) return AttachmentScheme::CategorySeq;
    return AttachmentScheme::Prefixed;
}

bool attachmentsBare(AttachmentScheme scheme, const Value& group) {
    return scheme == AttachmentScheme::CategorySeq && isSwitchedOff(group);
}

std::string groupAttachmentPrefix(std::int64_t category) {
    return std::to_string(category);
}

std::string childAttachmentPrefix(std::int64_t category, std::int64_t sub,
                                  std::string_view separator) {
    std::string prefix = std::to_string(category);
    prefix += separator;
    appendCount(prefix, sub);
    return prefix;
}

void appendAttachmentNumber(std::string& out, std::string_view prefix, std::string_view separator,
                            std::int64_t count) {
    if (!prefix.empty()) {
        out += prefix;
        out += separator;
    }
    appendCount(out, count);
}

Value numberedByRules(const Value& document, const NumberingScope& scope,
                      std::string_view separator) {
    const Value& groups = document["groups"];
    if (!groups.isArray()) return document;
    std::vector<AttachmentCount> counts;
    // Only the kinds in scope get a counter, and each scheme is read once from the document, not
    // per group.
    if (scope.tables) counts.push_back({&kTables, attachmentSchemeOf(document, kTables)});
    if (scope.figures) counts.push_back({&kFigures, attachmentSchemeOf(document, kFigures)});
    // Advanced only by groups that withCategoryNumber numbers, and only when the scope covers
    // categories. Otherwise stored category_no values stand.
    std::int64_t category = 0;
    std::vector<Value> next;
    for (std::size_t g = 0; g < groups.size(); ++g) {
        Value group = groups.items()[g];
        if (group.isObject()) {
            if (scope.categories) group = withCategoryNumber(group, category);
            // g is the raw array index, counting non-object entries, so fallback attachment
            // categories follow that position.
            group = numberedGroup(group, g, levelFor(scope, g, group), counts, separator);
        }
        // Non-object groups are kept in place, unnumbered.
        next.push_back(std::move(group));
    }
    return document.set("groups", Value::array(std::move(next)));
}

}  // namespace quild::numbering
