#pragma once
// "Word出力": ask where to write the current document, hand it with its template to the host's
// export_word command, and tell the user how it went.
#include <functional>
#include <string_view>

#include "core/store/document_store.h"
#include "shell/file_lifecycle.h"
#include "shell/native_ops.h"

namespace quild::shell::views {

inline constexpr std::string_view kExportSucceeded = "Word 出力に成功しました:\n";
inline constexpr std::string_view kExportFailed = "Word 出力に失敗しました:\n";

// The save dialog's one type.
const FileFilters& wordSaveFilters();

// Runs `work` while the user is shown that the program is busy (the exporter may take a while).
using BusyScope = std::function<void(const std::function<void()>& work)>;

// Without a document or a template, or when the dialog is cancelled, nothing happens. The store is
// never changed by an export. The success message also tells how many figures the file lacks
// because their image data could not be read.
void exportCurrentDocument(const DocumentState& state, NativeOps& native, const HostCommand& host,
                           const BusyScope& busy = {});

}  // namespace quild::shell::views
