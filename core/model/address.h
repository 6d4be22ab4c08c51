#pragma once
// Where a group, a child group or an item stands in its document. Groups have no ids, so a place is
// named by positions: the group index, the child-group index (none: the group itself, or for an
// item one of the group's own items) and the item index (none: the group or child group itself).
// The selection, the dialog and menu requests, the record index, the move plan, the views' rows and
// the store's actions all name places with this one type.
#include <compare>
#include <cstddef>
#include <iosfwd>
#include <optional>
#include <string>

namespace quild {

struct Address {
    std::size_t gi = 0;
    std::optional<std::size_t> ci;
    std::optional<std::size_t> ii;

    static constexpr Address group(std::size_t gi) noexcept { return {gi, std::nullopt, std::nullopt}; }
    static constexpr Address child(std::size_t gi, std::size_t ci) noexcept { return {gi, ci, std::nullopt}; }
    static constexpr Address item(std::size_t gi, std::optional<std::size_t> ci, std::size_t ii) noexcept {
        return {gi, ci, ii};
    }

    constexpr bool isItem() const noexcept { return ii.has_value(); }
    constexpr bool isChildGroup() const noexcept { return ci.has_value() && !ii; }
    constexpr bool isGroup() const noexcept { return !ci && !ii; }

    // The group or child group holding an item; a group or child group is its own container.
    constexpr Address container() const noexcept { return {gi, ci, std::nullopt}; }
    // Item `index` of this container.
    constexpr Address withItem(std::size_t index) const noexcept { return {gi, ci, index}; }

    friend constexpr auto operator<=>(const Address&, const Address&) = default;
};

// "g1", "g1/c2", "g1/i3", "g1/c2/i3" (zero-based), for messages and test output.
std::string describe(const Address& at);
std::ostream& operator<<(std::ostream& out, const Address& at);

// What the user has selected: nothing, a group, a child group, or an item of either.
using Selection = std::optional<Address>;

}  // namespace quild
