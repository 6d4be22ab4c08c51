#pragma once
// The rules of the document views, generated from the resolved token set like the application's
// style sheet: one sheet for the layout (rail, column, headings, add buttons) and one for the item
// page subtree, which in the paper look also carries the whole application sheet in the paper
// palette.
#include <QString>

#include "appearance/appearance_store.h"

namespace quild::views {

QString layoutStyleSheet(const appearance::AppearanceState& state);
QString pageStyleSheet(const appearance::AppearanceState& state);
// `rules` with each var(--name) replaced by the view colours and sizes of `state`: for the views
// above the document views, which keep rules of their own in the same terms.
QString viewRules(const appearance::AppearanceState& state, const char* rules);
// The context menu's popup: an elevated panel with a hover wash on the entry under the pointer or
// the keyboard. The entries' colours come from the menu's palette (the danger entry's its own).
QString menuStyleSheet(const appearance::AppearanceState& state);

}  // namespace quild::views
