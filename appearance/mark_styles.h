#pragma once
// The looks of the review and status mark classes: the small square state mark and the pill badge,
// in the colours of a resolved token set.
#include "core/review/review_rules.h"
#include "appearance/design_tokens.h"

namespace quild::appearance {

// The "■" mark, 13 px.
struct StateMarkStyle {
    Rgba color;
};
StateMarkStyle stateMarkStyle(MarkClass mark, const ColorSet& colors);

// The badge, 19 px high, small bold text; a transparent border draws nothing.
struct BadgeStyle {
    Rgba background;
    Rgba text;
    Rgba border;
};
BadgeStyle badgeStyle(MarkClass mark, const ColorSet& colors);

inline constexpr int kStateMarkPx = 13;
inline constexpr int kBadgeHeightPx = 19;

}  // namespace quild::appearance
