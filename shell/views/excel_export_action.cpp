/*
 * Writes the open document, or the open project, to an .xlsx file picked in the native save
 * dialog, then reports the outcome in a message box. The export runs in stages: build the sheet
 * list, turn it into workbook sheets, write the file. It stops with an error message at the first
 * stage that fails.
 */
#include "shell/views/excel_export_action.h"

#include "export/editor/export_file_name.h"
#include "export/xlsx/workbook_sheets.h"
#include "export/xlsx/workbook_writer.h"

namespace quild::shell::views {

const FileFilters& excelSaveFilters() {
    // Built once on first use, so the returned reference stays valid for the program's lifetime.
    static const FileFilters filters = {{"Excel ブック", {"xlsx"}}};
    return filters;
}

std::string excelDefaultFileName(const DocumentState& state) {
    return exportDefaultBaseName(state.filePath, state.project(), state.templ()) + ".xlsx";
}

void exportCurrentWorkbook(const DocumentState& state, NativeOps& native) {
    if (!state.hasDocument() || !state.templ()) return;
    std::optional<std::string> chosen = native.saveFileDialog(excelDefaultFileName(state), excelSaveFilters());
    if (!chosen) return;
    // A project goes out whole, one sheet per filled slot, as `quild export` writes it.
    const std::vector<xlsx::SheetDocument> documents =
        state.hasProject() ? xlsx::projectSheetDocuments(state.project())
                           : std::vector<xlsx::SheetDocument>{{xlsx::documentSheetName(state.document()), state.document()}};
    auto sheets = xlsx::workbookSheets(documents);
    if (!sheets) {
        native.showMessage(MessageKind::Error, std::string(kExcelExportFailed) + sheets.error().message);
        return;
    }
    // Reached only when every sheet was built; the error text from either stage follows the shared
    // failure prefix.
    auto written = xlsx::writeWorkbook(*chosen, sheets.value());
    if (!written) {
        native.showMessage(MessageKind::Error, std::string(kExcelExportFailed) + written.error().message);
        return;
    }
    // Warnings do not fail the export: each one is appended after a blank line, and the message
    // kind rises from Information to Warning.
    std::string message = std::string(kExcelExportSucceeded) + *chosen;
    for (const std::string& warning : written->warnings) message += "\n\n" + warning;
    native.showMessage(written->warnings.empty() ? MessageKind::Information : MessageKind::Warning, message);
}

}  // namespace quild::shell::views
