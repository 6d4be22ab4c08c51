#pragma once
// The pure editing operations. Each takes a document, returns a new one and ends with the
// renumbering pass its kind of edit needs. An operation whose index check fails returns its input
// itself (same()), which the store uses to tell a refusal from a change. Untouched groups, child
// groups, items, tables and figures stay the same values.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json/value.h"
#include "core/model/address.h"

namespace quild {

using json::Value;

// The container of `at` (the group itself, or its child group; an item index is not looked at);
// nullptr when it does not exist.
const Value* containerAt(const Value& document, const Address& at);
// The item at `at`; nullptr when the address names no item or the item does not exist.
const Value* itemAt(const Value& document, const Address& at);
// The document with one container's item list replaced; the document itself when the container
// does not exist.
Value withContainerItems(const Value& document, const Address& container, const Value& items);
// "A" → "A (1)", "A (1)" → "A (2)" (or the next free number among the siblings).
std::string uniqueCopyName(std::string_view name, const std::vector<std::string>& siblingNames);
// A copy of a group or child group whose items (and its child groups' items) have fresh rids.
Value regenerateRecordIds(const Value& groupOrChild);

// Groups.
Value appendGroup(const Value& document, const Value& templ, const Value& group);
Value patchGroup(const Value& document, std::size_t groupIndex, const Value& patch, const Value& templ);
Value deleteGroup(const Value& document, std::size_t groupIndex, const Value& templ);
Value swapGroup(const Value& document, std::size_t groupIndex, int delta, const Value& templ);
Value copyGroup(const Value& document, std::size_t groupIndex, const Value& templ);

// Child groups.
Value appendChildGroup(const Value& document, std::size_t groupIndex, const Value& templ,
                       const Value& child);
Value patchChildGroup(const Value& document, std::size_t groupIndex, std::size_t childIndex,
                      const Value& patch, const Value& templ);
Value deleteChildGroup(const Value& document, std::size_t groupIndex, std::size_t childIndex,
                       const Value& templ);
Value swapChildGroup(const Value& document, std::size_t groupIndex, std::size_t childIndex, int delta,
                     const Value& templ);
Value copyChildGroup(const Value& document, std::size_t groupIndex, std::size_t childIndex,
                     const Value& templ);

// Items. `container` names a group or child group (an item index in it is not looked at); `at`
// names an item, and an address without an item index is refused like one that does not exist.
Value appendItem(const Value& document, const Address& container, const Value& templ, const Value& item);
Value replaceItem(const Value& document, const Address& at, const Value& item, const Value& templ);
Value deleteItem(const Value& document, const Address& at, const Value& templ);
Value swapItem(const Value& document, const Address& at, int delta, const Value& templ);
// The item moved to `targetPosition` (counted before the move) of `target`'s container.
Value moveItemTo(const Value& document, const Address& at, const Address& target, std::size_t targetPosition,
                 const Value& templ);
Value copyItem(const Value& document, const Address& at, const Value& templ);
// Replaces one item without any renumbering (trace links live outside the numbering).
Value replaceItemAt(const Value& document, const Address& at, const Value& item);

// Tables and figures of one item ("tables" / "figures").
enum class Attachment { Table, Figure };
Value appendAttachment(const Value& document, Attachment kind, const Address& at, const Value& entry);
Value replaceAttachment(const Value& document, Attachment kind, const Address& at, std::size_t index,
                        const Value& entry);
Value deleteAttachment(const Value& document, Attachment kind, const Address& at, std::size_t index);

Value changeSeparator(const Value& document, const Value& templ, std::string_view separator);

}  // namespace quild
