#pragma once
// "Word出力": ask where to write the current document, hand it with its template to the host's
// export_word command, and tell the user how it went.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/store/document_store.h"
#include "export/office/process_runner.h"
#include "shell/file_lifecycle.h"
#include "shell/native_ops.h"

namespace quild::shell::views {

inline constexpr std::string_view kExportSucceeded = "Word 出力に成功しました:\n";
inline constexpr std::string_view kExportFailed = "Word 出力に失敗しました:\n";

// The save dialog's one type.
const FileFilters& wordSaveFilters();

// Runs `work` while the user is shown that the program is busy (the exporter may take a while).
using BusyScope = std::function<void(const std::function<void()>& work)>;

// LibreOffice, when it is installed, and how it is run: it numbers the table of contents of the
// written file and makes PDFs.
struct OfficeAccess {
    std::optional<std::string> soffice;
    office::ProcessRunner* runner = nullptr;
};

// Without a document or a template, or when the dialog is cancelled, nothing happens. The store is
// never changed by an export. The success message also tells how many figures the file lacks
// because their image data could not be read.
// With `office`, the written file's fields are updated by LibreOffice, and the message says once
// when the table of contents is left to Word.
void exportCurrentDocument(const DocumentState& state, NativeOps& native, const HostCommand& host,
                           const BusyScope& busy = {}, const OfficeAccess* office = nullptr);

}  // namespace quild::shell::views
