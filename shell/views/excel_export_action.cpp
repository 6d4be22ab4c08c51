#include "shell/views/excel_export_action.h"

#include "core/interchange/sheet_rows.h"
#include "export/editor/export_file_name.h"
#include "export/xlsx/workbook_writer.h"

namespace quild::shell::views {

namespace {

// The project slot's label where the document has one, else the template's name.
std::string sheetName(const DocumentState& state) {
    std::optional<SlotKey> slot = state.activeDocKey();
    if (!slot) slot = slotForTemplate(state.document()["template_id"].str());
    if (slot) return std::string(slotLabel(*slot));
    const json::Value& name = (*state.templ())["name"];
    return name.isString() ? std::string(name.str()) : std::string();
}

}  // namespace

const FileFilters& excelSaveFilters() {
    static const FileFilters filters = {{"Excel ブック", {"xlsx"}}};
    return filters;
}

std::string excelDefaultFileName(const DocumentState& state) {
    std::string name = exportDefaultFileName(state.filePath, state.project(), state.activeDocKey(), state.templ());
    constexpr std::string_view kWord = ".docx";
    if (name.size() >= kWord.size() && name.compare(name.size() - kWord.size(), kWord.size(), kWord) == 0)
        name.resize(name.size() - kWord.size());
    return name + ".xlsx";
}

void exportCurrentWorkbook(const DocumentState& state, NativeOps& native) {
    if (!state.hasDocument() || !state.templ()) return;
    std::optional<std::string> chosen = native.saveFileDialog(excelDefaultFileName(state), excelSaveFilters());
    if (!chosen) return;
    auto written = xlsx::writeWorkbook(
        *chosen, {{sheetName(state), interchange::sheetRows(state.document(), *state.templ())}});
    if (!written) {
        native.showMessage(MessageKind::Error, std::string(kExcelExportFailed) + written.error().message);
        return;
    }
    std::string message = std::string(kExcelExportSucceeded) + *chosen;
    for (const std::string& warning : written->warnings) message += "\n\n" + warning;
    native.showMessage(written->warnings.empty() ? MessageKind::Information : MessageKind::Warning, message);
}

}  // namespace quild::shell::views
