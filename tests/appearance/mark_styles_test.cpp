/*
 * Checks how stateMarkStyle and badgeStyle map each MarkClass to tokens of a resolved ColorSet.
 * Most expectations are written as tokens of that set rather than literal colours, so they hold
 * whatever the palette values are.
 */
#include "appearance/mark_styles.h"

#include <gtest/gtest.h>

namespace quild::appearance {
namespace {

TEST(MarkStyles, MarksAndBadgesTakeTheirTokens) {
    const ColorSet dark = resolveColors(Theme::Dark, Surface::Pewter, false);
    const ColorSet light = resolveColors(Theme::Light, Surface::Pewter, false);

    // Amber: the lighter one in the dark theme, the darker in the light theme.
    EXPECT_EQ(stateMarkStyle(MarkClass::Hold, dark).color, rgb(0xD8B879));
    EXPECT_EQ(stateMarkStyle(MarkClass::Hold, light).color, rgb(0xC2965A));
    // Active takes the accent token, Success the success token, and both Done and None fall back
    // to the faint text colour.
    EXPECT_EQ(stateMarkStyle(MarkClass::Active, dark).color, dark[ColorToken::Accent]);
    EXPECT_EQ(stateMarkStyle(MarkClass::Success, dark).color, dark[ColorToken::Success]);
    EXPECT_EQ(stateMarkStyle(MarkClass::Done, dark).color, dark[ColorToken::TextFaint]);
    EXPECT_EQ(stateMarkStyle(MarkClass::None, dark).color, dark[ColorToken::TextFaint]);

    const BadgeStyle active = badgeStyle(MarkClass::Active, light);
    EXPECT_EQ(active.background, light[ColorToken::DangerBg]);
    EXPECT_EQ(active.text, light[ColorToken::DangerInk]);
    // The border of an active badge is the translucent accent tint, not a palette token.
    EXPECT_EQ(active.border, accentTintRgba(light));
    EXPECT_EQ(badgeStyle(MarkClass::Done, dark).background, dark[ColorToken::BorderStrong]);
    EXPECT_EQ(badgeStyle(MarkClass::Success, dark).text, dark[ColorToken::Success]);
    const BadgeStyle none = badgeStyle(MarkClass::None, dark);
    // A None badge has a fully transparent background, so only its text and border show.
    EXPECT_EQ(none.background.a, 0.0);
    EXPECT_EQ(none.text, dark[ColorToken::TextMuted]);
    EXPECT_EQ(none.border, dark[ColorToken::Border]);
}

}  // namespace
}  // namespace quild::appearance
