#pragma once
// The numbering rules, stated once: which category number, child-group number, item number,
// table number and figure number each part of a document gets. The passes of numbering.h write
// these numbers through their caches, only where a number changed; numberedByRules writes them
// all by a plain walk, so that the two can be held against each other.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/json/value.h"
#include "core/numbering/numbering.h"

namespace quild::numbering {

// ---- groups -----------------------------------------------------------------------------------

// A container switched off by the user: no_format is exactly the empty string. Absent or null
// formats are not "off"; they only fail to number items.
bool isSwitchedOff(const Value& container);

// The integer a stored number field holds, if any. Older files may carry 2.0 where 2 is meant.
std::optional<std::int64_t> storedInteger(const Value& v);

// Numbered groups get 1, 2, ... in order (`counter` counts those before this one); a switched-off
// group holds no category number.
Value withCategoryNumber(const Value& group, std::int64_t& counter);

// Item numbers of a group without a category number start from category 1 (1-1, 1-2 ...).
std::int64_t itemCategoryOf(const Value& group);
// Table and figure numbers of a group without a category number start from its position.
std::int64_t attachmentCategoryOf(const Value& group, std::size_t position);
// Child group `child` continues the count of the group's own items; sub_no is written even when
// the child numbers no items, as the outline shows it.
std::int64_t subNumberOf(std::size_t ownItems, std::size_t child);

// ---- items ------------------------------------------------------------------------------------

// How one container's items are numbered: item n (from 1) gets itemNumberText(format, shortName,
// prefix, n, separator).
struct ItemRule {
    std::string_view format, shortName;
    std::string prefix;
    std::string_view separator;
};
// None when the container's no_format numbers no items.
std::optional<ItemRule> itemRuleOf(const Value& container, std::string prefix,
                                   std::string_view separator);
// The item prefix of a group's own items and of its child group at sub number `sub`.
std::string groupItemPrefix(const Value& group);
std::string childItemPrefix(const Value& group, std::int64_t sub, std::string_view separator);

void appendItemNumber(std::string& out, const ItemRule& rule, std::size_t n);

// ---- tables and figures -----------------------------------------------------------------------

struct AttachmentKind {
    std::string_view list;    // "tables"
    std::string_view number;  // "table_no"
    std::string_view format;  // "table_no_format"
};
inline constexpr AttachmentKind kTables{"tables", "table_no", "table_no_format"};
inline constexpr AttachmentKind kFigures{"figures", "figure_no", "figure_no_format"};

// How a document numbers one kind of attachment, by its <kind>_no_format:
// "numeric": 1, 2, ... through the whole document;
// "category-seq" or absent: per container, after the category ("2-1", child groups "2-3-1"), and
//   by the per-container count alone in a switched-off group;
// anything else: per container after the category, switched off or not.
enum class AttachmentScheme : std::uint8_t { DocumentWide, CategorySeq, Prefixed };
AttachmentScheme attachmentSchemeOf(const Value& document, const AttachmentKind& kind);

// Whether a group's attachments take no prefix: numbered by the per-container count alone.
bool attachmentsBare(AttachmentScheme scheme, const Value& group);
// The prefix of a group's own attachments (`category` from attachmentCategoryOf) and of those of
// its child group at sub number `sub`; unused when bare or document-wide.
std::string groupAttachmentPrefix(std::int64_t category);
std::string childAttachmentPrefix(std::int64_t category, std::int64_t sub,
                                  std::string_view separator);
// The number of the `count`-th attachment: "prefix<separator>count", or the count alone when the
// prefix is empty.
void appendAttachmentNumber(std::string& out, std::string_view prefix, std::string_view separator,
                            std::int64_t count);

// ---- the whole document -----------------------------------------------------------------------

// The document with every number the scope covers written by the rules above, plainly: no cache,
// every number set again. renumberScope gives a value equal to this.
Value numberedByRules(const Value& document, const NumberingScope& scope,
                      std::string_view separator);

}  // namespace quild::numbering
