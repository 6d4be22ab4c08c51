/*
 * Edits a document's groups, child groups, items, tables and figures as immutable JSON values.
 * Each operation builds a new document and then hands it to a renumbering pass sized to how far
 * the edit can move numbers. containerAt and withContainerItems form the shared path: an Address
 * picks a group (gi), optionally a child group (ci) and an item (ii), and withContainerItems
 * rebuilds the chain from an item list back up to the document. Most operations return the
 * document unchanged when the address does not resolve, though group patches and deletions
 * renumber regardless.
 */
#include "core/operations/operations.h"

#include <algorithm>
#include <unordered_set>
#include <utility>

#include "core/model/document_model.h"
#include "core/numbering/numbering.h"
#include "core/text/white_space.h"

namespace quild {

namespace {

const Value* groupAt(const Value& document, std::size_t groupIndex) {
    const Value& groups = document["groups"];
    // Null when groups is not an array, the index is past its end, or the entry is not an object.
    // Callers test for null before writing.
    if (!groups.isArray() || groupIndex >= groups.size()) return nullptr;
    const Value& group = groups[groupIndex];
    return group.isObject() ? &group : nullptr;
}

Value withGroup(const Value& document, std::size_t groupIndex, const Value& group) {
    // Expects a valid index; every caller resolves the group first.
    return document.set("groups", document["groups"].setAt(groupIndex, group));
}

// index + delta when it lies inside 0 .. size - 1.
std::optional<std::size_t> offsetIndex(std::size_t index, int delta, std::size_t size) {
    // Summed in long long, so index 0 with delta -1 yields -1 and is refused instead of wrapping
    // to a huge size_t. Index 2 with delta +1 and size 3 gives 3 and is refused too.
    const long long target = static_cast<long long>(index) + delta;
    if (target < 0 || static_cast<unsigned long long>(target) >= size) return std::nullopt;
    return static_cast<std::size_t>(target);
}

Value swapped(const Value& array, std::size_t a, std::size_t b) {
    // Swapping an element with itself returns the array as is.
    if (a == b) return array;
    const Value first = array[a];
    const Value second = array[b];
    return array.setAt(a, second).setAt(b, first);
}

bool autoNumberingEnabled(const Value& templ) {
    // Reads auto_numbering.enabled of the template. When it is missing or falsy, moves across
    // groups and separator changes rewrite no item numbers.
    return json::at(templ, {"auto_numbering", "enabled"}).truthy();
}

Value withFreshRid(const Value& item) {
    if (!item.isObject()) return item;
    // Only objects can hold a rid; other items are copied as they are.
    return item.set("rid", Value(newRecordId()));
}

// The patch's keys laid over the group; a no_format that numbers nothing becomes "", which also
// takes the group out of category numbering.
Value overlay(const Value& groupOrChild, const Value& patch) {
    Value next = groupOrChild;
    for (const json::Member& m : patch.members()) {
        // A patch whose no_format fails isNumberingFormat stores "" and so switches the group off.
        // Every other key, including a valid no_format, is copied over as given.
        if (m.key.str() == "no_format" && !isNumberingFormat(m.value))
            next = next.set("no_format", Value(""));
        else
            next = next.set(m.key.str(), m.value);
    }
    return next;
}

std::vector<std::string> namesOf(std::span<const Value> groups, std::string_view nameKey) {
    std::vector<std::string> names;
    names.reserve(groups.size());
    // One name per group, non-objects included, in array order.
    for (const Value& g : groups) names.emplace_back(g[nameKey].str());
    return names;
}

// Decimal increment on digit strings, so copy numbers of any length never overflow.
std::string incremented(std::string digits) {
    const std::size_t first = digits.find_first_not_of('0');
    // Leading zeros are dropped first, and an empty or all-zero string becomes "0". So "007"
    // yields "8" and "000" yields "1".
    digits.erase(0, first == std::string::npos ? digits.size() : first);
    if (digits.empty()) digits = "0";
    // Carries from the last digit: "199" becomes "200". All nines, as in "99", leave "00" and gain
    // a leading 1, giving "100".
    for (std::size_t i = digits.size(); i-- > 0;) {
        if (digits[i] != '9') {
            ++digits[i];
            return digits;
        }
        digits[i] = '0';
    }
    return "1" + digits;
}

// Runs `edit` on the item's attachment list; a refusal (nullopt) leaves the document unchanged.
template <class F>
Value editAttachments(const Value& document, Attachment kind, const Address& at, F&& edit) {
    const Value* container = containerAt(document, at);
    // Needs an item address; a group or child address alone edits nothing.
    if (!container || !at.ii) return document;
    const std::size_t itemIndex = *at.ii;
    const Value& items = (*container)["items"];
    if (itemIndex >= items.size() || !items[itemIndex].isObject()) return document;
    const Value& item = items[itemIndex];
    const std::string_view key = kind == Attachment::Table ? "tables" : "figures";
    const Value* current = item.find(key);
    // A missing or non-array list is edited as an empty one, so the result replaces whatever value
    // was stored there.
    const Value list = current && current->isArray() ? *current : Value::emptyArray();
    std::optional<Value> next = edit(list);
    // A refused edit returns before any renumbering.
    if (!next) return document;
    Value result = withContainerItems(document, at, items.setAt(itemIndex, item.set(key, *next)));
    // Unlike replaceItem, effectiveSeparator gets no template here.
    return numberAttachments(result, effectiveSeparator(result, nullptr));
}

}  // namespace

// ---- shared steps ---------------------------------------------------------------------------

const Value* containerAt(const Value& document, const Address& at) {
    const Value* group = groupAt(document, at.gi);
    // Without a child index the group itself is the container.
    if (!group || !at.ci) return group;
    const Value& children = (*group)["children"];
    // A child address needs a children array with an object at that slot.
    if (!children.isArray() || *at.ci >= children.size()) return nullptr;
    const Value& child = children[*at.ci];
    return child.isObject() ? &child : nullptr;
}

const Value* itemAt(const Value& document, const Address& at) {
    // nullptr when the address has no item index, the container does not resolve, or the index
    // lies past the container's items.
    const Value* container = at.ii ? containerAt(document, at) : nullptr;
    if (!container) return nullptr;
    const auto items = groupItems(*container);
    return *at.ii < items.size() ? &items[*at.ii] : nullptr;
}

Value withContainerItems(const Value& document, const Address& container, const Value& items) {
    const Value* found = containerAt(document, container);
    if (!found) return document;
    // containerAt succeeded, so gi indexes an object group here.
    const Value& group = document["groups"][container.gi];
    if (!container.ci) return withGroup(document, container.gi, group.set("items", items));
    const Value& children = group["children"];
    Value child = found->set("items", items);
    // The child is rebuilt first, then the children array, then the group, so each level is a new
    // value holding the next.
    return withGroup(document, container.gi, group.set("children", children.setAt(*container.ci, child)));
}

std::string uniqueCopyName(std::string_view name, const std::vector<std::string>& siblingNames) {
    std::string_view base = name;
    std::string n = "1";
    // A name ending in white space, "(", digits, ")" is itself a copy: count on from its number.
    if (name.ends_with(')')) {
        std::size_t digitsEnd = name.size() - 1;
        std::size_t digitsBegin = digitsEnd;
        while (digitsBegin > 0 && name[digitsBegin - 1] >= '0' && name[digitsBegin - 1] <= '9')
            --digitsBegin;
        if (digitsBegin < digitsEnd && digitsBegin > 0 && name[digitsBegin - 1] == '(') {
            const std::string_view before = name.substr(0, digitsBegin - 1);
            if (const std::size_t ws = whiteSpaceSuffixLength(before)) {
                base = before.substr(0, before.size() - ws);
                n = incremented(std::string(name.substr(digitsBegin, digitsEnd - digitsBegin)));
            }
        }
    }

    // Holds views into siblingNames, which outlives the loop.
    const std::unordered_set<std::string_view> taken(siblingNames.begin(), siblingNames.end());
    std::string candidate;
    for (;;) {
        candidate.assign(base);
        candidate += " (";
        candidate += n;
        candidate += ')';
        // Counts upward until a free name turns up; the set is finite, so the loop ends. "Plan"
        // with "Plan (1)" taken yields "Plan (2)".
        if (!taken.contains(candidate)) return candidate;
        n = incremented(std::move(n));
    }
}

Value regenerateRecordIds(const Value& groupOrChild) {
    // Rebuilt member by member so the copy is a value of its own even when it holds no items.
    std::vector<json::Member> members;
    members.reserve(groupOrChild.size());
    for (const json::Member& m : groupOrChild.members()) {
        Value value = m.value;
        if (m.key.str() == "items" && value.isArray()) {
            std::vector<Value> items;
            items.reserve(value.size());
            for (const Value& item : value.items()) items.push_back(withFreshRid(item));
            value = Value::array(std::move(items));
        } else if (m.key.str() == "children" && value.isArray()) {
            std::vector<Value> children;
            children.reserve(value.size());
            for (const Value& child : value.items())
                children.push_back(child.isObject() ? regenerateRecordIds(child) : child);
            value = Value::array(std::move(children));
        }
        members.push_back({m.key, std::move(value)});
    }
    return Value::object(std::move(members));
}

// ---- groups ---------------------------------------------------------------------------------

Value appendGroup(const Value& document, const Value& templ, const Value& group) {
    // There is no address to check: the group is appended and the whole document is renumbered
    // with the template.
    return renumberDocument(document.set("groups", document["groups"].append(group)), templ);
}

Value patchGroup(const Value& document, std::size_t groupIndex, const Value& patch,
                 const Value& templ) {
    const Value* group = groupAt(document, groupIndex);
    // A missing group still goes through renumberDocument.
    if (!group) return renumberDocument(document, templ);

    Value patched = overlay(*group, patch);
    // Category-seq groups are renumbered by the document pass anyway; the other formats only
    // when their own rule changed.
    auto changed = [&](std::string_view key) {
        // A key counts as changed when the patch holds it and either the value differs or the
        // group lacked it. Setting short_name to the value it already had changes nothing.
        return patch.has(key) && !(patched[key] == (*group)[key] && group->has(key));
    };
    if (changed("no_format") || changed("short_name"))
        patched = renumberGroup(patched, effectiveSeparator(document, &templ));
    return renumberDocument(withGroup(document, groupIndex, patched), templ);
}

Value deleteGroup(const Value& document, std::size_t groupIndex, const Value& templ) {
    const Value& groups = document["groups"];
    Value next =
        groupIndex < groups.size() ? document.set("groups", groups.removeAt(groupIndex)) : document;
    return renumberDocument(next, templ);
}

Value swapGroup(const Value& document, std::size_t groupIndex, int delta, const Value& templ) {
    const Value& groups = document["groups"];
    // An index or target out of range returns the document without renumbering.
    if (groupIndex >= groups.size()) return document;
    const auto target = offsetIndex(groupIndex, delta, groups.size());
    if (!target) return document;
    return renumberDocument(document.set("groups", swapped(groups, groupIndex, *target)), templ);
}

Value copyGroup(const Value& document, std::size_t groupIndex, const Value& templ) {
    const Value* group = groupAt(document, groupIndex);
    if (!group) return document;

    const std::string_view nameKey = groupLabelField(templ);
    const Value& groups = document["groups"];
    // The copy gets fresh rids and a name unique among all groups' names, read from the field the
    // template labels groups by.
    Value copy = regenerateRecordIds(*group).set(
        nameKey, Value(uniqueCopyName((*group)[nameKey].str(), namesOf(groups.items(), nameKey))));

    // The copy sits right after the original, so later groups shift by one.
    const std::size_t copyIndex = groupIndex + 1;
    Value next = document.set("groups", groups.insertAt(copyIndex, copy));
    const std::string_view separator = effectiveSeparator(next, &templ);
    // The category pass renumbers only category-seq items; the copy's own numbers must still
    // follow its new place.
    const bool categories = json::at(templ, {"auto_numbering", "category_numbering"}).truthy();
    return renumberInOneWalk(
        next, categories,
        [&](std::size_t g, const Value& group) {
            const bool categorySeq = group["no_format"].hasText("category-seq");
            // With category numbering off, only the copy is renumbered, and only when it is not
            // category-seq. With it on, category-seq groups renumber their own items and others
            // only their child groups, while the copy always renumbers its own.
            if (g == copyIndex && !categorySeq) return ItemRenumbering::Group;
            if (!categories) return ItemRenumbering::None;
            return categorySeq ? ItemRenumbering::Group : ItemRenumbering::ChildGroups;
        },
        separator);
}

// ---- child groups ---------------------------------------------------------------------------

Value appendChildGroup(const Value& document, std::size_t groupIndex, const Value& templ,
                       const Value& child) {
    const Value* group = groupAt(document, groupIndex);
    if (!group) return document;
    const Value* children = group->find("children");
    // A children value of another kind is not ours to overwrite.
    if (children && !children->isNull() && !children->isArray()) return document;
    // An absent or null children value starts a fresh list.
    const Value list = children && children->isArray() ? *children : Value::emptyArray();
    return renumberAfterGroupEdit(
        withGroup(document, groupIndex, group->set("children", list.append(child))), groupIndex,
        templ);
}

Value patchChildGroup(const Value& document, std::size_t groupIndex, std::size_t childIndex,
                      const Value& patch, const Value& templ) {
    // Both the child and its group resolve here, so the writes below index valid slots.
    const Value* child = containerAt(document, Address::child(groupIndex, childIndex));
    if (!child) return document;
    const Value& group = document["groups"][groupIndex];
    Value next = withGroup(
        document, groupIndex,
        group.set("children", group["children"].setAt(childIndex, overlay(*child, patch))));
    return renumberAfterGroupEdit(next, groupIndex, templ);
}

Value deleteChildGroup(const Value& document, std::size_t groupIndex, std::size_t childIndex,
                       const Value& templ) {
    const Value* group = groupAt(document, groupIndex);
    if (!group) return document;
    const Value& children = (*group)["children"];
    // An invalid child index leaves the document unchanged and unrenumbered.
    if (!children.isArray() || childIndex >= children.size()) return document;
    return renumberAfterGroupEdit(
        withGroup(document, groupIndex, group->set("children", children.removeAt(childIndex))),
        groupIndex, templ);
}

Value swapChildGroup(const Value& document, std::size_t groupIndex, std::size_t childIndex,
                     int delta, const Value& templ) {
    const Value* group = groupAt(document, groupIndex);
    if (!group) return document;
    const Value& children = (*group)["children"];
    if (!children.isArray() || childIndex >= children.size()) return document;
    // A target outside the children returns the document as is.
    const auto target = offsetIndex(childIndex, delta, children.size());
    if (!target) return document;
    return renumberAfterGroupEdit(
        withGroup(document, groupIndex,
                  group->set("children", swapped(children, childIndex, *target))),
        groupIndex, templ);
}

Value copyChildGroup(const Value& document, std::size_t groupIndex, std::size_t childIndex,
                     const Value& templ) {
    const Value* child = containerAt(document, Address::child(groupIndex, childIndex));
    if (!child) return document;
    const Value& group = document["groups"][groupIndex];
    const Value& children = group["children"];
    const std::string_view nameKey = groupLabelField(templ);
    // The name is made unique among this group's child groups only, not across the document.
    Value copy = regenerateRecordIds(*child).set(
        nameKey,
        Value(uniqueCopyName((*child)[nameKey].str(), namesOf(children.items(), nameKey))));
    return renumberAfterGroupEdit(
        withGroup(document, groupIndex,
                  group.set("children", children.insertAt(childIndex + 1, copy))),
        groupIndex, templ);
}

// ---- items ----------------------------------------------------------------------------------

Value appendItem(const Value& document, const Address& container, const Value& templ, const Value& item) {
    const Value* found = containerAt(document, container);
    // An unresolved container returns the document unchanged, with no renumbering.
    if (!found) return document;
    return renumberAfterGroupEdit(withContainerItems(document, container, (*found)["items"].append(item)),
                                  container.gi, templ);
}

namespace {

// The item list of the item's container when the item index lies inside it; nullptr otherwise.
const Value* itemsHolding(const Value& document, const Address& at) {
    const Value* container = at.ii ? containerAt(document, at) : nullptr;
    if (!container) return nullptr;
    const Value& items = (*container)["items"];
    // The list is returned only when the item index lies inside it.
    return *at.ii < items.size() ? &items : nullptr;
}

}  // namespace

Value replaceItem(const Value& document, const Address& at, const Value& item, const Value& templ) {
    const Value* list = itemsHolding(document, at);
    if (!list) return document;
    const Value& items = *list;
    // The item's own number stands until its group is next renumbered.
    Value next = withContainerItems(document, at, items.setAt(*at.ii, item));
    // Attachment numbers are still refreshed, because the new item may carry different tables or
    // figures.
    return numberAttachments(next, effectiveSeparator(next, &templ));
}

Value deleteItem(const Value& document, const Address& at, const Value& templ) {
    const Value* list = itemsHolding(document, at);
    if (!list) return document;
    const Value& items = *list;
    // The whole group is renumbered because later items shift up by one.
    return renumberAfterGroupEdit(withContainerItems(document, at, items.removeAt(*at.ii)), at.gi, templ);
}

Value swapItem(const Value& document, const Address& at, int delta, const Value& templ) {
    const Value* list = itemsHolding(document, at);
    if (!list) return document;
    const Value& items = *list;
    const auto target = offsetIndex(*at.ii, delta, items.size());
    if (!target) return document;
    return renumberAfterGroupEdit(withContainerItems(document, at, swapped(items, *at.ii, *target)), at.gi,
                                  templ);
}

Value moveItemTo(const Value& document, const Address& at, const Address& target, std::size_t targetPosition,
                 const Value& templ) {
    const Value* source = containerAt(document, at);
    if (!source || !at.ii || !containerAt(document, target)) return document;
    const std::size_t itemIndex = *at.ii;
    const Value& items = (*source)["items"];
    if (itemIndex >= items.size()) return document;
    const Value item = items[itemIndex];

    if (at.container() == target.container()) {
        const std::size_t position = std::min(targetPosition, items.size());
        // Slots itemIndex and itemIndex + 1 lie on either side of the item, so moving it there
        // changes nothing.
        if (position == itemIndex || position == itemIndex + 1) return document;
        // Positions count the slots before the move; taking the item out shifts later ones.
        const std::size_t insertAt = itemIndex < position ? position - 1 : position;
        Value moved = items.removeAt(itemIndex).insertAt(insertAt, item);
        return renumberAfterGroupEdit(withContainerItems(document, at, moved), at.gi, templ);
    }

    Value next = withContainerItems(document, at, items.removeAt(itemIndex));
    // Held by value because next is reassigned below. The target still resolves, since only an
    // item was removed.
    const Value targetItems = (*containerAt(next, target))["items"];
    // A targetPosition past the end appends the item.
    const std::size_t position = std::min(targetPosition, targetItems.size());
    next = withContainerItems(next, target, targetItems.insertAt(position, item));

    const std::size_t groupIndex = at.gi, targetGroupIndex = target.gi;
    // Two containers of one group need only one group renumbering.
    if (groupIndex == targetGroupIndex) return renumberAfterGroupEdit(next, groupIndex, templ);
    const bool renumber = autoNumberingEnabled(templ);
    // Across groups, one walk renumbers the items of both groups when auto numbering is on, and
    // leaves category numbers alone.
    return renumberInOneWalk(
        next, false,
        [&](std::size_t g, const Value&) {
            return renumber && (g == groupIndex || g == targetGroupIndex) ? ItemRenumbering::Group
                                                                          : ItemRenumbering::None;
        },
        effectiveSeparator(next, &templ));
}

Value copyItem(const Value& document, const Address& at, const Value& templ) {
    const Value* list = itemsHolding(document, at);
    if (!list) return document;
    const Value& items = *list;
    return renumberAfterGroupEdit(
        withContainerItems(document, at, items.insertAt(*at.ii + 1, withFreshRid(items[*at.ii]))), at.gi, templ);
}

Value replaceItemAt(const Value& document, const Address& at, const Value& item) {
    const Value* list = itemsHolding(document, at);
    if (!list) return document;
    const Value& items = *list;
    // Unlike replaceItem, this writes the item without any renumbering pass.
    return withContainerItems(document, at, items.setAt(*at.ii, item));
}

// ---- tables and figures ---------------------------------------------------------------------

Value appendAttachment(const Value& document, Attachment kind, const Address& at, const Value& entry) {
    return editAttachments(document, kind, at,
                           [&](const Value& list) -> std::optional<Value> { return list.append(entry); });
}

Value replaceAttachment(const Value& document, Attachment kind, const Address& at, std::size_t index,
                        const Value& entry) {
    return editAttachments(document, kind, at,
                           [&](const Value& list) -> std::optional<Value> {
                               // An index past the list refuses, leaving the document and its
                               // numbers untouched.
                               if (index >= list.size()) return std::nullopt;
                               return list.setAt(index, entry);
                           });
}

Value deleteAttachment(const Value& document, Attachment kind, const Address& at, std::size_t index) {
    // The last one removed leaves an empty list: the key stays.
    return editAttachments(document, kind, at,
                           [&](const Value& list) -> std::optional<Value> {
                               // An out-of-range index refuses the delete, so no renumbering
                               // happens.
                               if (index >= list.size()) return std::nullopt;
                               return list.removeAt(index);
                           });
}

// ---- separator ------------------------------------------------------------------------------

Value changeSeparator(const Value& document, const Value& templ, std::string_view separator) {
    // The requested separator is stored as given, even one that is not in force.
    Value next = document.set("numbering_separator", Value(separator));
    // Numbers always use the separator in force, which is "-" for anything but ".".
    const std::string_view inForce = effectiveSeparator(next, &templ);
    const bool renumber = autoNumberingEnabled(templ);
    // When the template enables auto numbering, every group's items are renumbered with the
    // separator in force; category numbers are left untouched either way.
    return renumberInOneWalk(
        next, false,
        [&](std::size_t, const Value&) {
            return renumber ? ItemRenumbering::Group : ItemRenumbering::None;
        },
        inForce);
}

}  // namespace quild
