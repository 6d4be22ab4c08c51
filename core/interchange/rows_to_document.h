#pragma once
// A sheet's rows as a new document of a template. The first row whose cells name item fields of
// the template (by caption or key) is the header; every later row with content becomes an item.
// A column headed by the group caption ("大分類" or the template's own) sorts the rows into groups
// in first-seen order; without one, all rows go into one group named after the sheet. Rows above
// the header that start with a document-information caption ("タイトル", "対象プロジェクト", ...)
// fill that entry. Numbers are the document's own: a number column is read past, and the result
// goes through loadDocument like any file that is opened.
#include <string>
#include <vector>

#include "core/interchange/sheet_table.h"
#include "core/json/value.h"
#include "core/result.h"

namespace quild::interchange {

struct ImportedDocument {
    json::Value document;
    std::vector<std::string> warnings;  // the reader's, unknown columns, the loader's
    std::size_t groups = 0;
    std::size_t items = 0;
};

// The table is taken over: its rows are released as they become items.
Result<ImportedDocument> rowsToDocument(SheetTable table, const json::Value& templ);

// A date as the date fields keep it ("2024-04-01") from the ways sheets write one ("2024/4/1",
// "2024.4.1", "2024年4月1日"); any other text as it is.
std::string dateFieldText(std::string_view text);

}  // namespace quild::interchange
