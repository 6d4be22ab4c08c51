#pragma once
// The editor's window with the project views wired in as the program wires them, offscreen, over
// fresh stores: projects are loaded from JSON text through the store and the views are driven as
// the user drives them.
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <string>

#include "core/json/parse.h"
#include "layout_fixture.h"
#include "shell/views/dialog_host.h"
#include "trace/add_document_dialog.h"
#include "trace/document_tabs.h"
#include "trace/duplicate_document_dialog.h"
#include "trace/incomplete_list_view.h"

namespace quild::trace::testing {

using views::testing::documentText;
using views::testing::qs;

// A project file's text with the given slot entries ("requirements": {...}, ...).
inline std::string projectFile(const std::string& entries) {
    return std::string(R"({"schema": "orvikquild.project", "schema_version": "1.0.0", "project_meta": {}, "documents": {)") +
           entries + "}}";
}

// One group of items given as JSON text, in a document of `templateId`.
inline std::string slotEntry(const std::string& slot, const std::string& templateId, const std::string& items) {
    return "\"" + slot + "\": " +
           documentText(templateId, R"([{"major_category": "機能", "no_format": "category-seq", "group_meta": {}, "items": )" +
                                        items + "}]");
}

class ProjectUnderTest : public views::testing::LayoutUnderTest {
public:

    void loadProject(const std::string& entries) {
        auto parsed = json::parse(projectFile(entries));
        ASSERT_TRUE(parsed.ok()) << parsed.error().message;
        documents.loadProjectParsed(parsed.value(), std::nullopt);
        settle();
    }

    DocumentTabs& tabs() const { return *root->findChild<DocumentTabs*>(); }
    IncompleteListView* incompleteList() const { return dynamic_cast<IncompleteListView*>(root->body()); }
    template <class Dialog>
    Dialog* dialog() const {
        return dynamic_cast<Dialog*>(root->dialogHost().current());
    }
    void click(QWidget* button) {
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton);
        settle();
    }
    using LayoutUnderTest::click;

    std::optional<SlotKey> activeSlot() const { return documents.state().activeSlot(); }
    const json::Value& project() const { return documents.state().project(); }
    const json::Value& slotDocument(SlotKey slot) const { return documents.state().project()["documents"][slotKeyName(slot)]; }
};

}  // namespace quild::trace::testing
