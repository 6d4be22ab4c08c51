/*
 * Checks the DOCX layout helpers: text widths in em for the export fonts, line counts after
 * wrapping, column widths in whole twips fitted to a total, and the split of wide tables into
 * parts that each start with column 0.
 */
#include <gtest/gtest.h>

#include <numeric>

#include "export/docx/column_widths.h"

using namespace quild::docx;

TEST(DocxLayout, TextIsMeasuredInTheExportFaces) {
    struct Case {
        const char* text;
        bool bold;
        double em;
    } cases[] = {
        {"2026-12-31", false, 8 * 0.556 + 2 * 0.333},  // Arial digits and hyphens
        {"ステータス", true, 5.0},                     // one em a Japanese character, bold or not
        {"ｱｲｳ", false, 1.5},                           // half-width katakana
        {"No", true, (0.722 + 0.556) * 1.08},
        {"", false, 0.0},
    };
    // Widths add per character: 8 digits at 0.556 and 2 hyphens at 0.333 give 5.114 em; bold "No"
    // is 1.278 × 1.08 = 1.38024 em, while the bold Japanese text stays at 1 em a character.
    for (const Case& c : cases) EXPECT_NEAR(textWidthEm(c.text, c.bold), c.em, 1e-9) << c.text;
    // Both \n and \r\n end a line, so the widest line is 漢字漢字 at 4 em.
    EXPECT_DOUBLE_EQ(widestLineEm("ab\n漢字漢字\r\n漢"), 4.0);
    // Lines wrap on their own; an empty text still takes a line.
    EXPECT_EQ(wrappedLineCount("漢字漢字漢字漢字漢字", 3.0), 4u);
    EXPECT_EQ(wrappedLineCount("a\n\nb", 10.0), 3u);
    EXPECT_EQ(wrappedLineCount("", 10.0), 1u);
}

TEST(DocxLayout, ColumnsGetTheirMinimumFromTheWidestColumns) {
    struct Case {
        const char* name;
        std::vector<double> weights;
        std::vector<long> minimums;
        long total;
        std::vector<long> widths;
    } cases[] = {
        {"in proportion when every column has enough", {1, 2, 1}, {50, 50, 50}, 400, {100, 200, 100}},
        {"taken from the two widest alike", {1, 1, 4, 4}, {200, 0, 0, 0}, 1000, {200, 100, 350, 350}},
        {"never below a column's own minimum", {1, 4, 2}, {300, 350, 0}, 700, {300, 350, 50}},
        {"minimums beyond the total shrink together", {5, 1}, {600, 600}, 600, {300, 300}},
        {"whole twips that add up", {1, 1, 1}, {0, 0, 0}, 100, {34, 33, 33}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // In the second case, proportional widths of 100, 100, 400 and 400 leave column 0 short by
        // 100, which is taken as 50 from each of the two widest.
        const std::vector<long> widths = fitColumnWidths(c.weights, c.minimums, c.total);
        EXPECT_EQ(widths, c.widths);
        EXPECT_EQ(std::accumulate(widths.begin(), widths.end(), 0L), c.total);
    }
}

TEST(DocxLayout, WideTablesSplitRepeatingTheFirstColumn) {
    auto sizes = [](std::size_t count) {
        std::vector<std::size_t> out;
        for (const auto& part : columnParts(count)) {
            EXPECT_LE(part.size(), kMaxTableColumns);
            EXPECT_EQ(part.front(), 0u);
            out.push_back(part.size());
        }
        return out;
    };
    EXPECT_EQ(sizes(0), std::vector<std::size_t>{});
    EXPECT_EQ(sizes(63), std::vector<std::size_t>{63});
    // With column 0 in every part, 64 columns leave 63 others split 32 and 31, and 100 columns
    // leave 99 split 50 and 49.
    EXPECT_EQ(sizes(64), (std::vector<std::size_t>{33, 32}));
    EXPECT_EQ(sizes(100), (std::vector<std::size_t>{51, 50}));
    EXPECT_EQ(sizes(200), (std::vector<std::size_t>{51, 51, 51, 50}));
    // Every column but the first appears once, in order.
    std::vector<std::size_t> seen;
    for (const auto& part : columnParts(130)) seen.insert(seen.end(), part.begin() + 1, part.end());
    std::vector<std::size_t> all(129);
    std::iota(all.begin(), all.end(), std::size_t{1});
    EXPECT_EQ(seen, all);
}
