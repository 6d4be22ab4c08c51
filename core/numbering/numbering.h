#pragma once
// Item, category, child-group, table and figure numbers. All numbers are stored in the document
// and recomputed by these pure passes after loading and after every edit, never at display time.
// Every pass returns its input itself (same()) when nothing changes. The rules that say which
// number each part gets are in numbering_rules.h; the passes here write them with caches, only
// where a number changed.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "core/json/value.h"

namespace quild {

using json::Value;

// "." when the document's numbering_separator (else the template's auto_numbering.separator) is
// exactly ".", otherwise "-". `templ` may be null.
std::string_view effectiveSeparator(const Value& document, const Value* templ);
// True for "numeric", "category-seq", "short-seq".
bool isNumberingFormat(const Value& format);
// Whether a group shows a category number: false for no_format "", true when absent or null.
bool isNumberedGroup(const Value& group);

std::string itemNumberText(std::string_view format, std::string_view shortName,
                           std::string_view prefix, std::size_t n, std::string_view separator);

Value renumberContainerItems(const Value& container, std::string_view prefix,
                             std::string_view separator);
Value renumberGroup(const Value& group, std::string_view separator);
Value renumberChildGroups(const Value& group, std::string_view separator);
// Over a `groups` array value.
Value assignCategoryNumbers(const Value& groups);

Value applyCategoryNumbering(const Value& document, const Value& templ, std::string_view separator);
Value numberTables(const Value& document, std::string_view separator);
Value numberFigures(const Value& document, std::string_view separator);
Value numberAttachments(const Value& document, std::string_view separator);

// How far a walk renumbers a group's items: not at all, as renumberChildGroups does, or as
// renumberGroup does.
enum class ItemRenumbering { None, ChildGroups, Group };

// Several passes in one walk over the groups, each changed item made once: category numbers
// first when `assignCategories` (as assignCategoryNumbers), then for each group the item
// renumbering `renumbering(g, group)` names (given the group with its new category number),
// then numberAttachments. The result is the one those passes give run one after another.
Value renumberInOneWalk(
    const Value& document, bool assignCategories,
    const std::function<ItemRenumbering(std::size_t, const Value&)>& renumbering,
    std::string_view separator);

// The two composite passes run by the editing operations.
Value renumberAfterGroupEdit(const Value& document, std::size_t groupIndex, const Value& templ);
Value renumberDocument(const Value& document, const Value& templ);

// What one walk over the groups numbers: category numbers first when `categories`, then each
// group's items as far as `items(g, group)` says (given the group with its new category number;
// none: no item numbers), then the tables and figures when asked.
struct NumberingScope {
    bool categories = false;
    std::function<ItemRenumbering(std::size_t, const Value&)> items = {};
    bool tables = false;
    bool figures = false;
};

// The scopes of applyCategoryNumbering, renumberDocument and renumberAfterGroupEdit.
NumberingScope categoryScope(const Value& templ);
NumberingScope documentScope(const Value& templ);
NumberingScope groupEditScope(std::size_t groupIndex, const Value& templ);

// The one walk every pass above is a case of.
Value renumberScope(const Value& document, const NumberingScope& scope, std::string_view separator);

}  // namespace quild
