/*
 * Builds the file name the save dialog offers for a Word export. The base comes from the open
 * file, the project title or the template id, in that order of preference. An optional slot suffix
 * and the .docx ending follow.
 */
#include "export/editor/export_file_name.h"

#include "core/project/project.h"
#include "core/text/file_name.h"
#include "core/text/white_space.h"

namespace quild {

std::string exportDefaultBaseName(const std::optional<std::string>& filePath, const json::Value& project,
                                  const json::Value* templ) {
    if (filePath) return std::string(withoutDocumentEndings(*filePath));
    if (!project.isNull()) {
        // A title is free text: "A/B 計画" must not become a folder in the offered path.
        const std::string_view title = trimWhiteSpace(json::at(project, {"project_meta", "title"}).str());
        // asFileName is applied only to the title; the template id is used as it is.
        if (!title.empty()) return asFileName(title);
    }
    if (templ && !(*templ)["template_id"].str().empty()) return std::string((*templ)["template_id"].str());
    return "document";
}

std::string exportDefaultFileName(const std::optional<std::string>& filePath, const json::Value& project,
                                  std::optional<SlotKey> activeSlot, const json::Value* templ) {
    std::string name = exportDefaultBaseName(filePath, project, templ);
    // The slot suffix needs both a project and an active slot; an open file does not prevent it.
    if (!project.isNull() && activeSlot) name += "_" + std::string(slotLabel(*activeSlot));
    return name + ".docx";
}

}  // namespace quild
