/*
 * Derives what the document views show from a document and its template on each call, storing
 * nothing. itemSegments splits one group's items into an optional direct segment and one segment
 * per child group, each child given a chip built from groupNumber, outlineSeparator and the
 * child's own number. currentSegment picks which segment is shown, and breadcrumb combines that
 * choice with the group's number and label. The item helpers each read single fields of an item
 * (no, the template's title key, review or priority, the tables and figures lists), falling back
 * to a dash, a placeholder title or a count of zero.
 */
#include "core/outline/document_outline.h"

#include "core/model/document_model.h"
#include "core/numbering/numbering.h"
#include "core/review/review_rules.h"

namespace quild {

namespace {

// The stored numbers, or the position counted from 1 where none is stored yet.
std::string categoryNumberText(const Value& group, std::size_t gi) {
    // A stored category_no wins even when it is not a number; a null one gives the position, so gi
    // 2 reads "3".
    return group["category_no"].isNull() ? std::to_string(gi + 1) : fieldText(group, "category_no");
}

std::string childNumberText(const Value& child, std::size_t ci) {
    return child["sub_no"].isNull() ? std::to_string(ci + 1) : fieldText(child, "sub_no");
}

// A null container (no child group) counts as numbered, so itemNoDisplay can pass a missing child;
// only a no_format holding the empty text marks a container unnumbered.
bool unnumberedContainer(const Value* container) {
    return container && container->get("no_format").hasText("");
}

// A missing or non-array list counts as 0, so tableCount and figureCount give 0 rather than
// failing on an odd item.
std::size_t listSize(const Value& item, std::string_view key) {
    const Value& list = item[key];
    return list.isArray() ? list.size() : 0;
}

}  // namespace

std::string groupLabel(const Value& groupOrChild, const Value& templ) {
    return fieldText(groupOrChild, groupLabelField(templ));
}

std::optional<std::string> groupNumber(const Value& group, std::size_t gi) {
    if (!isNumberedGroup(group)) return std::nullopt;
    return categoryNumberText(group, gi);
}

std::string_view outlineSeparator(const Value& document) {
    // Any other value, an absent separator included, gives "-".
    return document["numbering_separator"].hasText(".") ? "." : "-";
}

std::vector<ItemSegment> itemSegments(const Value& document, const Value& templ, std::size_t gi) {
    std::vector<ItemSegment> segments;
    const auto groups = documentGroups(document);
    if (gi >= groups.size()) return segments;
    const Value& group = groups[gi];
    // The direct segment is pushed only when the group has its own items, so a group holding only
    // child groups starts at its first child; its ci stays none, which currentSegment uses to tell
    // it apart.
    if (const auto own = groupItems(group); !own.empty()) segments.push_back({std::nullopt, std::nullopt, std::nullopt, own});
    const auto number = groupNumber(group, gi);
    const std::string_view separator = outlineSeparator(document);
    const auto children = groupChildren(group);
    for (std::size_t ci = 0; ci < children.size(); ++ci) {
        std::optional<std::string> chip;
        // The chip exists only under a numbered group: group number "3", separator "-" and a child
        // without sub_no at ci 1 give "3-2".
        if (number) chip = *number + std::string(separator) + childNumberText(children[ci], ci);
        segments.push_back({ci, groupLabel(children[ci], templ), std::move(chip), groupItems(children[ci])});
    }
    return segments;
}

std::optional<std::size_t> currentSegment(const std::vector<ItemSegment>& segments,
                                          std::optional<std::size_t> selectedChild) {
    if (segments.empty()) return std::nullopt;
    std::optional<std::size_t> direct;
    for (std::size_t s = 0; s < segments.size(); ++s) {
        // Optionals compare directly, so a none selection matches the direct segment; the first
        // match wins.
        if (segments[s].ci == selectedChild) return s;
        if (!segments[s].ci && !direct) direct = s;
    }
    // Reached when the selected child has no segment, e.g. an index past the last child; the
    // direct segment is preferred, else segment 0.
    return direct ? direct : std::optional<std::size_t>(0);
}

std::string itemNoDisplay(const Value& group, const Value* child, const Value& item) {
    // The group's or the child's empty no_format each turns the number into a dash, even when `no`
    // is stored.
    if (unnumberedContainer(&group) || unnumberedContainer(child)) return "—";
    std::string no = fieldText(item, "no");
    return no.empty() ? "—" : no;
}

std::string itemTitle(const Value& item, const Value& templ) {
    const auto split = splitItemFields(templ);
    std::string title = split.titleKey ? fieldText(item, *split.titleKey) : std::string();
    return title.empty() ? "（無題）" : title;
}

std::string itemTitleLabel(const Value& document, const Value& templ) {
    const auto split = splitItemFields(templ);
    return split.titleKey ? itemFieldLabel(document, templ, *split.titleKey) : std::string();
}

std::size_t tableCount(const Value& item) { return listSize(item, "tables"); }
std::size_t figureCount(const Value& item) { return listSize(item, "figures"); }

std::string attachmentSummary(const Value& item) {
    std::string summary;
    // With 2 tables and 1 figure this gives "表 2・図 1"; the "・" goes in only when both counts are
    // non-zero.
    if (const std::size_t tables = tableCount(item)) summary = "表 " + std::to_string(tables);
    if (const std::size_t figures = figureCount(item)) {
        if (!summary.empty()) summary += "・";
        summary += "図 " + std::to_string(figures);
    }
    return summary;
}

std::string reviewBadgeText(const Value& item) {
    std::string review = fieldText(item, "review");
    // A non-empty review hides the priority.
    return review.empty() ? fieldText(item, "priority") : review;
}

bool tablesEnabled(const Value& templ) { return templ["tables_enabled"].boolean(); }

Breadcrumb breadcrumb(const Value& document, const Value& templ, std::size_t gi,
                      std::optional<std::size_t> selectedChild) {
    Breadcrumb crumb;
    const auto groups = documentGroups(document);
    if (gi >= groups.size()) return crumb;
    const auto number = groupNumber(groups[gi], gi);
    const std::string label = groupLabel(groups[gi], templ);
    // Number "3" and label "Req" give "3 Req"; without a number only the label, without a label
    // only "3".
    crumb.group = number ? *number : std::string();
    if (!crumb.group.empty() && !label.empty()) crumb.group += ' ';
    crumb.group += label;
    const auto segments = itemSegments(document, templ, gi);
    const auto current = currentSegment(segments, selectedChild);
    if (!current) return crumb;
    const ItemSegment& segment = segments[*current];
    // The direct segment has no name, and neither does a child with an empty label, so current
    // stays unset in both cases.
    if (!segment.name || segment.name->empty()) return crumb;
    crumb.current = segment.chip ? *segment.chip + " " + *segment.name : *segment.name;
    return crumb;
}

}  // namespace quild
