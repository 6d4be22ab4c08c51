/*
 * Holds the colour table, with one row per colour token and a value for each of five columns.
 * resolveColors builds a ColorSet from the theme, the surface and the paper flag: it picks a
 * column, copies every row's value, sets shadows per theme and, on paper pages, writes the paper
 * palette over the result. The file also provides small colour helpers, the paper extras, the font
 * family lists and the brand palettes.
 */
#include "appearance/design_tokens.h"

#include <cmath>

namespace quild::appearance {

namespace {

using T = ColorToken;

// One column of the colour table: graphite, carbon, slate, pewter (dark theme), light.
enum Column { Graphite, Carbon, Slate, Pewter, Light, kColumns };

// tokenName indexes the table by the token's number, so row i must hold token i; the rows are
// listed in ColorToken's order for that reason. resolveColors writes by the row's own token.
struct Row {
    ColorToken token;
    std::string_view name;
    std::array<Rgba, kColumns> values;
};

// Channels are narrowed to eight bits, so callers pass 0..255; alpha is kept as given.
Rgba rgba(int r, int g, int b, double a) {
    return {static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(b), a};
}

// Built once, on first call, as a function-local static. The array size kColorTokenCount means the
// compiler rejects more rows than there are tokens.
const std::array<Row, kColorTokenCount>& table() {
    static const std::array<Row, kColorTokenCount> rows = {{
        {T::Bg, "--bg", {rgb(0x24272D), rgb(0x16181C), rgb(0x2C3037), rgb(0x363C44), rgb(0xF6F4F1)}},
        {T::BgElevated, "--bg-elevated", {rgb(0x2C3037), rgb(0x202329), rgb(0x373C45), rgb(0x414853), rgb(0xFCFBF9)}},
        {T::BgSunken, "--bg-sunken", {rgb(0x1E2127), rgb(0x1A1D22), rgb(0x262B31), rgb(0x2F343C), rgb(0xECE8E2)}},
        {T::BgOverlay, "--bg-overlay", {rgba(8, 9, 11, .6), rgba(8, 9, 11, .6), rgba(8, 9, 11, .6), rgba(8, 9, 11, .6), rgba(22, 24, 28, .42)}},
        {T::Text, "--text", {rgb(0xE9EBED), rgb(0xE9EBED), rgb(0xEEF0F2), rgb(0xF3F4F6), rgb(0x16181C)}},
        {T::TextMuted, "--text-muted", {rgb(0xAEB4BB), rgb(0x969CA4), rgb(0xC7CDD4), rgb(0xCBD0D8), rgb(0x6B7178)}},
        {T::TextFaint, "--text-faint", {rgb(0x6B7178), rgb(0x6B7178), rgb(0x6B7178), rgb(0x98A0AA), rgb(0x969CA4)}},
        {T::Border, "--border", {rgb(0x434A54), rgb(0x3A3F47), rgb(0x474E59), rgb(0x555E6B), rgb(0xC2C7CD)}},
        {T::BorderSoft, "--border-soft", {rgb(0x292D34), rgb(0x23272E), rgb(0x3A404A), rgb(0x3D4450), rgb(0xE2E5E8)}},
        {T::BorderStrong, "--border-strong", {rgb(0x4C525B), rgb(0x4C525B), rgb(0x4C525B), rgb(0x66707E), rgb(0xB6BCC3)}},
        {T::Accent, "--accent", {rgb(0xE8551F), rgb(0xE8551F), rgb(0xE8551F), rgb(0xF0612A), rgb(0xE8551F)}},
        {T::AccentHover, "--accent-hover", {rgb(0xFF7A45), rgb(0xFF7A45), rgb(0xFF7A45), rgb(0xFF7A45), rgb(0xFF6A38)}},
        {T::AccentPress, "--accent-press", {rgb(0xB83A12), rgb(0xB83A12), rgb(0xB83A12), rgb(0xD4471A), rgb(0xC23E12)}},
        {T::OnAccent, "--on-accent", {rgb(0xF5F6F7), rgb(0xF5F6F7), rgb(0xF5F6F7), rgb(0xFFFFFF), rgb(0xF5F6F7)}},
        {T::AccentWash, "--accent-wash", {rgba(232, 85, 31, .14), rgba(232, 85, 31, .14), rgba(232, 85, 31, .14), rgba(240, 97, 42, .16), rgba(232, 85, 31, .12)}},
        {T::AccentWash2, "--accent-wash-2", {rgba(232, 85, 31, .2), rgba(232, 85, 31, .2), rgba(232, 85, 31, .2), rgba(240, 97, 42, .24), rgba(232, 85, 31, .2)}},
        {T::AccentInk, "--accent-ink", {rgb(0xFF7A45), rgb(0xFF7A45), rgb(0xFF7A45), rgb(0xFF8A5C), rgb(0xC23E12)}},
        {T::Hover, "--hover", {rgb(0x2C3139), rgb(0x20242B), rgb(0x353B44), rgb(0x424954), rgb(0xECEEF0)}},
        {T::FocusRing, "--focus-ring", {rgb(0xE8551F), rgb(0xE8551F), rgb(0xE8551F), rgb(0xF0612A), rgb(0xE8551F)}},
        {T::Success, "--success", {rgb(0x8FB07A), rgb(0x8FB07A), rgb(0x8FB07A), rgb(0x8FB07A), rgb(0x6E9457)}},
        {T::SuccessBg, "--success-bg", {rgba(143, 176, 122, .16), rgba(143, 176, 122, .16), rgba(143, 176, 122, .16), rgba(143, 176, 122, .16), rgba(110, 148, 87, .14)}},
        {T::Warn, "--warn", {rgb(0xD8B879), rgb(0xD8B879), rgb(0xD8B879), rgb(0xD8B879), rgb(0xC2965A)}},
        {T::Danger, "--danger", {rgb(0xE8551F), rgb(0xE8551F), rgb(0xE8551F), rgb(0xE8551F), rgb(0xD4471A)}},
        {T::DangerInk, "--danger-ink", {rgb(0xFF7A45), rgb(0xFF7A45), rgb(0xFF7A45), rgb(0xFF7A45), rgb(0xB83A12)}},
        {T::DangerBg, "--danger-bg", {rgba(232, 85, 31, .18), rgba(232, 85, 31, .18), rgba(232, 85, 31, .18), rgba(232, 85, 31, .18), rgba(212, 71, 26, .12)}},
    }};
    return rows;
}

// Item pages with paper on: these replace the theme's values; the overlay, focus ring and shadows
// stay the theme's.
const std::vector<std::pair<ColorToken, Rgba>>& paperPalette() {
    // Only the listed tokens are overwritten; each token appears once, so the order of the pairs
    // does not matter.
    static const std::vector<std::pair<ColorToken, Rgba>> palette = {
        {T::Bg, rgb(0xFCFBF8)},          {T::BgElevated, rgb(0xFFFFFF)},   {T::BgSunken, rgb(0xF4F0E9)},
        {T::Text, rgb(0x20232A)},        {T::TextMuted, rgb(0x5C626B)},    {T::TextFaint, rgb(0x8A9099)},
        {T::Border, rgb(0xE4DFD6)},      {T::BorderSoft, rgb(0xEFEBE3)},   {T::BorderStrong, rgb(0xCFC9BD)},
        {T::Accent, rgb(0xD4471A)},      {T::AccentHover, rgb(0xE8551F)},  {T::AccentPress, rgb(0xB83A12)},
        {T::AccentInk, rgb(0xC23E12)},   {T::AccentWash, rgba(212, 71, 26, .1)},
        {T::AccentWash2, rgba(212, 71, 26, .16)},                          {T::OnAccent, rgb(0xFFFFFF)},
        {T::Hover, rgb(0xF4F0E9)},       {T::Success, rgb(0x5E8F4A)},      {T::SuccessBg, rgba(94, 143, 74, .14)},
        {T::Warn, rgb(0xB07B3E)},        {T::Danger, rgb(0xC23E12)},       {T::DangerInk, rgb(0xB83A12)},
        {T::DangerBg, rgba(212, 71, 26, .12)},
    };
    return palette;
}

// The light theme uses one column whatever the surface. In the dark theme each surface has its own
// column, and Graphite, like any value the switch does not name, lands on the Graphite column.
Column columnOf(Theme theme, Surface surface) {
    if (theme == Theme::Light) return Light;
    switch (surface) {
    case Surface::Carbon: return Carbon;
    case Surface::Slate: return Slate;
    case Surface::Pewter: return Pewter;
    case Surface::Graphite: break;
    }
    return Graphite;
}

}  // namespace

// Takes 0xRRGGBB. Each cast keeps the low eight bits of its shift, so rgb(0x123456) gives r 0x12,
// g 0x34 and b 0x56, fully opaque.
Rgba rgb(std::uint32_t hex) {
    return {static_cast<std::uint8_t>(hex >> 16), static_cast<std::uint8_t>(hex >> 8),
            static_cast<std::uint8_t>(hex), 1.0};
}

Rgba withAlpha(Rgba c, double a) { return {c.r, c.g, c.b, a}; }

// Blends each channel as top*amount + base*(1-amount), rounded; for example, amount 0.25 with top
// 200 and base 100 gives 125. Both input alphas are ignored.
Rgba mix(Rgba top, double amount, Rgba base) {
    auto channel = [amount](std::uint8_t t, std::uint8_t b) {
        return static_cast<std::uint8_t>(std::lround(t * amount + b * (1 - amount)));
    };
    return {channel(top.r, base.r), channel(top.g, base.g), channel(top.b, base.b), 1.0};
}

Rgba accentTintRgba(const ColorSet& colors) { return withAlpha(colors[ColorToken::Accent], 0.36); }

// token must be below Count, since the value indexes the table directly.
std::string_view tokenName(ColorToken token) {
    return table()[static_cast<std::size_t>(token)].name;
}

ColorSet resolveColors(Theme theme, Surface surface, bool paperPage) {
    ColorSet set;
    Column column = columnOf(theme, surface);
    // Every token is assigned from the chosen column, so no entry is left at its default before
    // the paper overlay.
    for (const Row& row : table()) set[row.token] = row.values[column];
    // Shadows depend only on the theme. The light theme uses lower alphas, for example .08 against
    // .34 for shadow2. shadowPop has a wide layer followed by a tight one.
    if (theme == Theme::Light) {
        set.shadow2 = {{0, 2, 8, rgba(22, 24, 28, .08)}};
        set.shadowPop = {{0, 18, 44, rgba(22, 24, 28, .18)}, {0, 2, 8, rgba(22, 24, 28, .1)}};
    } else {
        set.shadow2 = {{0, 2, 8, rgba(0, 0, 0, .34)}};
        set.shadowPop = {{0, 18, 44, rgba(0, 0, 0, .55)}, {0, 2, 8, rgba(0, 0, 0, .34)}};
    }
    // Applied last, so on a paper page the listed tokens take the paper values whatever theme or
    // surface was chosen.
    if (paperPage)
        for (const auto& [token, value] : paperPalette()) set[token] = value;
    return set;
}

// Values are in PaperExtras' field order: top line, inner highlight, inner hairline, then the
// issue badge's background and text.
PaperExtras paperExtras() {
    return {rgb(0xD4471A), rgba(255, 255, 255, .7), rgba(0, 0, 0, .02), rgba(78, 132, 172, .14),
            rgb(0x2C5A78)};
}

std::vector<std::string_view> japaneseFamilies() {
    return {"Yu Gothic", "游ゴシック", "Hiragino Kaku Gothic ProN", "Noto Sans JP", "Noto Sans CJK JP"};
}

std::vector<std::string_view> latinDisplayFamilies() { return {"Archivo", "Inter"}; }

std::vector<std::string_view> monospaceFamilies() {
    return {"IBM Plex Mono", "JetBrains Mono", "SFMono-Regular"};
}

BrandPalette brandPalette(Theme theme, Surface surface) {
    if (theme == Theme::Light)
        return {rgb(0xE9EBED), rgba(0, 0, 0, .06), rgb(0xAAB0B8), rgb(0xE9EBED),
                rgb(0x5C626B), rgb(0xD4471A), rgb(0x5C626B), rgb(0x8A9099)};
    if (surface == Surface::Pewter)
        return {rgb(0x3A4150), rgba(255, 255, 255, .10), rgb(0x6B7585), rgb(0x3A4150),
                rgb(0xD7DCE2), rgb(0xFF6A38), rgb(0xD7DCE2), rgb(0xAEB6C0)};
    // Dark surfaces other than Pewter reuse iconBrandPalette, so changing the icon's colours also
    // changes the brand mark on the carbon, graphite and slate surfaces.
    return iconBrandPalette();
}

BrandPalette iconBrandPalette() {
    // Values follow BrandPalette's field order: tile, inner, line, node, nodeStroke, flame, bar1,
    // bar2.
    return {rgb(0x23262D), rgba(255, 255, 255, .07), rgb(0x5A6068), rgb(0x23262D),
            rgb(0xC2C7CD), rgb(0xE8551F), rgb(0xC2C7CD), rgb(0x969CA4)};
}

}  // namespace quild::appearance
