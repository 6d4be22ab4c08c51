#pragma once
// Which documents a workbook holds and the names of their sheets: a project's filled slots in the
// slots' order, each named by its label, or one loose document. Shared by `quild export` and the
// editor's "Excel出力", so both write the same workbook of the same file.
#include <string>
#include <vector>

#include "core/json/value.h"
#include "core/result.h"
#include "export/xlsx/workbook_writer.h"

namespace quild::xlsx {

struct SheetDocument {
    std::string name;  // the document's label, "要件定義" for a project slot
    json::Value document;
};

// A loose document's sheet name: its project slot's label where its template has a slot, else the
// template's name.
std::string documentSheetName(const json::Value& document);

// Every filled slot of the project, in slot order; empty when no slot holds a document.
std::vector<SheetDocument> projectSheetDocuments(const json::Value& project);

// The sheets of the documents; an error when a document's template is not known.
Result<std::vector<WorkbookSheet>> workbookSheets(const std::vector<SheetDocument>& documents);

}  // namespace quild::xlsx
