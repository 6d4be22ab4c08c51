/*
 * Maps each mark class to colours from a resolved token set. stateMarkStyle gives the mark a
 * single colour, and badgeStyle gives the badge a background, a text colour and a border. Only
 * Active gets a border tint other than transparent or the plain border.
 */
#include "appearance/mark_styles.h"

namespace quild::appearance {

namespace {

Rgba transparent() { return Rgba{0, 0, 0, 0.0}; }

}  // namespace

StateMarkStyle stateMarkStyle(MarkClass mark, const ColorSet& colors) {
    switch (mark) {
    case MarkClass::Active: return {colors[ColorToken::Accent]};
    case MarkClass::Hold: return {colors[ColorToken::Warn]};
    case MarkClass::Success: return {colors[ColorToken::Success]};
    case MarkClass::Done:
    case MarkClass::None: break;
    }
    // Reached for Done, None and any value outside the listed enumerators, so every input gets the
    // faint colour.
    return {colors[ColorToken::TextFaint]};
}

BadgeStyle badgeStyle(MarkClass mark, const ColorSet& colors) {
    switch (mark) {
    case MarkClass::Active:
        return {colors[ColorToken::DangerBg], colors[ColorToken::DangerInk], accentTintRgba(colors)};
    case MarkClass::Hold: return {colors[ColorToken::BgSunken], colors[ColorToken::TextMuted], transparent()};
    case MarkClass::Success: return {colors[ColorToken::SuccessBg], colors[ColorToken::Success], transparent()};
    case MarkClass::Done: return {colors[ColorToken::BorderStrong], colors[ColorToken::Text], transparent()};
    case MarkClass::None: break;
    }
    // None is the only outline badge: no fill, muted text, plain border.
    return {transparent(), colors[ColorToken::TextMuted], colors[ColorToken::Border]};
}

}  // namespace quild::appearance
