/*
 * Tests tableFromPaste, which turns clipboard TAB-separated text into the columns and rows of a
 * table, and the lower-level parseTsv and rejoinMultilineCells. The header flag takes the first
 * line as labels. The multiline flag joins lines back into cells that held line breaks. The
 * `shape` helper checks inside every case that each column has width 3 and each row is as long as
 * the column count, then prints labels, align codes and cells on one line. The last tests cover
 * the item table built from a paste and a large block.
 */
#include "core/table/tsv_paste.h"

#include <gtest/gtest.h>

#include <optional>

#include "core/table/table_ops.h"

namespace quild {
namespace {

// "a/w b/center | c d": labels with their codes, then the body rows; "none" when nothing results.
// Cells are shown with their line breaks as "⏎" and TABs as "⇥" to keep the cases on one line.
std::string shape(const std::optional<PastedTable>& pasted) {
    // nullopt means the paste gave no table, shown as "none".
    if (!pasted) return "none";
    auto visible = [](std::string_view text) {
        std::string out;
        for (char c : text) out += c == '\n' ? std::string("⏎") : c == '\t' ? std::string("⇥") : std::string(1, c);
        return out.empty() ? std::string("''") : out;
    };
    std::string text;
    for (const Value& column : pasted->columns.items()) {
        if (!text.empty()) text += ' ';
        text += visible(column["label"].str()) + "/" + std::string(column["align"].str());
        EXPECT_EQ(column["width_cm"], Value(3));
    }
    for (const Value& row : pasted->rows.items()) {
        EXPECT_EQ(row.size(), pasted->columns.size());
        text += " |";
        for (const Value& cell : row.items()) text += " " + visible(cell.str());
    }
    return text;
}

TEST(TsvPaste, TableFromPaste) {
    struct Case {
        const char* name;
        const char* text;
        bool header;
        bool multiline;
        const char* expected;
    };
    // The first column aligns "w" and the others "center". Without the header flag, labels are 列1,
    // 列2, and so on, and an empty heading gets its position's label too. Worked multiline join
    // with three columns: the lines "a\tx" and "y\tc" become the cells a, x⏎y, c. A later one-cell
    // line "more" continues c. Blank lines only at the end are dropped.
    const Case cases[] = {
        {"header on", "a\tb\nc\td\n", true, true, "a/w b/center | c d"},
        {"header off", "a\tb\nc\td\n", false, true, "列1/w 列2/center | a b | c d"},
        {"quoted TAB, line break and doubled quote", "\"x\ty\nz\"\"w\"\tq\n", false, true, "列1/w 列2/center | x⇥y⏎z\"w q"},
        {"CR LF and lone CR", "a\tb\r\nc\td\re\tf\r\n", false, false, "列1/w 列2/center | a b | c d | e f"},
        {"no trailing line break", "a\tb\nc\td", false, false, "列1/w 列2/center | a b | c d"},
        {"rows of empty cells dropped", "a\tb\n\t\n\nc\td\n", false, false, "列1/w 列2/center | a b | c d"},
        {"multi-line cell rejoined", "h1\th2\th3\na\tx\ny\tc\n", true, true, "h1/w h2/center h3/center | a x⏎y c"},
        {"one-cell line continues the last cell", "h1\th2\th3\na\tx\ny\tc\nmore\n", true, true,
         "h1/w h2/center h3/center | a x⏎y c⏎more"},
        {"blank lines at the end continue no cell", "h1\th2\n1\t5\n\n", true, true, "h1/w h2/center | 1 5"},
        {"blank CR LF lines at the end", "h1\th2\r\n1\t5\r\n\r\n\r\n", true, true, "h1/w h2/center | 1 5"},
        {"a blank line inside a cell stays", "h1\th2\n1\t5\n\nmore\n\n", true, true, "h1/w h2/center | 1 5⏎⏎more"},
        {"a quoted cell keeps its closing line breaks", "h1\th2\n1\t\"5\n\n\"\n\n", true, true,
         "h1/w h2/center | 1 5⏎⏎"},
        {"same lines without the option", "h1\th2\th3\na\tx\ny\tc\n", true, false,
         "h1/w h2/center h3/center | a x '' | y c ''"},
        {"ragged rows padded", "a\tb\tc\nd\ne\tf\n", false, false, "列1/w 列2/center 列3/center | a b c | d '' '' | e f ''"},
        {"ragged rows rejoined to the widest", "a\tb\tc\nd\ne\tf\n", false, true, "列1/w 列2/center 列3/center | a b c⏎d | e f ''"},
        {"single line as header", "a\tb\n", true, true, "a/w b/center"},
        {"empty heading", "a\t\tc\n1\t2\t3\n", true, true, "a/w 列2/center c/center | 1 2 3"},
        {"heading row shorter than the body", "a\n1\t2\n", true, false, "a/w 列2/center | 1 2"},
        {"quote inside a cell is text", "5\" 画面\tx\"y\n", false, true, "列1/w 列2/center | 5\" 画面 x\"y"},
        {"text after a closing quote", "\"ab\"cd\te\n", false, true, "列1/w 列2/center | abcd e"},
        {"unterminated quote runs to the end", "a\t\"b\tc\nd\n", false, true, "列1/w 列2/center | a b⇥c⏎d⏎"},
        {"empty text", "", true, true, "none"},
        {"only line breaks and TABs", "\r\n\t\t\r\n\n", true, true, "none"},
        {"one empty quoted cell", "\"\"", false, true, "none"},
        // What spreadsheet programs put on the clipboard: CR LF after every line, the last one too;
        // a cell with a line break or a quote is quoted with its quotes doubled.
        {"spreadsheet: quoted cell with doubled quotes and a line break",
         "品名\t備考\r\nねじ\t\"M3 \"\"細目\"\"\nステンレス\"\r\nナット\t\r\n", true, true,
         "品名/w 備考/center | ねじ M3 \"細目\"⏎ステンレス | ナット ''"},
        {"spreadsheet: empty cells at row ends and an empty row", "a\tb\tc\r\n1\t\t\r\n\t\t\r\n2\t3\t\r\n", true, true,
         "a/w b/center c/center | 1 '' '' | 2 3 ''"},
        {"spreadsheet: one column", "見出し\r\n1\r\n\r\n2\r\n", true, true, "見出し/w | 1 | 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(shape(tableFromPaste(c.text, c.header, c.multiline)), c.expected);
    }
}

TEST(TsvPaste, ParseKeepsTrailingEmptyCellsAndAddsNoRowForTheLastLineBreak) {
    // A trailing TAB gives a trailing empty cell, and the final line break adds no row. "\n\n"
    // still gives two rows of one empty cell. CR LF inside quotes becomes "\n".
    EXPECT_EQ(parseTsv("a\tb\t\r\n"), (TsvRows{{"a", "b", ""}}));
    EXPECT_EQ(parseTsv("\t"), (TsvRows{{"", ""}}));
    EXPECT_EQ(parseTsv("\n\n"), (TsvRows{{""}, {""}}));
    EXPECT_EQ(parseTsv("\"a\r\nb\"\r\n"), (TsvRows{{"a\nb"}}));
    EXPECT_TRUE(parseTsv("").empty());
}

TEST(TsvPaste, RejoinLeavesRowsAloneForOneColumnAndContinuesCells) {
    const TsvRows rows{{"a"}, {"b", "c"}};
    // A width of 1 or 0 leaves the rows as they are.
    EXPECT_EQ(rejoinMultilineCells(rows, 1), rows);
    EXPECT_EQ(rejoinMultilineCells(rows, 0), rows);
    // A row with no cells between rows adds a line break to the last cell before it.
    EXPECT_EQ(rejoinMultilineCells({{"a", "b"}, {}, {"c", "d"}}, 2), (TsvRows{{"a", "b\n"}, {"c", "d"}}));
    // A row without cells has no last cell to continue: the line starts it.
    EXPECT_EQ(rejoinMultilineCells({{}, {"x", "y"}}, 2), (TsvRows{{"x", "y"}}));
    // With width 3, the one-cell rows "a" and "b" join into the first cell of "c", giving
    // "a\nb\nc" and "d".
    EXPECT_EQ(rejoinMultilineCells({{"a"}, {"b"}, {"c", "d"}}, 3), (TsvRows{{"a\nb\nc", "d"}}));
}

TEST(TsvPaste, PastedTableIsNamedAndUnnumbered) {
    const auto pasted = tableFromPaste("a\tb\n1\t2\n", true, true);
    ASSERT_TRUE(pasted);
    const Value table = pastedItemTable(*pasted);
    EXPECT_EQ(table["table_no"].str(), "");
    EXPECT_EQ(table["table_name"].str(), "貼り付け表");
    EXPECT_TRUE(isWellFormedTable(table));
    // The heading line is used up, so body row 0 is "1", "2".
    EXPECT_EQ(cellText(table, 0, 1), "2");
}

// A large paste (a whole sheet) gives a correct table.
TEST(TsvPaste, LargeBlock) {
    // 5000 rows of 12 cells hold 0 to 59999 in order, so the last cell must read 59999.
    std::string text;
    const std::size_t rows = 5000;
    for (std::size_t r = 0; r < rows; ++r) {
        for (int c = 0; c < 12; ++c) text += (c ? "\t" : "") + std::to_string(r * 12 + c);
        text += "\r\n";
    }
    const auto pasted = tableFromPaste(text, false, true);
    ASSERT_TRUE(pasted);
    ASSERT_EQ(pasted->rows.size(), rows);
    EXPECT_EQ(pasted->rows[rows - 1][11].str(), std::to_string(rows * 12 - 1));
}

}  // namespace
}  // namespace quild
