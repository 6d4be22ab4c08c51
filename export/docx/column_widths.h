#pragma once
// Column widths and row heights of the export's tables, in twips. Text is measured the way the
// export sets it: Latin letters and digits in Arial, everything else in the Japanese face, one em
// per character.
#include <cstddef>
#include <string_view>
#include <vector>

namespace quild::docx {

// ---- measuring text -----------------------------------------------------------------------------

// Width of one line of text in ems (line breaks count as nothing).
double textWidthEm(std::string_view utf8, bool bold = false);
// The widest line of the text in ems: the narrowest width that keeps every line whole. Japanese
// text breaks between any two characters, so a name or a caption stays whole only on one line.
double widestLineEm(std::string_view utf8, bool bold = false);
// Lines the text takes in a column `widthEm` wide: each line of the text wraps on its own.
std::size_t wrappedLineCount(std::string_view utf8, double widthEm);
// The bytes of the longest start of one line of text no wider than `em` ems, whole characters,
// at least one character of a text that is not empty.
std::size_t prefixWithinEm(std::string_view utf8, double em);

// A date as the date fields hold it.
inline constexpr std::string_view kSampleDate = "2026-12-31";

// The column width, margins included, that holds `em` ems of text at `halfPoints` with a little
// room for the difference between faces.
long columnWidthFor(double em, int halfPoints);
// The height of a row whose tallest cell holds `lines` lines at `halfPoints`, cell margins
// included. Generous: Japanese faces set tall lines, and the estimate errs on the tall side.
long rowHeightFor(std::size_t lines, int halfPoints);

// No column is narrower than this, whatever its content.
inline constexpr long kNarrowestColumn = 340;
// Text longer than this may wrap: one long caption or value must not starve the other columns.
inline constexpr double kLongestKeptLine = 6.0;
// The least width of a column whose longest caption or value line is `em` ems wide.
long lineMinimum(double em, int halfPoints);

// Whether the text is a date as people write them in tables: 2026-12-31, 2026/12/31, 2026/1/5,
// 2026年1月5日 (white space around it aside).
bool isDateText(std::string_view text);

// Text wider than this (four Japanese characters) is no short name.
inline constexpr double kShortValueEm = 4.0;

// The cells of a table's column, for the least width that keeps them whole: a column whose
// cells are all dates (blank cells aside) keeps its widest date, a column of short values (names
// such as 田中, codes) its widest value; any other column may wrap.
struct KeptValues {
    void add(std::string_view cell);
    long minimum(int halfPoints) const;

private:
    bool any_ = false, allDates_ = true, allShort_ = true;
    double widestEm_ = 0;
};

// ---- fitting ------------------------------------------------------------------------------------

// Splits `total` in proportion to `weights` so that the widths add up to it exactly (largest
// remainder), each at least `minimum` where the total allows it.
std::vector<long> fitWidths(const std::vector<double>& weights, long total, long minimum);

// Splits `total` in proportion to `weights`, then raises every column to its minimum and takes
// what that needs from the widest columns first, never below their own minimum. When the
// minimums alone exceed the total, they are scaled down together. The widths add up to `total`.
std::vector<long> fitColumnWidths(const std::vector<double>& weights, const std::vector<long>& minimums,
                                  long total);

// ---- very wide tables ---------------------------------------------------------------------------

// Word opens no table of more than 63 columns.
inline constexpr std::size_t kMaxTableColumns = 63;

// The columns of each stacked table: all of them when they fit in one table; otherwise the first
// column in every table and the others shared out evenly in order.
std::vector<std::vector<std::size_t>> columnParts(std::size_t count,
                                                  std::size_t maxColumns = kMaxTableColumns);

}  // namespace quild::docx
