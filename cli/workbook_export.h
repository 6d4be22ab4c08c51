#pragma once
// `quild export FILE OUT.xlsx`: documents written as an Excel workbook, one sheet each.
#include <string>
#include <vector>

#include "cli/commands.h"
#include "core/json/value.h"

namespace quild::cli {

struct NamedDocument {
    std::string sheetName;  // the document's label, "要件定義" for a project slot
    json::Value document;
};

// OUT ends in ".xlsx" (in any case).
bool isWorkbookPath(const std::string& out);

// The sheet name of a loose document: its project slot's label where its template has a slot,
// else the template's name.
std::string documentSheetName(const json::Value& document);

// Writes the workbook to `out`; 0, or 74 when it cannot be written; warnings go to standard error
// and the written path to standard output.
int exportWorkbook(const std::vector<NamedDocument>& documents, const std::string& out, Streams io);
// Every filled slot of the project, in slot order, each on a sheet named by its label; 2 when no
// slot holds a document.
int exportProjectWorkbook(const json::Value& project, const std::string& out, Streams io);

}  // namespace quild::cli
