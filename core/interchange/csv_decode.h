#pragma once
// CSV files as spreadsheet programs write them: UTF-8 with or without its byte order mark, or
// Shift_JIS (code page 932) as Excel for Japanese Windows saves "CSV (コンマ区切り)". The encoding
// is told from the bytes: anything that is not valid UTF-8 is read as CP932.
#include <string>
#include <string_view>

#include "core/interchange/sheet_table.h"
#include "core/result.h"

namespace quild::interchange {

enum class TextEncoding { Utf8, Cp932 };

struct DecodedText {
    std::string text;  // UTF-8 without a byte order mark
    TextEncoding encoding = TextEncoding::Utf8;
};

// The bytes as UTF-8 text; an error names the first byte position CP932 cannot read either.
Result<DecodedText> decodeCsvBytes(std::string_view bytes);

// Splits UTF-8 CSV text into rows and cells: commas, double quotes around a cell (a doubled quote
// inside one is a quote), line breaks inside quoted cells, CR LF or LF row ends. Cells that are
// empty after parsing are left out, and so are rows without cells. More than kMaxSheetRows rows
// with content, or a quote left open at the end, are errors.
Result<SheetTable> parseCsv(std::string_view text, std::string sheetName);

// decodeCsvBytes then parseCsv.
Result<SheetTable> readCsv(std::string_view bytes, std::string sheetName);

}  // namespace quild::interchange
