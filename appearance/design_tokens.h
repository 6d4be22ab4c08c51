#pragma once
// The design tokens as data: colours per theme and surface, the paper palette of item pages,
// sizes, fonts and motion. Every view takes its look from a resolved token set; no colour is
// written anywhere else.
#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace quild::appearance {

enum class Theme { Dark, Light };
enum class Surface { Carbon, Graphite, Slate, Pewter };
enum class Paper { On, Off };
enum class DocWidth { Wide, Narrow };

struct Rgba {
    std::uint8_t r = 0, g = 0, b = 0;
    double a = 1.0;
    bool operator==(const Rgba&) const = default;
};

enum class ColorToken {
    Bg, BgElevated, BgSunken, BgOverlay,
    Text, TextMuted, TextFaint,
    Border, BorderSoft, BorderStrong,
    Accent, AccentHover, AccentPress, OnAccent, AccentWash, AccentWash2, AccentInk,
    Hover, FocusRing,
    Success, SuccessBg, Warn, Danger, DangerInk, DangerBg,
    Count
};
inline constexpr std::size_t kColorTokenCount = static_cast<std::size_t>(ColorToken::Count);

// "--bg", "--bg-elevated", ...
std::string_view tokenName(ColorToken token);

// One drop shadow: offsets and blur in px.
struct ShadowLayer {
    int dx, dy, blur;
    Rgba color;
};

struct ColorSet {
    std::array<Rgba, kColorTokenCount> colors{};
    std::vector<ShadowLayer> shadow2;    // cards on hover
    std::vector<ShadowLayer> shadowPop;  // dialogs, menus

    const Rgba& operator[](ColorToken t) const { return colors[static_cast<std::size_t>(t)]; }
    Rgba& operator[](ColorToken t) { return colors[static_cast<std::size_t>(t)]; }
};

// The colours of a view: the theme's (the surface matters in the dark theme only), with the paper
// palette over them inside an item page when paper is on.
ColorSet resolveColors(Theme theme, Surface surface, bool paperPage);

// Named extras of the paper page.
struct PaperExtras {
    Rgba topLine;         // 2 px accent line along the top edge
    Rgba innerHighlight;  // 1 px white at 70 % along the top inside
    Rgba innerHairline;   // 1 px black at 2 % around the inside
    Rgba issueBadgeBg;
    Rgba issueBadgeText;
};
PaperExtras paperExtras();

// Colour helpers.
Rgba rgb(std::uint32_t hex);
Rgba withAlpha(Rgba c, double a);
// `amount` (0..1) of `top` mixed into `base` (opaque result).
Rgba mix(Rgba top, double amount, Rgba base);
// The accent-tinted border of highlighted chips, segments and alert badges (36 % accent).
Rgba accentTintRgba(const ColorSet& colors);

// ---- sizes (px) and motion: the same in every theme --------------------------------------------

namespace size {
inline constexpr int space1 = 4, space2 = 8, space3 = 12, space4 = 16, space5 = 20, space6 = 24,
                     space8 = 32, space10 = 40;
inline constexpr int radiusXs = 3, radiusSm = 5, radius = 7, radiusMd = 9, radiusLg = 12, radiusPill = 999;
inline constexpr double fsDisplay = 26, fsH1 = 19, fsH2 = 15, fsBody = 14, fsTable = 13, fsSm = 12.5,
                        fsXs = 11;
inline constexpr double lineHeight = 1.6;
inline constexpr int hairline = 1;
inline constexpr int accentRail = 3;
inline constexpr int docWidthWide = 1400, docWidthNarrow = 980;
}  // namespace size

namespace motion {
inline constexpr int durationMs = 150;
// Cubic Bézier control points of the easing.
inline constexpr double easeX1 = 0.2, easeY1 = 0.65, easeX2 = 0.2, easeY2 = 1.0;
inline constexpr int popOffsetPx = 8;  // "quild-pop" starts this far above its place
}  // namespace motion

// ---- fonts ------------------------------------------------------------------------------------

// Family lists in order of preference; the system default follows each list.
std::vector<std::string_view> japaneseFamilies();
std::vector<std::string_view> latinDisplayFamilies();
std::vector<std::string_view> monospaceFamilies();

// ---- brand mark -------------------------------------------------------------------------------

struct BrandPalette {
    Rgba tile, inner, line, node, nodeStroke, flame, bar1, bar2;
};
// Light theme: the light palette; dark theme: pewter on the pewter surface, else dark.
BrandPalette brandPalette(Theme theme, Surface surface);
// The application icon's palette.
BrandPalette iconBrandPalette();

}  // namespace quild::appearance
