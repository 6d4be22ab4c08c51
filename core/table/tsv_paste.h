#pragma once
// A block of cells copied from a spreadsheet program, pasted as tab-separated text, turned into a
// new item table. Spreadsheets end every line with CR LF (the last one too), quote a cell that
// holds a TAB, a line break or a leading double quote, and double the double quotes inside it;
// some copy cells with line breaks unquoted, which the multi-line option puts back together.
//
// Every step is linear in the length of the text.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json/value.h"

namespace quild {

using json::Value;

using TsvRow = std::vector<std::string>;
using TsvRows = std::vector<TsvRow>;

// Rows of cell texts. CR LF and a lone CR read as LF; a trailing line break adds no row; empty
// text gives no rows. A cell starting with a double quote is quoted up to the next lone double
// quote and may hold TABs, line breaks and doubled double quotes.
TsvRows parseTsv(std::string_view text);

// Rows a spreadsheet split at line breaks inside unquoted cells, joined again so that rows hold
// `columns` cells: a line continues the last cell of the row before it while that row is short,
// and a line of at most one cell continues it even when the row is complete. Nothing changes when
// `columns` is 1 or less.
TsvRows rejoinMultilineCells(TsvRows rows, std::size_t columns);

struct PastedTable {
    Value columns;  // the column records
    Value rows;     // the body rows, each padded to the column count
};

// The columns and body of the pasted block, or none when it holds no non-empty cell. Blank lines
// at the end of the block are dropped first (a quoted cell keeps its own line breaks).
// header: the first row gives the column labels (an empty one reads "列" and its position),
//         otherwise the labels are "列1", "列2", ... and every row is body;
// multiline: rows are rejoined to the header's cell count (with header), else to the widest row.
// The first column is aligned "w", every other "center"; every column is 3 cm wide.
std::optional<PastedTable> tableFromPaste(std::string_view text, bool header, bool multiline);

// The item table the paste box adds: no number yet, named "貼り付け表".
Value pastedItemTable(const PastedTable& pasted);

}  // namespace quild
