/*
 * Turns one navigation key into a selection change for the layout view. It gives back an
 * unconsumed outcome when the view reports an overlay or a focused control, or when the document,
 * template, selected group or current segment is missing. Otherwise it steps, opens or closes
 * items within the current segment of the selected group.
 */
#include "core/navigation/key_navigation.h"

#include <algorithm>

#include "core/model/document_model.h"
#include "core/outline/document_outline.h"

namespace quild {

NavOutcome navigateByKey(const Value& document, const Value* templ, const Selection& selection, NavKey key,
                         NavFocus focus) {
    if (focus.overlayOpen || focus.focusOnControl) return {};
    if (document.isNull() || !templ || !selection) return {};
    const std::size_t gi = selection->gi;
    if (gi >= documentGroups(document).size()) return {};
    const auto segments = itemSegments(document, *templ, gi);
    const auto current = currentSegment(segments, selection->ci);
    if (!current) return {};

    const ItemSegment& segment = segments[*current];
    const std::size_t n = segment.items.size();
    const std::optional<std::size_t> i = selection->ii;
    auto open = [&](std::size_t k) { return NavOutcome{true, Address::item(gi, segment.ci, k)}; };
    auto close = [&] { return NavOutcome{true, selection->container()}; };
    // Consumed but with no new selection, so the key is swallowed even when nothing can move.
    const NavOutcome stay{true, std::nullopt};

    switch (key) {
    case NavKey::Next:
        if (!i) return n > 0 ? open(0) : stay;
        // With n = 3 and item 2 open, 3 < 3 fails, so the selection stays on the last item.
        return *i + 1 < n ? open(*i + 1) : stay;
    case NavKey::Previous:
        if (!i) return n > 0 ? open(n - 1) : stay;
        // An item index beyond the segment (a stale selection) steps back onto its last item.
        return *i > 0 && n > 0 ? open(std::min(*i - 1, n - 1)) : stay;
    case NavKey::Toggle:
        if (i) return close();
        return n > 0 ? open(0) : stay;
    case NavKey::Close:
        // With no item open, Escape is left unconsumed and keeps its ordinary effect.
        return i ? close() : NavOutcome{};
    }
    return {};
}

}  // namespace quild
