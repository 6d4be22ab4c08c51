#pragma once
// The traceability views in a real shell window, offscreen, over fresh stores: projects are loaded
// from JSON text made by the helpers below, and the views are driven as the user drives them.
#include <gtest/gtest.h>

#include <QTest>
#include <initializer_list>
#include <string>
#include <vector>

#include "core/json/parse.h"
#include "core/project/project.h"
#include "shell_fixture.h"
#include "trace/impact_view.h"
#include "trace/link_editor_view.h"

namespace quild::trace::testing {

using shell::views::testing::qs;

// One record: its rid, title and the rids it links to.
struct Rec {
    std::string rid;
    std::string title;
    std::vector<std::string> links = {};
};

inline std::string quoted(const std::string& text) { return "\"" + text + "\""; }

inline std::string itemText(const Rec& r) {
    std::string out = "{\"rid\": " + quoted(r.rid) + ", \"title\": " + quoted(r.title);
    if (!r.links.empty()) {
        out += ", \"links\": [";
        for (std::size_t i = 0; i < r.links.size(); ++i) out += (i ? ", " : "") + quoted(r.links[i]);
        out += "]";
    }
    return out + "}";
}

// A document of one group numbered 1-1, 1-2, ... holding the records.
inline std::string documentText(const std::string& templateId, const std::vector<Rec>& records,
                                const std::string& extraGroups = "") {
    std::string items;
    for (std::size_t i = 0; i < records.size(); ++i) items += (i ? ", " : "") + itemText(records[i]);
    return "{\"template_id\": " + quoted(templateId) +
           ", \"report_title\": \"\", \"doc_meta\": {}, \"groups\": [{\"major_category\": \"機能\", "
           "\"no_format\": \"category-seq\", \"items\": [" +
           items + "]}" + extraGroups + "]}";
}

// A project of the documents given by slot key (absent slots stay empty).
inline std::string projectText(std::initializer_list<std::pair<std::string, std::string>> documents) {
    std::string out = R"({"schema": "orvikquild.project", "schema_version": "1.0.0", "project_meta": {}, "documents": {)";
    bool first = true;
    for (const auto& [slot, text] : documents) {
        out += (first ? "" : ", ") + quoted(slot) + ": " + text;
        first = false;
    }
    return out + "}}";
}

class TraceUnderTest : public shell::views::testing::ShellUnderTest {
public:
    TraceUnderTest() {
        window.resize(1100, 720);
        settle();
    }

    void loadProject(const std::string& text) {
        auto parsed = json::parse(text);
        ASSERT_TRUE(parsed.ok()) << parsed.error().message;
        documents.loadProjectParsed(parsed.value(), std::nullopt);
        settle();
    }

    LinkEditorView* linkEditor() const { return dynamic_cast<LinkEditorView*>(root->body()); }
    ImpactView* impactView() const { return dynamic_cast<ImpactView*>(root->body()); }

    const json::Value& slotDocument(SlotKey slot) const {
        return projectSlotDocument(documents.state().project(), slotKeyName(slot));
    }
};

}  // namespace quild::trace::testing
