#pragma once
// Rows written as CSV for a spreadsheet program: fields quoted where they must be, rows ended by
// CRLF, the text in UTF-8 behind a byte-order mark so that Excel reads Japanese text as UTF-8.
#include <span>
#include <string>
#include <string_view>

namespace quild::interchange {

// The UTF-8 byte-order mark a CSV file starts with.
inline constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

// One field: in double quotes (quotes inside doubled) when it holds a comma, a quote or a line
// break. A text that a spreadsheet would take for a formula (starting with =, +, -, @, a tab or a
// carriage return) gets an apostrophe in front, so that opening the file never runs it.
std::string csvField(std::string_view text);
// The fields joined by commas, with the CRLF that ends the row.
void appendCsvRow(std::string& out, std::span<const std::string> fields);

}  // namespace quild::interchange
