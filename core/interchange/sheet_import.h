#pragma once
// One entry for importing a spreadsheet file, shared by the command line and the editor: the
// file's bytes and name decide between a workbook and a CSV file, then the rows become a new
// document of the template.
#include <optional>
#include <string>
#include <string_view>

#include "core/interchange/rows_to_document.h"

namespace quild::interchange {

// A workbook by its first bytes (a zip package or an OLE compound file) or by its extension
// (.xlsx, .xlsm, .xls: read as a workbook so that a wrong file says it is none); anything else is
// read as CSV.
bool isWorkbookFile(std::string_view fileName, std::string_view bytes);

// `sheet` chooses a workbook's sheet (the first visible one when absent); a CSV file's one sheet is
// named as the file without its extension. The bytes are let go once read, before the document is
// built. Errors are the Japanese reasons of the readers.
Result<ImportedDocument> importSheetFile(std::string bytes, std::string_view fileName, const json::Value& templ,
                                         const std::optional<std::string>& sheet = std::nullopt);

}  // namespace quild::interchange
