#include "core/numbering/numbering.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace quild {

namespace {

bool isText(const Value& v, std::string_view text) {
    return v.hasText(text);
}

// A container switched off by the user: no_format is exactly the empty string. Absent or null
// formats are not "off"; they only fail to number items.
bool isSwitchedOff(const Value& container) {
    return isText(container["no_format"], "");
}

// The integer a stored number field holds, if any. Older files may carry 2.0 where 2 is meant.
std::optional<std::int64_t> storedInteger(const Value& v) {
    if (v.isInteger()) return v.int64();
    if (v.kind() == json::Kind::Double) {
        double d = v.number();
        if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 9.0e15)
            return static_cast<std::int64_t>(d);
    }
    return std::nullopt;
}

std::int64_t storedIntegerOr(const Value& v, std::int64_t fallback) {
    return storedInteger(v).value_or(fallback);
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

void appendItemNumber(std::string& out, std::string_view format, std::string_view shortName,
                      std::string_view prefix, std::size_t n, std::string_view separator) {
    if (format == "category-seq") {
        out += prefix;
        out += separator;
    } else if (format == "short-seq") {
        out += shortName;
    }
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
    out.append(digits, end);
}

struct AttachmentKind {
    std::string_view list;    // "tables"
    std::string_view number;  // "table_no"
    std::string_view format;  // "table_no_format"
};

constexpr AttachmentKind kTables{"tables", "table_no", "table_no_format"};
constexpr AttachmentKind kFigures{"figures", "figure_no", "figure_no_format"};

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

// ---- numbering one container ------------------------------------------------------------------

// One kind of attachment numbered through the document.
struct AttachmentRun {
    const AttachmentKind* kind = nullptr;
    std::optional<AttachmentFacts> GroupMemo::*facts = nullptr;
    bool documentWide = false;
    bool categorySeq = false;
    std::int64_t numbered = 0;  // so far in the document; the number itself when documentWide
};

// Tables, figures or both, numbered in document order: what a walk carries from one group to
// the next.
struct AttachmentPass {
    AttachmentPass(const Value& document, std::string_view sep, bool tables, bool figures)
        : separator(sep) {
        if (tables) runs[count++] = AttachmentRun{&kTables, &GroupMemo::tables};
        if (figures) runs[count++] = AttachmentRun{&kFigures, &GroupMemo::figures};
        for (AttachmentRun& run : active()) {
            const Value& format = document[run.kind->format];
            run.documentWide = isText(format, "numeric");
            run.categorySeq = format.isNull() || isText(format, "category-seq");
        }
    }
    std::span<AttachmentRun> active() { return {runs, count}; }

    AttachmentRun runs[2];
    std::size_t count = 0;
    std::string separator;
};

// renumberContainerItems' rule for one container.
struct ItemRule {
    std::string_view format, shortName;
    std::string prefix;
    std::string_view separator;
};

std::optional<ItemRule> itemRuleOf(const Value& container, std::string prefix,
                                   std::string_view separator) {
    const Value& format = container["no_format"];
    if (!isNumberingFormat(format)) return std::nullopt;
    return ItemRule{format.str(), container["short_name"].str(), std::move(prefix), separator};
}

// Numbers one container's items: their item numbers by `rule` (when given) and their tables and
// figures by `pass` (when given; `prefixes[r]` is run r's prefix, and with an empty prefix a
// number is the per-container count alone). An item that changes is made once, whatever
// changes in it; untouched items stay the same values.
Value numberContainer(const Value& container, const ItemRule* rule, AttachmentPass* pass,
                      const std::string* prefixes) {
    const Value* list = container.find("items");
    if (!list || !list->isArray()) return container;
    auto items = list->items();

    // New item numbers go into one buffer, which the new values then share: renumbering a large
    // group allocates once for all its numbers instead of once per item.
    struct NumberChange {
        std::size_t index, offset, length;
    };
    std::vector<NumberChange> numbers;
    std::string texts;
    if (rule) {
        std::string text;
        for (std::size_t i = 0; i < items.size(); ++i) {
            json::prefetchAhead(items, i);
            if (!items[i].isObject()) continue;
            text.clear();
            appendItemNumber(text, rule->format, rule->shortName, rule->prefix, i + 1,
                             rule->separator);
            const Value* current = items[i].find("no");
            if (current && isText(*current, text)) continue;
            numbers.push_back({i, texts.size(), text.size()});
            texts += text;
        }
    }

    // Attachment numbers that change, in document order, their texts in the same buffer.
    struct EntryChange {
        std::uint32_t item, entry;
        std::uint8_t run;
        std::size_t offset, length;
    };
    std::vector<EntryChange> entries;
    if (pass) {
        std::int64_t local[2] = {0, 0};
        std::string text;
        char digits[24];
        for (std::uint32_t i : attachmentHolders(*list)->positions) {
            const Value& item = items[i];
            for (std::size_t r = 0; r < pass->count; ++r) {
                AttachmentRun& run = pass->runs[r];
                const Value* listed = item.find(run.kind->list);
                if (!listed || !listed->isArray()) continue;
                auto values = listed->items();
                for (std::size_t k = 0; k < values.size(); ++k) {
                    if (!values[k].isObject()) continue;
                    ++run.numbered;
                    text.clear();
                    std::int64_t count = run.numbered;
                    if (!run.documentWide) {
                        count = ++local[r];
                        if (!prefixes[r].empty()) {
                            text += prefixes[r];
                            text += pass->separator;
                        }
                    }
                    text.append(digits, std::to_chars(digits, digits + sizeof digits, count).ptr);
                    const Value* current = values[k].find(run.kind->number);
                    if (current && isText(*current, text)) continue;
                    entries.push_back({i, static_cast<std::uint32_t>(k),
                                       static_cast<std::uint8_t>(r), texts.size(), text.size()});
                    texts += text;
                }
            }
        }
    }
    if (numbers.empty() && entries.empty()) return container;

    const auto buffer = std::make_shared<const std::string>(std::move(texts));
    auto textAt = [&](std::size_t offset, std::size_t length) {
        return Value::borrowedString(std::string_view(buffer->data() + offset, length), buffer);
    };
    std::vector<Value> next;
    next.reserve(items.size());
    auto number = numbers.begin();
    auto entry = entries.begin();
    for (std::size_t i = 0; i < items.size(); ++i) {
        const bool renumbered = number != numbers.end() && number->index == i;
        const bool relisted = entry != entries.end() && entry->item == i;
        if (!renumbered && !relisted) {
            next.push_back(items[i]);
            continue;
        }
        std::pair<std::string_view, Value> changes[3];
        std::size_t count = 0;
        if (renumbered) {
            changes[count++] = {"no", textAt(number->offset, number->length)};
            ++number;
        }
        while (entry != entries.end() && entry->item == i) {
            // One run's entries of this item: a new list with the renumbered entries replaced.
            const AttachmentKind& kind = *pass->runs[entry->run].kind;
            const Value& old = items[i][kind.list];
            std::vector<Value> renumberedEntries(old.items().begin(), old.items().end());
            for (const std::uint8_t run = entry->run;
                 entry != entries.end() && entry->item == i && entry->run == run; ++entry) {
                Value& target = renumberedEntries[entry->entry];
                target = target.set(kind.number, textAt(entry->offset, entry->length));
            }
            changes[count++] = {kind.list, Value::array(std::move(renumberedEntries))};
        }
        next.push_back(count == 1 ? items[i].set(changes[0].first, std::move(changes[0].second))
                                  : items[i].set(std::span(changes, count)));
    }
    Value numbered = Value::array(std::move(next));
    // Neither pass adds, removes or moves an item, or empties or fills a list.
    if (auto holders = list->memo(&kHoldersOwner)) numbered.setMemo(std::move(holders));
    return container.set("items", numbered);
}

// ---- numbering one group ----------------------------------------------------------------------

// Brings one group's numbers up to date: its item numbers as far as `level` asks (as
// renumberGroup or renumberChildGroups would), then, when `pass` is given, its tables and
// figures at `position`. The same as the passes run one after another, each changed item made
// once; a group whose memo shows all of it done is kept as it is.
Value numberGroup(const Value& group, std::size_t position, ItemLevel level,
                  std::string_view separator, AttachmentPass* pass) {
    if (!group.isObject()) return group;
    const bool off = isSwitchedOff(group);
    const Value& children = group["children"];
    const bool hasChildren = children.isArray() && children.size() > 0;
    // What renumberGroup and renumberChildGroups would leave unchanged anyway.
    if (off || (level == ItemLevel::Children && !hasChildren)) level = ItemLevel::None;

    const auto memo = groupMemo(group);
    if (level != ItemLevel::None && memo && memo->items >= level &&
        memo->itemSeparator == separator)
        level = ItemLevel::None;

    // Unlike item numbers, a group without a category number falls back to its position.
    const std::int64_t c =
        storedIntegerOr(group["category_no"], static_cast<std::int64_t>(position) + 1);
    AttachmentInputs inputs[2];
    bool bare[2] = {false, false};
    if (pass) {
        for (std::size_t r = 0; r < pass->count; ++r) {
            const AttachmentRun& run = pass->runs[r];
            AttachmentInputs& in = inputs[r];
            if (run.documentWide) {
                in.documentWide = true;
                in.start = run.numbered;
            } else if (run.categorySeq && off) {
                bare[r] = in.bare = true;
            } else {
                in.category = c;
                in.separator = pass->separator;
            }
        }
        // Item numbers that are due move child-group prefixes, so the attachment facts only
        // count when the items stay.
        bool known = level == ItemLevel::None && memo;
        for (std::size_t r = 0; r < pass->count && known; ++r) {
            const auto& facts = (*memo).*pass->runs[r].facts;
            known = facts && facts->inputs == inputs[r];
        }
        if (known) {
            for (AttachmentRun& run : pass->active()) run.numbered += ((*memo).*run.facts)->count;
            pass = nullptr;
        }
    }
    if (level == ItemLevel::None && !pass) return group;

    std::int64_t before[2] = {0, 0};
    if (pass)
        for (std::size_t r = 0; r < pass->count; ++r) before[r] = pass->runs[r].numbered;

    // Item numbers fall back to category 1, so a group numbers 1-1, 1-2 ... without categories.
    const std::string itemCategory = std::to_string(storedIntegerOr(group["category_no"], 1));
    const std::int64_t ownItems = static_cast<std::int64_t>(group["items"].size());

    std::optional<ItemRule> ownRule;
    if (level == ItemLevel::Whole) ownRule = itemRuleOf(group, itemCategory, separator);
    std::string prefixes[2];
    if (pass)
        for (std::size_t r = 0; r < pass->count; ++r)
            if (!bare[r]) prefixes[r] = std::to_string(c);
    Value next = numberContainer(group, ownRule ? &*ownRule : nullptr, pass, prefixes);

    if (hasChildren) {
        next = mapMember(next, "children", [&](const Value& child, std::size_t j) {
            if (!child.isObject()) return child;
            const std::int64_t position = ownItems + static_cast<std::int64_t>(j) + 1;
            Value numbered = child;
            std::optional<ItemRule> rule;
            if (level != ItemLevel::None) {
                // Child groups continue the count of the group's own items. sub_no is written
                // even when the child numbers no items: the outline shows it.
                numbered = withInteger(child, "sub_no", position);
                std::string prefix = itemCategory;
                prefix += separator;
                prefix += std::to_string(position);
                rule = itemRuleOf(numbered, std::move(prefix), separator);
            }
            std::string childPrefixes[2];
            if (pass) {
                const std::int64_t h = storedIntegerOr(numbered["sub_no"], position);
                for (std::size_t r = 0; r < pass->count; ++r) {
                    if (bare[r]) continue;
                    childPrefixes[r] = std::to_string(c);
                    childPrefixes[r] += pass->separator;
                    childPrefixes[r] += std::to_string(h);
                }
            }
            return numberContainer(numbered, rule ? &*rule : nullptr, pass, childPrefixes);
        });
    }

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
                AttachmentFacts{inputs[r], pass->runs[r].numbered - before[r]};
    next.setMemo(std::move(facts));
    return next;
}

// assignCategoryNumbers for one group; `counter` counts the numbered groups before it.
Value withCategoryNumber(const Value& group, std::int64_t& counter) {
    if (!group.isObject()) return group;
    if (isSwitchedOff(group)) return group.has("category_no") ? group.remove("category_no") : group;
    return withInteger(group, "category_no", ++counter);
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
            if (assignCategories) numbered = withCategoryNumber(group, category);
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

// applyCategoryNumbering's renumbering: category-seq items follow the category; numeric and
// short-seq item numbers do not depend on it, only the child groups' prefixes do.
ItemLevel categoryLevel(const Value& group) {
    return isText(group["no_format"], "category-seq") ? ItemLevel::Whole : ItemLevel::Children;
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
    appendItemNumber(text, format, shortName, prefix, n, separator);
    return text;
}

Value renumberContainerItems(const Value& container, std::string_view prefix,
                             std::string_view separator) {
    const auto rule = itemRuleOf(container, std::string(prefix), separator);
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
        return withCategoryNumber(group, counter);
    });
}

Value applyCategoryNumbering(const Value& document, const Value& templ,
                             std::string_view separator) {
    if (!autoNumbering(templ, "category_numbering")) return document;
    return walkGroups(
        document, true, [](std::size_t, const Value& group) { return categoryLevel(group); },
        separator, nullptr);
}

Value numberTables(const Value& document, std::string_view separator) {
    AttachmentPass pass(document, separator, true, false);
    return walkGroups(
        document, false, [](std::size_t, const Value&) { return ItemLevel::None; }, separator,
        &pass);
}

Value numberFigures(const Value& document, std::string_view separator) {
    AttachmentPass pass(document, separator, false, true);
    return walkGroups(
        document, false, [](std::size_t, const Value&) { return ItemLevel::None; }, separator,
        &pass);
}

Value numberAttachments(const Value& document, std::string_view separator) {
    // Tables and figures count independently: one walk numbers both.
    AttachmentPass pass(document, separator, true, true);
    return walkGroups(
        document, false, [](std::size_t, const Value&) { return ItemLevel::None; }, separator,
        &pass);
}

Value renumberInOneWalk(
    const Value& document, bool assignCategories,
    const std::function<ItemRenumbering(std::size_t, const Value&)>& renumbering,
    std::string_view separator) {
    AttachmentPass pass(document, separator, true, true);
    return walkGroups(
        document, assignCategories,
        [&](std::size_t g, const Value& group) { return levelOf(renumbering(g, group)); },
        separator, &pass);
}

Value renumberAfterGroupEdit(const Value& document, std::size_t groupIndex, const Value& templ) {
    const std::string_view separator = effectiveSeparator(document, &templ);
    // The stored category number stays: only a change of the group list reassigns them.
    const bool items = autoNumbering(templ, "enabled");
    AttachmentPass pass(document, separator, true, true);
    return walkGroups(
        document, false,
        [&](std::size_t g, const Value&) {
            return items && g == groupIndex ? ItemLevel::Whole : ItemLevel::None;
        },
        separator, &pass);
}

Value renumberDocument(const Value& document, const Value& templ) {
    const std::string_view separator = effectiveSeparator(document, &templ);
    const bool categories = autoNumbering(templ, "category_numbering");
    AttachmentPass pass(document, separator, true, true);
    return walkGroups(
        document, categories,
        [&](std::size_t, const Value& group) {
            return categories ? categoryLevel(group) : ItemLevel::None;
        },
        separator, &pass);
}

}  // namespace quild
