#include "core/numbering/numbering.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/numbering/numbering_rules.h"

// The engine behind the passes: it writes the numbers numbering_rules.h states, walks only the
// groups whose numbers may have moved, and makes only the items whose numbers did.

namespace quild {

namespace {

using numbering::AttachmentKind;
using numbering::AttachmentScheme;
using numbering::ItemRule;
using numbering::kFigures;
using numbering::kTables;

bool isText(const Value& v, std::string_view text) {
    return v.hasText(text);
}

// Sets an integer member, keeping the object itself when it already holds that integer.
Value withInteger(const Value& object, std::string_view key, std::int64_t n) {
    const Value* current = object.find(key);
    if (current && current->isInteger() && current->int64() == n) return object;
    return object.set(key, Value(static_cast<long long>(n)));
}

// Replaces an array member through `f`, keeping the object itself when the array is unchanged.
template <class F>
Value mapMember(const Value& object, std::string_view key, F&& f) {
    const Value* list = object.find(key);
    if (!list || !list->isArray()) return object;
    return object.set(key, json::mapItems(*list, std::forward<F>(f)));
}

bool autoNumbering(const Value& templ, std::string_view flag) {
    return json::at(templ, {"auto_numbering", flag}).truthy();
}

// ---- what the passes remember about a group node ---------------------------------------------
//
// Every pass here is a pure function of a group node and a few inputs from outside it (the
// separator, the category or position, a document-wide count). A group node that came out of a
// pass is a fixed point of that pass with the same inputs. Recording those inputs in the node's
// memo slot lets a later pass that meets the same node with the same inputs keep it without
// walking its items; only groups that are new values, or whose inputs moved, are walked again.

// What numbering one kind of attachment in a group depended on. Inputs that the numbers do not
// use stay at their defaults, so they never cause a walk.
struct AttachmentInputs {
    bool documentWide = false;
    std::int64_t start = 0;  // document-wide: the count before this group
    bool bare = false;       // per container without any prefix
    std::int64_t category = 0;
    std::string separator;
    bool operator==(const AttachmentInputs&) const = default;
};

struct AttachmentFacts {
    AttachmentInputs inputs;
    std::int64_t count = 0;  // the attachments numbered in the group
};

// How much of a group's item numbering is done: renumberChildGroups (Children) or renumberGroup
// (Whole, which includes the child groups).
enum class ItemLevel : std::uint8_t { None, Children, Whole };

ItemLevel levelOf(ItemRenumbering renumbering) {
    if (renumbering == ItemRenumbering::Group) return ItemLevel::Whole;
    if (renumbering == ItemRenumbering::ChildGroups) return ItemLevel::Children;
    return ItemLevel::None;
}

struct GroupMemo : json::Memo {
    ItemLevel items = ItemLevel::None;  // renumbering at this level leaves the node as it is
    std::string itemSeparator;
    std::optional<AttachmentFacts> tables, figures;
};

constexpr char kGroupMemoOwner = 0;

std::shared_ptr<const GroupMemo> groupMemo(const Value& group) {
    return std::static_pointer_cast<const GroupMemo>(group.memo(&kGroupMemoOwner));
}

// The positions in an `items` array of the items that hold a non-empty tables or figures list.
// Passes that change neither list (item numbers, attachment numbers) hand it on to the array
// they make, so a group whose category moved is renumbered without looking at every item.
struct AttachmentHolders : json::Memo {
    std::vector<std::uint32_t> positions;
};

constexpr char kHoldersOwner = 0;

bool holdsAttachments(const Value& item) {
    if (!item.isObject()) return false;
    for (std::string_view key : {kTables.list, kFigures.list}) {
        const Value* list = item.find(key);
        if (list && list->isArray() && list->size() > 0) return true;
    }
    return false;
}

std::shared_ptr<const AttachmentHolders> attachmentHolders(const Value& items) {
    auto known = std::static_pointer_cast<const AttachmentHolders>(items.memo(&kHoldersOwner));
    if (known) return known;
    auto found = std::make_shared<AttachmentHolders>();
    found->owner = &kHoldersOwner;
    auto list = items.items();
    for (std::size_t i = 0; i < list.size(); ++i)
        if (holdsAttachments(list[i])) found->positions.push_back(static_cast<std::uint32_t>(i));
    items.setMemo(found);
    return found;
}

// ---- one walk's tables and figures ------------------------------------------------------------

// One kind of attachment numbered through the document.
struct AttachmentRun {
    const AttachmentKind* kind = nullptr;
    std::optional<AttachmentFacts> GroupMemo::*facts = nullptr;
    AttachmentScheme scheme = AttachmentScheme::CategorySeq;
    std::int64_t numbered = 0;  // so far in the document; the number itself when document-wide
};

// Tables, figures or both, numbered in document order: what a walk carries from one group to
// the next.
struct AttachmentPass {
    AttachmentPass(const Value& document, std::string_view sep, bool tables, bool figures)
        : separator(sep) {
        if (tables) runs[count++] = AttachmentRun{&kTables, &GroupMemo::tables};
        if (figures) runs[count++] = AttachmentRun{&kFigures, &GroupMemo::figures};
        for (AttachmentRun& run : active()) run.scheme = numbering::attachmentSchemeOf(document, *run.kind);
    }
    std::span<AttachmentRun> active() { return {runs, count}; }

    AttachmentRun runs[2];
    std::size_t count = 0;
    std::string separator;
};

// ---- numbering one container ------------------------------------------------------------------

// The numbers of one container that differ from the stored ones, in document order. Their texts
// go into one buffer, which the new values then share: renumbering a large group allocates once
// for all its numbers instead of once per item.
struct ContainerChanges {
    struct Number {
        std::size_t index, offset, length;
    };
    struct Entry {
        std::uint32_t item, entry;
        std::uint8_t run;
        std::size_t offset, length;
    };
    std::vector<Number> numbers;
    std::vector<Entry> entries;
    std::string texts;

    bool empty() const { return numbers.empty() && entries.empty(); }
    std::size_t add(const std::string& text) {
        const std::size_t offset = texts.size();
        texts += text;
        return offset;
    }
};

void collectItemNumbers(std::span<const Value> items, const ItemRule& rule, ContainerChanges& out) {
    std::string text;
    for (std::size_t i = 0; i < items.size(); ++i) {
        json::prefetchAhead(items, i);
        if (!items[i].isObject()) continue;
        text.clear();
        numbering::appendItemNumber(text, rule, i + 1);
        const Value* current = items[i].find("no");
        if (current && isText(*current, text)) continue;
        out.numbers.push_back({i, out.add(text), text.size()});
    }
}

// Only the items known to hold tables or figures are looked at. `prefixes[r]` is run r's prefix
// for this container ("" when numbered by the per-container count alone).
void collectAttachmentNumbers(const Value& list, AttachmentPass& pass, const std::string* prefixes,
                              ContainerChanges& out) {
    auto items = list.items();
    std::int64_t local[2] = {0, 0};
    std::string text;
    for (std::uint32_t i : attachmentHolders(list)->positions) {
        for (std::size_t r = 0; r < pass.count; ++r) {
            AttachmentRun& run = pass.runs[r];
            const Value* listed = items[i].find(run.kind->list);
            if (!listed || !listed->isArray()) continue;
            auto values = listed->items();
            for (std::size_t k = 0; k < values.size(); ++k) {
                if (!values[k].isObject()) continue;
                ++run.numbered;
                ++local[r];
                text.clear();
                if (run.scheme == AttachmentScheme::DocumentWide)
                    numbering::appendAttachmentNumber(text, {}, {}, run.numbered);
                else
                    numbering::appendAttachmentNumber(text, prefixes[r], pass.separator, local[r]);
                const Value* current = values[k].find(run.kind->number);
                if (current && isText(*current, text)) continue;
                out.entries.push_back({i, static_cast<std::uint32_t>(k), static_cast<std::uint8_t>(r),
                                       out.add(text), text.size()});
            }
        }
    }
}

// The container with `changes` written: an item that changes is made once, whatever changes in
// it; untouched items stay the same values.
Value writeChanges(const Value& container, const Value& list, const AttachmentPass* pass,
                   ContainerChanges&& changes) {
    auto items = list.items();
    const auto buffer = std::make_shared<const std::string>(std::move(changes.texts));
    auto textAt = [&](std::size_t offset, std::size_t length) {
        return Value::borrowedString(std::string_view(buffer->data() + offset, length), buffer);
    };
    std::vector<Value> next;
    next.reserve(items.size());
    auto number = changes.numbers.begin();
    auto entry = changes.entries.begin();
    const auto entriesEnd = changes.entries.end();
    for (std::size_t i = 0; i < items.size(); ++i) {
        const bool renumbered = number != changes.numbers.end() && number->index == i;
        const bool relisted = entry != entriesEnd && entry->item == i;
        if (!renumbered && !relisted) {
            next.push_back(items[i]);
            continue;
        }
        std::pair<std::string_view, Value> sets[3];
        std::size_t count = 0;
        if (renumbered) {
            sets[count++] = {"no", textAt(number->offset, number->length)};
            ++number;
        }
        while (entry != entriesEnd && entry->item == i) {
            // One run's entries of this item: a new list with the renumbered entries replaced.
            const AttachmentKind& kind = *pass->runs[entry->run].kind;
            const Value& old = items[i][kind.list];
            std::vector<Value> renumberedEntries(old.items().begin(), old.items().end());
            for (const std::uint8_t run = entry->run;
                 entry != entriesEnd && entry->item == i && entry->run == run; ++entry) {
                Value& target = renumberedEntries[entry->entry];
                target = target.set(kind.number, textAt(entry->offset, entry->length));
            }
            sets[count++] = {kind.list, Value::array(std::move(renumberedEntries))};
        }
        next.push_back(count == 1 ? items[i].set(sets[0].first, std::move(sets[0].second))
                                  : items[i].set(std::span(sets, count)));
    }
    Value numbered = Value::array(std::move(next));
    // Neither pass adds, removes or moves an item, or empties or fills a list.
    if (auto holders = list.memo(&kHoldersOwner)) numbered.setMemo(std::move(holders));
    return container.set("items", numbered);
}

// Brings one container's numbers up to date: its item numbers by `rule` (when given) and its
// tables and figures by `pass` (when given), writing only the numbers that changed.
Value numberContainer(const Value& container, const ItemRule* rule, AttachmentPass* pass,
                      const std::string* prefixes) {
    const Value* list = container.find("items");
    if (!list || !list->isArray()) return container;
    ContainerChanges changes;
    if (rule) collectItemNumbers(list->items(), *rule, changes);
    if (pass) collectAttachmentNumbers(*list, *pass, prefixes, changes);
    if (changes.empty()) return container;
    return writeChanges(container, *list, pass, std::move(changes));
}

// ---- numbering one group ----------------------------------------------------------------------

// What numbering a group's tables and figures depends on from outside the group node: its
// attachment category and, for numbers through the document, the count before it.
struct GroupAttachments {
    AttachmentInputs inputs[2];
    bool bare[2] = {false, false};
    std::int64_t category = 0;
};

GroupAttachments attachmentInputsOf(const Value& group, std::size_t position, const AttachmentPass& pass) {
    GroupAttachments out;
    out.category = numbering::attachmentCategoryOf(group, position);
    for (std::size_t r = 0; r < pass.count; ++r) {
        const AttachmentRun& run = pass.runs[r];
        AttachmentInputs& in = out.inputs[r];
        if (run.scheme == AttachmentScheme::DocumentWide) {
            in.documentWide = true;
            in.start = run.numbered;
        } else if (numbering::attachmentsBare(run.scheme, group)) {
            out.bare[r] = in.bare = true;
        } else {
            in.category = out.category;
            in.separator = pass.separator;
        }
    }
    return out;
}

// True when the memo shows the group's tables and figures numbered with these inputs; the pass
// then counts them without a walk.
bool attachmentsKnown(const GroupMemo* memo, AttachmentPass& pass, const GroupAttachments& attachments) {
    if (!memo) return false;
    for (std::size_t r = 0; r < pass.count; ++r) {
        const auto& facts = (*memo).*pass.runs[r].facts;
        if (!facts || !(facts->inputs == attachments.inputs[r])) return false;
    }
    for (AttachmentRun& run : pass.active()) run.numbered += ((*memo).*run.facts)->count;
    return true;
}

// The child groups numbered: sub numbers and item numbers when `level` asks, tables and figures
// when `pass` is given.
Value numberChildren(const Value& group, const Value& numbered, ItemLevel level, std::string_view separator,
                     AttachmentPass* pass, const GroupAttachments& attachments) {
    const std::size_t ownItems = group["items"].size();
    return mapMember(numbered, "children", [&](const Value& child, std::size_t j) {
        if (!child.isObject()) return child;
        const std::int64_t sub = numbering::subNumberOf(ownItems, j);
        Value next = child;
        std::optional<ItemRule> rule;
        if (level != ItemLevel::None) {
            next = withInteger(child, "sub_no", sub);
            rule = numbering::itemRuleOf(next, numbering::childItemPrefix(group, sub, separator), separator);
        }
        std::string prefixes[2];
        if (pass) {
            const std::int64_t stored = numbering::storedInteger(next["sub_no"]).value_or(sub);
            for (std::size_t r = 0; r < pass->count; ++r)
                if (!attachments.bare[r])
                    prefixes[r] = numbering::childAttachmentPrefix(attachments.category, stored, pass->separator);
        }
        return numberContainer(next, rule ? &*rule : nullptr, pass, prefixes);
    });
}

// Brings one group's numbers up to date: its item numbers as far as `level` asks (as
// renumberGroup or renumberChildGroups would), then, when `pass` is given, its tables and
// figures at `position`. The same as the passes run one after another, each changed item made
// once; a group whose memo shows all of it done is kept as it is.
Value numberGroup(const Value& group, std::size_t position, ItemLevel level,
                  std::string_view separator, AttachmentPass* pass) {
    if (!group.isObject()) return group;
    const Value& children = group["children"];
    const bool hasChildren = children.isArray() && children.size() > 0;
    // What renumberGroup and renumberChildGroups would leave unchanged anyway.
    if (numbering::isSwitchedOff(group) || (level == ItemLevel::Children && !hasChildren))
        level = ItemLevel::None;

    const auto memo = groupMemo(group);
    if (level != ItemLevel::None && memo && memo->items >= level &&
        memo->itemSeparator == separator)
        level = ItemLevel::None;

    GroupAttachments attachments;
    if (pass) {
        attachments = attachmentInputsOf(group, position, *pass);
        // Item numbers that are due move child-group prefixes, so the attachment facts only
        // count when the items stay.
        if (level == ItemLevel::None && attachmentsKnown(memo.get(), *pass, attachments)) pass = nullptr;
    }
    if (level == ItemLevel::None && !pass) return group;

    std::int64_t before[2] = {0, 0};
    std::string prefixes[2];
    if (pass) {
        for (std::size_t r = 0; r < pass->count; ++r) {
            before[r] = pass->runs[r].numbered;
            if (!attachments.bare[r]) prefixes[r] = numbering::groupAttachmentPrefix(attachments.category);
        }
    }
    std::optional<ItemRule> ownRule;
    if (level == ItemLevel::Whole)
        ownRule = numbering::itemRuleOf(group, numbering::groupItemPrefix(group), separator);
    Value next = numberContainer(group, ownRule ? &*ownRule : nullptr, pass, prefixes);
    if (hasChildren) next = numberChildren(group, next, level, separator, pass, attachments);

    // Attachment numbers change no item or child-group number, so item facts of the input hold
    // for the result when no item number was due; new item numbers leave only their own facts.
    const bool unchanged = same(next, group);
    const GroupMemo* base = unchanged || level == ItemLevel::None ? memo.get() : nullptr;
    auto facts = std::make_shared<GroupMemo>(base ? *base : GroupMemo{});
    facts->owner = &kGroupMemoOwner;
    if (level != ItemLevel::None) {
        facts->items = level;
        facts->itemSeparator = std::string(separator);
    }
    if (pass)
        for (std::size_t r = 0; r < pass->count; ++r)
            (*facts).*pass->runs[r].facts =
                AttachmentFacts{attachments.inputs[r], pass->runs[r].numbered - before[r]};
    next.setMemo(std::move(facts));
    return next;
}

// One walk over the groups: category numbers first when `assignCategories`, then each group
// through numberGroup at the level `levelFor(g, group)` names.
template <class LevelFor>
Value walkGroups(const Value& document, bool assignCategories, LevelFor&& levelFor,
                 std::string_view separator, AttachmentPass* pass) {
    const Value* groupsValue = document.find("groups");
    if (!groupsValue || !groupsValue->isArray()) return document;
    auto groups = groupsValue->items();
    std::int64_t category = 0;
    std::vector<Value> next;
    for (std::size_t g = 0; g < groups.size(); ++g) {
        const Value& group = groups[g];
        Value numbered = group;
        if (group.isObject()) {
            if (assignCategories) numbered = numbering::withCategoryNumber(group, category);
            numbered = numberGroup(numbered, g, levelFor(g, numbered), separator, pass);
        }
        if (next.empty() && same(numbered, group)) continue;
        if (next.empty()) {
            next.reserve(groups.size());
            next.assign(groups.begin(), groups.begin() + static_cast<std::ptrdiff_t>(g));
        }
        next.push_back(std::move(numbered));
    }
    return next.empty() ? document : document.set("groups", Value::array(std::move(next)));
}

// A category change renumbers category-seq items, which follow the category; numeric and
// short-seq item numbers do not depend on it, only the child groups' prefixes do.
ItemRenumbering categoryRenumbering(const Value& group) {
    return isText(group["no_format"], "category-seq") ? ItemRenumbering::Group : ItemRenumbering::ChildGroups;
}

}  // namespace

std::string_view effectiveSeparator(const Value& document, const Value* templ) {
    const Value* chosen = document.find("numbering_separator");
    if ((!chosen || chosen->isNull()) && templ)
        chosen = &json::at(*templ, {"auto_numbering", "separator"});
    return chosen && isText(*chosen, ".") ? "." : "-";
}

bool isNumberingFormat(const Value& format) {
    return isText(format, "numeric") || isText(format, "category-seq") ||
           isText(format, "short-seq");
}

bool isNumberedGroup(const Value& group) {
    const Value* format = group.find("no_format");
    if (!format || format->isNull()) return true;
    if (isText(*format, "")) return false;
    return isNumberingFormat(*format);
}

std::string itemNumberText(std::string_view format, std::string_view shortName,
                           std::string_view prefix, std::size_t n, std::string_view separator) {
    std::string text;
    numbering::appendItemNumber(text, ItemRule{format, shortName, std::string(prefix), separator}, n);
    return text;
}

Value renumberContainerItems(const Value& container, std::string_view prefix,
                             std::string_view separator) {
    const auto rule = numbering::itemRuleOf(container, std::string(prefix), separator);
    return rule ? numberContainer(container, &*rule, nullptr, nullptr) : container;
}

Value renumberGroup(const Value& group, std::string_view separator) {
    return numberGroup(group, 0, ItemLevel::Whole, separator, nullptr);
}

Value renumberChildGroups(const Value& group, std::string_view separator) {
    return numberGroup(group, 0, ItemLevel::Children, separator, nullptr);
}

Value assignCategoryNumbers(const Value& groups) {
    std::int64_t counter = 0;
    return json::mapItems(groups, [&](const Value& group, std::size_t) {
        return numbering::withCategoryNumber(group, counter);
    });
}

NumberingScope categoryScope(const Value& templ) {
    if (!autoNumbering(templ, "category_numbering")) return {};
    return {.categories = true, .items = [](std::size_t, const Value& group) { return categoryRenumbering(group); }};
}

NumberingScope documentScope(const Value& templ) {
    NumberingScope scope = categoryScope(templ);
    scope.tables = scope.figures = true;
    return scope;
}

NumberingScope groupEditScope(std::size_t groupIndex, const Value& templ) {
    // The stored category number stays: only a change of the group list reassigns them.
    NumberingScope scope{.tables = true, .figures = true};
    if (autoNumbering(templ, "enabled")) {
        scope.items = [groupIndex](std::size_t g, const Value&) {
            return g == groupIndex ? ItemRenumbering::Group : ItemRenumbering::None;
        };
    }
    return scope;
}

Value renumberScope(const Value& document, const NumberingScope& scope, std::string_view separator) {
    std::optional<AttachmentPass> pass;
    if (scope.tables || scope.figures) pass.emplace(document, separator, scope.tables, scope.figures);
    if (!scope.categories && !scope.items && !pass) return document;
    auto level = [&](std::size_t g, const Value& group) {
        return scope.items ? levelOf(scope.items(g, group)) : ItemLevel::None;
    };
    return walkGroups(document, scope.categories, level, separator, pass ? &*pass : nullptr);
}

Value applyCategoryNumbering(const Value& document, const Value& templ, std::string_view separator) {
    return renumberScope(document, categoryScope(templ), separator);
}

Value numberTables(const Value& document, std::string_view separator) {
    return renumberScope(document, {.tables = true}, separator);
}

Value numberFigures(const Value& document, std::string_view separator) {
    return renumberScope(document, {.figures = true}, separator);
}

Value numberAttachments(const Value& document, std::string_view separator) {
    // Tables and figures count independently: one walk numbers both.
    return renumberScope(document, {.tables = true, .figures = true}, separator);
}

Value renumberInOneWalk(
    const Value& document, bool assignCategories,
    const std::function<ItemRenumbering(std::size_t, const Value&)>& renumbering,
    std::string_view separator) {
    return renumberScope(
        document, {.categories = assignCategories, .items = renumbering, .tables = true, .figures = true},
        separator);
}

Value renumberAfterGroupEdit(const Value& document, std::size_t groupIndex, const Value& templ) {
    return renumberScope(document, groupEditScope(groupIndex, templ), effectiveSeparator(document, &templ));
}

Value renumberDocument(const Value& document, const Value& templ) {
    return renumberScope(document, documentScope(templ), effectiveSeparator(document, &templ));
}

}  // namespace quild
