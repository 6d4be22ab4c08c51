#pragma once
// "Excel出力": ask where to write and write the open document as a workbook of one sheet (named by
// the document's label), or the open project with one sheet per filled slot, then tell the user how
// it went.
#include <string_view>

#include "core/store/document_store.h"
#include "shell/native_ops.h"

namespace quild::shell::views {

inline constexpr std::string_view kExcelExportSucceeded = "Excel 出力に成功しました:\n";
inline constexpr std::string_view kExcelExportFailed = "Excel 出力に失敗しました:\n";

// The save dialog's one type, shown as "Excel ブック (*.xlsx)".
const FileFilters& excelSaveFilters();

// The file name offered: for a document Word出力's, ending in .xlsx; for a project the project's
// own name.
std::string excelDefaultFileName(const DocumentState& state);

// Without a document or a template, or when the dialog is cancelled, nothing happens. The store is
// never changed by an export; a file that cannot be written keeps what it held.
void exportCurrentWorkbook(const DocumentState& state, NativeOps& native);

}  // namespace quild::shell::views
