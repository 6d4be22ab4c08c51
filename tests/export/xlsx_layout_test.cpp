/*
 * Checks three parts of the spreadsheet writer against fixed expectations. validSheetNames turns
 * wanted names into names a workbook accepts. fittedWidth sizes a column from its widest text
 * line. sheetPalette's colours must equal the light-theme design tokens composited over white.
 * Each test runs a table of cases, and the palette test derives its expected values through
 * overWhite instead of listing them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include <string>
#include <vector>

#include "appearance/design_tokens.h"
#include "appearance/mark_styles.h"
#include "export/xlsx/sheet_names.h"
#include "export/xlsx/sheet_palette.h"
#include "export/xlsx/workbook_writer.h"

namespace quild::xlsx {
namespace {

using Names = std::vector<std::string>;

TEST(XlsxSheetNames, MadeValidAndUnique) {
    struct Case {
        Names wanted, names;
    };
    // Forbidden characters become underscores, quotes at the ends are dropped, an empty result
    // becomes "Sheet", and line breaks and tabs become spaces. Names that differ only in case
    // still count as repeats, as Plan and PLAN show. In the last case the second name is cut to 27
    // characters so that 27 plus " (2)" is 31, within the limit.
    const Case cases[] = {
        {{"要件定義", "基本設計"}, {"要件定義", "基本設計"}},
        {{"a[b]c:d*e?f/g\\h"}, {"a_b_c_d_e_f_g_h"}},
        {{"'引用'"}, {"引用"}},
        {{"", "'''"}, {"Sheet", "Sheet (2)"}},
        {{"History", "history"}, {"History (2)", "history (3)"}},
        {{"設計", "設計", "設計"}, {"設計", "設計 (2)", "設計 (3)"}},
        {{"Plan", "PLAN"}, {"Plan", "PLAN (2)"}},
        {{"行1\n行2\t"}, {"行1 行2 "}},
        // 31 UTF-16 units at most; a character outside the basic plane counts two.
        {{std::string(40, 'x')}, {std::string(31, 'x')}},
        {{"あいうえおかきくけこさしすせそたちつてとなにぬねのはひふへほまみむめも"},
         {"あいうえおかきくけこさしすせそたちつてとなにぬねのはひふへほま"}},
        {{std::string(30, 'x') + "😀"}, {std::string(30, 'x')}},
        {{std::string(40, 'y'), std::string(40, 'y')}, {std::string(31, 'y'), std::string(27, 'y') + " (2)"}},
    };
    // The first wanted name is streamed on failure to show which case broke.
    for (const Case& c : cases) EXPECT_EQ(validSheetNames(c.wanted), c.names) << c.wanted.front();
}

TEST(XlsxColumnWidth, WidestLineWithinBounds) {
    struct Case {
        std::vector<std::string_view> texts;
        double width;
    };
    // The margin is two. "1234567890" is 10 plus 2, giving 12. "出退勤の打刻" is six full-width
    // characters, 12 plus 2, giving 14. "No" gives 4, which is raised to the minimum 6. The last
    // text goes past the maximum and is held at 48.
    const Case cases[] = {
        {{"No"}, 6},                           // a short caption keeps the minimum
        {{"1234567890"}, 12},                  // ASCII counts one, plus the margin
        {{"要件名", "出退勤の打刻"}, 14},         // full width counts two
        {{"ｶﾀｶﾅ"}, 6},                         // half-width kana counts one
        {{"短い\nとても長い二行目の文です"}, 26},  // the widest line decides
        {{std::string_view("長い長い長い長い長い長い長い長い長い長い長い長い長い長い長い長い長い長い長い長い長い長い長い長い長い")}, 48},
    };
    // The 6 and 48 passed here are the minimum and maximum width.
    for (const Case& c : cases) EXPECT_EQ(fittedWidth(c.texts, 6, 48), c.width) << c.texts.front();
}

// The sheet's colours are the editor's light-theme tokens as they show over white paper.
std::uint32_t overWhite(const appearance::Rgba& c) {
    // Alpha composition over white: v·a + 255·(1−a), rounded. For example, a=0.5 and v=0 gives
    // 127.5, which lround turns into 128. The three channels are then packed as 0xRRGGBB.
    auto over = [&](std::uint8_t v) { return static_cast<std::uint32_t>(std::lround(v * c.a + 255 * (1 - c.a))); };
    return (over(c.r) << 16) | (over(c.g) << 8) | over(c.b);
}

TEST(XlsxSheetPalette, MatchesTheDesignTokens) {
    using appearance::ColorToken;
    // The palette is compared with the Light theme on the Carbon surface only.
    const appearance::ColorSet colors = appearance::resolveColors(appearance::Theme::Light, appearance::Surface::Carbon, false);
    const SheetPalette& palette = sheetPalette();
    EXPECT_EQ(palette.headerFill, overWhite(colors[ColorToken::BgSunken]));
    EXPECT_EQ(palette.rule, overWhite(colors[ColorToken::BorderStrong]));
    for (MarkClass mark : {MarkClass::Active, MarkClass::Hold, MarkClass::Success, MarkClass::Done, MarkClass::None}) {
        const appearance::BadgeStyle badge = appearance::badgeStyle(mark, colors);
        const MarkColours& colours = palette.of(mark);
        EXPECT_EQ(colours.text, overWhite(badge.text)) << markClassName(mark);
        // A fully transparent badge background means the sheet gives the mark no fill at all, not
        // a white one.
        if (badge.background.a == 0) EXPECT_FALSE(colours.fill) << markClassName(mark);
        else EXPECT_EQ(colours.fill, overWhite(badge.background)) << markClassName(mark);
    }
}

}  // namespace
}  // namespace quild::xlsx
