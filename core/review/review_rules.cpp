/*
 * Derives review progress, state marks and an item's field layout from a template and item values,
 * keeping no state between calls. Template-side helpers read the template's "item_fields" list to
 * pick keys, and item-side helpers read values through fieldText, whose text form is what gets
 * compared with "OK" and with the status table. reviewCounts walks each group and its direct child
 * groups. itemBarMark uses the status-table mark when statusColumns gives the template a status
 * column, and the review/priority mark otherwise.
 */
#include "core/review/review_rules.h"

#include <algorithm>
#include <array>

#include "core/json/write.h"
#include "core/model/document_model.h"

namespace quild {

namespace {

std::span<const Value> itemFields(const Value& templ) { return templ["item_fields"].items(); }

// A field is long when its widget is "textarea" or its "lines" is a number above 1; a missing or
// non-numeric "lines" keeps it short.
bool isLongField(const Value& field) {
    const Value& lines = field["lines"];
    return field["widget"].hasText("textarea") || (lines.isNumber() && lines.number() > 1);
}

struct StatusMark {
    std::string_view value;
    MarkClass mark;
};

// Searched front to back by issueStatusMark; a status not listed here maps to None.
constexpr std::array<StatusMark, 12> kStatusMarks = {{
    {"完了", MarkClass::Success},   {"受注", MarkClass::Success},   {"却下", MarkClass::Done},
    {"廃棄", MarkClass::Done},      {"対応中", MarkClass::Hold},    {"保留", MarkClass::Hold},
    {"提案中", MarkClass::Hold},    {"検討中", MarkClass::Hold},    {"見積", MarkClass::Hold},
    {"未対応", MarkClass::Active},  {"影響あり", MarkClass::Active}, {"初回連絡", MarkClass::Active},
}};

}  // namespace

std::string_view markClassName(MarkClass mark) {
    switch (mark) {
    case MarkClass::Active: return "active";
    case MarkClass::Hold: return "hold";
    case MarkClass::Success: return "success";
    case MarkClass::Done: return "done";
    // None leaves the switch and shares the final "none" return.
    case MarkClass::None: break;
    }
    return "none";
}

std::string fieldText(const Value& item, std::string_view key) { return valueAsText(item[key]); }

std::string valueAsText(const Value& value) {
    switch (value.kind()) {
    case json::Kind::Null: return {};
    case json::Kind::String: return std::string(value.str());
    case json::Kind::Bool: return value.boolean() ? "true" : "false";
    case json::Kind::Int:
    case json::Kind::UInt:
    case json::Kind::Double: return json::numberText(value);
    case json::Kind::Array:
    // Arrays and objects leave the switch and are written as one line by json::compactSortedText.
    case json::Kind::Object: break;
    }
    return json::compactSortedText(value);
}

ItemFieldSplit splitItemFields(const Value& templ) {
    ItemFieldSplit split;
    const auto fields = itemFields(templ);
    for (const Value& f : fields)
        if (f["key"].hasText("item_name") || f["key"].hasText("title")) {
            split.titleKey = std::string(f["key"].str());
            break;
        }
    if (!split.titleKey)
        for (const Value& f : fields)
            if (!f["key"].hasText("no")) {
                split.titleKey = std::string(f["key"].str());
                break;
            }
    // "no" and the title never appear among the meta or body fields; every other key does, in
    // template order.
    for (const Value& f : fields) {
        std::string key(f["key"].str());
        if (key == "no" || key == split.titleKey) continue;
        (isLongField(f) ? split.bodyFields : split.metaFields).push_back(std::move(key));
    }
    return split;
}

std::optional<std::string> reviewFieldKey(const Value& templ) {
    // Only select widgets count; the first with an "OK" option wins, and later ones are ignored.
    for (const Value& f : itemFields(templ)) {
        if (!f["widget"].hasText("select")) continue;
        const auto options = f["options"].items();
        if (std::any_of(options.begin(), options.end(), [](const Value& o) { return o.hasText("OK"); }))
            return std::string(f["key"].str());
    }
    return std::nullopt;
}

bool allReviewedOk(std::span<const Value> items, std::string_view key) {
    return !items.empty() &&
           std::all_of(items.begin(), items.end(), [key](const Value& item) { return fieldText(item, key) == "OK"; });
}

// Only one level of children is flattened, and the items are copied into the vector.
std::vector<Value> groupAllItems(const Value& group) {
    const auto own = groupItems(group);
    std::vector<Value> all(own.begin(), own.end());
    for (const Value& child : groupChildren(group)) {
        const auto items = groupItems(child);
        all.insert(all.end(), items.begin(), items.end());
    }
    return all;
}

ReviewCounts reviewCounts(const Value& document, const Value& templ) {
    ReviewCounts counts;
    counts.key = reviewFieldKey(templ);
    // Without a review field both counts stay 0. Otherwise, with three items of which two read
    // "OK", the result is ok 2, total 3.
    if (!counts.key) return counts;
    auto count = [&](std::span<const Value> items) {
        for (const Value& item : items) {
            ++counts.total;
            if (fieldText(item, *counts.key) == "OK") ++counts.ok;
        }
    };
    for (const Value& group : documentGroups(document)) {
        count(groupItems(group));
        for (const Value& child : groupChildren(group)) count(groupItems(child));
    }
    return counts;
}

MarkClass itemStateMark(const Value& item) {
    const std::string_view review = item["review"].isString() ? item["review"].str() : std::string_view();
    // The review value wins over priority: review "保留" with priority "高" gives Hold. A non-string
    // review reads as empty and falls through to priority.
    if (review == "OK") return MarkClass::Done;
    if (review == "NG" || review == "却下") return MarkClass::Active;
    if (review == "保留") return MarkClass::Hold;
    const std::string_view priority = item["priority"].isString() ? item["priority"].str() : std::string_view();
    if (priority == "高") return MarkClass::Active;
    if (priority == "中") return MarkClass::Hold;
    if (priority == "低") return MarkClass::Done;
    return MarkClass::None;
}

MarkClass issueStatusMark(std::string_view status) {
    for (const StatusMark& s : kStatusMarks)
        if (s.value == status) return s.mark;
    return MarkClass::None;
}

std::vector<StatusColumn> statusColumns(const Value& templ) {
    const std::string_view id = templ["template_id"].str();
    // Only these two template ids have columns; any other gives an empty list, so itemBarMark
    // falls back to itemStateMark.
    if (id == "issue_tracker_simple")
        return {{"requester", 7.5, false}, {"assignee", 7.5, false}, {"due_date", 6.5, false}, {"result", 6, true}};
    if (id == "issue_tracker_full")
        return {{"category", 5, false},
                {"status", 6, true},
                {"priority", 4.5, false},
                {"assignee", 7, false},
                {"due_date", 6.5, false}};
    return {};
}

MarkClass itemBarMark(const Value& item, const Value& templ) {
    // The first status column decides ("result" in the simple tracker, "status" in the full one).
    // A value not in kStatusMarks gives None rather than falling back to itemStateMark.
    for (const StatusColumn& column : statusColumns(templ))
        if (column.isStatus) return issueStatusMark(fieldText(item, column.key));
    return itemStateMark(item);
}

}  // namespace quild
