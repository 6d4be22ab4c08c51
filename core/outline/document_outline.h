#pragma once
// What the document views show for a document, derived afresh from the document and its template:
// group names and numbers, the runs of items shown together (segments), item numbers and titles,
// badges and attachment summaries. Nothing here is stored.
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/json/value.h"

namespace quild {

using json::Value;

// The group's (or child group's) value under the template's label field, as text; "" when absent.
std::string groupLabel(const Value& groupOrChild, const Value& templ);
// A numbered group's `category_no` as text, or gi + 1 when absent; none for an unnumbered group.
std::optional<std::string> groupNumber(const Value& group, std::size_t gi);
// "." when the document's numbering_separator is ".", else "-".
std::string_view outlineSeparator(const Value& document);

struct ItemSegment {
    std::optional<std::size_t> ci;    // none: the group's own items
    std::optional<std::string> name;  // the child's label; none for the direct segment
    std::optional<std::string> chip;  // "3-2" for a child of a numbered group
    std::span<const Value> items;     // points into the document, which must outlive the segment
};
// Direct segment first (only when the group has own items), then one per child group.
std::vector<ItemSegment> itemSegments(const Value& document, const Value& templ, std::size_t gi);
// The segment whose ci equals the selected child, else the direct one, else the first; none when
// there are no segments.
std::optional<std::size_t> currentSegment(const std::vector<ItemSegment>& segments,
                                          std::optional<std::size_t> selectedChild);

// "—" in a group (or child group) whose no_format is "", or when `no` is empty; else `no`.
std::string itemNoDisplay(const Value& group, const Value* child, const Value& item);
// The title field's text; "（無題）" when empty or without a title field.
std::string itemTitle(const Value& item, const Value& templ);
// The title field's caption (label override first), "" without a title field.
std::string itemTitleLabel(const Value& document, const Value& templ);
// "表 1・図 2"; "" when the item has neither.
std::string attachmentSummary(const Value& item);
// The item's `review`, else its `priority`; "" when both are empty.
std::string reviewBadgeText(const Value& item);
std::size_t tableCount(const Value& item);
std::size_t figureCount(const Value& item);
bool tablesEnabled(const Value& templ);

// The breadcrumb bar's text: number and label of the group joined by a space (empty parts left
// out), and the current part ("3-2 name", or the name) when the current segment has a name.
struct Breadcrumb {
    std::string group;
    std::optional<std::string> current;
};
Breadcrumb breadcrumb(const Value& document, const Value& templ, std::size_t gi,
                      std::optional<std::size_t> selectedChild);

}  // namespace quild
