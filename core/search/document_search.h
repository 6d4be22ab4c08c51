#pragma once
// Find over every text a document shows, in the order the document shows it: the document
// information (report title, then its fields), then group by group its name and information fields,
// its own items, then its child groups the same way. An item shows its fields in the template's
// order (its number among them), then its tables (name, column headings, cells row by row), then
// its figures' captions. Rids, link stamps and layout values are no text the user reads, so they
// are never searched.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json/value.h"
#include "core/model/address.h"
#include "core/model/document_model.h"
#include "core/search/text_match.h"

namespace quild {

using json::Value;

// Which text of its place a hit lies in.
enum class HitPart : std::uint8_t { Info, Group, Field, TableName, TableHeading, TableCell, FigureCaption };

struct SearchHit {
    std::optional<SlotKey> slot;  // the project slot; none in a single document
    HitPart part = HitPart::Field;
    Address at;                   // the item, or for a group part the group or child group
    // Info: the report title's or an information field's key; Group: the group's name field or an
    // information field's key; Field: the item field's key. Empty for tables and figures. The keys
    // are the catalogue template's, which lives as long as the program.
    std::string_view key;
    std::uint32_t index = 0;   // the table or the figure
    std::uint32_t row = 0;     // a table cell's row
    std::uint32_t column = 0;  // a table heading's or cell's column
    TextMatch match;           // in the text
    bool operator==(const SearchHit&) const = default;
};

// Every hit of the document (a catalogue template's) in document order, appended to `hits`.
void searchDocument(const Value& document, const Value& templ, const TextMatcher& matcher,
                    std::vector<SearchHit>& hits, std::optional<SlotKey> slot = std::nullopt);
std::vector<SearchHit> searchDocument(const Value& document, const Value& templ, const TextMatcher& matcher);
// Every filled slot in slot order; slots whose template the catalogue lacks are skipped. The slots
// are searched side by side, one thread each.
std::vector<SearchHit> searchProject(const Value& project, const TextMatcher& matcher);
// The hits of `matcher` in the texts that hold one of `previous` (hits in the same document, in
// document order), in document order. A text where a needle matches holds a match of every
// beginning of that needle, so while the user types on, this is every hit of the document, found
// without walking it again.
std::vector<SearchHit> narrowHits(const Value& document, const std::vector<SearchHit>& previous,
                                  const TextMatcher& matcher);

// The whole text the hit lies in, empty when the document holds no such text.
std::string_view hitText(const Value& document, const SearchHit& hit);
// The line of the text holding the hit, and the hit within it.
struct HitLine {
    std::string_view line;
    TextMatch match;
};
HitLine hitLine(std::string_view text, const TextMatch& match);

// Numbers are computed: a replacement never touches them.
bool replaceable(const SearchHit& hit);

// "document" (a single document) or the slot key, as the command line names a document.
std::string_view hitDocKey(const SearchHit& hit);
// The item field's key; "table", "figure", "group" or "info" for those parts.
std::string_view hitFieldName(const SearchHit& hit);
// What the user reads beside the text: the field's label as the document shows it, "表2 名前",
// "表2 見出し「種別」", "表2 3行目「種別」", "図1 キャプション", the group's caption, the
// information field's label.
std::string hitFieldCaption(const Value& document, const Value& templ, const SearchHit& hit);

// The item (or the group or child group) a hit lies in; null for the document information.
const Value* hitPlace(const Value& document, const SearchHit& hit);

// What a list of hits names each one by: an item's rid, number and label (its title or name); a
// group's or child group's name, with no rid or number; "文書情報" for the document information.
struct HitOwner {
    std::string rid;
    std::string no;
    std::string label;
};
HitOwner hitOwner(const Value& document, const Value& templ, const SearchHit& hit);

struct Replaced {
    Value document;
    std::size_t count = 0;
};
// Every match of `matcher` in the replaceable texts of the document replaced: the document itself
// with a count of 0 when nothing matches.
Replaced replaceAllHits(const Value& document, const Value& templ, const TextMatcher& matcher,
                        std::string_view replacement);
// The one hit replaced, when the document still holds a match there and its text may be replaced;
// otherwise the document itself with a count of 0.
Replaced replaceHit(const Value& document, const SearchHit& hit, const TextMatcher& matcher,
                    std::string_view replacement);

}  // namespace quild
