#pragma once
// Rows taller than a page. Word moves a row that is kept whole to the next page, and cuts off
// what does not fit there; a row left free to break continues on the next page without its
// number, so the reader cannot tell whose text goes on. A row taller than the page body is
// therefore written as several rows, cut between lines (a line taller than the page between
// characters), each short enough to be kept whole; the caller leads each later one with the row's
// key and "（続き）" ("1-6（続き）").
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quild::docx {

// The estimated height of a row of these cell texts in columns of these widths (twips, cell
// margins included) at `halfPoints`, twips.
long estimatedRowHeight(std::span<const std::string_view> texts, std::span<const long> widths,
                        int halfPoints);

struct RowPiece {
    // Per column, the lines of its text that go into this row (a view into the text); the first
    // piece holds every cell that is not cut.
    std::vector<std::string_view> texts;
    // False only where the estimate cannot make a piece fit (a column too narrow for one
    // character): the row is then left free to break.
    bool keepTogether = true;
};

// The row as pieces no taller than `bodyHeight` each: one piece when the whole row fits,
// otherwise each column's lines shared out in order, as many as fit a piece, over as many pieces
// as the tallest column needs.
std::vector<RowPiece> splitRow(std::span<const std::string_view> texts,
                               std::span<const long> widths, int halfPoints, long bodyHeight);

// The text of the key cell in a piece after the first, or of a continued table's heading:
// "1-6（続き）", with "（続き）" on a line of its own when the whole is wider than `widthEm`, so
// that a narrow number column does not break the number.
std::string continuedKey(std::string_view key, double widthEm = 1e9);

}  // namespace quild::docx
