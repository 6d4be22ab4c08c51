#include "core/numbering/numbering.h"

#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

namespace quild {

namespace {

bool isText(const Value& v, std::string_view text) {
    return v.isString() && v.str() == text;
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

// Sets a string member, keeping the object itself when it already holds that text.
Value withText(const Value& object, std::string_view key, const std::string& text) {
    const Value* current = object.find(key);
    if (current && isText(*current, text)) return object;
    return object.set(key, Value(text));
}

// Maps an array element by element; answers the array itself when no element changed, so
// untouched parts of the document stay shared.
template <class F>
Value mapArray(const Value& array, F&& f) {
    auto list = array.items();
    std::vector<Value> next;
    for (std::size_t i = 0; i < list.size(); ++i) {
        Value mapped = f(list[i], i);
        if (next.empty() && same(mapped, list[i])) continue;
        if (next.empty()) {
            next.reserve(list.size());
            next.assign(list.begin(), list.begin() + static_cast<std::ptrdiff_t>(i));
        }
        next.push_back(std::move(mapped));
    }
    return next.empty() ? array : Value::array(std::move(next));
}

// Replaces an array member through `f`, keeping the object itself when the array is unchanged.
template <class F>
Value mapMember(const Value& object, std::string_view key, F&& f) {
    const Value* list = object.find(key);
    if (!list || !list->isArray()) return object;
    return object.set(key, mapArray(*list, std::forward<F>(f)));
}

bool autoNumbering(const Value& templ, std::string_view flag) {
    return json::at(templ, {"auto_numbering", flag}).truthy();
}

struct AttachmentKind {
    std::string_view list;    // "tables"
    std::string_view number;  // "table_no"
    std::string_view format;  // "table_no_format"
};

constexpr AttachmentKind kTables{"tables", "table_no", "table_no_format"};
constexpr AttachmentKind kFigures{"figures", "figure_no", "figure_no_format"};

bool hasAttachments(const Value& item, const AttachmentKind& kind) {
    const Value& list = item[kind.list];
    return list.isArray() && list.size() > 0;
}

bool containerHasAttachments(const Value& container, const AttachmentKind& kind) {
    for (const Value& item : container["items"].items())
        if (hasAttachments(item, kind)) return true;
    return false;
}

bool documentHasAttachments(const Value& document, const AttachmentKind& kind) {
    for (const Value& group : document["groups"].items()) {
        if (containerHasAttachments(group, kind)) return true;
        for (const Value& child : group["children"].items())
            if (containerHasAttachments(child, kind)) return true;
    }
    return false;
}

struct AttachmentCounter {
    bool documentWide = false;
    std::int64_t document = 0;  // shared by every container when documentWide
    std::string separator;
};

// Numbers the attachments of one container's items. The per-container count restarts for every
// container; with an empty prefix the number is the count alone.
Value numberContainerAttachments(const Value& container, const std::string& prefix,
                                 AttachmentCounter& counter, const AttachmentKind& kind) {
    if (!containerHasAttachments(container, kind)) return container;
    std::int64_t local = 0;
    return mapMember(container, "items", [&](const Value& item, std::size_t) {
        if (!item.isObject() || !hasAttachments(item, kind)) return item;
        return mapMember(item, kind.list, [&](const Value& entry, std::size_t) {
            if (!entry.isObject()) return entry;
            std::string text;
            if (counter.documentWide) {
                text = std::to_string(++counter.document);
            } else {
                std::string seq = std::to_string(++local);
                text = prefix.empty() ? seq : prefix + counter.separator + seq;
            }
            return withText(entry, kind.number, text);
        });
    });
}

Value numberAttachmentsOf(const Value& document, std::string_view separator,
                          const AttachmentKind& kind) {
    if (!documentHasAttachments(document, kind)) return document;

    const Value& format = document[kind.format];
    AttachmentCounter counter;
    counter.documentWide = isText(format, "numeric");
    counter.separator = std::string(separator);
    const bool categorySeq = format.isNull() || isText(format, "category-seq");

    return mapMember(document, "groups", [&](const Value& group, std::size_t g) {
        if (!group.isObject()) return group;
        // Unlike item numbers, a group without a category number falls back to its position.
        const std::int64_t c =
            storedIntegerOr(group["category_no"], static_cast<std::int64_t>(g) + 1);
        const bool bare = categorySeq && isSwitchedOff(group);
        const std::string groupPrefix = bare ? std::string() : std::to_string(c);

        Value next = numberContainerAttachments(group, groupPrefix, counter, kind);
        const std::int64_t ownItems = static_cast<std::int64_t>(group["items"].size());
        return mapMember(next, "children", [&](const Value& child, std::size_t j) {
            if (!child.isObject()) return child;
            const std::int64_t h =
                storedIntegerOr(child["sub_no"], ownItems + static_cast<std::int64_t>(j) + 1);
            const std::string childPrefix =
                bare ? std::string() : std::to_string(c) + counter.separator + std::to_string(h);
            return numberContainerAttachments(child, childPrefix, counter, kind);
        });
    });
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
    std::string seq = std::to_string(n);
    if (format == "category-seq") {
        std::string text(prefix);
        text += separator;
        text += seq;
        return text;
    }
    if (format == "short-seq") return std::string(shortName) + seq;
    return seq;
}

Value renumberContainerItems(const Value& container, std::string_view prefix,
                             std::string_view separator) {
    const Value& format = container["no_format"];
    if (!isNumberingFormat(format)) return container;
    const std::string_view shortName = container["short_name"].str();
    return mapMember(container, "items", [&](const Value& item, std::size_t i) {
        if (!item.isObject()) return item;
        return withText(item, "no",
                        itemNumberText(format.str(), shortName, prefix, i + 1, separator));
    });
}

Value renumberGroup(const Value& group, std::string_view separator) {
    if (isSwitchedOff(group)) return group;
    // Item numbers fall back to category 1, so a group numbers 1-1, 1-2 ... without categories.
    const std::string prefix = std::to_string(storedIntegerOr(group["category_no"], 1));
    return renumberChildGroups(renumberContainerItems(group, prefix, separator), separator);
}

Value renumberChildGroups(const Value& group, std::string_view separator) {
    if (isSwitchedOff(group)) return group;
    const Value& children = group["children"];
    if (!children.isArray() || children.size() == 0) return group;

    // Child groups continue the count of the group's own items.
    const std::int64_t ownItems = static_cast<std::int64_t>(group["items"].size());
    const std::string c = std::to_string(storedIntegerOr(group["category_no"], 1));
    return mapMember(group, "children", [&](const Value& child, std::size_t j) {
        if (!child.isObject()) return child;
        const std::int64_t subNo = ownItems + static_cast<std::int64_t>(j) + 1;
        // sub_no is written even when the child numbers no items: the outline shows it.
        Value next = withInteger(child, "sub_no", subNo);
        std::string prefix = c;
        prefix += separator;
        prefix += std::to_string(subNo);
        return renumberContainerItems(next, prefix, separator);
    });
}

Value assignCategoryNumbers(const Value& groups) {
    std::int64_t counter = 0;
    return mapArray(groups, [&](const Value& group, std::size_t) {
        if (!group.isObject()) return group;
        if (isSwitchedOff(group))
            return group.has("category_no") ? group.remove("category_no") : group;
        return withInteger(group, "category_no", ++counter);
    });
}

Value applyCategoryNumbering(const Value& document, const Value& templ,
                             std::string_view separator) {
    if (!autoNumbering(templ, "category_numbering")) return document;
    const Value* groups = document.find("groups");
    if (!groups || !groups->isArray()) return document;

    Value numbered = mapArray(assignCategoryNumbers(*groups), [&](const Value& group, std::size_t) {
        if (!group.isObject() || isSwitchedOff(group)) return group;
        if (isText(group["no_format"], "category-seq")) return renumberGroup(group, separator);
        // Numeric and short-seq item numbers do not depend on the category; only the child
        // groups' prefixes do.
        return renumberChildGroups(group, separator);
    });
    return document.set("groups", numbered);
}

Value numberTables(const Value& document, std::string_view separator) {
    return numberAttachmentsOf(document, separator, kTables);
}

Value numberFigures(const Value& document, std::string_view separator) {
    return numberAttachmentsOf(document, separator, kFigures);
}

Value numberAttachments(const Value& document, std::string_view separator) {
    return numberFigures(numberTables(document, separator), separator);
}

Value renumberAfterGroupEdit(const Value& document, std::size_t groupIndex, const Value& templ) {
    const std::string_view separator = effectiveSeparator(document, &templ);
    Value next = document;
    const Value& groups = document["groups"];
    if (autoNumbering(templ, "enabled") && groups.isArray() && groupIndex < groups.size()) {
        const Value& group = groups[groupIndex];
        // The stored category number stays: only a change of the group list reassigns them.
        if (group.isObject())
            next =
                document.set("groups", groups.setAt(groupIndex, renumberGroup(group, separator)));
    }
    return numberAttachments(next, separator);
}

Value renumberDocument(const Value& document, const Value& templ) {
    const std::string_view separator = effectiveSeparator(document, &templ);
    return numberAttachments(applyCategoryNumbering(document, templ, separator), separator);
}

}  // namespace quild
