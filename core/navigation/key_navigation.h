#pragma once
// Walking through the items of the document layout with the keyboard: j / ArrowDown, k / ArrowUp,
// Space and Escape step through the items of the current segment of the selected group, open the
// first one, or close the open page. The view turns a key press into a NavKey and installs what
// comes back; whether the key was used decides whether its ordinary effect (scrolling the column)
// is suppressed.
#include <cstddef>
#include <optional>

#include "core/json/value.h"
#include "core/model/address.h"

namespace quild {

using json::Value;

enum class NavKey {
    Next,      // "j", "J", ArrowDown (modifiers are not examined)
    Previous,  // "k", "K", ArrowUp
    Toggle,    // Space
    Close,     // Escape
};

// Facts only the view knows; either one makes the layout leave the key alone.
struct NavFocus {
    bool overlayOpen = false;     // a dialog or the context menu is open
    bool focusOnControl = false;  // focus is on or inside editable text, a text field, a selection
                                  // list, a button, a link, a button-like control (outline rows,
                                  // item bars), the modal overlay or the context menu
};

struct NavOutcome {
    bool consumed = false;          // suppress the key's ordinary effect
    std::optional<Address> select;  // the selection to install; none: it stays as it is
    bool operator==(const NavOutcome&) const = default;
};

// The effect of the key on the selection. Keys reach the table only with a document, a template
// and an existing selected group that has a segment; then Next, Previous and Toggle are consumed
// even when the selection cannot move, Close only when an item is selected. Opening an item of
// the segment S selects S itself (its child group, or none for the group's own items) and the item.
NavOutcome navigateByKey(const Value& document, const Value* templ, const Selection& selection, NavKey key,
                         NavFocus focus = {});

}  // namespace quild
