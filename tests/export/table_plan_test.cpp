#include "export/docx/table_plan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "export/docx/column_widths.h"
#include "export/docx/row_split.h"

using namespace quild::docx;

namespace {

std::vector<TableColumnNeeds> columns(std::size_t count, long natural, long minimum) {
    return std::vector<TableColumnNeeds>(count, TableColumnNeeds{natural, minimum});
}

std::vector<std::size_t> partSizes(const TablePlan& plan) {
    std::vector<std::size_t> sizes;
    for (const auto& part : plan.parts) sizes.push_back(part.size());
    return sizes;
}

}  // namespace

// A column keeps its minimum and 1.2 cm (or its own smaller width); the table is set one point
// smaller when that is enough, otherwise stacked with the key column in every part.
TEST(TablePlan, ColumnsKeepTheirFloorBySizeOrByStacking) {
    constexpr long kLandscape = 15138, kPortrait = 10206;
    struct Case {
        const char* name;
        std::vector<TableColumnNeeds> columns;
        long page;
        int halfPoints;
        std::vector<std::size_t> parts;
    } cases[] = {
        {"fits as it is", columns(10, 1134, 900), kLandscape, 18, {10}},
        {"1 cm columns keep 1 cm, not 1.2", columns(26, 567, 400), kLandscape, 18, {26}},
        {"one point smaller fits", columns(10, 1134, 1100), kPortrait, 18, {10}},
        {"63 columns of 1.5 cm: 22 a table", columns(63, 850, 600), kLandscape, 18, {22, 22, 21}},
        {"70 columns", columns(70, 850, 600), kLandscape, 18, {19, 18, 18, 18}},
        {"70 columns in portrait", columns(70, 850, 600), kPortrait, 18, {15, 15, 15, 15, 14}},
        {"wide minimums stack at the size as it is",
         columns(14, 2000, 1300),
         kPortrait,
         18,
         {6, 5, 5}},
        {"never more than 63 columns a table", columns(100, 200, 0), kLandscape * 10, 18, {51, 50}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TablePlan plan = planTable(c.columns, c.page, c.halfPoints);
        EXPECT_EQ(partSizes(plan), c.parts);
        std::vector<std::size_t> seen;
        for (const auto& part : plan.parts) {
            EXPECT_EQ(part.front(), 0u);
            EXPECT_LE(part.size(), kMaxTableColumns);
            long floors = 0;
            for (std::size_t column : part)
                floors += columnFloor(c.columns[column], c.halfPoints, plan.halfPoints);
            if (part.size() > 1) {
                EXPECT_LE(floors, c.page);
            }
            seen.insert(seen.end(), part.begin() + 1, part.end());
        }
        EXPECT_EQ(seen.size(), c.columns.size() - 1);  // every other column once
    }
    EXPECT_EQ(planTable(columns(10, 1134, 1100), kPortrait, 18).halfPoints, 16);
    EXPECT_EQ(planTable(columns(10, 1134, 900), kPortrait, 18).halfPoints, 18);
    // A key column other than the first leads no part but is in every one.
    const TablePlan keyed = planTable(columns(40, 850, 600), kLandscape, 18, 3);
    for (const auto& part : keyed.parts)
        EXPECT_NE(std::find(part.begin(), part.end(), 3u), part.end());
}

TEST(TablePlan, DatesAndShortNamesAreKeptWhole) {
    struct Case {
        const char* text;
        bool date;
    } dates[] = {
        {"2026-12-31", true},        {"2026/1/5", true}, {"2026年1月5日", true},
        {" 2026-04-01 ", true},      {"2026-4", false},  {"26-04-01", false},
        {"2026-04-01 10:00", false}, {"", false},
    };
    for (const Case& c : dates) EXPECT_EQ(isDateText(c.text), c.date) << c.text;

    auto minimumOf = [](std::vector<std::string> cells) {
        KeptValues kept;
        for (const std::string& cell : cells) kept.add(cell);
        return kept.minimum(18);
    };
    EXPECT_EQ(minimumOf({"2026-04-01", "", "2026/12/31"}),
              columnWidthFor(textWidthEm("2026-04-01"), 18));
    EXPECT_EQ(minimumOf({"田中", "佐藤"}), columnWidthFor(2.0, 18));
    EXPECT_EQ(minimumOf({"田中", "異常なし、記録のとおり"}),
              0);  // a column of running text may wrap
    EXPECT_EQ(minimumOf({"", " "}), 0);
}

// Rows taller than the page body are cut between lines into pieces that each fit it.
TEST(RowSplit, TallRowsAreCutBetweenLines) {
    // 9 pt: 360 twips a line, 56 of cell margins; a body of 3656 twips holds 10 lines.
    const long widths[] = {1000, 3000};
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> pieces;
        bool keptWhole;
    } cases[] = {
        {"fits", "1\n2\n3", {"1\n2\n3"}, true},
        {"ten lines fit exactly",
         "1\n2\n3\n4\n5\n6\n7\n8\n9\n10",
         {"1\n2\n3\n4\n5\n6\n7\n8\n9\n10"},
         true},
        {"cut after ten lines",
         "1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n12",
         {"1\n2\n3\n4\n5\n6\n7\n8\n9\n10", "11\n12"},
         true},
        // 'a' is 0.556 em: ten lines of a 15.72 em column (157.2 em) hold 282 of them.
        {"one line taller than the body is cut between characters",
         std::string(600, 'a'),
         {std::string(282, 'a'), std::string(282, 'a'), std::string(36, 'a')},
         true},
        {"a cut line and the lines after it",
         std::string(300, 'a') + "\nb",
         {std::string(282, 'a'), std::string(18, 'a') + "\nb"},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string_view texts[] = {"1-6", c.text};
        const std::vector<RowPiece> pieces = splitRow(texts, widths, 18, 3656);
        ASSERT_EQ(pieces.size(), c.pieces.size());
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            EXPECT_EQ(pieces[i].texts[1], c.pieces[i]);
            EXPECT_EQ(pieces[i].texts[0], i == 0 ? "1-6" : "");
            EXPECT_EQ(pieces[i].keepTogether, c.keptWhole);
        }
    }
    // "（続き）" goes on a line of its own rather than breaking the number in a narrow column.
    EXPECT_EQ(continuedKey("1-6"), "1-6（続き）");
    EXPECT_EQ(continuedKey("1-6", 5.5), "1-6（続き）");
    EXPECT_EQ(continuedKey("1-6", 4.5), "1-6\n（続き）");
    EXPECT_EQ(continuedKey(""), "（続き）");
}
