#pragma once
// `quild export FILE OUT.xlsx`: documents written as an Excel workbook, one sheet each.
#include <string>
#include <vector>

#include "cli/commands.h"
#include "core/json/value.h"
#include "export/xlsx/workbook_sheets.h"

namespace quild::cli {

// OUT ends in ".xlsx" (in any case).
bool isWorkbookPath(const std::string& out);

// Writes the workbook to `out`; 0, 2 when a document's template is not known, or 74 when it cannot be written; warnings go to standard error
// and the written path to standard output.
int exportWorkbook(const std::vector<xlsx::SheetDocument>& documents, const std::string& out, Streams io);
// Every filled slot of the project, in slot order, each on a sheet named by its label; 2 when no
// slot holds a document.
int exportProjectWorkbook(const json::Value& project, const std::string& out, Streams io);

}  // namespace quild::cli
