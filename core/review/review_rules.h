#pragma once
// How review and status values become progress counts and coloured state marks, how an item's
// fields divide into title, short meta values and long body texts, and which list columns the
// issue trackers show. Pure functions of the template and the items.
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/json/value.h"

namespace quild {

using json::Value;

enum class MarkClass { Active, Hold, Success, Done, None };

// "active", "hold", "success", "done", "none".
std::string_view markClassName(MarkClass mark);

// The value under `key` when it is text; empty when absent or null; otherwise its text form
// (numbers as JavaScript writes them, flags as "true" / "false", lists and objects as compact JSON).
std::string fieldText(const Value& item, std::string_view key);
// The same text form of a value itself (a table cell, a number).
std::string valueAsText(const Value& value);

struct ItemFieldSplit {
    std::optional<std::string> titleKey;
    std::vector<std::string> metaFields;  // short fields, template order
    std::vector<std::string> bodyFields;  // long fields (text areas, more than one line)
};
ItemFieldSplit splitItemFields(const Value& templ);

// The first "select" item field whose options contain "OK".
std::optional<std::string> reviewFieldKey(const Value& templ);

// True for a non-empty list whose every item reads exactly "OK" under the key.
bool allReviewedOk(std::span<const Value> items, std::string_view key);

// The group's own items, then each child group's items, in order.
std::vector<Value> groupAllItems(const Value& group);

struct ReviewCounts {
    std::size_t ok = 0;
    std::size_t total = 0;
    std::optional<std::string> key;  // none: the template has no review field
};
ReviewCounts reviewCounts(const Value& document, const Value& templ);

// From the item's literal `review`, then `priority` keys.
MarkClass itemStateMark(const Value& item);
MarkClass issueStatusMark(std::string_view status);

struct StatusColumn {
    std::string key;
    double widthRem = 0;  // at the root size of 16 px
    bool isStatus = false;
    int widthPx() const { return static_cast<int>(widthRem * 16 + 0.5); }
};
std::vector<StatusColumn> statusColumns(const Value& templ);

// The class of an item bar and item page: the status column's value through issueStatusMark where
// the template has one, else itemStateMark.
MarkClass itemBarMark(const Value& item, const Value& templ);

}  // namespace quild
