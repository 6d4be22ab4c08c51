/*
 * Chooses the documents a workbook holds and the names of their sheets, then turns each document
 * into sheet rows through its template. Names are passed on as they are; writeWorkbook makes them
 * valid and unique when it writes.
 */
#include "export/xlsx/workbook_sheets.h"

#include "core/catalogue/catalogue.h"
#include "core/model/document_model.h"
#include "core/project/project.h"

namespace quild::xlsx {

std::string documentSheetName(const json::Value& document) {
    const std::string_view templateId = document["template_id"].isString() ? document["template_id"].str() : "";
    if (auto slot = slotForTemplate(templateId)) return std::string(slotLabel(*slot));
    const json::Value* templ = findTemplate(templateId);
    if (templ && (*templ)["name"].isString()) return std::string((*templ)["name"].str());
    return "文書";
}

std::vector<SheetDocument> projectSheetDocuments(const json::Value& project) {
    std::vector<SheetDocument> documents;
    for (SlotKey slot : kSlotOrder) {
        // A slot whose document is null is skipped, so the list keeps kSlotOrder but only holds
        // the filled slots.
        const json::Value& document = projectSlotDocument(project, slotKeyName(slot));
        if (!document.isNull()) documents.push_back({std::string(slotLabel(slot)), document});
    }
    return documents;
}

Result<std::vector<WorkbookSheet>> workbookSheets(const std::vector<SheetDocument>& documents) {
    std::vector<WorkbookSheet> sheets;
    for (const SheetDocument& named : documents) {
        const json::Value* templ = findTemplate(named.document["template_id"].str());
        // One unknown template fails the whole list, and the sheets built before it are dropped.
        if (!templ) return Error{"文書のテンプレートが見つかりません。"};
        sheets.push_back({named.name, interchange::sheetRows(named.document, *templ)});
    }
    return sheets;
}

}  // namespace quild::xlsx
