#include "shell/views/excel_export_action.h"

#include "core/catalogue/catalogue.h"
#include "core/interchange/sheet_rows.h"
#include "core/project/project.h"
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

// A project goes out whole, one sheet per filled slot in the slots' order (as `quild export`
// writes it); a single document as its one sheet.
std::vector<xlsx::WorkbookSheet> workbookSheets(const DocumentState& state) {
    if (!state.hasProject()) return {{sheetName(state), interchange::sheetRows(state.document(), *state.templ())}};
    std::vector<xlsx::WorkbookSheet> sheets;
    for (SlotKey slot : kSlotOrder) {
        const json::Value& document = projectSlotDocument(state.project(), slotKeyName(slot));
        if (document.isNull()) continue;
        if (const json::Value* templ = findTemplate(document["template_id"].str()))
            sheets.push_back({std::string(slotLabel(slot)), interchange::sheetRows(document, *templ)});
    }
    return sheets;
}

}  // namespace

const FileFilters& excelSaveFilters() {
    static const FileFilters filters = {{"Excel ブック", {"xlsx"}}};
    return filters;
}

std::string excelDefaultFileName(const DocumentState& state) {
    // The whole project is one workbook, named after the project alone.
    if (state.hasProject()) return exportDefaultBaseName(state.filePath, state.project(), state.templ()) + ".xlsx";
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
    auto written = xlsx::writeWorkbook(*chosen, workbookSheets(state));
    if (!written) {
        native.showMessage(MessageKind::Error, std::string(kExcelExportFailed) + written.error().message);
        return;
    }
    std::string message = std::string(kExcelExportSucceeded) + *chosen;
    for (const std::string& warning : written->warnings) message += "\n\n" + warning;
    native.showMessage(written->warnings.empty() ? MessageKind::Information : MessageKind::Warning, message);
}

}  // namespace quild::shell::views
