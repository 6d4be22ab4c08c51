#include "export/editor/export_file_name.h"

#include "core/project/project.h"

namespace quild {

namespace {

std::string trimmed(std::string_view text) {
    auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
    // The ideographic space (U+3000) counts as white space in a title too.
    constexpr std::string_view kIdeographic = "\xE3\x80\x80";
    for (;;) {
        if (!text.empty() && space(text.front())) text.remove_prefix(1);
        else if (text.substr(0, 3) == kIdeographic) text.remove_prefix(3);
        else if (!text.empty() && space(text.back())) text.remove_suffix(1);
        else if (text.size() >= 3 && text.substr(text.size() - 3) == kIdeographic) text.remove_suffix(3);
        else break;
    }
    return std::string(text);
}

}  // namespace

std::string exportDefaultBaseName(const std::optional<std::string>& filePath, const json::Value& project,
                                  const json::Value* templ) {
    if (filePath) return std::string(withoutDocumentEndings(*filePath));
    if (!project.isNull()) {
        std::string title = trimmed(json::at(project, {"project_meta", "title"}).str());
        if (!title.empty()) return title;
    }
    if (templ && !(*templ)["template_id"].str().empty()) return std::string((*templ)["template_id"].str());
    return "document";
}

std::string exportDefaultFileName(const std::optional<std::string>& filePath, const json::Value& project,
                                  std::optional<SlotKey> activeSlot, const json::Value* templ) {
    std::string name = exportDefaultBaseName(filePath, project, templ);
    if (!project.isNull() && activeSlot) name += "_" + std::string(slotLabel(*activeSlot));
    return name + ".docx";
}

}  // namespace quild
