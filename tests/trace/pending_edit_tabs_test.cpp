// A caption typed without Enter when the user moves to another document of the project: it is
// committed to the document it was typed in before the switch, by Ctrl+Tab and by a tab's click.
#include <QApplication>
#include <QInputMethodEvent>
#include <functional>

#include "project_fixture.h"
#include "views/caption_editor.h"
#include "views/item_card.h"

namespace quild::trace::testing {
namespace {

// One item with one table named 勤怠. Both slots load this same text, so the checks can tell which
// document received the typed character.
const std::string kTable = R"([{"title": "一", "item_name": "一", "tables": [{"table_no": "", "table_name": "勤怠",
    "columns": [{"label": "A", "width_cm": 3, "align": "w"}], "rows": [["a"]]}]}])";

// Reads table_name from the first table of the first item in the first group.
std::string tableName(ProjectUnderTest& ui, SlotKey slot) {
    return std::string(documentGroups(ui.slotDocument(slot))[0]["items"][0]["tables"][0]["table_name"].str());
}

TEST(PendingEditTabs, ACaptionTypedWithoutEnterGoesWithItsDocument) {
    const struct {
        const char* what;
        std::function<void(ProjectUnderTest&)> leave;
    } cases[] = {
        {"Ctrl+Tab", [](ProjectUnderTest& ui) { QTest::keyClick(&ui.window, Qt::Key_Tab, Qt::ControlModifier); }},
        {"a click on the other tab", [](ProjectUnderTest& ui) { ui.click(ui.tabs().tab(SlotKey::BasicDesign)); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ProjectUnderTest ui;
        QApplication::setActiveWindow(&ui.window);
        ui.loadProject(slotEntry("requirements", "requirements_doc", kTable) + "," +
                       slotEntry("basic_design", "basic_design", kTable));
        ASSERT_EQ(ui.activeSlot(), SlotKey::Requirements);
        // Opens the first item's page in the active document, requirements, so its caption editors
        // exist.
        ui.documents.selectItem(0);
        ui.settle();
        ASSERT_NE(ui.page(), nullptr);
        views::CaptionEditor* name = nullptr;
        for (auto* e : ui.page()->findChildren<views::CaptionEditor*>())
            if (e->placeholderText() == QStringLiteral("表名")) name = e;
        ASSERT_NE(name, nullptr);
        name->setFocus(Qt::MouseFocusReason);
        // End puts the cursor after 勤怠, so the committed text is appended to it.
        QTest::keyClick(name, Qt::Key_End);
        // The character arrives as an input method commit with no Enter, so it sits in the editor
        // as an edit not yet committed to the store.
        QInputMethodEvent typed;
        typed.setCommitString(QStringLiteral("表"));
        QApplication::sendEvent(name, &typed);
        ui.settle();

        c.leave(ui);
        ui.settle();
        EXPECT_EQ(ui.activeSlot(), SlotKey::BasicDesign);
        // The typed text went to requirements before the switch, and basic design keeps its own
        // 勤怠.
        EXPECT_EQ(tableName(ui, SlotKey::Requirements), "勤怠表");
        EXPECT_EQ(tableName(ui, SlotKey::BasicDesign), "勤怠");
        EXPECT_TRUE(ui.documents.state().dirty());
    }
}

}  // namespace
}  // namespace quild::trace::testing
