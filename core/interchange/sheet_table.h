#pragma once
// The cells of one sheet as the readers of workbooks and CSV files hand them on: only the cells
// that hold text, row by row, so that a sheet formatted down to its last row or out to its last
// column costs nothing for the rows and columns nobody filled.
#include <cstdint>
#include <string>
#include <vector>

namespace quild::interchange {

struct ReadCell {
    std::uint32_t column = 0;  // 0 for column A
    std::string text;          // UTF-8, never empty; line breaks as "\n"
};

struct ReadRow {
    std::uint32_t number = 0;  // 1 for the first row of the sheet
    std::vector<ReadCell> cells;  // by column, each column once
};

struct SheetTable {
    std::string name;  // the sheet's name, or the CSV file's name without its extension
    std::vector<ReadRow> rows;  // by row number, only rows with at least one cell
    std::vector<std::string> warnings;  // what the reader wants the user to know
};

// The most rows with content an import takes: far beyond a list people keep in a sheet, and a
// bound on the time and memory a file made to be huge can cost.
inline constexpr std::size_t kMaxSheetRows = 100'000;
// The column count of a workbook sheet (A to XFD).
inline constexpr std::uint32_t kMaxSheetColumns = 16'384;

// "A", "Z", "AA", ... for a column number counted from 0.
std::string columnName(std::uint32_t column);

}  // namespace quild::interchange
