#pragma once
// "PDF出力": ask where to write the PDF of the current document, have the host's export_word
// command write the Word file into a temporary folder, and have LibreOffice number its contents
// and turn it into PDF. Without LibreOffice the user is told it is needed before being asked
// anything.
#include <optional>
#include <string>
#include <string_view>

#include "core/store/document_store.h"
#include "export/office/process_runner.h"
#include "shell/file_lifecycle.h"
#include "shell/native_ops.h"
#include "shell/views/word_export_action.h"

namespace quild::shell::views {

inline constexpr std::string_view kPdfExportSucceeded = "PDF 出力に成功しました:\n";
inline constexpr std::string_view kPdfExportFailed = "PDF 出力に失敗しました:\n";

// The save dialog's one type.
const FileFilters& pdfSaveFilters();

// The store is never changed by an export; a cancelled dialog does nothing.
void exportCurrentDocumentPdf(const DocumentState& state, NativeOps& native, const HostCommand& host,
                              const OfficeAccess& office, const BusyScope& busy = {});

}  // namespace quild::shell::views
