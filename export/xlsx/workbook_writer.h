#pragma once
// Documents written as an Excel workbook (.xlsx) through libxlsxwriter: one sheet per document,
// the document information on top, then the item list with a bold, shaded, frozen header row, an
// autofilter, fitted column widths, the status column in the editor's colours and A4 landscape
// print settings.
#include <functional>
#include <string>
#include <vector>

#include "core/interchange/sheet_rows.h"
#include "core/io/atomic_write.h"
#include "core/result.h"

// libxlsxwriter's workbook.
struct lxw_workbook;

namespace quild::xlsx {

struct WorkbookSheet {
    std::string name;  // made valid and unique when written
    interchange::SheetRows rows;
};

struct WrittenWorkbook {
    // What the reader should know about a file that was written all the same (a text too long
    // for a cell), one message each.
    std::vector<std::string> warnings;
};

// Writes the workbook to `path` (UTF-8): it is made in a temporary file and then replaces the
// file there in one step, so a failure never leaves a half-written file.
Result<WrittenWorkbook> writeWorkbook(const std::string& path, const std::vector<WorkbookSheet>& sheets);

// A workbook made by `fill` in a temporary file, then put at `path` in one step as writeWorkbook
// does. `fill` adds the sheets to the libxlsxwriter workbook it is given and may record warnings;
// a failure it answers leaves `path` untouched.
using FillWorkbook = std::function<Result<Written>(::lxw_workbook* book, WrittenWorkbook& written)>;
Result<WrittenWorkbook> writeWorkbookFile(const std::string& path, const FillWorkbook& fill);

// Column width in Excel's character units for the widest line of the texts: a full-width
// character counts two, bounded to [minimum, maximum].
double fittedWidth(const std::vector<std::string_view>& texts, double minimum, double maximum);

}  // namespace quild::xlsx
