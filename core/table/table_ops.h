#pragma once
// The edits of an item table as the table grid makes them: pure functions from a table to a table.
// An edit that changes nothing (equal text, an index outside the table, a refused removal) returns
// its input itself, so the grid's change callback can skip it with same().
//
// The operations are built for well-formed tables (every row one cell per column). Rows of another
// length, as a file may bring them, are handled so that no cell the grid shows changes place or is
// lost: the grid shows a short row's missing cells empty and hides cells beyond the column count.
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "core/json/value.h"

namespace quild {

using json::Value;

// A column record: the label, 3 cm wide, the alignment code.
Value tableColumn(std::string_view label, std::string_view align);

// Column alignment codes: "w" left, "center" centred, "e" right.
enum class ColumnAlign { Left, Center, Right };
// A missing code, or any other value, is shown left-aligned.
ColumnAlign columnAlign(const Value& column);

std::span<const Value> tableColumns(const Value& table);
std::span<const Value> tableRows(const Value& table);
// The cell's text; a missing cell reads as empty, a cell of another kind as its text form.
std::string cellText(const Value& table, std::size_t row, std::size_t column);
// Every row holds exactly one cell per column (the "列数 N = 各行" indicator).
bool isWellFormedTable(const Value& table);

// The table with cell (row, column) replaced; unchanged when it already holds the text. A short
// row is first filled with empty cells up to the column count when `column` is one of the columns
// and the text is not empty; a cell beyond both the row and the columns is refused.
Value setCell(const Value& table, std::size_t row, std::size_t column, std::string_view text);
// Column `column`'s label replaced; unchanged when equal.
Value renameColumn(const Value& table, std::size_t column, std::string_view text);
// A column "列N" (N the new column count), 3 cm, "w", empty in every row.
Value addColumn(const Value& table);
// The column and its cell in every row removed; unchanged when the table has one column or fewer.
Value removeColumn(const Value& table, std::size_t column);
// Column `from` taken out and inserted at `to` (it ends up at `to`), the cells of every row alike;
// unchanged when from equals to or either lies outside the columns.
Value moveColumn(const Value& table, std::size_t from, std::size_t to);
// "w" → "center" → "e" → "w"; a missing code counts as "w", any other value becomes "w".
Value cycleColumnAlign(const Value& table, std::size_t column);
// A row of empty cells, one per column, appended.
Value addRow(const Value& table);
// Row `row` removed; unchanged when there is no such row.
Value removeRow(const Value& table, std::size_t row);

}  // namespace quild
