/*
 * Decides a table's type size and how its columns are split into stacked tables. planTable tries
 * three things in turn: all columns at the given size, then all columns one point smaller, then
 * the parts from greedyParts, each of which begins with the key column. When the key is column 0,
 * a split from columnParts replaces the greedy one if it has as many parts and each of them fits.
 * Every test sums columnFloor over a part, and columnFloor rescales each minimum through
 * minimumAtSize.
 */
#include "export/docx/table_plan.h"

#include <algorithm>
#include <cmath>

#include "export/docx/column_widths.h"
#include "export/docx/wordml.h"

namespace quild::docx {

namespace {

constexpr int kSmallestHalfPoints = 12;  // 6 pt: smaller no reader can read on paper

long floorsOf(const std::vector<TableColumnNeeds>& columns, const std::vector<std::size_t>& part,
              int base, int size) {
    long sum = 0;
    for (std::size_t c : part) sum += columnFloor(columns[c], base, size);
    return sum;
}

std::vector<std::size_t> allColumns(std::size_t count) {
    std::vector<std::size_t> all(count);
    for (std::size_t i = 0; i < count; ++i) all[i] = i;
    return all;
}

// Each part: the key column, then further columns in order while their floors fit the page.
std::vector<std::vector<std::size_t>> greedyParts(const std::vector<TableColumnNeeds>& columns,
                                                  long pageWidth, int size, std::size_t key) {
    std::vector<std::vector<std::size_t>> parts;
    // Both sizes are `size`, so minimumAtSize leaves each minimum as measured, and every new part
    // starts with the key's floor already counted as used.
    const long keyFloor = columnFloor(columns[key], size, size);
    long used = 0;
    for (std::size_t c = 0; c < columns.size(); ++c) {
        if (c == key) continue;
        const long floor = columnFloor(columns[c], size, size);
        // A new part opens for the first non-key column, when the column's floor would overflow
        // the page, or when the part has reached the column cap; the column still goes into the
        // new part even if its floor alone is wider than the page.
        if (parts.empty() || used + floor > pageWidth || parts.back().size() >= kMaxTableColumns) {
            parts.push_back({key});
            used = keyFloor;
        }
        parts.back().push_back(c);
        used += floor;
    }
    // A table of only the key column still yields one part.
    if (parts.empty()) parts.push_back({key});
    // Sorting puts the key back among the others in column order, so key 2 with 0, 1 and 3 gives
    // {0, 1, 2, 3}.
    for (auto& part : parts) std::sort(part.begin(), part.end());
    return parts;
}

}  // namespace

long minimumAtSize(long minimum, int fromHalfPoints, int toHalfPoints) {
    // A zero or negative source size, or no change of size, returns the minimum unchanged.
    if (fromHalfPoints <= 0 || fromHalfPoints == toHalfPoints) return minimum;
    constexpr long kMargins = 2 * kCellMarginSide;
    const long text = std::max(0L, minimum - kMargins);
    // Only the text share scales, rounded up: a minimum of 1000 taken from 20 to 18 half-points
    // gives text 830, then ceil(830 × 18 / 20) = 747, plus 170 of margins = 917.
    const long scaled =
        static_cast<long>(std::ceil(static_cast<double>(text) * toHalfPoints / fromHalfPoints)) +
        kMargins;
    // The result is never below the lesser of the minimum and kNarrowestColumn.
    return std::max(std::min(minimum, kNarrowestColumn), scaled);
}

long columnFloor(const TableColumnNeeds& column, int baseHalfPoints, int halfPoints) {
    // The natural width, raised to at least kNarrowestColumn and then capped at
    // kLeastReadableColumn, is the readable part; the floor is the larger of that and the rescaled
    // minimum.
    const long readable =
        std::min(kLeastReadableColumn, std::max(column.natural, kNarrowestColumn));
    return std::max(minimumAtSize(column.minimum, baseHalfPoints, halfPoints), readable);
}

TablePlan planTable(const std::vector<TableColumnNeeds>& columns, long pageWidth, int halfPoints,
                    std::size_t keyColumn) {
    const std::vector<std::size_t> all = allColumns(columns.size());
    if (columns.empty()) return {halfPoints, {}};
    // A key index outside the columns falls back to column 0.
    if (keyColumn >= columns.size()) keyColumn = 0;
    // With more columns than the cap, a single table is never tried and the plan goes straight to
    // parts.
    const bool wordOpensIt = columns.size() <= kMaxTableColumns;
    if (wordOpensIt && floorsOf(columns, all, halfPoints, halfPoints) <= pageWidth)
        return {halfPoints, {all}};
    const int smaller = halfPoints - 2;
    // One point is two half-points; the minimums, measured at halfPoints, are rescaled to the
    // smaller size before they are summed.
    if (wordOpensIt && smaller >= kSmallestHalfPoints &&
        floorsOf(columns, all, halfPoints, smaller) <= pageWidth)
        return {smaller, {all}};

    std::vector<std::vector<std::size_t>> parts =
        greedyParts(columns, pageWidth, halfPoints, keyColumn);
    // As many tables as the greedy pass needs, the columns shared out evenly when every share fits.
    if (keyColumn == 0 && parts.size() > 1) {
        const std::size_t rest = columns.size() - 1;
        // perPart is the ceiling of the non-key columns over the greedy count: 9 over 2 gives 5,
        // so columnParts is asked for chunks of 6 with the key.
        const std::size_t perPart = (rest + parts.size() - 1) / parts.size();
        auto even = columnParts(columns.size(), perPart + 1);
        const bool fits =
            even.size() == parts.size() &&
            std::all_of(even.begin(), even.end(), [&](const std::vector<std::size_t>& part) {
                return floorsOf(columns, part, halfPoints, halfPoints) <= pageWidth;
            });
        if (fits) parts = std::move(even);
    }
    return {halfPoints, std::move(parts)};
}

}  // namespace quild::docx
