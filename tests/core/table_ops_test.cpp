/*
 * Tests the table edit functions on a JSON table value. Each edit returns a new table. An edit
 * that is refused or changes nothing hands back a value that `same` reports as the input itself.
 * The local `shape` helper flattens a table's columns and rows into one line, so each case can
 * state its expected result as text. The cases cover a well-formed four-column table, which parts
 * the input and the result share, the one-column floor on removal, the alignment cycle, and ragged
 * rows whose length differs from the column count.
 */
#include "core/table/table_ops.h"

#include <gtest/gtest.h>

#include <functional>

#include "json_fixture.h"

namespace quild {
namespace {

using fixtures::json;

// "A/w B/center | a1 b1 | a2 b2": column labels with their codes ("-" when absent), then the rows.
std::string shape(const Value& table) {
    std::string text;
    // Columns come first, separated by spaces. A column with no "align" member prints "-", as
    // column D of kTable does.
    for (const Value& column : tableColumns(table)) {
        if (!text.empty()) text += ' ';
        text += std::string(column["label"].str()) + "/" +
                (column["align"].isNull() ? std::string("-") : std::string(column["align"].str()));
    }
    // Each row opens with " |", so a row with no cells still shows as a bare bar. The ragged test
    // relies on this for its row that is not an array.
    for (const Value& row : tableRows(table)) {
        text += " |";
        // Empty cells print as '' so that they stay visible between the separating spaces.
        for (const Value& cell : row.items()) text += " " + (cell.str().empty() ? std::string("''") : std::string(cell.str()));
    }
    return text;
}

// Three columns carry an align code and D has none, and there are two full rows. table_no and note
// are present only so the test can check that edits carry them over.
const char* const kTable = R"({"table_no":"表1-1","table_name":"T","note":"kept",
    "columns":[{"label":"A","width_cm":3,"align":"w"},{"label":"B","width_cm":2.5,"align":"center"},
               {"label":"C","width_cm":3,"align":"e"},{"label":"D","width_cm":3}],
    "rows":[["a1","b1","c1","d1"],["a2","b2","c2","d2"]]})";

TEST(TableOps, EditsOfAWellFormedTable) {
    using Op = std::function<Value(const Value&)>;
    struct Case {
        const char* name;
        Op op;
        // Expected is nullptr when the op must return the very same table, which `same` checks
        // rather than plain equality.
        const char* expected;  // nullptr: the table itself comes back
    };
    // Worked moves: moveColumn(0, 2) takes A out and reinserts it at index 2, giving B C A D.
    // moveColumn(0, 4) is refused because 4 is past the last of four columns. cycleColumnAlign
    // goes w→center and e→w. A column with no code goes to center, as w does.
    const Case cases[] = {
        {"setCell", [](const Value& t) { return setCell(t, 1, 2, "X\n改行"); },
         "A/w B/center C/e D/- | a1 b1 c1 d1 | a2 b2 X\n改行 d2"},
        {"setCell same text", [](const Value& t) { return setCell(t, 0, 0, "a1"); }, nullptr},
        {"setCell no such row", [](const Value& t) { return setCell(t, 2, 0, "x"); }, nullptr},
        {"setCell no such cell", [](const Value& t) { return setCell(t, 0, 4, "x"); }, nullptr},
        {"renameColumn", [](const Value& t) { return renameColumn(t, 1, "新"); },
         "A/w 新/center C/e D/- | a1 b1 c1 d1 | a2 b2 c2 d2"},
        {"renameColumn same label", [](const Value& t) { return renameColumn(t, 1, "B"); }, nullptr},
        {"renameColumn no such column", [](const Value& t) { return renameColumn(t, 4, "x"); }, nullptr},
        {"addColumn", [](const Value& t) { return addColumn(t); },
         "A/w B/center C/e D/- 列5/w | a1 b1 c1 d1 '' | a2 b2 c2 d2 ''"},
        {"removeColumn", [](const Value& t) { return removeColumn(t, 1); },
         "A/w C/e D/- | a1 c1 d1 | a2 c2 d2"},
        {"removeColumn no such column", [](const Value& t) { return removeColumn(t, 4); }, nullptr},
        {"moveColumn 0 to 2", [](const Value& t) { return moveColumn(t, 0, 2); },
         "B/center C/e A/w D/- | b1 c1 a1 d1 | b2 c2 a2 d2"},
        {"moveColumn 3 to 1", [](const Value& t) { return moveColumn(t, 3, 1); },
         "A/w D/- B/center C/e | a1 d1 b1 c1 | a2 d2 b2 c2"},
        {"moveColumn onto itself", [](const Value& t) { return moveColumn(t, 2, 2); }, nullptr},
        {"moveColumn past the end", [](const Value& t) { return moveColumn(t, 0, 4); }, nullptr},
        {"cycleColumnAlign w", [](const Value& t) { return cycleColumnAlign(t, 0); },
         "A/center B/center C/e D/- | a1 b1 c1 d1 | a2 b2 c2 d2"},
        {"cycleColumnAlign e", [](const Value& t) { return cycleColumnAlign(t, 2); },
         "A/w B/center C/w D/- | a1 b1 c1 d1 | a2 b2 c2 d2"},
        {"cycleColumnAlign missing code", [](const Value& t) { return cycleColumnAlign(t, 3); },
         "A/w B/center C/e D/center | a1 b1 c1 d1 | a2 b2 c2 d2"},
        {"addRow", [](const Value& t) { return addRow(t); },
         "A/w B/center C/e D/- | a1 b1 c1 d1 | a2 b2 c2 d2 | '' '' '' ''"},
        {"removeRow", [](const Value& t) { return removeRow(t, 0); }, "A/w B/center C/e D/- | a2 b2 c2 d2"},
        {"removeRow no such row", [](const Value& t) { return removeRow(t, 2); }, nullptr},
    };
    // The table is parsed once, and every op receives that same input. No case sees another case's
    // result.
    const Value table = json(kTable);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Value result = c.op(table);
        if (!c.expected) {
            EXPECT_TRUE(same(result, table));
            continue;
        }
        // An edit that does something must return a new value. That value must still pass
        // isWellFormedTable.
        EXPECT_FALSE(same(result, table));
        EXPECT_EQ(shape(result), c.expected);
        // Only the columns and rows change; everything else of the table is carried.
        EXPECT_EQ(result["table_no"].str(), "表1-1");
        EXPECT_EQ(result["note"].str(), "kept");
        EXPECT_TRUE(isWellFormedTable(result));
    }
}

// Setting cell (1,0) keeps the columns and row 0 shared with the input. Renaming column 0 keeps
// the rows and column 1 shared. Only the path to the changed value is rebuilt.
TEST(TableOps, EditsShareWhatTheyDoNotTouch) {
    const Value table = json(kTable);
    const Value edited = setCell(table, 1, 0, "x");
    EXPECT_TRUE(same(edited["columns"], table["columns"]));
    EXPECT_TRUE(same(tableRows(edited)[0], tableRows(table)[0]));
    const Value renamed = renameColumn(table, 0, "x");
    EXPECT_TRUE(same(renamed["rows"], table["rows"]));
    EXPECT_TRUE(same(tableColumns(renamed)[1], tableColumns(table)[1]));
    // A new column keeps the shape of the others.
    EXPECT_EQ(tableColumns(addColumn(table))[4], json(R"({"label":"列5","width_cm":3,"align":"w"})"));
    // A table with no "rows" member still gets a row, with one empty cell per column.
    EXPECT_EQ(shape(addRow(json(R"({"columns":[{"label":"A"}]})"))), "A/- | ''");
}

// removeColumn refuses to drop the only column. removeRow may take the last row, leaving a table
// that shape prints as "A/-".
TEST(TableOps, RemovalsStopAtOneColumnButNotAtOneRow) {
    const Value one = json(R"({"columns":[{"label":"A"}],"rows":[["a"]]})");
    EXPECT_TRUE(same(removeColumn(one, 0), one));
    EXPECT_EQ(shape(removeRow(one, 0)), "A/-");
}

TEST(TableOps, AlignmentCyclesBackToItsCode) {
    for (const char* code : {"w", "center", "e"}) {
        SCOPED_TRACE(code);
        const Value table = json(std::string(R"({"columns":[{"label":"A","align":")") + code + R"("}]})");
        Value cycled = table;
        for (int i = 0; i < 3; ++i) cycled = cycleColumnAlign(cycled, 0);
        // Compared with EXPECT_EQ rather than same, because each of the three cycles builds a new
        // value.
        EXPECT_EQ(cycled, table);
    }
    // An unrecognised code such as "left" reads as Left, but cycling rewrites it as "w".
    const Value odd = json(R"({"columns":[{"label":"A","align":"left"}]})");
    EXPECT_EQ(columnAlign(tableColumns(odd)[0]), ColumnAlign::Left);
    EXPECT_EQ(shape(cycleColumnAlign(odd, 0)), "A/w");
    EXPECT_EQ(columnAlign(json(R"({"align":"e"})")), ColumnAlign::Right);
    EXPECT_EQ(columnAlign(json(R"({"align":"center"})")), ColumnAlign::Center);
}

// Rows of another length than the column count: the grid shows a short row's missing cells empty
// and hides cells beyond the columns; no edit moves or loses a cell it shows or hides.
TEST(TableOps, RaggedRowsKeepTheirShownCellsInPlace) {
    // Row 0 is shorter than the columns, row 1 has a fourth cell beyond them, and row 2 is not an
    // array at all.
    const Value ragged = json(R"({"columns":[{"label":"A"},{"label":"B"},{"label":"C"}],
        "rows":[["a"],["x","y","z","hidden"],"not a row"]})");
    EXPECT_FALSE(isWellFormedTable(ragged));
    // cellText gives "" both for a cell past a short row's end and for a row that does not exist.
    EXPECT_EQ(cellText(ragged, 0, 2), "");
    EXPECT_EQ(cellText(ragged, 5, 0), "");

    // The new cell goes in at position 3, before "hidden", so hidden stays beyond the columns. The
    // short row is padded to four cells. The non-array row is unchanged.
    EXPECT_EQ(shape(addColumn(ragged)), "A/- B/- C/- 列4/w | a '' '' '' | x y z '' hidden |");
    // Row 0 is padded so that "a" lands at index 2 with column A. The cell beyond the columns
    // stays last.
    EXPECT_EQ(shape(moveColumn(ragged, 0, 2)), "B/- C/- A/- | '' '' a | y z x hidden |");
    // Both moved positions lie past row 0's end, so that row keeps its single cell.
    EXPECT_EQ(shape(moveColumn(ragged, 1, 2)), "A/- C/- B/- | a | x z y hidden |");
    EXPECT_EQ(shape(removeColumn(ragged, 1)), "A/- C/- | a | x z hidden |");
    // Text typed into a cell a short row lacks fills the row up to the columns, in the same edit.
    EXPECT_EQ(shape(setCell(ragged, 0, 2, "t")), "A/- B/- C/- | a '' t | x y z hidden |");
    struct Refused {
        std::size_t row, column;
        const char* text;
    };
    // These are refused for three reasons: column 3 has no column, an empty text into a missing
    // cell would change nothing shown, and row 2 is not an array.
    for (const Refused& r : {Refused{0, 3, "t"}, Refused{0, 2, ""}, Refused{2, 0, "t"}})
        EXPECT_TRUE(same(setCell(ragged, r.row, r.column, r.text), ragged)) << r.row << "," << r.column;
    EXPECT_TRUE(same(tableRows(addColumn(ragged))[2], tableRows(ragged)[2]));

    // A loaded table whose cells are numbers reads them as text.
    EXPECT_EQ(cellText(json(R"({"rows":[[12, 1.5, null]]})"), 0, 1), "1.5");
    EXPECT_EQ(cellText(json(R"({"rows":[[12, 1.5, null]]})"), 0, 2), "");
}

}  // namespace
}  // namespace quild
