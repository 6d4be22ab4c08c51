#include "cli/workbook_export.h"

#include <filesystem>

#include "cli/output.h"
#include "core/catalogue/catalogue.h"
#include "core/interchange/sheet_rows.h"
#include "core/model/document_model.h"
#include "core/project/project.h"
#include "export/xlsx/workbook_writer.h"
#include "host/paths.h"

namespace quild::cli {

bool isWorkbookPath(const std::string& out) {
    if (out.size() < 5) return false;
    std::string ext = out.substr(out.size() - 5);
    for (char& c : ext)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return ext == ".xlsx";
}

std::string documentSheetName(const json::Value& document) {
    const std::string_view templateId = document["template_id"].isString() ? document["template_id"].str() : "";
    if (auto slot = slotForTemplate(templateId)) return std::string(slotLabel(*slot));
    const json::Value* templ = findTemplate(templateId);
    if (templ && (*templ)["name"].isString()) return std::string((*templ)["name"].str());
    return "文書";
}

int exportWorkbook(const std::vector<NamedDocument>& documents, const std::string& out, Streams io) {
    std::vector<xlsx::WorkbookSheet> sheets;
    for (const NamedDocument& named : documents) {
        const json::Value* templ = findTemplate(named.document["template_id"].str());
        if (!templ) {
            line(io.err, "ファイルを開けませんでした: 文書のテンプレートが見つかりません。");
            return kUnreadable;
        }
        sheets.push_back({named.sheetName, interchange::sheetRows(named.document, *templ)});
    }
    auto written = xlsx::writeWorkbook(out, sheets);
    if (!written) {
        line(io.err, "Excel 出力先を書き込めませんでした: " + written.error().message);
        return kWriteFailed;
    }
    for (const std::string& warning : written->warnings) line(io.err, "警告: " + warning);
    std::error_code ec;
    const std::filesystem::path shown = std::filesystem::absolute(host::pathFromUtf8(out), ec);
    line(io.out, ec ? out : host::utf8FromPath(shown));
    return kOk;
}

int exportProjectWorkbook(const json::Value& project, const std::string& out, Streams io) {
    std::vector<NamedDocument> documents;
    for (SlotKey slot : kSlotOrder) {
        const json::Value document = projectSlotDocument(project, slotKeyName(slot));
        if (!document.isNull()) documents.push_back({std::string(slotLabel(slot)), document});
    }
    if (documents.empty()) {
        line(io.err, "ファイルを開けませんでした: 出力できる文書がプロジェクトにありません。");
        return kUnreadable;
    }
    return exportWorkbook(documents, out, io);
}

}  // namespace quild::cli
