/*
 * Checks exportDefaultFileName, which offers a .docx name beside the opened file when there is a
 * path, and otherwise one built from the project title, the template id or a fixed fallback, with
 * the slot's label appended after an underscore when a slot is given.
 */
#include <gtest/gtest.h>

#include "core/catalogue/catalogue.h"
#include "core/json/parse.h"
#include "export/editor/export_file_name.h"

using namespace quild;

TEST(ExportFileName, OfferedNames) {
    const Value* work = findTemplate("work_procedure");
    const Value* basic = findTemplate("basic_design");
    Value titled = json::parse(R"({"project_meta": {"title": "　計画 "}})").value();
    Value untitled = json::parse(R"({"project_meta": {"title": "  "}})").value();
    Value slashed = json::parse(R"({"project_meta": {"title": "A/B\\C 計画"}})").value();
    struct Case {
        std::optional<std::string> path;
        Value project;
        std::optional<SlotKey> slot;
        const Value* templ;
        std::string name;
    } cases[] = {
        {"C:\\w\\manual.mld", Value(), std::nullopt, work, "C:\\w\\manual.docx"},
        {"C:\\w\\plan.mlproj", untitled, SlotKey::BasicDesign, basic, "C:\\w\\plan_基本設計.docx"},
        {std::nullopt, titled, SlotKey::Requirements, nullptr, "計画_要件定義.docx"},
        {std::nullopt, untitled, SlotKey::Requirements, findTemplate("requirements_doc"),
         "requirements_doc_要件定義.docx"},
        {std::nullopt, Value(), std::nullopt, work, "work_procedure.docx"},
        {"/w/a.json.mld", Value(), std::nullopt, work, "/w/a.docx"},
        {"/w/X.PROJ.JSON", untitled, std::nullopt, work, "/w/X.docx"},
        {std::nullopt, Value(), std::nullopt, nullptr, "document.docx"},
        // The title is no folder.
        {std::nullopt, slashed, SlotKey::Requirements, nullptr, "A_B_C 計画_要件定義.docx"},
    };
    // Double extensions such as .json.mld and .PROJ.JSON are dropped whole, the title is trimmed
    // of ASCII and full-width spaces, and slashes and backslashes in it become underscores.
    for (const Case& c : cases)
        EXPECT_EQ(exportDefaultFileName(c.path, c.project, c.slot, c.templ), c.name) << c.name;
}
