#pragma once
// What is left to review in a design document: every item whose review value is not exactly
// "OK", with the mark that the incomplete list and the command-line check show for it.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json/value.h"
#include "core/model/address.h"
#include "core/review/review_rules.h"

namespace quild {

using json::Value;

struct IncompleteEntry {
    Address at;  // the item's address
    std::string no;
    std::string title;   // empty when the template has no title key
    std::string status;  // the review value as text
    MarkClass mk = MarkClass::None;  // Active, Hold or None
    bool operator==(const IncompleteEntry&) const = default;
};

// The mark of a review value in the incomplete list: "NG" and "却下" active, "保留" hold,
// anything else none. Unlike itemStateMark it never looks at the priority.
MarkClass incompleteMark(std::string_view status);

// In walk order (each group's own items, then its child groups' items). Empty when the template
// has no review field.
std::vector<IncompleteEntry> incompleteEntries(const Value& document, const Value& templ);
// incompleteEntries(document, templ).size(), without making the entries.
std::size_t incompleteCount(const Value& document, const Value& templ);

}  // namespace quild
