#pragma once
// How a table meets the page: the type size of its cells and the stacked tables its columns go
// into. A column is never squeezed below what keeps its caption, its dates and its short names
// whole, nor below 1.2 cm (or its own smaller width): when the columns cannot all have that on
// the page, the table is set one point smaller, and when that is not enough it is split into
// tables one under the other, each repeating the column that tells the rows apart.
#include <cstddef>
#include <vector>

namespace quild::docx {

// The narrowest a column may become when a table is narrowed to the page, twips (1.2 cm).
inline constexpr long kLeastReadableColumn = 680;

struct TableColumnNeeds {
    long natural = 0;  // the width the template or the user gave the column, twips
    long minimum = 0;  // what keeps its caption, dates and short names whole at the table's size
};

struct TablePlan {
    int halfPoints = 0;  // the type size of the table's cells
    // The columns of each stacked table, in order; the key column in every one of them.
    std::vector<std::vector<std::size_t>> parts;
};

// A column's minimum at another type size: the text in it scales, the cell margins do not.
long minimumAtSize(long minimum, int fromHalfPoints, int toHalfPoints);

// The least width of the column in a table at `halfPoints` whose minimums were taken at
// `baseHalfPoints`.
long columnFloor(const TableColumnNeeds& column, int baseHalfPoints, int halfPoints);

// The plan for `columns` (minimums taken at `halfPoints`) on a text area `pageWidth` wide:
// the size as it is when every floor fits, one point smaller (never below 6 pt) when that makes
// them fit, otherwise the size as it is in as few tables as hold each column at its floor, the
// columns shared out evenly where that still fits. Never more than Word's 63 columns a table.
TablePlan planTable(const std::vector<TableColumnNeeds>& columns, long pageWidth, int halfPoints,
                    std::size_t keyColumn = 0);

}  // namespace quild::docx
