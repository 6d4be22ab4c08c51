/*
 * Checks that resolveColors picks every colour token from the right column and that the helpers
 * built on the palettes behave as expected. In the dark theme each surface gives a different
 * column. The light theme gives one column whatever the surface. The paper flag swaps in one
 * shared palette but keeps the overlay and focus ring of the theme. A parameterised table covers
 * single tokens, and separate tests compare whole colour sets, shadows, CSS token names, the mix
 * blend and the font fallback lists.
 */
#include "appearance/design_tokens.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace quild::appearance;
using T = ColorToken;

namespace {

// Casts each channel to a byte so table rows read like CSS rgba(); the alpha stays a double and is
// compared exactly by EXPECT_EQ.
Rgba rgba(int r, int g, int b, double a) {
    return {static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(b), a};
}

// Formats a colour for failure messages; the default stream output prints .14 as
// "rgba(232,85,31,0.14)".
std::string show(const Rgba& c) {
    std::ostringstream out;
    out << "rgba(" << int(c.r) << "," << int(c.g) << "," << int(c.b) << "," << c.a << ")";
    return out.str();
}

struct TokenCase {
    Theme theme;
    Surface surface;
    bool paperPage;
    ColorToken token;
    Rgba expected;
};

// Builds the label that names a failing row; the surface is printed as its integer value, so
// {Dark, Carbon, true, Bg} reads "dark/<Carbon's number>/paper --bg".
std::string describe(const TokenCase& c) {
    std::ostringstream out;
    out << (c.theme == Theme::Dark ? "dark" : "light") << "/" << int(c.surface) << (c.paperPage ? "/paper " : " ")
        << tokenName(c.token);
    return out.str();
}

// Each row becomes one test instance through ValuesIn at the suite instantiation below, so adding
// a row adds a test with no other change.
const TokenCase kCases[] = {
    // One or more tokens of each column.
    {Theme::Dark, Surface::Graphite, false, T::Bg, rgb(0x24272D)},
    {Theme::Dark, Surface::Graphite, false, T::BorderSoft, rgb(0x292D34)},
    {Theme::Dark, Surface::Graphite, false, T::AccentWash, rgba(232, 85, 31, .14)},
    {Theme::Dark, Surface::Carbon, false, T::Bg, rgb(0x16181C)},
    {Theme::Dark, Surface::Carbon, false, T::TextMuted, rgb(0x969CA4)},
    {Theme::Dark, Surface::Carbon, false, T::Hover, rgb(0x20242B)},
    {Theme::Dark, Surface::Slate, false, T::BgElevated, rgb(0x373C45)},
    {Theme::Dark, Surface::Slate, false, T::Text, rgb(0xEEF0F2)},
    {Theme::Dark, Surface::Slate, false, T::BorderSoft, rgb(0x3A404A)},
    {Theme::Dark, Surface::Pewter, false, T::Bg, rgb(0x363C44)},
    {Theme::Dark, Surface::Pewter, false, T::Accent, rgb(0xF0612A)},
    {Theme::Dark, Surface::Pewter, false, T::AccentPress, rgb(0xD4471A)},
    {Theme::Dark, Surface::Pewter, false, T::OnAccent, rgb(0xFFFFFF)},
    {Theme::Dark, Surface::Pewter, false, T::AccentWash2, rgba(240, 97, 42, .24)},
    {Theme::Dark, Surface::Pewter, false, T::TextFaint, rgb(0x98A0AA)},
    {Theme::Dark, Surface::Pewter, false, T::SuccessBg, rgba(143, 176, 122, .16)},
    // The light theme is one column whatever the surface.
    {Theme::Light, Surface::Carbon, false, T::Bg, rgb(0xF6F4F1)},
    {Theme::Light, Surface::Pewter, false, T::Bg, rgb(0xF6F4F1)},
    {Theme::Light, Surface::Slate, false, T::BgOverlay, rgba(22, 24, 28, .42)},
    {Theme::Light, Surface::Graphite, false, T::AccentHover, rgb(0xFF6A38)},
    {Theme::Light, Surface::Graphite, false, T::DangerInk, rgb(0xB83A12)},
    {Theme::Light, Surface::Graphite, false, T::DangerBg, rgba(212, 71, 26, .12)},
    // The paper palette replaces the theme's colours inside item pages, in every theme...
    {Theme::Light, Surface::Pewter, true, T::Bg, rgb(0xFCFBF8)},
    {Theme::Light, Surface::Pewter, true, T::Accent, rgb(0xD4471A)},
    {Theme::Dark, Surface::Carbon, true, T::Text, rgb(0x20232A)},
    {Theme::Dark, Surface::Carbon, true, T::AccentWash, rgba(212, 71, 26, .1)},
    {Theme::Dark, Surface::Pewter, true, T::Hover, rgb(0xF4F0E9)},
    {Theme::Dark, Surface::Slate, true, T::Warn, rgb(0xB07B3E)},
    // ...but the overlay and the focus ring stay the theme's.
    {Theme::Dark, Surface::Pewter, true, T::BgOverlay, rgba(8, 9, 11, .6)},
    {Theme::Dark, Surface::Pewter, true, T::FocusRing, rgb(0xF0612A)},
    {Theme::Light, Surface::Graphite, true, T::BgOverlay, rgba(22, 24, 28, .42)},
    {Theme::Light, Surface::Graphite, true, T::FocusRing, rgb(0xE8551F)},
};

class AppearanceTokens : public ::testing::TestWithParam<TokenCase> {};

TEST_P(AppearanceTokens, ResolvesFromItsColumn) {
    const TokenCase& c = GetParam();
    // ColorSet is indexed directly by ColorToken; the three arguments are the whole input, so one
    // row's expectation depends only on its own theme, surface and paper flag.
    const Rgba got = resolveColors(c.theme, c.surface, c.paperPage)[c.token];
    EXPECT_EQ(got, c.expected) << describe(c) << ": " << show(got) << " instead of " << show(c.expected);
}

INSTANTIATE_TEST_SUITE_P(Table, AppearanceTokens, ::testing::ValuesIn(kCases));

TEST(AppearanceTokenSets, ShadowsAreTheThemesEvenOnPaper) {
    for (Theme theme : {Theme::Dark, Theme::Light}) {
        const ColorSet plain = resolveColors(theme, Surface::Pewter, false);
        const ColorSet paper = resolveColors(theme, Surface::Pewter, true);
        // ASSERT rather than EXPECT, so the loop below never indexes past a shorter shadow list.
        ASSERT_EQ(paper.shadowPop.size(), 2u);
        ASSERT_EQ(paper.shadow2.size(), 1u);
        // Only colour and blur are compared layer by layer; the offset is checked once for the
        // dark theme below.
        for (std::size_t i = 0; i < 2; ++i) {
            EXPECT_EQ(paper.shadowPop[i].color, plain.shadowPop[i].color);
            EXPECT_EQ(paper.shadowPop[i].blur, plain.shadowPop[i].blur);
        }
    }
    const ColorSet dark = resolveColors(Theme::Dark, Surface::Slate, false);
    EXPECT_EQ(dark.shadowPop[0].dy, 18);
    EXPECT_EQ(dark.shadowPop[0].blur, 44);
    EXPECT_EQ(dark.shadowPop[0].color, rgba(0, 0, 0, .55));
    const ColorSet light = resolveColors(Theme::Light, Surface::Slate, false);
    EXPECT_EQ(light.shadow2[0].color, rgba(22, 24, 28, .08));
}

TEST(AppearanceTokenSets, PaperIsOnePaletteInEveryThemeButOverlayAndFocusRing) {
    const std::pair<Theme, Surface> columns[] = {{Theme::Dark, Surface::Graphite}, {Theme::Dark, Surface::Carbon},
                                                 {Theme::Dark, Surface::Slate},    {Theme::Dark, Surface::Pewter},
                                                 {Theme::Light, Surface::Pewter}};
    // Light, Carbon and paper serve as the reference because, by the claim under test, every
    // column on paper gives the same palette.
    const ColorSet reference = resolveColors(Theme::Light, Surface::Carbon, true);
    for (const auto& [theme, surface] : columns) {
        const ColorSet plain = resolveColors(theme, surface, false);
        const ColorSet paper = resolveColors(theme, surface, true);
        // Casting each index to ColorToken assumes the tokens are numbered contiguously from zero
        // up to kColorTokenCount - 1.
        for (std::size_t i = 0; i < kColorTokenCount; ++i) {
            const auto token = static_cast<ColorToken>(i);
            if (token == T::BgOverlay || token == T::FocusRing)
                EXPECT_EQ(paper[token], plain[token]) << tokenName(token);
            else
                EXPECT_EQ(paper[token], reference[token]) << tokenName(token);
        }
    }
}

TEST(AppearanceTokenSets, TokenNamesAreTheCssNames) {
    EXPECT_EQ(tokenName(T::Bg), "--bg");
    EXPECT_EQ(tokenName(T::AccentWash2), "--accent-wash-2");
    EXPECT_EQ(tokenName(T::DangerBg), "--danger-bg");
}

TEST(AppearanceTokenSets, MixIsAnOpaqueBlend) {
    // The paper head band: 6 % accent into the sunken paper colour.
    const Rgba band = mix(rgb(0xD4471A), 0.06, rgb(0xF4F0E9));
    // The expected value is b + t·(a − b) per channel, rounded: red 244 + 0.06·(212 − 244) =
    // 242.08 → 0xF2, green 240 − 10.14 → 0xE6, blue 233 − 12.42 → 0xDD.
    EXPECT_EQ(band, rgb(0xF2E6DD));
    // The same rule at a small fraction: 255 − 0.025·255 = 248.625, which rounds up to 0xF9 rather
    // than truncating to 0xF8.
    EXPECT_EQ(mix(rgb(0x000000), 0.025, rgb(0xFFFFFF)), rgb(0xF9F9F9));
}

TEST(AppearanceTokenSets, FontListsEndWithTheFallbacksCarriedOrInstalled) {
    const auto jp = japaneseFamilies();
    ASSERT_FALSE(jp.empty());
    // Only the ends of the Japanese list are pinned; the entries between them may change without
    // breaking this test.
    EXPECT_EQ(jp.front(), "Yu Gothic");
    EXPECT_EQ(jp.back(), "Noto Sans CJK JP");
    EXPECT_EQ(latinDisplayFamilies().front(), "Archivo");
    EXPECT_EQ(monospaceFamilies().front(), "IBM Plex Mono");
}

}  // namespace
