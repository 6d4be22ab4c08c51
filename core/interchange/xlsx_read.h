#pragma once
// Reading one sheet of an Excel workbook (.xlsx): the package through libzip, its XML parts
// through expat. Shared and inline strings, numbers, booleans, error values and the cached results
// of formulas become text; a number in a cell formatted as a date becomes "yyyy-mm-dd"; a merged
// area gives every cell in it the value of its first cell. The bytes are only read.
#include <optional>
#include <string>
#include <string_view>

#include "core/interchange/sheet_table.h"
#include "core/result.h"

namespace quild::interchange {

// What the first bytes of a file say it is.
enum class WorkbookKind {
    Package,    // a zip package, as .xlsx files are
    Encrypted,  // an OLE compound file holding an encrypted package: a password-protected workbook
    Legacy,     // another OLE compound file: an Excel 97-2003 workbook (.xls)
    Other,
};
WorkbookKind workbookKind(std::string_view bytes);

// The largest shared-strings part read: far beyond the text of any list kept in a sheet.
inline constexpr std::uint64_t kMaxSharedStringsBytes = std::uint64_t{64} << 20;
// The most cell text one import holds, copies of shared strings included.
inline constexpr std::uint64_t kMaxCellTextBytes = std::uint64_t{256} << 20;

// The sheet named `sheetName`, or the first visible sheet. Errors are Japanese sentences that say
// what is wrong with the file (not a workbook, password-protected, a part too large, no such sheet
// with the names there are).
Result<SheetTable> readXlsx(std::string_view bytes, const std::optional<std::string>& sheetName);

// The date an Excel serial number stands for, as "yyyy-mm-dd"; nothing outside years 1900-9999.
std::optional<std::string> serialDate(double serial, bool from1904);

// Whether a number format code shows a date ("yyyy/m/d", "ggge\"年\"m\"月\"d\"日\"", ...).
bool isDateFormatCode(std::string_view code);

}  // namespace quild::interchange
