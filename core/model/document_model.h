#pragma once
// The document tree and its template: typed helpers over the JSON values, the project slots and
// the constructors of new records. The values stay the single source of truth; these helpers only
// name the keys.
#include <array>
#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/json/value.h"

namespace quild {

using json::Value;

// ---- project slots --------------------------------------------------------------------------

enum class SlotKey { Requirements, BasicDesign, DetailDesign, IssueTracker };

// The slot order used everywhere (tabs, first active document, reading a project).
inline constexpr std::array<SlotKey, 4> kSlotOrder = {SlotKey::Requirements, SlotKey::BasicDesign,
                                                      SlotKey::DetailDesign, SlotKey::IssueTracker};

std::string_view slotKeyName(SlotKey slot);  // "requirements", ...
std::optional<SlotKey> slotFromName(std::string_view name);
std::string_view slotLabel(SlotKey slot);            // "要件定義", ...
std::string_view slotDefaultTemplate(SlotKey slot);  // "requirements_doc", ...
std::optional<SlotKey> slotForTemplate(std::string_view templateId);

// ---- record ids -----------------------------------------------------------------------------

inline constexpr std::size_t kRecordIdLength = 36;

// A random UUID version 4 in lower-case canonical form, from a cryptographically strong source.
std::string newRecordId();

// The same ids as string values, made in blocks: one draw of random bytes from the system and one
// allocation for the text of many ids. Giving each item of a long file its id costs little
// more than reading the item.
class RecordIdBatch {
public:
    Value next();

private:
    static constexpr std::size_t kIds = 256;
    std::shared_ptr<char[]> block_;
    std::size_t used_ = kIds;
};

// ---- template look-ups ----------------------------------------------------------------------

// Key under which groups and child groups keep their name ("major_category" by default).
std::string_view groupLabelField(const Value& templ);
// 3 when the template's auto numbering has max_depth 3, else 2.
int maxGroupDepth(const Value& templ);
// The label an item field is shown under: the document's override, the template's label, the key.
std::string itemFieldLabel(const Value& document, const Value& templ, std::string_view key);

// ---- document tree --------------------------------------------------------------------------

std::span<const Value> documentGroups(const Value& document);
std::span<const Value> groupItems(const Value& groupOrChild);
// Child groups of a group; empty when `children` is absent or not an array.
std::span<const Value> groupChildren(const Value& group);
std::string_view itemRid(const Value& item);

// ---- constructors ---------------------------------------------------------------------------

Value blankItem(const Value& templ);
Value blankGroup(const Value& templ);
Value blankChildGroup(const Value& templ);
Value blankTable();
Value blankDocument(const Value& templ);

// The title a document goes out under (Word and Excel alike): its report title, else the document
// information field the template names for it, else the template's name, else "文書". A text of
// spaces alone (half- or full-width) counts as none.
std::string documentTitle(const Value& document, const Value& templ);

}  // namespace quild
